// The post-effect pipeline path's decisions against hand-computed values.
#include "engine/gfx/rendergraph/nodes/post_effect_pipeline_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace wexo::impl_qhgl {
namespace {

TEST(PostEffectPipelinePlan, LutChoiceAndBlend) {
    EXPECT_EQ(ChooseGradingLut(0.0f, true, true, true), E_LUT_CHOICE::CURRENT) << "no dispatch at exactly 0";
    EXPECT_EQ(ChooseGradingLut(1.0f, true, true, true), E_LUT_CHOICE::NEXT) << "no dispatch at exactly 1";
    EXPECT_EQ(ChooseGradingLut(0.5f, true, true, true), E_LUT_CHOICE::BLEND);
    EXPECT_EQ(ChooseGradingLut(0.5f, true, true, false), E_LUT_CHOICE::CURRENT);
    EXPECT_EQ(ChooseGradingLut(0.5f, false, true, true), E_LUT_CHOICE::NEXT);
    EXPECT_EQ(ChooseGradingLut(0.5f, false, false, true), E_LUT_CHOICE::NONE);

    const S_LUT_TONE_INFO a{3, 0, {0, 0, 0, 0}, {1, 1, 1, 1}};
    const S_LUT_TONE_INFO b{3, 0, {1, 2, 3, 4}, {3, 3, 3, 3}};
    const S_LUT_TONE_INFO mixed = BlendLutToneInfo(a, b, 0.25f);
    EXPECT_EQ(mixed.toneMapType, 3);
    EXPECT_FLOAT_EQ(mixed.params0[3], 1.0f);
    EXPECT_FLOAT_EQ(mixed.params1[0], 1.5f);
    S_LUT_TONE_INFO c = b;
    c.gamut = 1;
    const S_LUT_TONE_INFO fallback = BlendLutToneInfo(a, c, 0.25f);
    EXPECT_EQ(fallback.toneMapType, 2);
    EXPECT_EQ(fallback.gamut, 1);
    EXPECT_FLOAT_EQ(fallback.params0[1], 0.37f);
    EXPECT_FLOAT_EQ(fallback.params1[3], 10.0f);

    std::uint32_t groups[3];
    LutBlendGroups(33, 32, 7, groups);
    EXPECT_EQ(groups[0], 8u);
    EXPECT_EQ(groups[1], 8u);
    EXPECT_EQ(groups[2], 1u);

    EXPECT_FLOAT_EQ(LdrGradingStrength(0.8f, true, false, 0.25f), 0.6f);
    EXPECT_FLOAT_EQ(LdrGradingStrength(0.8f, false, true, 0.25f), 0.2f);
    EXPECT_FLOAT_EQ(LdrGradingStrength(0.8f, true, true, 0.25f), 0.8f);
    EXPECT_FLOAT_EQ(LdrGradingStrength(0.8f, true, false, 1.0f), 0.8f);
    EXPECT_FLOAT_EQ(LdrGradingStrength(0.8f, false, false, 0.5f), 0.0f);
}

TEST(PostEffectPipelinePlan, RunOrTonemap) {
    EXPECT_TRUE(PipelineTonemapOnly(false, -1, true)) << "pass -1 without an HDR table: tone map only";
    EXPECT_TRUE(PipelineTonemapOnly(false, 0, false)) << "a failed parameter fill";
    EXPECT_FALSE(PipelineTonemapOnly(false, 0, true));
    EXPECT_FALSE(PipelineTonemapOnly(true, -1, false)) << "the runner always runs";
    EXPECT_TRUE(PipelineAutoExposure(1u << 25, 0));
    EXPECT_TRUE(PipelineAutoExposure(0, 1));
    EXPECT_FALSE(PipelineAutoExposure(1u << 24, 2));
}

TEST(PostEffectPipelinePlan, RunnerValues) {
    float out[4];
    LensFlarePosition({0.5f, -0.5f, 0.3f, 1.0f}, 2.0f, 0.9305f, 0, out);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[3], 0.01f);
    EXPECT_FLOAT_EQ(out[2], 0.005f);
    LensFlarePosition({0.5f, -0.5f, -0.5f, 1.0f}, 2.0f, 0.9305f, 2, out);
    EXPECT_EQ(out[3], 0.0f) << "behind the near plane under convention 2";
    LensFlarePosition({0.5f, -0.5f, -0.5f, 1.0f}, 2.0f, 0.9305f, 0, out);
    EXPECT_GT(out[3], 0.0f);
    LensFlarePosition({1.3f, 0.0f, 0.5f, 1.0f}, 2.0f, 0.9305f, 0, out);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_FLOAT_EQ(out[0], 1.3f) << "the position itself is still sent";
    LensFlarePosition({0.0f, 0.0f, 0.5f, -1.0f}, 0.0f, 0.0f, 0, out);
    EXPECT_EQ(out[3], 0.0f);

    float scales[2];
    AdaptedScales(2.0f, 0.5f, 0.0f, 1.0f, 1u << 30, scales);
    EXPECT_FLOAT_EQ(scales[0], 2.0f);
    AdaptedScales(2.0f, 0.5f, 0.0f, 1.5f, 1u << 30, scales);
    EXPECT_EQ(scales[1], std::numeric_limits<float>::max());
    AdaptedScales(2.0f, 0.5f, 0.3f, 1.0f, 1u << 29, scales);
    EXPECT_FLOAT_EQ(scales[1], 0.5f);

    EXPECT_EQ(MultiResFixValue((1u << 13) | (1u << 5)), 257u);
    EXPECT_EQ(MultiResFixValue(1u << 5), 1u);
    EXPECT_TRUE(BloomEnabled(0.1f, 1.0f));
    EXPECT_FALSE(BloomEnabled(0.1f, 0.99f));
    EXPECT_FALSE(BloomEnabled(0.0f, 4.0f));
    EXPECT_NEAR(LimbDarkeningWeight(0.25f), std::pow(0.25f, 1.0f / 2.2f), 1e-6f);
    EXPECT_FLOAT_EQ(HdrTvScale(1), 3.3333333f);
    EXPECT_FLOAT_EQ(HdrTvScale(2), 1.0f);

    float viewport[4];
    float composite[4];
    const float rect[4] = {0.5f, 0.25f, 0.5f, 0.75f};
    PipelineViewports(rect, viewport, composite);
    EXPECT_FLOAT_EQ(viewport[0], 0.0f);
    EXPECT_FLOAT_EQ(viewport[3], 0.75f);
    EXPECT_FLOAT_EQ(composite[1], 0.25f);
    PipelineViewports(nullptr, viewport, composite);
    EXPECT_FLOAT_EQ(composite[2], 1.0f);
    EXPECT_FLOAT_EQ(composite[0], 0.0f);
}

} // namespace
} // namespace wexo::impl_qhgl
