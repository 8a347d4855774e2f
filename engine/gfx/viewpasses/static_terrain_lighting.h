// What the static terrain lighting step decides on its own: which entries of the view's light list it lights
// the terrain with, and the light-map values it sets from a light's shading record and puts back after.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

// The light-map values of the terrain draws: eight colours, near and far distances, density, two further
// values, and the two switches (light maps allowed by the view setting, draw path 1).
struct S_LIGHT_MAP_VALUES {
    float colours[8][4];
    float nearDistance;
    float farDistance;
    float density;
    float further[2];
    bool allowed;
    bool drawPath1;
};

// A light's light-map block in its shading record: flags (bit 1 leaves the values alone), eight RGB colours,
// the distances, a transparency and the two further values.
struct S_LIGHT_MAP_BLOCK {
    std::uint32_t flags;
    float colours[8][3];
    float nearDistance;
    float farDistance;
    float transparency;
    float further[2];
};

// The values at rest: colours 1, 3, 5, 7 and 8 (0, 0, 0, 1), colours 2, 4 and 6 (1, 1, 1, 1), distances
// 32,000, density 0, the first further value 1, the second kept, light maps allowed.
void ResetLightMapValues(S_LIGHT_MAP_VALUES* values);
// A light's block applied (unless its flags have bit 1): colours with alpha 1, the distances, the density
// 1 - transparency clamped to [0, 1] and the further values; the two switches are set either way.
void ApplyLightMapBlock(S_LIGHT_MAP_VALUES* values, const S_LIGHT_MAP_BLOCK& block, bool allowed,
                        bool drawPath1);

// The terrain is lit by the parallel lights (kind 1) at the head of the list: entries without a light
// record are skipped, the walk ends at the first entry of another kind. Answers how many entries it walks
// (the lit ones among them are those with a record).
struct S_TERRAIN_LIGHT_ENTRY {
    std::uint32_t kind;
    bool hasRecord;
};
std::uint32_t CountTerrainLightWalk(const S_TERRAIN_LIGHT_ENTRY* entries, std::uint32_t count);

// The colour-writes word of the step: every colour target of the current set.
constexpr std::uint64_t TerrainColourWritesWord(std::uint32_t targetCount) {
    return targetCount >= 8 ? 0xFF00000000000000ull : ((1ull << targetCount) - 1) << 56;
}

} // namespace wexo::impl_qhgl
