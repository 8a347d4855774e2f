// The real-time local reflection node's frame decisions.
#include "engine/gfx/rendergraph/nodes/rlr_state.h"

namespace wexo::impl_qhgl {

S_RLR_FRAME BeginRlrFrame(std::uint32_t oldState, std::int32_t maxRaySamples, std::int32_t resolution,
                          std::int32_t rayMarchType, std::int32_t contactHardeningType) {
    S_RLR_FRAME f{};
    f.enabled = maxRaySamples > 0;
    f.fullSize = resolution > 0;
    const bool wasFull = (oldState & kRlrStateFullSize) != 0;
    f.reset = wasFull != f.fullSize && (oldState & kRlrStateWasOn) != 0;
    f.marching = rayMarchType != 0;
    f.distance = contactHardeningType == 2;
    f.state = (oldState & ~kRlrStateFullSize) | (f.fullSize ? kRlrStateFullSize : 0u) |
              (f.enabled ? kRlrStateWasOn : 0u);
    return f;
}

bool RlrDisabledPathClears(std::uint32_t oldState, bool reset) {
    return (oldState & kRlrStateCleared) == 0 || reset;
}

std::int32_t RlrSkipMaskMode(std::int32_t skipMaskType, E_RLR_SKIP_SOURCE* source) {
    switch (skipMaskType) {
    case 1:
        *source = E_RLR_SKIP_ROUGHNESS;
        return 0x104;
    case 2:
        *source = E_RLR_SKIP_NORMAL;
        return 0x83;
    default:
        *source = E_RLR_SKIP_NONE;
        return -1;
    }
}

void RlrDepthCopyCoordinates(std::uint32_t width, std::uint32_t height, float (&uv)[4]) {
    const float du = width != 0 ? 0.5f / static_cast<float>(width) : 0.0f;
    const float dv = height != 0 ? 0.5f / static_cast<float>(height) : 0.0f;
    uv[0] = -du;
    uv[1] = -dv;
    uv[2] = 1.0f - du;
    uv[3] = 1.0f - dv;
}

std::uint32_t RlrModeSwitch(bool hasSettings, std::uint32_t reflectionMode, bool hasIntermediate) {
    if (!hasSettings) {
        return 0;
    }
    return reflectionMode == 2 && !hasIntermediate ? 0u : reflectionMode;
}

} // namespace wexo::impl_qhgl
