// What the clustered deferred shading pass decides before it draws: its light-group exclusion mask, the
// cycles and passes over the view's parallel lights and light groups, each pass's stencil state, the
// volumetric-fog factors of refraction mode, the sub-lights a cycle keeps, the sub-shadow size class and
// the colour-state word of its targets.
#pragma once

#include <cstdint>
#include <vector>

namespace wexo::impl_qhgl {

// NOT (1 << (group - 1)) of the node's "LightGroupID", or of the view setting's override byte when non-zero
// (the tiled pass has no override). The shift counts modulo 32: group 0 names bit 31. The passes of the tiled
// shading pass follow the same plan and stencil (without refraction).
std::uint32_t ClusteredExclusionMask(std::uint8_t lightGroupId, std::uint8_t overrideByte);

// A view's light-list entry as the pass reads it: its kind (1 parallel) and light-group mask.
struct S_SHADING_LIGHT {
    std::uint32_t kind;
    std::uint32_t groupMask;
};
// One full-screen pass: the cycle's light, the group bit it is drawn for and the light registered for it.
struct S_SHADING_PASS {
    std::uint32_t cycleLight;
    std::uint32_t groupBit;
    std::uint32_t light;
    bool operator==(const S_SHADING_PASS&) const = default;
};
// Every parallel light with no group bit in the exclusion mask opens a cycle; inside it, for each group bit j
// of 0 to 6 present in the view's group mask (bits 29 and 30 are not groups), one pass per parallel light
// whose group mask is exactly that bit. `cycles` receives the lights that opened a cycle (null: not asked).
std::vector<S_SHADING_PASS> PlanClusteredShadingPasses(const S_SHADING_LIGHT* lights, std::uint32_t count,
                                                       std::uint32_t exclusionMask,
                                                       std::uint32_t viewGroupMask,
                                                       std::vector<std::uint32_t>* cycles = nullptr);

// A pass's stencil state: comparison 2 (equal) against the group bit, with bit 7 in refraction mode or with a
// transmission shader; read mask 255. In refraction mode with the clear-refraction flag only bit 7 is written
// and the pass operation is 1 (zero); otherwise the write mask is 255 and the operation 0 (keep).
struct S_SHADING_STENCIL {
    std::uint32_t reference;
    std::uint32_t readMask;
    std::uint32_t writeMask;
    std::uint32_t passOperation;
};
S_SHADING_STENCIL ClusteredPassStencil(std::uint32_t groupBit, bool refraction, bool transmission,
                                       bool clearRefractionStencil);

// The "VolumetricFog" factors of refraction mode: (f, 1) with f the camera's volumetric-fog distance over its
// far distance clamped to [0, 1], when the renderer has a fog volume and the render mode is 3 or 5; else the
// view setting's fog texture with (0, 0). `useVolume` tells which texture the state takes.
void ClusteredVolumetricFogFactors(bool hasFogVolume, std::uint32_t renderMode, float fogDistance,
                                   float farDistance, float (&factors)[2], bool* useVolume);

// The colours of a parallel light's main light and sub-lights 1 to 3 during its cycle: sub-light n is black
// when entry n - 1 of "ParallelStencilLightGroupMask" is 0.
void ApplySubLightSwitches(const std::uint32_t (&groupMask)[8], float (&colours)[4][4]);

// The sub-shadow-map size class of a resolution: -1 below 512, 0 below 1024, 1 below 2048, 2 up to 4095,
// 3 from 4096.
std::int32_t SubShadowmapSizeClass(std::int32_t resolution);

// Blending off and colour writes on for each of `targetCount` current colour targets.
constexpr std::uint64_t PlainColourWritesWord(std::uint32_t targetCount) {
    std::uint64_t word = 0;
    for (std::uint32_t i = 0; i < targetCount && i < 8; ++i) {
        word |= 1ull << (56 + i);
    }
    return word;
}

} // namespace wexo::impl_qhgl
