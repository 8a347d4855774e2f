// What the "StaticScreenLayout" node decides: its off-screen target hash, which screen-copy record a request
// slot uses, the tone-map parameter record of an off-screen render object (flags word and its two texels),
// the extra target an off-screen scene is drawn into, and the fallback tone map's parameter and curve code.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

constexpr std::uint32_t kScreenLayoutDefaultTarget = 0x13bf771du;
// The off-screen target's hash: 0 with mode 1 means the default target.
constexpr std::uint32_t ScreenLayoutTargetHash(std::uint8_t flag, std::uint32_t hash) {
    return (flag & 0xFu) == 1 && hash == 0 ? kScreenLayoutDefaultTarget : hash;
}
// The screen-copy record and view state of a request's view slot: 0 for slot 3, 1 for slot 4, -1 (skipped)
// for any other slot.
constexpr std::int32_t OffscreenRequestRecord(std::uint32_t slot) {
    return slot == 3 ? 0 : slot == 4 ? 1 : -1;
}
// The text buffer's capacity: the text-capacity object's value, or 4,096 without one.
constexpr std::uint32_t ScreenLayoutTextCapacity(bool hasObject, std::uint32_t value) {
    return hasObject ? value : 4096u;
}

// What the tone-map parameter record is written from.
struct S_OFFSCREEN_TONE_INPUT {
    bool hasSettings;
    std::uint32_t firstFlags;  // the view setting's first flag word (bit 22 ALT, 23 LEGACY, 25 right half)
    std::uint32_t secondFlags; // bit 31 FORCED
    std::int32_t toneCurve;    // the view setting's tone curve type
    bool ownSlot;              // the view's slot mask is exactly its own bit
    std::uint32_t exposureMode;
    float viewExposure;
    float viewWhite;
    bool skyLightWhite; // the view's sky light record has its flag bit 0
    float skyColour[3];
};
struct S_OFFSCREEN_TONE {
    std::uint32_t flags;
    float exposure;
    float white;
    float texel0[4];
    float texel1[4];
    bool active;
    bool rightHalfOnly; // only texel 1 is drawn
};
S_OFFSCREEN_TONE OffscreenToneParameters(const S_OFFSCREEN_TONE_INPUT& in);
// Whether the record's two texels are written again (the flags word, exposure or white changed).
bool OffscreenToneChanged(const S_OFFSCREEN_TONE& kept, const S_OFFSCREEN_TONE& now);

// The extra target the off-screen scene is drawn into: the first, or the second when the first has engine
// pixel format 3 and a second exists.
constexpr std::uint32_t OffscreenSceneTarget(std::uint32_t firstFormat, bool hasSecond) {
    return firstFormat == 3 && hasSecond ? 1u : 0u;
}

// The fallback tone map: parameter P and curve code by curve type (type 3 when the exposure mode is 0).
struct S_FALLBACK_TONE {
    float parameter;
    float curveCode;
};
S_FALLBACK_TONE FallbackToneMap(std::int32_t curveType, std::uint32_t exposureMode, float white);

} // namespace wexo::impl_qhgl
