// View-setting values against hand-computed ones: tone mode, filmic white scale, ranges and presets.
#include "engine/gfx/rendergraph/nodes/view_setting_values.h"

#include <gtest/gtest.h>

#include "engine/framework/result.h"
#include "testing/rendergraph/render_graph_test_support.h"

namespace wexo::impl_qhgl {
namespace {

TEST(ViewSettingValues, WhiteScaleOfTheFilmicCurves) {
    const float x = 11.2f;
    const float second = ((0.15f * x + 0.05f) * x + 0.004f) / ((0.15f * x + 0.5f) * x + 0.06f) - 0.067f;
    EXPECT_EQ(ComputeWhiteScale(0.5f, x, false), 1.0f / second);
    EXPECT_NEAR(1.0f / second, 1.0f / (19.38f / 24.476f - 0.067f), 1e-4f) << "1.3797 by hand";
    const float first = ((0.22f * x + 0.03f) * x + 0.002f) / ((0.22f * x + 0.3f) * x + 0.06f) - 0.0333f;
    EXPECT_EQ(ComputeWhiteScale(0.1f, x, true), 1.0f / first);
    EXPECT_EQ(ComputeWhiteScale(1.0f, x, true), 0.0f) << "tone mode 1 has no white scale";
    EXPECT_EQ(ComputeWhiteScale(0.5f, 0.0f, false), 0.0f) << "f(0) is not positive";
    const S_EXPOSURE_TEXELS texels = MakeExposureTexels(2.5f, 0.5f, 1.25f);
    EXPECT_EQ(texels.texels[0][0], 2.5f);
    EXPECT_EQ(texels.texels[1][0], 0.5f);
    EXPECT_EQ(texels.texels[1][1], 1.25f);
}

TEST(ViewSettingValues, ToneModes) {
    qhgl::test::CTestViewSettings settings;
    S_TONE_MODE_INPUTS in{false, 0, nullptr, -1, false};
    EXPECT_EQ(ComputeToneMode(in), 0.0f);
    in.settings = &settings;
    settings.m_words[TypeHash("FlagEX")] = 1u << 12;
    EXPECT_EQ(ComputeToneMode(in), 0.5f) << "no scene texture, FlagEX bit 12";
    in.hasSceneTexture = true;
    in.sceneFormat = 107;
    EXPECT_EQ(ComputeToneMode(in), 0.5f) << "a floating-point scene";
    in.sceneFormat = 0;
    settings.m_words[TypeHash("VisiblityFlag")] = (1u << 22) | (1u << 23);
    settings.m_words[TypeHash("SceneToneCurve")] = 1;
    EXPECT_EQ(ComputeToneMode(in), 0.1f);
    settings.m_words[TypeHash("SceneToneCurve")] = 7; // clamped to 3
    EXPECT_EQ(ComputeToneMode(in), 0.0f);
    in.viewToneSwitch = 1;
    EXPECT_EQ(ComputeToneMode(in), 1.0f) << "bit 23 with the view's own switch";
    in.linearLdrInUse = true;
    EXPECT_EQ(ComputeToneMode(in), 0.5f);
    in.linearLdrInUse = false;
    settings.m_words[TypeHash("VisiblityFlag")] = 0;
    EXPECT_EQ(ComputeToneMode(in), 0.5f);
}

TEST(ViewSettingValues, RingRangesAndPresets) {
    CExposureRing ring;
    EXPECT_EQ(ring.Advance(), 1u);
    EXPECT_EQ(ring.Advance(), 2u);
    EXPECT_EQ(ring.Advance(), 0u);
    float range[2];
    ComputeDistanceRange(1.0f, 2001.0f, 0.0f, 5000.0f, range);
    EXPECT_EQ(range[0], 101.0f) << "near + min(100, (far - near) / 10)";
    EXPECT_EQ(range[1], 2001.0f);
    ComputeDistanceRange(1.0f, 101.0f, 50.0f, 80.0f, range);
    EXPECT_EQ(range[0], 50.0f) << "raised to the minimum distance";
    EXPECT_EQ(range[1], 80.0f) << "the maximum below far";
    ComputeDistanceRange(1.0f, 101.0f, 50.0f, 20.0f, range);
    EXPECT_EQ(range[1], 50.0f) << "never below s";
    float depth[2];
    ComputeDepthRangeValues(2.0f, 6.0f, depth);
    EXPECT_EQ(depth[0], 1.5f);
    EXPECT_EQ(depth[1], -0.25f);
    ComputeDepthRangeValues(2.0f, 1.0f, depth);
    EXPECT_EQ(depth[1], -1.0f / ((2.0f + 1e-4f) - 2.0f)) << "b raised to a + 1e-4";
    S_SHADOW_PRESET_SIZE size{};
    ASSERT_TRUE(GetKeyLightShadowPreset(4, &size));
    EXPECT_EQ(size.width, 1024u);
    EXPECT_EQ(size.height, 2048u);
    EXPECT_EQ(size.format, 78);
    ASSERT_TRUE(GetKeyLightShadowPreset(16, &size));
    EXPECT_EQ(size.format, 20);
    ASSERT_TRUE(GetKeyLightShadowPreset(0, &size));
    EXPECT_EQ(size.format, 125);
    EXPECT_FALSE(GetKeyLightShadowPreset(19, &size));
}

} // namespace
} // namespace wexo::impl_qhgl
