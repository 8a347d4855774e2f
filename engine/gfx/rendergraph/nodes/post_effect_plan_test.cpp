// The "Apply" node's decisions against hand-computed values.
#include "engine/gfx/rendergraph/nodes/post_effect_plan.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/gfx/rendergraph/nodes/hdr_output_node.h"

namespace wexo::impl_qhgl {
namespace {

TEST(PostEffectPlan, GammaFactor) {
    EXPECT_FLOAT_EQ(PostEffectGammaFactor(false, 9.0f, false), 1.0f / 2.2f);
    EXPECT_FLOAT_EQ(PostEffectGammaFactor(true, 2.0f, false), 0.5f);
    EXPECT_FLOAT_EQ(PostEffectGammaFactor(true, 2.2f, true), 1.0f);
}

TEST(PostEffectPlan, ToneCurves) {
    // W = 1: curve 1 gives 0.252 / 0.58 - 0.0333, curve 2 gives 0.204 / 0.71 - 0.067.
    S_TONE_CURVE_NORMALISATION n = ToneCurveNormalisation(true, 1, false, 1, 1.0f);
    EXPECT_NEAR(n.pair[1], 0.252f / 0.58f - 0.0333f, 1e-6f);
    EXPECT_NEAR(n.pair[0], 1.0f / (0.252f / 0.58f - 0.0333f), 1e-4f);
    EXPECT_FLOAT_EQ(n.constant, 0.1f);
    n = ToneCurveNormalisation(true, 2, false, 1, 1.0f);
    EXPECT_NEAR(n.pair[1], 0.204f / 0.71f - 0.067f, 1e-6f);
    EXPECT_FLOAT_EQ(n.constant, 0.2f);
    n = ToneCurveNormalisation(true, 2, false, 1, 0.0f);
    EXPECT_EQ(n.pair[0], 0.0f) << "curve 2 at W = 0 lies below 0: both values 0";
    EXPECT_EQ(n.pair[1], 0.0f);
    n = ToneCurveNormalisation(true, 7, true, 1, 4.0f);
    EXPECT_FLOAT_EQ(n.pair[0], 1.0f) << "bit 23 clamps 7 to curve 3";
    EXPECT_FLOAT_EQ(n.constant, 0.3f);

    float white[2];
    GetToneMapWhiteNormalization(1, 4.0f, white);
    for (const S_TONE_CURVE_NORMALISATION& zero :
         {ToneCurveNormalisation(false, 2, false, 1, 4.0f), ToneCurveNormalisation(true, 7, false, 1, 4.0f),
          ToneCurveNormalisation(true, -3, true, 1, 4.0f)}) {
        EXPECT_FLOAT_EQ(zero.pair[0], white[0]);
        EXPECT_FLOAT_EQ(zero.pair[1], white[1]);
        EXPECT_EQ(zero.constant, 0.0f);
    }
}

TEST(PostEffectPlan, PathChoice) {
    S_POST_EFFECT_INPUT in{};
    in.module = 1;
    in.visibilityFlag = 1u << 3;
    in.sunGroupId = 1;
    in.hasPipeline = true;
    S_POST_EFFECT_CHOICE c = ChoosePostEffectPath(in);
    EXPECT_EQ(c.path, E_POST_EFFECT_PATH::PIPELINE);
    EXPECT_TRUE(c.enabled);
    in.sunGroupId = 0;
    EXPECT_FALSE(ChoosePostEffectPath(in).enabled) << "module 1 wants a sun group";
    in.sunGroupId = 1;
    in.visibilityFlag |= 1u << 23;
    EXPECT_FALSE(ChoosePostEffectPath(in).enabled);

    in = S_POST_EFFECT_INPUT{};
    in.module = 1;
    in.visibilityFlag = 1u << 3;
    in.sunGroupId = 1;
    c = ChoosePostEffectPath(in);
    EXPECT_EQ(c.path, E_POST_EFFECT_PATH::CLASSIC);
    EXPECT_FALSE(c.enabled) << "module 1 without a pipeline or a technique: tone map only";

    in.module = 2;
    in.hasTechnique = in.hasAlternative = true;
    c = ChoosePostEffectPath(in);
    EXPECT_TRUE(c.alternative);
    EXPECT_TRUE(c.enabled);
    in.viewOwnSlot = true;
    EXPECT_FALSE(ChoosePostEffectPath(in).enabled);
    in.viewOwnSlot = false;
    in.visibilityFlag = 0;
    EXPECT_FALSE(ChoosePostEffectPath(in).enabled);
}

TEST(PostEffectPlan, FormatsAndSlots) {
    for (std::uint32_t f : {2u, 14u, 31u, 79u, 102u, 105u, 113u, 120u, 0x80u | 105u}) {
        EXPECT_TRUE(IsFloatSceneFormat(f)) << f;
    }
    for (std::uint32_t f : {0u, 1u, 5u, 28u, 107u, 121u}) {
        EXPECT_FALSE(IsFloatSceneFormat(f)) << f;
    }
    EXPECT_EQ(TechniqueSlotHash("ab"), 97u + 97u * 31u + 98u * 961u);
    EXPECT_EQ(TechniqueSlotHash(""), 0u);
    EXPECT_STREQ(kPostEffectTextureNames[21], "texLightScene");
    EXPECT_STREQ(kPostEffectTextureNames[27], "texAdaptedLumWEXO");

    EXPECT_EQ(WorkTextureFormat(3), 3u);
    EXPECT_EQ(WorkTextureFormat(8), 3u);
    EXPECT_EQ(WorkTextureFormat(9), 107u);
    EXPECT_EQ(WorkTextureFormat(26), 3u);
    EXPECT_EQ(WorkTextureMipCount(5u << 10 | 0x3FF), 5u);
    EXPECT_EQ(MergeWorkFormatWord(0x000003F0u | 0x10000u, 0xFFFFFFFFu), 0xFFFFu | 0x10000u);
    EXPECT_EQ(MergeWorkFormatWord(0x0000FFFFu, 0), 0x3F0u);
}

TEST(PostEffectPlan, ColourCorrectionShaftsAndDelta) {
    float intensity = 0.5f;
    float lut1 = 16.0f;
    float lut2 = 64.0f;
    EXPECT_FLOAT_EQ(ColourCorrectionHeight(true, 32, &intensity, &lut1, &lut2), 32.0f);
    EXPECT_FLOAT_EQ(lut1, 16.0f);
    EXPECT_FLOAT_EQ(lut2, 0.0f) << "an index above the texture's height";
    EXPECT_FLOAT_EQ(ColourCorrectionHeight(false, 32, &intensity, &lut1, &lut2), 0.0f);
    EXPECT_FLOAT_EQ(intensity, 0.0f);

    EXPECT_TRUE(LightShaftsOn(1, 2.0f, {0.0f, 0.0f, 0.1f}));
    EXPECT_FALSE(LightShaftsOn(0, 2.0f, {1.0f, 1.0f, 1.0f}));
    EXPECT_FALSE(LightShaftsOn(1, 0.0f, {1.0f, 1.0f, 1.0f}));
    EXPECT_FALSE(LightShaftsOn(1, 2.0f, {0.0f, -1.0f, 0.0f}));

    EXPECT_FLOAT_EQ(PostEffectFrameDelta(3.0f, 1.0f), 2.0f);
    EXPECT_FLOAT_EQ(PostEffectFrameDelta(1.0f, 3.0f), 0.0f);
}

TEST(PostEffectPlan, ViewDepthMove) {
    S_DEPTH_BLOCK block{};
    ASSERT_TRUE(PlanViewDepthMove(1000, 500, 0.5f, 0.0f, 0.5f, 1.0f, 1000, 500, &block));
    EXPECT_EQ(block.x, 500u);
    EXPECT_EQ(block.y, 0u);
    EXPECT_EQ(block.width, 500u);
    EXPECT_EQ(block.height, 500u);
    EXPECT_FALSE(PlanViewDepthMove(1000, 500, 0.5f, 0.0f, 0.5f, 1.0f, 999, 500, &block))
        << "a spare texture smaller than offset + size";
    EXPECT_FALSE(PlanViewDepthMove(1000, 500, 0.0f, 0.0f, 0.5f, 1.0f, 1000, 500, &block)) << "no offset";
}

} // namespace
} // namespace wexo::impl_qhgl
