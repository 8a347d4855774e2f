// The ambient-occlusion node's values against hand-computed ones.
#include "engine/gfx/rendergraph/nodes/ambient_occlusion_settings.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <set>

namespace wexo::impl_qhgl {
namespace {

S_SSAO_CAMERA Camera() {
    S_SSAO_CAMERA c;
    c.radius = 4.0f;
    c.endRadius = 8.0f;
    c.lerpStart = 10.0f;
    c.lerpEnd = 30.0f;
    c.maxRadiusRate = 0.5f;
    c.contrast = 2.0f;
    c.maxOcclusion = 0.8f;
    c.angleBias = 30.0f;
    c.stepNum = 6.0f;
    return c;
}

TEST(AmbientOcclusionSettings, EnabledTestAndPaths) {
    S_SSAO_CAMERA c = Camera();
    EXPECT_TRUE(UsesHorizonBasedOcclusion(c));
    c.quality = 3;
    EXPECT_FALSE(UsesHorizonBasedOcclusion(c)) << "quality 3 is simple volume occlusion";
    c = Camera();
    c.radius = 0.0f;
    EXPECT_TRUE(IsSsaoEnabled(c)) << "end radius and a rising lerp";
    c.lerpEnd = c.lerpStart;
    EXPECT_FALSE(IsSsaoEnabled(c));
    c = Camera();
    c.contrast = 0.0f;
    EXPECT_FALSE(IsSsaoEnabled(c));
    EXPECT_EQ(SsaoGroupCount(1), 4u);
    EXPECT_EQ(SsaoGroupCount(2), 7u);
}

TEST(AmbientOcclusionSettings, GroupWithoutLightKeepsUnitFactors) {
    const S_SSAO_CAMERA c = Camera();
    S_SSAO_GROUP_RECORD group = MakeDefaultSsaoGroupRecord();
    EXPECT_EQ(group.values[1], 1.0f);
    EXPECT_EQ(group.values[10], 1.0f);
    EXPECT_TRUE(IsSsaoGroupUsed(c, group));
    const S_SSAO_GROUP_VALUES v = ComputeSsaoGroupValues(c, group);
    EXPECT_EQ(v.radius, 4.0f);
    EXPECT_EQ(v.maxRadiusRate, 0.5f);
    EXPECT_EQ(v.stepCount, 6.0f);
    EXPECT_FLOAT_EQ(v.angleBias, 30.0f * 0.017453292f);
    EXPECT_EQ(v.contrast, 2.0f);
    EXPECT_EQ(v.maxOcclusion, 0.8f);
    EXPECT_EQ(v.endRadius, 8.0f);
    EXPECT_EQ(v.lerpStart, 10.0f);
    EXPECT_EQ(v.lerpEnd, 30.0f);
    EXPECT_TRUE(v.radiusLerp);

    group.values[1] = 0.0f;
    EXPECT_FALSE(IsSsaoGroupUsed(c, group)) << "a faded-out group";
    group = MakeDefaultSsaoGroupRecord();
    group.values[8] = 0.0f;
    EXPECT_FALSE(IsSsaoGroupUsed(c, group));
}

TEST(AmbientOcclusionSettings, GroupValuesAtTheirLimits) {
    S_SSAO_CAMERA c = Camera();
    S_SSAO_GROUP_RECORD group = MakeDefaultSsaoGroupRecord();
    group.values[2] = 0.1f;  // radius 0.4 -> 1
    group.values[6] = 3.0f;  // rate 1.5 -> 1
    group.values[10] = 0.3f; // steps 1.8 -> 1
    group.values[9] = -1.0f; // bias below 0 -> 0
    group.values[8] = 2.0f;  // occlusion 1.6 -> 1
    group.values[5] = 0.25f; // lerp end 7.5, not above the start 10
    const S_SSAO_GROUP_VALUES v = ComputeSsaoGroupValues(c, group);
    EXPECT_EQ(v.radius, 1.0f);
    EXPECT_EQ(v.maxRadiusRate, 1.0f);
    EXPECT_EQ(v.stepCount, 1.0f);
    EXPECT_EQ(v.angleBias, 0.0f);
    EXPECT_EQ(v.maxOcclusion, 1.0f);
    EXPECT_EQ(v.lerpEnd, 10.0f * std::bit_cast<float>(0x3f800064u) + std::bit_cast<float>(0x37480000u));
    EXPECT_GT(v.lerpEnd, v.lerpStart);
    EXPECT_FALSE(v.radiusLerp) << "the lerp did not rise";
    c.endRadius = c.radius;
    EXPECT_FALSE(ComputeSsaoGroupValues(c, MakeDefaultSsaoGroupRecord()).radiusLerp) << "equal radii";
    c.endRadius = NAN;
    EXPECT_FALSE(ComputeSsaoGroupValues(c, MakeDefaultSsaoGroupRecord()).radiusLerp) << "NaN end radius";
}

TEST(AmbientOcclusionSettings, SwitchesFromTheCamera) {
    S_SSAO_CAMERA c = Camera();
    const std::uint64_t kernels = (1ull << 9) | (1ull << 13) | (1ull << 33);
    c.quality = 5;
    c.resolution = 2;
    c.rayNum = 1;
    c.blurSize = 14;
    c.blurSharpness = -2.0f;
    c.blurAtHalfSize = 1;
    S_SSAO_SWITCHES s = ComputeSsaoSwitches(c, kernels);
    EXPECT_EQ(s.quality, 0);
    EXPECT_TRUE(s.halfResolution) << "resolution values other than 1 count as 0";
    EXPECT_EQ(s.rayCount, 2u);
    EXPECT_EQ(s.blurSharpness, 0.0f);
    EXPECT_EQ(s.blurKernelWidth, 15u) << "14 to a multiple of 2, plus 1";
    EXPECT_FALSE(s.blurKernelSupported);
    EXPECT_EQ(s.normalMode, 0u);
    EXPECT_TRUE(s.intermediateHalfHeight);
    c.blurLinearFilter = 1;
    c.resolution = 1;
    c.rayNum = -1; // large as an unsigned value
    c.useNormal = 1;
    s = ComputeSsaoSwitches(c, kernels);
    EXPECT_EQ(s.blurKernelWidth, 13u) << "14 to a multiple of 4, plus 1";
    EXPECT_TRUE(s.blurKernelSupported);
    EXPECT_FALSE(s.halfResolution);
    EXPECT_FALSE(s.intermediateHalfHeight);
    EXPECT_EQ(s.rayCount, 0xFFFFFFFFu);
    EXPECT_EQ(s.normalMode, 5u);
}

TEST(AmbientOcclusionSettings, TargetFormatsByPreference) {
    std::set<std::int32_t> usable{85, 10, 114};
    const RenderTargetFormatTest test = [](std::int32_t format, void* user) {
        return static_cast<std::set<std::int32_t>*>(user)->count(format) != 0;
    };
    EXPECT_EQ(SelectSsaoTargetFormat(true, test, &usable), 114);
    EXPECT_EQ(SelectSsaoTargetFormat(false, test, &usable), 85) << "full-size targets skip the first four";
    usable.clear();
    EXPECT_EQ(SelectSsaoTargetFormat(false, test, &usable), 125);
}

} // namespace
} // namespace wexo::impl_qhgl
