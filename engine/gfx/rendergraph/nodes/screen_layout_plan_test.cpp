// The "StaticScreenLayout" node's decisions against hand-computed values.
#include "engine/gfx/rendergraph/nodes/screen_layout_plan.h"

#include <gtest/gtest.h>

#include "engine/gfx/rendergraph/nodes/post_effect_plan.h"

namespace wexo::impl_qhgl {
namespace {

TEST(ScreenLayoutPlan, TargetsAndRequests) {
    EXPECT_EQ(ScreenLayoutTargetHash(1, 0), kScreenLayoutDefaultTarget);
    EXPECT_EQ(ScreenLayoutTargetHash(0x11, 0), kScreenLayoutDefaultTarget) << "the mode is the low four bits";
    EXPECT_EQ(ScreenLayoutTargetHash(2, 0), 0u);
    EXPECT_EQ(ScreenLayoutTargetHash(1, 7), 7u);
    EXPECT_EQ(OffscreenRequestRecord(3), 0);
    EXPECT_EQ(OffscreenRequestRecord(4), 1);
    EXPECT_EQ(OffscreenRequestRecord(5), -1) << "slot 5 is skipped";
    EXPECT_EQ(ScreenLayoutTextCapacity(false, 9), 4096u);
    EXPECT_EQ(ScreenLayoutTextCapacity(true, 9), 9u);
    EXPECT_EQ(OffscreenSceneTarget(3, true), 1u);
    EXPECT_EQ(OffscreenSceneTarget(3, false), 0u);
    EXPECT_EQ(OffscreenSceneTarget(4, true), 0u);
}

TEST(ScreenLayoutPlan, ToneParameters) {
    S_OFFSCREEN_TONE_INPUT in{};
    in.hasSettings = true;
    in.toneCurve = 2;
    in.exposureMode = 1;
    in.viewExposure = 0.5f;
    in.viewWhite = 1.0f;
    in.ownSlot = true;
    S_OFFSCREEN_TONE t = OffscreenToneParameters(in);
    EXPECT_TRUE(t.active);
    EXPECT_EQ(t.flags, (1u << 31) | 2u);
    EXPECT_FLOAT_EQ(t.texel0[0], 0.5f);
    EXPECT_FLOAT_EQ(t.texel1[0], 0.5f);
    EXPECT_NEAR(t.texel1[1], 1.0f / (0.204f / 0.71f - 0.067f), 1e-4f);

    in.exposureMode = 2; // adaptive: exposure 1
    t = OffscreenToneParameters(in);
    EXPECT_FALSE(t.active);
    EXPECT_FLOAT_EQ(t.exposure, 1.0f);
    in.secondFlags = 1u << 31; // forced: active, and not adaptive
    t = OffscreenToneParameters(in);
    EXPECT_TRUE(t.active);
    EXPECT_FLOAT_EQ(t.exposure, 0.5f);

    in = S_OFFSCREEN_TONE_INPUT{};
    in.hasSettings = true;
    in.firstFlags = (1u << 23) | (1u << 25);
    in.toneCurve = 9;
    in.skyLightWhite = true;
    in.skyColour[0] = in.skyColour[1] = in.skyColour[2] = 2.0f;
    t = OffscreenToneParameters(in);
    EXPECT_EQ(t.flags, (1u << 23) | 3u) << "legacy clamps the curve to 3";
    EXPECT_FLOAT_EQ(t.white, 2.0f);
    EXPECT_FLOAT_EQ(t.texel1[0], 1.0f);
    EXPECT_FLOAT_EQ(t.texel1[1], 0.0f);
    EXPECT_TRUE(t.rightHalfOnly) << "a view outside its own slot keeps texel 0";

    in.firstFlags = 1u << 22;
    in.toneCurve = 1;
    in.skyLightWhite = false;
    in.viewWhite = 1.0f;
    t = OffscreenToneParameters(in);
    EXPECT_FLOAT_EQ(t.texel1[0], 0.1f);
    EXPECT_FLOAT_EQ(t.texel1[1], 1.0f / SceneToneCurve1(1.0f));
    in.toneCurve = 2;
    t = OffscreenToneParameters(in);
    EXPECT_FLOAT_EQ(t.texel1[0], 0.0f);
    EXPECT_FALSE(t.rightHalfOnly);

    S_OFFSCREEN_TONE other = t;
    EXPECT_FALSE(OffscreenToneChanged(t, other));
    other.white = 3.0f;
    EXPECT_TRUE(OffscreenToneChanged(t, other));
}

TEST(ScreenLayoutPlan, FallbackToneMap) {
    S_FALLBACK_TONE f = FallbackToneMap(1, 0, 4.0f);
    EXPECT_FLOAT_EQ(f.parameter, 1.0f) << "exposure mode 0 uses curve type 3";
    EXPECT_FLOAT_EQ(f.curveCode, 0.3f);
    f = FallbackToneMap(0, 1, 2.0f);
    EXPECT_FLOAT_EQ(f.parameter, 0.25f);
    EXPECT_FLOAT_EQ(f.curveCode, 0.0f);
    f = FallbackToneMap(2, 1, 0.0f);
    EXPECT_FLOAT_EQ(f.parameter, 0.0f) << "the second curve lies below 0 at W = 0";
    EXPECT_FLOAT_EQ(f.curveCode, 0.2f);
    f = FallbackToneMap(7, 1, 1.0f);
    EXPECT_FLOAT_EQ(f.parameter, 0.0f);
}

} // namespace
} // namespace wexo::impl_qhgl
