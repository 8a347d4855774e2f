// The shadow-map rendering's decisions: depth formats and the cascade pass code, biases, sub-shadow slots.
#include "engine/gfx/viewpasses/view_shadow_maps.h"

#include <gtest/gtest.h>

namespace wexo::impl_qhgl {
namespace {

TEST(ViewShadowMaps, CascadePassCodeFollowsTheTargetAndShadowMode) {
    EXPECT_TRUE(IsDepthTextureFormat(78));
    EXPECT_TRUE(IsDepthTextureFormat(121));
    EXPECT_FALSE(IsDepthTextureFormat(46));
    struct S_CASE {
        bool depth;
        std::int32_t mode;
        std::uint32_t code;
    };
    for (const S_CASE& c :
         {S_CASE{false, 1, 8}, S_CASE{false, 6, 8}, S_CASE{false, 8, 8}, S_CASE{false, 0, 7},
          S_CASE{false, 2, 7}, S_CASE{true, 1, 7}, S_CASE{true, 7, 7}}) {
        EXPECT_EQ(SelectCascadePassCode(7, c.depth, c.mode), c.code) << c.depth << " " << c.mode;
    }
}

TEST(ViewShadowMaps, BiasesAndPairs) {
    const S_SHADOW_VIEW_BIAS plain = SelectShadowViewBias(0.02f, 0);
    EXPECT_EQ(plain.scale, 1.0f);
    EXPECT_EQ(plain.bias, 0.02f);
    EXPECT_EQ(plain.third, -1.0f);
    const S_SHADOW_VIEW_BIAS uniform = SelectShadowViewBias(0.02f, 1);
    EXPECT_EQ(uniform.bias, 1e-5f);
    EXPECT_EQ(uniform.third, 0.02f);
    EXPECT_EQ(kReflectiveShadowBias.bias, 0.001f);
    EXPECT_EQ(CascadeBiasPair(2), 2u);
    EXPECT_EQ(CascadeBiasPair(5), 3u);
}

TEST(ViewShadowMaps, SubShadowSlotsAdvanceAfterADrawnMap) {
    std::int32_t slots[4];
    AssignSubShadowSlots(0x5, 0xF, 0xF, true, slots);
    EXPECT_EQ(slots[0], 0);
    EXPECT_EQ(slots[1], -1);
    EXPECT_EQ(slots[2], 1);
    AssignSubShadowSlots(0x5, 0xF, 0xF, false, slots);
    EXPECT_EQ(slots[0], 0);
    EXPECT_EQ(slots[2], 0) << "without the group permission nothing is drawn and the index stays";
    AssignSubShadowSlots(0xF, 0xB, 0xE, true, slots);
    EXPECT_EQ(slots[0], 0) << "no list: the index stays";
    EXPECT_EQ(slots[1], 0);
    EXPECT_EQ(slots[2], -1) << "the view has no sub view 2";
    EXPECT_EQ(slots[3], 1);
}

} // namespace
} // namespace wexo::impl_qhgl
