// Light volumes in an object's local space.
#include "engine/gfx/drawlist/light_volume.h"

#include <cmath>

#include "engine/core/math/matrix.h"
#include "engine/core/math/vector.h"

namespace wexo::impl_qhgl {

namespace {

// The light's position in the space of `matrix`.
void PositionInObjectSpace(const SLightVolumeSource& light, const qhgl::S_MATRIX& inverse, float out[4]) {
    qhgl::S_VECTOR4 position = light.position;
    position.w = 1.0f;
    const qhgl::S_VECTOR4 local = qhgl::Vector4Transform(position, &inverse);
    out[0] = local.x;
    out[1] = local.y;
    out[2] = local.z;
    out[3] = local.w;
}

} // namespace

S_LIGHT_SPHERE* MakeLightSphere(S_LIGHT_SPHERE* out, const SLightVolumeSource* light,
                                const qhgl::S_MATRIX& matrix) {
    out->radius = 0.0f;
    if (light == nullptr) {
        return out;
    }
    const qhgl::S_MATRIX inverse = qhgl::MatrixInverse(matrix);
    PositionInObjectSpace(*light, inverse, out->centre);
    out->radius = std::sqrt(light->squaredRange);
    return out;
}

S_LIGHT_CONE* MakeLightCone(S_LIGHT_CONE* out, const SLightVolumeSource* light,
                            const qhgl::S_MATRIX& matrix) {
    out->baseRadius = 0.0f;
    if (light == nullptr) {
        return out;
    }
    const qhgl::S_MATRIX inverse = qhgl::MatrixInverse(matrix);
    PositionInObjectSpace(*light, inverse, out->apex);
    // The direction turns with the inverse's upper 3 x 3 only.
    const qhgl::S_VECTOR4& d = light->direction;
    for (int c = 0; c < 3; ++c) {
        out->axis[c] = d.x * inverse.r[0][c] + d.y * inverse.r[1][c] + d.z * inverse.r[2][c];
    }
    out->word = light->word;
    out->baseRadius = std::tan(light->coneAngle / 2.0f) * std::sqrt(light->squaredRange);
    return out;
}

} // namespace wexo::impl_qhgl
