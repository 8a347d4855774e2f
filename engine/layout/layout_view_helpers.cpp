// Pixel, viewport-depth and camera-depth conversions of the layout library.
#include "engine/layout/layout_view_helpers.h"

#include "engine/core/math/vector.h"

namespace qhgl::scl {

S_VECTOR2 PixelToCentered(s32 width, s32 height, S_VECTOR2 point) {
    const float halfWidth = static_cast<float>(static_cast<s32>(static_cast<float>(width) * 0.5f));
    const float halfHeight = static_cast<float>(static_cast<s32>(static_cast<float>(height) * 0.5f));
    return {point.x - halfWidth, halfHeight - point.y};
}

float ProjectDepth(const S_VECTOR4& point, const S_MATRIX& matrix, const SLayoutDepthRange& viewport) {
    const S_VECTOR4 p = Vector4Transform(S_VECTOR4{point.x, point.y, point.z, 1.0f}, &matrix);
    return p.z / p.w * viewport.scale + viewport.offset;
}

float ViewDepth(float value, const SLayoutDepthCamera& camera) {
    if (camera.projectionFlags & 1u) {
        return value * camera.scale + camera.eye;
    }
    const float d = camera.eye - value;
    return camera.farPlane * (d - camera.nearPlane) / ((camera.farPlane - camera.nearPlane) * d);
}

} // namespace qhgl::scl
