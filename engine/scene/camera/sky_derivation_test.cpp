// Tests of the sky, weather and calendar derivation: the key-light state machine, its fade, rain, snow and
// ripple values, and the calendar's day and month steps.
#include "engine/scene/camera/sky_derivation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// A 2 x 2 table: texel (x, y) holds (x, y, 1, 2) in half precision.
struct SSkyFixture {
    std::uint16_t table[16] = {0x0000, 0x0000, 0x3C00, 0x4000, 0x3C00, 0x0000, 0x3C00, 0x4000,
                               0x0000, 0x3C00, 0x3C00, 0x4000, 0x3C00, 0x3C00, 0x3C00, 0x4000};
    SSkyModel model{
        {1, 0.5f, 0.25f, 0}, {0.2f, 0.4f, 0.8f, 3}, 0.125f, 100.0f, 2, 2, table, sizeof table, table,
        sizeof table};
};

TEST(SkyModel, TableSamplingAndLookups) {
    SSkyFixture f;
    float out[4];
    SampleSkyTable(f.model, out, 0.25f, 0.75f, f.table, sizeof f.table);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.75f);
    EXPECT_FLOAT_EQ(out[3], 2.0f);
    // A table whose size disagrees with the model's dimensions samples as zero.
    SampleSkyTable(f.model, out, 0.5f, 0.5f, f.table, sizeof f.table - 8);
    EXPECT_EQ(out[2], 0.0f);
    SampleSkyTable(f.model, out, 0.5f, 0.5f, nullptr, sizeof f.table);
    EXPECT_EQ(out[2], 0.0f);
    const float up[4] = {0, 1, 0, 0};
    LookUpSkyTransmittance(f.model, out, up, 50.0f);
    EXPECT_FLOAT_EQ(out[2], 1.0f);
    EXPECT_NEAR(out[0], std::sqrt(0.5f), 1e-6f);
    LookUpSkyInscatter(f.model, out, up, 50.0f);
    EXPECT_FLOAT_EQ(out[3], 2e-5f);
    // Above the model's top altitude both are one, without the in-scatter factor.
    LookUpSkyInscatter(f.model, out, up, 100.5f);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[3], 1.0f);
}

TEST(SkyModel, ColourTemperature) {
    float c[4];
    ColorTemperatureToRGB(c, 999);
    EXPECT_EQ(c[0] + c[1] + c[2] + c[3], 4.0f);
    ColorTemperatureToRGB(c, 40200);
    EXPECT_EQ(c[2], 1.0f);
    ColorTemperatureToRGB(c, 2000); // warm: red over blue
    EXPECT_GT(c[0], c[2]);
    EXPECT_EQ(c[3], 1.0f);
    auto camera = std::make_unique<CWEXOCamera>();
    camera->Params.SkylightMoonColorTemperature = 6500;
    float moon[4] = {0.3f, 0.4f, 0.5f, 0.7f};
    ApplyMoonColorTemperature(*camera, moon);
    EXPECT_FLOAT_EQ(moon[0], 0.3f);
    EXPECT_FLOAT_EQ(moon[2], 0.5f);
    camera->Params.SkylightMoonColorTemperature = 3000;
    ApplyMoonColorTemperature(*camera, moon);
    EXPECT_LT(moon[2], 0.5f);
    EXPECT_EQ(moon[3], 0.7f);
}

// Sun overhead, white base colours, identity colour conversions; the sky model is the test's.
class CFixedSky final : public ISkyServices {
public:
    explicit CFixedSky(const SSkyModel* model) : m_model(model) {}
    void ComputeSunMoonBaseColors(float, float sun[4], float moon[4]) const override {
        std::fill(sun, sun + 4, 1.0f);
        std::fill(moon, moon + 4, 1.0f);
    }
    void ComputeSunMoonDirections(float, float, float, float, float, float, float, float sun[4],
                                  float moon[4]) const override {
        const float up[4] = {0, 1, 0, 0}, down[4] = {0, -1, 0, 0};
        std::copy(up, up + 4, sun);
        std::copy(down, down + 4, moon);
    }
    void RgbToHsv(const float rgb[3], float hsv[3]) const override { std::copy(rgb, rgb + 3, hsv); }
    void HsvToRgb(const float hsv[3], float rgb[3]) const override { std::copy(hsv, hsv + 3, rgb); }
    bool EvaluateExposure(const CWEXOCamera&, float, float*) const override { return false; }
    const SSkyModel* SkyModel(const CWEXOCamera&) const override { return m_model; }

private:
    const SSkyModel* m_model;
};

TEST(SkyDerivation, AtmosphereFogFromTheSkyModel) {
    SSkyFixture f;
    CFixedSky sky(&f.model);
    auto camera = std::make_unique<CWEXOCamera>();
    CameraParameterBlock& p = camera->Params;
    p.SkylightMoonLightHueSaturation[0] = 1.0f;
    p.SkylightMoonLightHueSaturation[1] = 1.0f;
    p.SkylightSunLightHueSaturation[0] = 1.0f;
    p.SkylightSunLightHueSaturation[1] = 1.0f;
    p.SkylightMoonColorTemperature = 6500;
    p.SkylightAltitude = 0.05f; // 50 m
    p.SkylightKeyLightSunMargin = 0.0f;
    p.SkylightFogStartHumidity = 0.0f;
    p.SkylightFogEndHumidity = 1.0f;
    p.SkylightHumidity = 0.5f;
    p.SkylightFogRayleighStartPower = 1.0f;
    p.SkylightFogRayleighEndPower = 3.0f; // rayleigh power 2
    p.SkylightFogStartStableMiePower = 4.0f;
    p.SkylightFogEndStableMiePower = 4.0f;
    p.SkylightHeightHazy = 0.0f; // no height term: shrink 1, power scale 1
    p.SkylightFogMieHeight = 2.0f;
    p.SkylightFogRayleighHeight = 3.0f;
    p.SkylightFogBaseDistance = 5.0f;
    p.SkylightHazy = 0.0f;
    p.VolumetricFogKeyLightG = 0.6f;
    for (int i = 0; i < 3; ++i) {
        p.SkylightFogMieSaturationScale[i] = 1.0f;
        p.SkylightFogRayleighSaturationScale[i] = 1.0f;
    }
    p.SkylightAttenuateAmbSaturationStartCoverage = 1.0f;
    p.SkylightAttenuateAmbSaturationEndCoverage = 1.0f;
    camera->KeyLightState = 0xFFFFFFFFu;
    DeriveSkyAndWeather(*camera, 0.0f, &sky);
    const AtmosphereFogRecord& fog = camera->AtmosphereFog;
    EXPECT_EQ(camera->KeyLightState & 0x7FFFFFFFu, 3u);
    EXPECT_EQ(fog.Mode, 7u);
    EXPECT_FLOAT_EQ(fog.MieScattering[0], 4.0f);
    EXPECT_FLOAT_EQ(fog.MieScattering[2], 1.0f);
    EXPECT_FLOAT_EQ(fog.KeyLightAnisotropy, 0.6f);
    EXPECT_FLOAT_EQ(fog.RayleighScattering[1], 0.8f);
    EXPECT_EQ(fog.RayleighW, 1.0f);
    EXPECT_FLOAT_EQ(fog.MieHeight, 200.0f);
    EXPECT_FLOAT_EQ(fog.RayleighHeight, 300.0f);
    EXPECT_FLOAT_EQ(fog.BaseDistance, 500.0f);
    EXPECT_EQ(fog.DistanceShrink, 1.0f);
    EXPECT_EQ(fog.SkyModelConstant, 0.125f);
    EXPECT_EQ(camera->AmbientSaturationAttenuation, 1.0f);
    // The sun's colour went through the transmittance table (its red row at this height is sqrt(0.5)).
    EXPECT_LT(camera->SunLightColor[0], 1.0f);
    EXPECT_GT(fog.InScatterColor[2], 0.0f);

    // No scattering at all switches the fog off; a model without Mie terms divides by nothing.
    std::fill(f.model.MieCoefficients, f.model.MieCoefficients + 4, 0.0f);
    std::fill(f.model.RayleighCoefficients, f.model.RayleighCoefficients + 4, 0.0f);
    DeriveSkyAndWeather(*camera, 0.0f, &sky);
    EXPECT_EQ(fog.Mode, 0u);
}

} // namespace
} // namespace wexo::impl_qhgl
