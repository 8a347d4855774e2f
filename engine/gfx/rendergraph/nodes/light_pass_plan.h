// What the "LightPass" node decides for each light: its flag word, the passes of a light (main pass and
// parallel sub-lights, repeated per light group under a stencil test), the light render state's target word
// and depth function, and the volume matrices of point and spot lights.
#pragma once

#include <cstdint>
#include <vector>

namespace wexo::impl_qhgl {

// The node's flag word: bits 0-7 the light group, bit 8 "IsNotDrawParallelLight0", bits 9-16 the eight
// "IsNotDrawParallelSubLight" bytes (non-zero = set), bit 17 "IsDrawLocalLightArrayShadowmapOnly", bit 18
// "SeparateAlphaTestOnDrawLocalLightShadowmap", bits 24-30 "ViewID".
std::uint32_t PackLightPassFlags(std::uint32_t lightGroup, std::uint8_t skipMain,
                                 const std::uint8_t (&skipSub)[8], std::uint8_t arrayShadowsOnly,
                                 std::uint8_t separateAlphaTest, std::uint8_t viewId);

// One pass of a light.
struct S_LIGHT_PASS {
    std::uint32_t subLight; // 0 the main pass, 1-3 parallel sub-lights
    bool hasStencil;
    std::uint32_t stencil;   // the stencil reference (read mask 127)
    std::int32_t groupLight; // group repetitions: the light whose record is used (-1: none)
    bool operator==(const S_LIGHT_PASS&) const = default;
};
// What the passes of one light are chosen from.
struct S_LIGHT_PASS_INPUT {
    std::uint32_t kind;                // 1 parallel, 2 point, 3 spot
    std::uint32_t flags;               // the node's flag word
    float colours[4][3];               // main colour and sub-lights 1-3
    const std::uint32_t* stencilMasks; // "ParallelStencilLightGroupMask", eight entries
    bool settingsGroup;                // the view setting names a light group
    std::uint32_t viewGroupMask;       // the view's light-group mask
    const std::uint32_t* lightMasks;   // group masks of the view's lights (for the group records)
    std::uint32_t lightCount;
};
std::vector<S_LIGHT_PASS> PlanLightPasses(const S_LIGHT_PASS_INPUT& in);

// The light render state's target word for `targets` current colour targets, and the depth function (6
// greater-or-equal with reversed depth, else 3 less-or-equal).
constexpr std::uint64_t LightTargetStateWord(std::uint32_t targets) {
    const std::uint64_t n = targets > 8 ? 8 : targets;
    return ((((1ull << n) - 1ull) * 0x1000000000001ull) | 0x10010100ull) << 8;
}
constexpr std::uint32_t LightDepthFunction(bool reversedDepth) {
    return reversedDepth ? 6u : 3u;
}
// A local light's blend value clamped to 0-1 (parameter 8).
float LightBlendValue(float blend);

// The volume matrices (row vectors: x axis, y axis, z axis, origin). A point light's sphere: scaled by
// sqrt(squared range) + 15, at the light. A spot light's cone: z along the reversed direction scaled by L =
// sqrt(squared range) + 15, x = normalised up x z scaled by R = L tan(angle / 2), y = normalised z x x scaled
// by R (x x z when the light shines straight along y), origin the light position plus L / 2 times the
// direction.
void PointLightVolume(const float (&position)[3], float squaredRange, float (&matrix)[4][4]);
void SpotLightVolume(const float (&position)[3], const float (&direction)[3], float squaredRange,
                     float coneAngle, float (&matrix)[4][4]);

} // namespace wexo::impl_qhgl
