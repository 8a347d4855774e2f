// The shadow-map rendering's own decisions.
#include "engine/gfx/viewpasses/view_shadow_maps.h"

namespace wexo::impl_qhgl {

bool IsDepthTextureFormat(std::uint32_t format) {
    switch (format) {
    case 5:
    case 19:
    case 20:
    case 21:
    case 31:
    case 32:
    case 47:
    case 48:
    case 74:
    case 75:
    case 78:
    case 79:
    case 108:
    case 109:
    case 110:
    case 121:
        return true;
    default:
        return false;
    }
}

std::uint32_t SelectCascadePassCode(std::uint32_t passCode, bool shadowMapIsDepth, std::int32_t shadowMode) {
    const bool colourMode = shadowMode == 1 || shadowMode == 6 || shadowMode == 7 || shadowMode == 8;
    return !shadowMapIsDepth && colourMode ? passCode + 1 : passCode;
}

S_SHADOW_VIEW_BIAS SelectShadowViewBias(float cameraBias, std::int32_t uniformShadowmapBiasType) {
    if (uniformShadowmapBiasType == 1) {
        return S_SHADOW_VIEW_BIAS{1.0f, 1e-5f, cameraBias};
    }
    return S_SHADOW_VIEW_BIAS{1.0f, cameraBias, -1.0f};
}

void AssignSubShadowSlots(std::uint32_t subShadowMask, std::uint32_t viewMask, std::uint32_t listPresent,
                          bool groupPermission, std::int32_t (&slots)[4]) {
    std::int32_t index = 0;
    for (std::uint32_t s = 0; s < 4; ++s) {
        const std::uint32_t bit = 1u << s;
        if ((subShadowMask & bit) == 0 || (viewMask & bit) == 0) {
            slots[s] = -1;
            continue;
        }
        slots[s] = index;
        if (groupPermission && (listPresent & bit) != 0) {
            ++index;
        }
    }
}

} // namespace wexo::impl_qhgl
