// Tests of category level fades and route levels: requests through both stages, time and rate fades,
// finishing, pausing, the single report of a level at rest, and route levels rising and falling.
#include "engine/sound/core/category_level.h"

#include <gtest/gtest.h>

namespace qhgl {
namespace {

TEST(SoundCategoryLevel, FadesPassBothStagesIntoTheRamp) {
    QHSLCategoryLevel level;
    level.id = 7;
    level.scale = 0.5f;
    EXPECT_EQ(level.FadeTo(1.5f, 1.0f, 3), kQHSLBadArgument);
    EXPECT_EQ(level.FadeAtRate(0.5f, 0.0f, 3), kQHSLBadArgument);

    // A rate fade from 0.2 to 0.8 at 0.5 a second lasts 57600 frames at 48000 Hz.
    ASSERT_EQ(level.FadeTo(0.2f, 0.0f, 3), kQHSLOk);
    level.HandOver();
    level.StepFade(48000);
    EXPECT_FLOAT_EQ(level.ramp.value, 0.2f);
    EXPECT_EQ(level.request.id, 0u); // the jump completes the command
    ASSERT_EQ(level.FadeAtRate(0.8f, 0.5f, 4), kQHSLOk);
    level.HandOver();
    level.StepFade(48000);
    EXPECT_EQ(level.ramp.length, 57600u);

    QHSLFaderChange change{};
    EXPECT_TRUE(level.StepLevel(28800, &change));
    EXPECT_EQ(change.id, 7u);
    EXPECT_NEAR(change.value, 0.5f * 0.5f, 1e-5f);
    // A finish request jumps the running fade to its target at the next application.
    level.Finish();
    level.HandOver();
    level.StepFade(48000);
    EXPECT_FLOAT_EQ(level.ramp.value, 0.8f);
    EXPECT_EQ(level.ramp.length, 0u);
    // At rest the level is reported once.
    EXPECT_TRUE(level.StepLevel(480, &change));
    EXPECT_FLOAT_EQ(change.value, 0.4f);
    EXPECT_FALSE(level.StepLevel(480, &change));
}

TEST(SoundCategoryLevel, RepeatedZeroTimeFadesAndPauses) {
    QHSLCategoryLevel level;
    ASSERT_EQ(level.FadeTo(0.3f, 0.0f, 9), kQHSLOk);
    const QHSLFadeStage before = level.request;
    ASSERT_EQ(level.FadeTo(0.3f, 0.0f, 5), kQHSLOk); // the same instant target: no change
    EXPECT_EQ(level.request.id, before.id);

    level.HandOver();
    level.StepFade(48000);
    ASSERT_EQ(level.FadeTo(1.0f, 1.0f, 2), kQHSLOk);
    level.Pause();
    level.HandOver();
    level.StepFade(48000);
    EXPECT_TRUE(level.paused);
    EXPECT_FALSE(level.StepLevel(480, nullptr));
    level.Resume();
    level.HandOver();
    level.StepFade(48000);
    EXPECT_FALSE(level.paused);
    EXPECT_TRUE(level.StepLevel(480, nullptr));
}

TEST(SoundRouteLevel, RisesWhileTriggeredAndFallsOnRelease) {
    const float peak = 1.0f;
    QHSLRouteLevel route{&peak, 0x2, 4800, 1, 0.0f};
    EXPECT_TRUE(QHSLStepRoute(&route, 0x2, 480));
    EXPECT_NEAR(route.current, 0.1f, 1e-6f);
    for (int i = 0; i < 12; ++i) {
        QHSLStepRoute(&route, 0x3, 480);
    }
    EXPECT_FLOAT_EQ(route.current, 1.0f);
    EXPECT_FALSE(QHSLStepRoute(&route, 0x2, 480));
    EXPECT_TRUE(QHSLStepRoute(&route, 0x1, 480));
    EXPECT_NEAR(route.current, 0.9f, 1e-6f);
    route.releaseEnabled = 0;
    EXPECT_TRUE(QHSLStepRoute(&route, 0, 480));
    EXPECT_EQ(route.current, 0.0f);
}

} // namespace
} // namespace qhgl
