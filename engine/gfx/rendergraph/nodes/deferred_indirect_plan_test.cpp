// The deferred indirect pass's decisions against hand-worked cases.
#include "engine/gfx/rendergraph/nodes/deferred_indirect_plan.h"

#include <gtest/gtest.h>

namespace wexo::impl_qhgl {
namespace {

TEST(DeferredIndirectPlan, ExponentialMapAndItsSource) {
    EXPECT_EQ(IndirectExponentialSizeClass(true, 2, 5), 2) << "the injection record wins over fifth maps";
    EXPECT_EQ(IndirectExponentialSizeClass(false, 2, 1), 4);
    EXPECT_EQ(IndirectExponentialSizeClass(false, 2, 0), -1);

    EXPECT_EQ(IndirectShadowSource(4, 1, true), E_INDIRECT_SHADOW_SOURCE::NO_BIAS_SHADOW_MAP);
    EXPECT_EQ(IndirectShadowSource(4, 1, false), E_INDIRECT_SHADOW_SOURCE::MAIN_SHADOW_MAP);
    EXPECT_EQ(IndirectShadowSource(4, 0, true), E_INDIRECT_SHADOW_SOURCE::MAIN_SHADOW_MAP);
    EXPECT_EQ(IndirectShadowSource(0, 1, true), E_INDIRECT_SHADOW_SOURCE::EXPONENTIAL);
    EXPECT_EQ(IndirectShadowSource(-1, 1, true), E_INDIRECT_SHADOW_SOURCE::NONE);
    EXPECT_EQ(IndirectShadowSource(5, 1, true), E_INDIRECT_SHADOW_SOURCE::NONE);

    // Every bit of the two exclusion words, and a few formats around them.
    for (std::uint32_t f : {5u, 19u, 20u, 21u, 31u, 32u, 47u, 48u}) {
        EXPECT_FALSE(ExponentialFilterAcceptsFormat(f)) << f;
    }
    for (std::uint32_t f :
         {64u + 10u, 64u + 11u, 64u + 14u, 64u + 15u, 64u + 44u, 64u + 45u, 64u + 46u, 64u + 57u}) {
        EXPECT_FALSE(ExponentialFilterAcceptsFormat(f)) << f;
    }
    for (std::uint32_t f : {0u, 4u, 6u, 22u, 30u, 33u, 49u, 63u, 64u, 64u + 12u, 64u + 47u, 127u, 200u}) {
        EXPECT_TRUE(ExponentialFilterAcceptsFormat(f)) << f;
    }
}

TEST(DeferredIndirectPlan, PassAndShaderSelection) {
    EXPECT_EQ(SelectIndirectPass(1, true), E_INDIRECT_PASS::MODE_ONE) << "mode 1 never runs the volume pass";
    EXPECT_EQ(SelectIndirectPass(1 | (1u << 29), false), E_INDIRECT_PASS::MODE_ONE);
    EXPECT_EQ(SelectIndirectPass(0, true), E_INDIRECT_PASS::VOLUME);
    EXPECT_EQ(SelectIndirectPass(2, false), E_INDIRECT_PASS::PLAIN);

    EXPECT_EQ(SelectModeOneShader(true, true, true, 0x2, 0x3), E_INDIRECT_SHADER::INDIRECT);
    EXPECT_EQ(SelectModeOneShader(true, true, true, 0x4, 0x3), E_INDIRECT_SHADER::NO_SUB_SHADOW)
        << "no active cascade among the view's";
    EXPECT_EQ(SelectModeOneShader(true, false, false, 0x1, 0x1), E_INDIRECT_SHADER::INDIRECT);
    EXPECT_EQ(SelectModeOneShader(false, false, true, 0x1, 0x1), E_INDIRECT_SHADER::NONE);

    EXPECT_TRUE(IndirectVolumeNeedsUpdate(0, 0, false));
    EXPECT_FALSE(IndirectVolumeNeedsUpdate(1, 0, false));
    EXPECT_TRUE(IndirectVolumeNeedsUpdate(1, 1u << 13, false));
    EXPECT_TRUE(IndirectVolumeNeedsUpdate(1, 0, true));
}

TEST(DeferredIndirectPlan, Stencils) {
    S_INDIRECT_STENCIL s = IndirectGroupStencil(2, 0x80);
    EXPECT_EQ(s.reference, 0x82u);
    EXPECT_EQ(s.readMask, 255u);
    s = IndirectGroupStencil(2, 0x10);
    EXPECT_EQ(s.reference, 2u);
    EXPECT_EQ(s.readMask, 127u);

    s = ModeOneGroupStencil(0x3, 80);
    EXPECT_EQ(s.comparison, 2u);
    EXPECT_EQ(s.reference, 80u);
    EXPECT_EQ(s.readMask, 0xFCu);
    s = ModeOneGroupStencil(0x3, 0);
    EXPECT_EQ(s.reference, 0u);
    EXPECT_EQ(s.readMask, 0xCu);
    s = ModeOneGroupStencil(0, 0);
    EXPECT_EQ(s.comparison, 5u);
    EXPECT_EQ(s.readMask, 255u);
    EXPECT_EQ(s.writeMask, 255u);
}

TEST(DeferredIndirectPlan, VolumeValues) {
    const S_VOLUME_MERGE_FADE fade = VolumeMergeFade(2.0f, 10.0f, 30.0f, 1.5f);
    EXPECT_FLOAT_EQ(fade.scale, 0.0f) << "the rate clamps to 1";
    EXPECT_FLOAT_EQ(fade.offset, -1.0f);
    EXPECT_FLOAT_EQ(fade.type, 1.9f);
    const S_VOLUME_MERGE_FADE half = VolumeMergeFade(0.0f, 10.0f, 30.0f, 0.5f);
    EXPECT_FLOAT_EQ(half.scale, 0.05f);
    EXPECT_FLOAT_EQ(half.offset, -0.25f);
    const S_VOLUME_MERGE_FADE flat = VolumeMergeFade(0.0f, 10.0f, 5.0f, 0.0f);
    EXPECT_FLOAT_EQ(flat.scale, 2.0f / kIndirectFloor) << "an empty span is floored, not divided by";

    float values[4];
    VolumeBlendValues(2, 0.25f, values);
    EXPECT_FLOAT_EQ(values[0], 0.25f);
    EXPECT_FLOAT_EQ(values[3], kIndirectFloor);
    VolumeBlendValues(2, -1.0f, values);
    EXPECT_FLOAT_EQ(values[0], kIndirectFloor);
    VolumeBlendValues(1, 0.25f, values);
    EXPECT_FLOAT_EQ(values[0], kIndirectFloor);
}

TEST(DeferredIndirectPlan, ModeOneGroups) {
    EXPECT_EQ(ModeOneLightGroups(0, 0x3 | (1u << 30), 0x8), 0x3u);
    EXPECT_EQ(ModeOneLightGroups(80, 0x3, 0x8), 0x8u);

    std::uint8_t a[40] = {};
    std::uint8_t b[40] = {};
    b[39] = 1;
    std::uint8_t a2[40] = {};
    const S_INDIRECT_GROUP_LIGHT lights[] = {
        {0x1, a}, {0x2, b}, {0x4, a2}, {0x10, a}, {0x8, nullptr}, {0x2, nullptr},
    };
    const std::vector<S_INDIRECT_LIGHT_GROUP> groups = MergeIndirectLightGroups(lights, 6, 0xF);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].mask, 0x5u) << "equal pattern values merge; mask 0x10 shares no group bit";
    EXPECT_EQ(groups[0].block, 0);
    EXPECT_EQ(groups[1].mask, 0x2u);
    EXPECT_EQ(groups[1].block, 1);
    EXPECT_EQ(groups[2].mask, 0xAu) << "lights without a block form one group";
    EXPECT_EQ(groups[2].block, -1);

    const std::vector<S_INDIRECT_LIGHT_GROUP> none = MergeIndirectLightGroups(lights, 6, 0x20);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].mask, 15u);
    EXPECT_EQ(none[0].block, -1);
}

TEST(DeferredIndirectPlan, ModeOneEnvironment) {
    S_INDIRECT_ENVIRONMENT_INPUT in{};
    in.skyLink = true;
    in.skyMode = 1;
    in.skyWord = 2u << 10;
    in.skyTextureExists = true;
    EXPECT_EQ(SelectIndirectEnvironment(in), E_INDIRECT_ENVIRONMENT::SKY_INDIRECT);
    in.skyWord = 5u << 10;
    EXPECT_EQ(SelectIndirectEnvironment(in), E_INDIRECT_ENVIRONMENT::CAMERA_ENVIRONMENT);
    in.skyMode = 5;
    EXPECT_EQ(SelectIndirectEnvironment(in), E_INDIRECT_ENVIRONMENT::LIGHT_TEXTURE);
    in.secondSwitch = in.secondExists = true;
    EXPECT_EQ(SelectIndirectEnvironment(in), E_INDIRECT_ENVIRONMENT::CAMERA_SECOND);
}

} // namespace
} // namespace wexo::impl_qhgl
