// The cloud shadow map's radius, centre, up axis and world-to-map transform.
#include "engine/gfx/viewpasses/cloud_shadow_map.h"

#include <cmath>

#include "engine/core/math/matrix.h"
#include "engine/core/math/vector.h"

namespace wexo::impl_qhgl {

namespace {

constexpr float kEpsilon = 1.1920929e-05f;

} // namespace

float CloudShadowRadius(float farDistance, float fovY, float aspect) {
    const float v = farDistance * std::tan(fovY * 0.5f);
    const float w = v * aspect;
    return std::sqrt(w * w + v * v + farDistance * farDistance);
}

qhgl::S_VECTOR4 CloudShadowCentre(const qhgl::S_VECTOR4& eye, float altitude) {
    return qhgl::S_VECTOR4{eye.x, 100000.0f * altitude, eye.z, 1.0f};
}

qhgl::S_VECTOR4 CloudShadowUpAxis(const qhgl::S_VECTOR4& l) {
    const float horizontal = std::sqrt(l.x * l.x + l.z * l.z);
    if (horizontal <= kEpsilon) {
        return l.y > 0.0f ? qhgl::S_VECTOR4{1.0f, 0.0f, 0.0f, 0.0f}
                          : qhgl::S_VECTOR4{0.0f, 0.0f, -1.0f, 0.0f};
    }
    const qhgl::S_VECTOR4 h{l.x / horizontal, 0.0f, l.z / horizontal, 0.0f};
    // The side axis first (horizontal, across L), then up from it: U = (H x L) x L, which leans towards +y
    // for a light direction above the horizon.
    const qhgl::S_VECTOR4 side = qhgl::Vector3Cross(h, l);
    const float sideLength = qhgl::Vector3Length(side);
    if (sideLength <= kEpsilon) {
        return l.x > 0.0f || l.z > 0.0f ? qhgl::S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f}
                                        : qhgl::S_VECTOR4{0.0f, -1.0f, 0.0f, 0.0f};
    }
    qhgl::S_VECTOR4 up = qhgl::Vector3Cross(side, l);
    const float upLength = qhgl::Vector3Length(up);
    up.x /= upLength;
    up.y /= upLength;
    up.z /= upLength;
    return up;
}

qhgl::S_MATRIX CloudShadowTransform(const qhgl::S_VECTOR4& l, const qhgl::S_VECTOR4& up, float radius,
                                    const qhgl::S_VECTOR4& eye) {
    const float size = 2.0f * radius;
    const qhgl::S_VECTOR4 across = qhgl::Vector3Cross(l, up);
    const qhgl::S_MATRIX frame{{{across.x * size, across.y * size, across.z * size, 0.0f},
                                {-up.x * size, -up.y * size, -up.z * size, 0.0f},
                                {-l.x, -l.y, -l.z, 0.0f},
                                {eye.x, 0.0f, eye.z, 1.0f}}};
    const qhgl::S_MATRIX scaleBias{{{0.5f, 0.0f, 0.0f, 0.0f},
                                    {0.0f, 0.5f, 0.0f, 0.0f},
                                    {0.0f, 0.0f, 1.0f, 0.0f},
                                    {0.5f, 0.5f, 0.0f, 1.0f}}};
    return qhgl::MatrixMultiply(qhgl::MatrixInverse(frame), &scaleBias);
}

} // namespace wexo::impl_qhgl
