// The reflection merge nodes' decisions against hand-worked cases.
#include "engine/gfx/rendergraph/nodes/merge_rlr_plan.h"

#include <gtest/gtest.h>

namespace wexo::impl_qhgl {
namespace {

TEST(MergeRlrPlan, Switches) {
    const S_MERGE_RLR_SWITCHES distance = MergeRlrSwitches(2);
    EXPECT_TRUE(distance.distanceInput);
    EXPECT_EQ(distance.a, 0);
    EXPECT_EQ(distance.b, 1);
    const S_MERGE_RLR_SWITCHES lod = MergeRlrSwitches(1);
    EXPECT_EQ(lod.a, 1);
    EXPECT_TRUE(lod.levelOfDetail);
    EXPECT_EQ(MergeRlrSwitches(0), S_MERGE_RLR_SWITCHES{});

    const S_MERGE_RLR_SWITCHES off = MergeRlr2Switches(2, 1);
    EXPECT_EQ(off.a, 0);
    EXPECT_EQ(off.b, 0);
    EXPECT_EQ(off.c, 3);
    EXPECT_TRUE(off.mergeOff);
    EXPECT_FALSE(off.distanceInput);
    const S_MERGE_RLR_SWITCHES merging = MergeRlr2Switches(2, 0);
    EXPECT_EQ(merging.c, 2);
    EXPECT_EQ(merging.b, 1);

    const S_MERGE_RLR_SWITCHES faded = MergeRlr2LightSwitches(merging, 0.0f);
    EXPECT_EQ(faded.c, 3);
    EXPECT_EQ(faded.b, 0);
    EXPECT_EQ(MergeRlr2LightSwitches(merging, 0.5f), merging);
}

TEST(MergeRlrPlan, LightAndPasses) {
    // 0: a point light of group 1; 1: parallel, group 2; 2: parallel, group 1; 3: parallel, group 1;
    // 4: parallel, group bit 8 (beyond the four lowest); 5: parallel, groups 1 and 2.
    const S_MERGE_LIGHT lights[] = {{2, 0x1}, {1, 0x2}, {1, 0x1}, {1, 0x1}, {1, 0x10}, {1, 0x3}};
    EXPECT_EQ(FindMergeLight(lights, 6, ~1u), 2) << "the first parallel light of the node's group";
    EXPECT_EQ(FindMergeLight(lights, 6, ~0x40u), -1);

    const std::uint32_t viewGroups = 0x1 | 0x2 | 0x10 | (1u << 29) | (1u << 30);
    const std::vector<S_MERGE_PASS> seven = PlanMergePasses(lights, 6, viewGroups, 7);
    EXPECT_EQ(seven, (std::vector<S_MERGE_PASS>{{1, 2}, {1, 3}, {2, 1}, {0x10, 4}}));
    const std::vector<S_MERGE_PASS> four = PlanMergePasses(lights, 6, viewGroups, 4);
    EXPECT_EQ(four, (std::vector<S_MERGE_PASS>{{1, 2}, {1, 3}, {2, 1}}));
    EXPECT_TRUE(PlanMergePasses(lights, 6, (1u << 29) | (1u << 30), 7).empty());
}

TEST(MergeRlrPlan, ModesShadersAndStencil) {
    EXPECT_EQ(MergeShadingMode(false, 0x60), 0u);
    EXPECT_EQ(MergeShadingMode(true, 0x40), 2u);
    EXPECT_EQ(MergeRlr2ShadingMode(true, 0x40, 1), 0u) << "merge type 1 shades nothing";
    EXPECT_EQ(MergeRlr2ShadingMode(true, 0x0, 0), 1u);
    EXPECT_EQ(MergeRlr2ShadingMode(false, 0x40, 2), 1u);
    EXPECT_EQ(MergeLightModeWord(7), 2u);
    EXPECT_EQ(MergeLightModeWord(3), 1u);

    EXPECT_TRUE(MergeRlr2UsesSecondShader(1u << 28, 0, 2));
    EXPECT_FALSE(MergeRlr2UsesSecondShader(1u << 28, 2, 2));
    EXPECT_FALSE(MergeRlr2UsesSecondShader(1u << 26, 0, 2));
    EXPECT_FALSE(MergeRlr2UsesSecondShader(1u << 27, 0, 1));

    S_MERGE_STENCIL s = MergeRlr2Stencil(4, 0, 1, false);
    EXPECT_EQ(s.reference, 4u);
    EXPECT_EQ(s.readMask, 15u);
    s = MergeRlr2Stencil(4, 1, 2, true);
    EXPECT_EQ(s.reference, 0x24u);
    EXPECT_EQ(s.readMask, 47u | 0x50u);
    s = MergeRlr2SecondPassStencil(2);
    EXPECT_EQ(s.reference, 0x52u);
    EXPECT_EQ(s.readMask, 0x52u);

    EXPECT_EQ(MergeSkyEnvironmentTexture(2u << 8), 5);
    EXPECT_EQ(MergeSkyEnvironmentTexture((3u << 8) | (1u << 30)), -1);
}

} // namespace
} // namespace wexo::impl_qhgl
