// The "StaticScreenLayout" node's decisions.
#include "engine/gfx/rendergraph/nodes/screen_layout_plan.h"

#include "engine/gfx/rendergraph/nodes/post_effect_plan.h"

namespace wexo::impl_qhgl {

namespace {
constexpr bool Bit(std::uint32_t word, std::uint32_t n) {
    return (word >> n & 1u) != 0;
}
float InverseOrZero(float v) {
    return v > 0.0f ? 1.0f / v : 0.0f;
}
} // namespace

S_OFFSCREEN_TONE OffscreenToneParameters(const S_OFFSCREEN_TONE_INPUT& in) {
    S_OFFSCREEN_TONE out{};
    const bool legacy = in.hasSettings && Bit(in.firstFlags, 23);
    const bool alt = in.hasSettings && Bit(in.firstFlags, 22);
    const bool forced = in.hasSettings && Bit(in.secondFlags, 31);
    const bool adaptive = !legacy && !forced;
    out.active = in.exposureMode == 1 || (forced && in.exposureMode != 0);
    out.exposure = in.exposureMode == 1 || (in.exposureMode != 0 && !adaptive) ? in.viewExposure : 1.0f;
    out.white = in.skyLightWhite
                    ? 0.299f * in.skyColour[0] + 0.587f * in.skyColour[1] + 0.114f * in.skyColour[2]
                    : in.viewWhite;
    std::int32_t t = in.hasSettings ? in.toneCurve : 1;
    if (legacy) {
        t = t < 0 ? 0 : t > 3 ? 3 : t;
    }
    out.flags = (legacy ? 1u << 23 : 0u) | (alt ? 1u << 22 : 0u) | (out.active ? 1u << 31 : 0u) |
                (static_cast<std::uint32_t>(t) & 0x3FFFFFu);
    float s = 0.0f;
    float k = 0.0f;
    if (alt) {
        if (t == 1) {
            s = 0.1f;
            k = InverseOrZero(SceneToneCurve1(out.white));
        }
    } else if (legacy) {
        s = 1.0f;
    } else {
        s = 0.5f;
        k = InverseOrZero(t == 1 ? SceneToneCurve1(out.white) : SceneToneCurve2(out.white));
    }
    out.texel0[0] = out.exposure;
    out.texel1[0] = s;
    out.texel1[1] = k;
    out.rightHalfOnly = !in.ownSlot && in.hasSettings && Bit(in.firstFlags, 25);
    return out;
}

bool OffscreenToneChanged(const S_OFFSCREEN_TONE& kept, const S_OFFSCREEN_TONE& now) {
    return kept.flags != now.flags || !(kept.exposure == now.exposure) || !(kept.white == now.white);
}

S_FALLBACK_TONE FallbackToneMap(std::int32_t curveType, std::uint32_t exposureMode, float white) {
    const std::int32_t type = exposureMode == 0 ? 3 : curveType;
    switch (type) {
    case 0:
        return {InverseOrZero(white * white), 0.0f};
    case 1:
        return {InverseOrZero(SceneToneCurve1(white)), 0.1f};
    case 2:
        return {InverseOrZero(SceneToneCurve2(white)), 0.2f};
    case 3:
        return {1.0f, 0.3f};
    default:
        return {0.0f, 0.0f};
    }
}

} // namespace wexo::impl_qhgl
