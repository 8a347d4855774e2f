// What the reflection pass node decides on its own: the colour-state word of its targets, the light it
// draws and the light direction in view space it draws with.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

// Blending and colour writes on for each of `targetCount` current targets, with the blend fields of
// 0x10010100: ((m x 0x1000000000001) | 0x10010100) << 8 for m = (1 << count) - 1.
constexpr std::uint64_t ReflectionPassColourStateWord(std::uint32_t targetCount) {
    const std::uint64_t m = targetCount >= 8 ? 0xFFull : (1ull << targetCount) - 1;
    return ((m * 0x1000000000001ull) | 0x10010100ull) << 8;
}

// A registered light as the pass tests it.
struct S_REFLECTION_LIGHT {
    std::uint32_t kind;
    std::uint32_t groupMask;
    bool hasReflectionResources; // both of its two
};
// The first parallel light of the node's group (no group bit other than `lightGroupId` - 1) holding both
// reflection resources; -1 when none.
std::int32_t SelectReflectionLight(const S_REFLECTION_LIGHT* lights, std::uint32_t count,
                                   std::uint8_t lightGroupId);

// A direction in view space: (x, y, z) as a row vector times the rotation part of the view matrix, w kept.
void ToViewSpaceDirection(const float (&direction)[4], const float (&view)[4][4], float (&out)[4]);

} // namespace wexo::impl_qhgl
