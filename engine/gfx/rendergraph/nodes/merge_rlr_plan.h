// What the reflection merge nodes decide: the merge switches from the camera's contact-hardening type, the
// light that "MergeRLRPass" merges for and the passes per light group, the shading mode and light mode word,
// and for "MergeRLR2Pass" the second shader, its stencil states, its per-light switches and the sky's
// environment texture.
#pragma once

#include <cstdint>
#include <vector>

namespace wexo::impl_qhgl {

// The reflection-merge switches: in distance mode (contact hardening 2) the distance input with A = 0, B = 1;
// contact hardening 1: A = 1, B = 0 and the level-of-detail weights; otherwise both 0.
struct S_MERGE_RLR_SWITCHES {
    std::int32_t a;
    std::int32_t b;
    std::int32_t c;     // "MergeRLR2Pass" only: 2 merging, 3 not merging
    bool distanceInput; // the hit-distance texture is the shader's distance input
    bool levelOfDetail; // the start weight and most-detailed level are set
    bool mergeOff;      // "MergeRLR2Pass" with a merge type other than 0
    bool operator==(const S_MERGE_RLR_SWITCHES&) const = default;
};
S_MERGE_RLR_SWITCHES MergeRlrSwitches(std::int32_t contactHardeningType);
// "MergeRLR2Pass": merge types other than 0 switch merging off (A = B = 0, C = 3); type 0 merges (C = 2).
S_MERGE_RLR_SWITCHES MergeRlr2Switches(std::int32_t contactHardeningType, std::uint32_t mergeType);
// A light whose "ISLFadeOfRLR" is not above 0 is drawn without merging while C is not 3 already.
S_MERGE_RLR_SWITCHES MergeRlr2LightSwitches(const S_MERGE_RLR_SWITCHES& switches, float reflectionFade);

// A registered light as the merge nodes see it.
struct S_MERGE_LIGHT {
    std::uint32_t kind;
    std::uint32_t groupMask;
};
// "MergeRLRPass"'s light: the first parallel light with no group bit in the exclusion mask; -1 without one.
std::int32_t FindMergeLight(const S_MERGE_LIGHT* lights, std::uint32_t count, std::uint32_t exclusionMask);
// One merge pass: the light-group bit and the parallel light whose mask equals it.
struct S_MERGE_PASS {
    std::uint32_t groupBit;
    std::uint32_t light;
    bool operator==(const S_MERGE_PASS&) const = default;
};
// The passes over the group bits 1 to 64 (`bitCount` 7) or the four lowest (4) of the view's group mask
// (bits 29 and 30 cleared).
std::vector<S_MERGE_PASS> PlanMergePasses(const S_MERGE_LIGHT* lights, std::uint32_t count,
                                          std::uint32_t viewGroupMask, std::uint32_t bitCount);

// The shading mode: bits 5-6 of the view setting's flags ("MergeRLRPass", 0 without one); "MergeRLR2Pass":
// 0 for merge type 1, else those bits when not 0, else 1.
std::uint32_t MergeShadingMode(bool hasSettings, std::uint32_t settingsFlags);
std::uint32_t MergeRlr2ShadingMode(bool hasSettings, std::uint32_t settingsFlags, std::uint32_t mergeType);
// The light record's mode word: 2 for shadow kind 7, else 1.
constexpr std::uint32_t MergeLightModeWord(std::uint32_t shadowKind) {
    return shadowKind == 7 ? 2u : 1u;
}

// "MergeRLR2Pass" uses its second shader when bits 27-28 of the work flags are not both clear, the merge
// type is 0 and the render-state object holds more than one shader.
bool MergeRlr2UsesSecondShader(std::uint32_t workFlags, std::uint32_t mergeType, std::uint32_t shaderCount);

// "MergeRLR2Pass"'s stencil for group bit B and shader j: reference B (| 0x20 for the second shader), read
// mask 15 (47 with two shaders) with 0x50 added for the main group; the main group's second pass tests
// B | 0x50 through B | 0x50.
struct S_MERGE_STENCIL {
    std::uint32_t reference;
    std::uint32_t readMask;
};
S_MERGE_STENCIL MergeRlr2Stencil(std::uint32_t groupBit, std::uint32_t shaderIndex, std::uint32_t shaderCount,
                                 bool mainGroup);
S_MERGE_STENCIL MergeRlr2SecondPassStencil(std::uint32_t groupBit);

// The sky object's environment texture number for view slot 0: 3 + bits 8-9 of its sky word, -1 (none)
// when bit 30 of the word is set.
std::int32_t MergeSkyEnvironmentTexture(std::uint32_t skyWord);

} // namespace wexo::impl_qhgl
