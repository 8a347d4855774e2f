// The "ViewSetting" node's further per-frame steps.
#include "engine/gfx/rendergraph/nodes/view_setting_steps.h"

#include <algorithm>
#include <cmath>

namespace wexo::impl_qhgl {

E_SCENE_KIND WantedSceneKind(std::uint32_t selectedVisibility, std::int32_t viewToneSwitch) {
    bool nonlinear = (selectedVisibility >> 31) != 0;
    if (viewToneSwitch == 1) {
        nonlinear = true;
    } else if (viewToneSwitch == 0) {
        nonlinear = false;
    }
    if (!nonlinear) {
        return E_SCENE_KIND::LINEAR_LDR;
    }
    return (selectedVisibility >> 29 & 1u) != 0 ? E_SCENE_KIND::HDR : E_SCENE_KIND::HDR_NO_ALPHA;
}

E_SCENE_KIND AliasedSceneKind(std::uint32_t formatCode) {
    return formatCode == 3     ? E_SCENE_KIND::HDR
           : formatCode == 107 ? E_SCENE_KIND::HDR_NO_ALPHA
                               : E_SCENE_KIND::LINEAR_LDR;
}

float SkyLightLuminance(std::uint8_t kindByte, std::uint32_t flags, const float (&colour)[3], float lumiMax) {
    const bool fromColour = (kindByte >= 3 && kindByte <= 5) || (flags & 1u) != 0;
    const float l = fromColour ? 0.587f * colour[1] + 0.299f * colour[0] + 0.114f * colour[2] : lumiMax;
    return l > 1e-6f ? l : 1e-6f; // a NaN luminance counts as the floor
}

std::uint32_t UpdateViewChangeWord(std::uint32_t word, bool changed, std::uint32_t outputMode,
                                   bool outputSwitch) {
    if (changed) {
        word |= 1u << 3;
    }
    word |= (outputMode & 3u) << 4;
    if (outputSwitch && (outputMode & 3u) != 0) {
        word |= 1u << 6;
    } else {
        word &= ~(1u << 6);
    }
    return word;
}

S_LISTENER_RECORD MakeListenerRecord(const float (&position)[3], const float (&target)[3],
                                     const float (&up)[3]) {
    S_LISTENER_RECORD r{};
    float d[3] = {target[0] - position[0], target[1] - position[1], target[2] - position[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int i = 0; i < 3; ++i) {
        r.position[i] = position[i];
        r.direction[i] = length > 0.0f ? d[i] / length : 0.0f;
        r.up[i] = up[i];
    }
    r.nearValue = 0.01f;
    r.scale[0] = r.scale[1] = 1.0f;
    r.tag = 0x5CBCBC05u;
    r.range[0] = -1.0f;
    r.range[1] = 1.0f;
    return r;
}

std::uint32_t PolygonalLightGridBytes(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    const std::uint64_t cells = static_cast<std::uint64_t>(x) * y * z;
    const std::uint64_t bytes = (cells * 4 + 3 * cells) * 2;
    return bytes <= 0xFFFFFFFFull ? static_cast<std::uint32_t>(bytes) : 0u;
}

} // namespace wexo::impl_qhgl
