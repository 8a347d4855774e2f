// The clustered deferred shading pass's plan and values against hand-worked cases.
#include "engine/gfx/rendergraph/nodes/clustered_shading_plan.h"

#include <gtest/gtest.h>

#include <cmath>

namespace wexo::impl_qhgl {
namespace {

TEST(ClusteredShadingPlan, ExclusionMask) {
    EXPECT_EQ(ClusteredExclusionMask(1, 0), ~1u);
    EXPECT_EQ(ClusteredExclusionMask(3, 0), ~4u);
    EXPECT_EQ(ClusteredExclusionMask(3, 2), ~2u) << "the view setting's override byte";
    EXPECT_EQ(ClusteredExclusionMask(0, 0), ~(1u << 31))
        << "group 0: every light with a bit of 0-30 is outside";
}

TEST(ClusteredShadingPlan, CyclesAndPasses) {
    // Light 0: group 1 (cycle); 1: group 2 (outside the node's group 1); 2: mask 0 (cycle, matches no bit);
    // 3: a point light of group 1; 4: group 1 again; 5: group bit 7 (a cycle of nothing: never a pass).
    const S_SHADING_LIGHT lights[] = {{1, 0x1}, {1, 0x2}, {1, 0x0}, {2, 0x1}, {1, 0x1}, {1, 0x80}};
    std::vector<std::uint32_t> cycles;
    const std::uint32_t exclusion = ClusteredExclusionMask(1, 0);
    const std::uint32_t viewGroups = 0x1 | 0x2 | 0x80 | (1u << 29) | (1u << 30);
    const std::vector<S_SHADING_PASS> passes =
        PlanClusteredShadingPasses(lights, 6, exclusion, viewGroups, &cycles);
    EXPECT_EQ(cycles, (std::vector<std::uint32_t>{0, 2, 4}));
    // Each cycle: group bit 1 draws lights 0 and 4, group bit 2 light 1; bit 7 is in the view mask but groups
    // run over bits 0 to 6 only, so light 5 is never drawn.
    const std::vector<S_SHADING_PASS> expected = {
        {0, 1, 0}, {0, 1, 4}, {0, 2, 1}, {2, 1, 0}, {2, 1, 4}, {2, 2, 1}, {4, 1, 0}, {4, 1, 4}, {4, 2, 1},
    };
    EXPECT_EQ(passes, expected);

    EXPECT_TRUE(PlanClusteredShadingPasses(lights, 6, exclusion, (1u << 29) | (1u << 30)).empty())
        << "bits 29 and 30 are not groups";
    const S_SHADING_LIGHT none[] = {{2, 0x1}, {3, 0x1}};
    cycles.clear();
    EXPECT_TRUE(PlanClusteredShadingPasses(none, 2, exclusion, 0x7F, &cycles).empty());
    EXPECT_TRUE(cycles.empty()) << "no parallel light: set-up and undo only";
}

TEST(ClusteredShadingPlan, PassStencil) {
    struct S_CASE {
        bool refraction, transmission, clear;
        S_SHADING_STENCIL expected;
    };
    const S_CASE cases[] = {
        {false, false, false, {0x4, 0xFF, 0xFF, 0}},
        {false, true, true, {0x84, 0xFF, 0xFF, 0}},
        {true, false, false, {0x84, 0xFF, 0xFF, 0}},
        {true, false, true, {0x84, 0xFF, 0x80, 1}},
    };
    for (const S_CASE& c : cases) {
        const S_SHADING_STENCIL s = ClusteredPassStencil(0x4, c.refraction, c.transmission, c.clear);
        EXPECT_EQ(s.reference, c.expected.reference);
        EXPECT_EQ(s.readMask, c.expected.readMask);
        EXPECT_EQ(s.writeMask, c.expected.writeMask);
        EXPECT_EQ(s.passOperation, c.expected.passOperation);
    }
}

TEST(ClusteredShadingPlan, FogFactorsSubLightsAndClasses) {
    float f[2];
    bool volume = false;
    ClusteredVolumetricFogFactors(true, 3, 250.0f, 1000.0f, f, &volume);
    EXPECT_TRUE(volume);
    EXPECT_EQ(f[0], 0.25f);
    EXPECT_EQ(f[1], 1.0f);
    ClusteredVolumetricFogFactors(true, 5, 2000.0f, 1000.0f, f, &volume);
    EXPECT_EQ(f[0], 1.0f) << "clamped";
    ClusteredVolumetricFogFactors(true, 5, 0.0f, 0.0f, f, &volume);
    EXPECT_EQ(f[0], 0.0f) << "0 / 0";
    ClusteredVolumetricFogFactors(true, 2, 250.0f, 1000.0f, f, &volume);
    EXPECT_FALSE(volume);
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_EQ(f[1], 0.0f);
    ClusteredVolumetricFogFactors(false, 3, 250.0f, 1000.0f, f, &volume);
    EXPECT_FALSE(volume);

    float colours[4][4];
    for (auto& c : colours) {
        for (float& v : c) {
            v = 0.5f;
        }
    }
    ApplySubLightSwitches({0, 1, 0, 1, 1, 1, 1, 1}, colours);
    EXPECT_EQ(colours[0][0], 0.5f) << "the main light is never touched";
    EXPECT_EQ(colours[1][2], 0.0f);
    EXPECT_EQ(colours[2][2], 0.5f);
    EXPECT_EQ(colours[3][3], 0.0f);

    const std::pair<std::int32_t, std::int32_t> classes[] = {{511, -1}, {512, 0},  {1023, 0}, {1024, 1},
                                                             {2048, 2}, {4095, 2}, {4096, 3}};
    for (const auto& [resolution, expected] : classes) {
        EXPECT_EQ(SubShadowmapSizeClass(resolution), expected) << resolution;
    }
    EXPECT_EQ(PlainColourWritesWord(3), 0x0700000000000000ull);
    EXPECT_EQ(PlainColourWritesWord(0), 0u);
}

} // namespace
} // namespace wexo::impl_qhgl
