// The "ViewSetting" node's further per-frame steps against hand-worked cases.
#include "engine/gfx/rendergraph/nodes/view_setting_steps.h"

#include <gtest/gtest.h>

#include <limits>

namespace wexo::impl_qhgl {
namespace {

TEST(ViewSettingSteps, SceneKinds) {
    EXPECT_EQ(WantedSceneKind(0, -1), E_SCENE_KIND::LINEAR_LDR);
    EXPECT_EQ(WantedSceneKind(1u << 31, -1), E_SCENE_KIND::HDR_NO_ALPHA);
    EXPECT_EQ(WantedSceneKind((1u << 31) | (1u << 29), -1), E_SCENE_KIND::HDR);
    EXPECT_EQ(WantedSceneKind(1u << 29, 1), E_SCENE_KIND::HDR) << "the view's switch 1 turns nonlinear on";
    EXPECT_EQ(WantedSceneKind(1u << 31, 0), E_SCENE_KIND::LINEAR_LDR);
    EXPECT_EQ(AliasedSceneKind(3), E_SCENE_KIND::HDR);
    EXPECT_EQ(AliasedSceneKind(107), E_SCENE_KIND::HDR_NO_ALPHA);
    EXPECT_EQ(AliasedSceneKind(28), E_SCENE_KIND::LINEAR_LDR);
}

TEST(ViewSettingSteps, LuminanceAndChangeWord) {
    EXPECT_FLOAT_EQ(SkyLightLuminance(4, 0, {1.0f, 1.0f, 1.0f}, 9.0f), 1.0f);
    EXPECT_FLOAT_EQ(SkyLightLuminance(1, 1, {0.0f, 2.0f, 0.0f}, 9.0f), 1.174f);
    EXPECT_FLOAT_EQ(SkyLightLuminance(1, 0, {1.0f, 1.0f, 1.0f}, 9.0f), 9.0f);
    EXPECT_FLOAT_EQ(SkyLightLuminance(1, 0, {}, 0.0f), 1e-6f);
    EXPECT_FLOAT_EQ(SkyLightLuminance(1, 0, {}, std::numeric_limits<float>::quiet_NaN()), 1e-6f);

    EXPECT_EQ(UpdateViewChangeWord(0, true, 2, true), (1u << 3) | (2u << 4) | (1u << 6));
    EXPECT_EQ(UpdateViewChangeWord(1u << 6, false, 0, true), 0u) << "mode 0 clears bit 6";
    EXPECT_EQ(UpdateViewChangeWord(1u << 4, false, 2, false), 3u << 4) << "the mode is ORed in";
}

TEST(ViewSettingSteps, ListenerAndPolygonalBuffer) {
    const S_LISTENER_RECORD r = MakeListenerRecord({1, 2, 3}, {1, 2, 8}, {0, 1, 0});
    EXPECT_FLOAT_EQ(r.direction[2], 1.0f);
    EXPECT_FLOAT_EQ(r.position[1], 2.0f);
    EXPECT_FLOAT_EQ(r.up[1], 1.0f);
    EXPECT_FLOAT_EQ(r.nearValue, 0.01f);
    EXPECT_EQ(r.tag, 0x5CBCBC05u);
    EXPECT_FLOAT_EQ(r.range[0], -1.0f);
    EXPECT_EQ(sizeof(S_LISTENER_RECORD), 5 * 16 + 6 * 4u);

    EXPECT_EQ(PolygonalLightGridBytes(16, 8, 4), (512u * 4 + 3 * 512) * 2);
    EXPECT_EQ(PolygonalLightGridBytes(0xFFFF, 0xFFFF, 0xFFFF), 0u) << "a grid that does not fit is refused";
}

} // namespace
} // namespace wexo::impl_qhgl
