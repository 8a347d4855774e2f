// Tests of the sky, weather and calendar derivation: the key-light state machine, its fade, rain, snow and
// ripple values, and the calendar's day and month steps.
#include "engine/scene/camera/sky_derivation.h"

#include <gtest/gtest.h>

#include <memory>

namespace wexo::impl_qhgl {
namespace {

TEST(SkyDerivation, KeyLightStateMachine) {
    // A reversal in mid-sunrise mirrors the timer into the sunset.
    SKeyLightStep step = AdvanceKeyLightState(1, 0.5f, 2.0f, true, 0.25f);
    EXPECT_EQ(step.state, 5u);
    EXPECT_EQ(step.timer, 1.75f);
    // Without a span every transition completes in one step per run.
    step = AdvanceKeyLightState(0, 0.0f, 0.0f, false, 0.1f);
    EXPECT_EQ(step.state, 1u);
    step = AdvanceKeyLightState(step.state, step.timer, 0.0f, false, 0.1f);
    EXPECT_EQ(step.state, 2u);
    step = AdvanceKeyLightState(step.state, step.timer, 0.0f, false, 0.1f);
    EXPECT_EQ(step.state, 3u);
    EXPECT_EQ(step.timer, 0.0f);
    // The first run after creation picks night or day from the sun.
    EXPECT_EQ(AdvanceKeyLightState(0x7FFFFFFFu, 0.0f, 2.0f, true, 0.0f).state, 0u);
    EXPECT_EQ(AdvanceKeyLightState(0x7FFFFFFFu, 0.0f, 2.0f, false, 0.0f).state, 3u);
    EXPECT_EQ(KeyLightFade(0.0f, 2.0f), 1.0f);
    EXPECT_EQ(KeyLightFade(2.0f, 2.0f), 1.0f);
    EXPECT_EQ(KeyLightFade(1.0f, 2.0f), 0.0f);
    EXPECT_EQ(KeyLightFade(1.0f, 0.0f), 1.0f);
}

TEST(SkyDerivation, RainSnowAndRipples) {
    auto camera = std::make_unique<CWEXOCamera>();
    CameraParameterBlock& p = camera->Params;
    p.SkylightPrecipitation = 0.0f;
    p.SkylightTemperature = 10.0f;
    p.RippleMaxRatePrecipitation = 4.0f;
    p.SnowRateTemperature = 0.0f;
    p.SnowDirFadeStartTemperature = 0.0f;
    p.SnowDirFadeStart = 0.7f;
    DeriveWeather(*camera);
    EXPECT_EQ(camera->RippleAmount, 0.0f);
    EXPECT_EQ(camera->SnowEnabled, 0.0f);
    EXPECT_EQ(camera->SnowDirFadeStartValue, -1.0f); // equal temperatures, above the snow temperature
    p.SkylightPrecipitation = 2.0f;
    p.SkylightTemperature = 2.5f;
    DeriveWeather(*camera);
    EXPECT_EQ(camera->RippleRateFactor, 0.25f);
    EXPECT_EQ(camera->RippleAmount, 0.5f);
    p.SkylightTemperature = -1.0f;
    DeriveWeather(*camera);
    EXPECT_EQ(camera->SnowEnabled, 1.0f);
    EXPECT_EQ(camera->SnowDirFadeStartValue, 0.7f);
}

TEST(SkyDerivation, CalendarSteps) {
    auto camera = std::make_unique<CWEXOCamera>();
    CameraParameterBlock& p = camera->Params;
    p.SkylightAutoDateTimeStepType = 2;
    p.SkylightTimeSpanPerDay = 1.0f;
    p.SkylightDateTime = 0.0f;
    p.SkylightMonthDay = 1.9999f; // January 31
    p.SkylightMoonAge = 0.0f;
    AdvanceCalendar(*camera, 1.0f);
    EXPECT_EQ(p.SkylightMonthDay, 2.0f);
    EXPECT_FLOAT_EQ(p.SkylightMoonAge, 1.0f / 30.0f);
    p.SkylightMonthDay = 12.9999f; // December 31
    AdvanceCalendar(*camera, 1.0f);
    EXPECT_EQ(p.SkylightMonthDay, 1.0f);
    // Time of day only with step type 1.
    p.SkylightAutoDateTimeStepType = 1;
    AdvanceCalendar(*camera, 1.25f);
    EXPECT_EQ(p.SkylightMonthDay, 1.0f);
    EXPECT_FLOAT_EQ(p.SkylightDateTime, 0.25f);
    // A negative time of day stops the clock.
    p.SkylightDateTime = -1.0f;
    AdvanceCalendar(*camera, 5.0f);
    EXPECT_EQ(p.SkylightDateTime, -1.0f);
}

TEST(SkyDerivation, WithoutSkyServicesTheKeyLightStays) {
    auto camera = std::make_unique<CWEXOCamera>();
    camera->KeyLightState = 3;
    camera->SunLightColor[0] = 0.5f;
    camera->AtmosphereFog.Mode = 7;
    DeriveSkyAndWeather(*camera, 0.1f, nullptr);
    EXPECT_EQ(camera->KeyLightState, 3u);
    EXPECT_EQ(camera->SunLightColor[0], 0.5f);
    EXPECT_EQ(camera->AtmosphereFog.Mode, 0u);
}

} // namespace
} // namespace wexo::impl_qhgl
