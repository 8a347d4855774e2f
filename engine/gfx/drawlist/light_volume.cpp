// Light volumes in an object's local space.
#include "engine/gfx/drawlist/light_volume.h"

#include <cmath>

#include "engine/core/math/matrix.h"
#include "engine/core/math/vector.h"

namespace wexo::impl_qhgl {

S_LIGHT_SPHERE* MakeLightSphere(S_LIGHT_SPHERE* out, const SLightVolumeSource* light,
                                const qhgl::S_MATRIX& matrix) {
    out->radius = 0.0f;
    if (light == nullptr) {
        return out;
    }
    const qhgl::S_MATRIX inverse = qhgl::MatrixInverse(matrix);
    qhgl::S_VECTOR4 position = light->position;
    position.w = 1.0f;
    const qhgl::S_VECTOR4 centre = qhgl::Vector4Transform(position, &inverse);
    out->centre[0] = centre.x;
    out->centre[1] = centre.y;
    out->centre[2] = centre.z;
    out->centre[3] = centre.w;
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
    qhgl::S_VECTOR4 position = light->position;
    position.w = 1.0f;
    const qhgl::S_VECTOR4 apex = qhgl::Vector4Transform(position, &inverse);
    out->apex[0] = apex.x;
    out->apex[1] = apex.y;
    out->apex[2] = apex.z;
    out->apex[3] = apex.w;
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
