// Sky, weather and calendar derivation.
#include "engine/scene/camera/sky_derivation.h"

#include <atomic>

#include <algorithm>
#include <cmath>

#include "engine/core/math/color.h"

namespace wexo::impl_qhgl {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kTiny = 1.1920929e-05f;
constexpr int kDaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

float Clamp01(float x) {
    return std::min(std::max(x, 0.0f), 1.0f);
}
float Lerp(float a, float b, float f) {
    return (1.0f - f) * a + f * b;
}

// The fade of a value between a start and an end: a ramp when end > start, else a step at start.
float Fade(float value, float start, float end) {
    if (end > start) {
        return Clamp01((value - start) / (end - start));
    }
    return value >= start ? 1.0f : 0.0f;
}

float SnowFadeValue(float temperature, float snowTemperature, float fadeTemperature, float fade) {
    const float d = snowTemperature - fadeTemperature;
    if (d == 0.0f) {
        return temperature <= snowTemperature ? fade : -1.0f;
    }
    const float u = Clamp01((snowTemperature - temperature) / d);
    const float g = u * u * u * u;
    return g * fade - (1.0f - g);
}

float Luminance(const float c[4]) {
    return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
}

// Multiplies a colour's saturation by a factor through the hue/saturation/value form.
void ScaleSaturation(const ISkyServices& services, float colour[4], float factor) {
    float hsv[3];
    services.RgbToHsv(colour, hsv);
    hsv[1] *= factor;
    services.HsvToRgb(hsv, colour);
}

// Transmits sun and moon colours through the sky model and fills the atmospheric fog record.
void DeriveAtmosphere(CWEXOCamera& c, const SSkyModel& model, const ISkyServices& services, const float s[4],
                      const float m[4], float sun[4], float moon[4]) {
    const CameraParameterBlock& p = c.Params;
    const float altitude = p.SkylightAltitude * 1000.0f;
    float transmittance[4];
    LookUpSkyTransmittance(model, transmittance, s, altitude);
    for (int i = 0; i < 3; ++i) {
        sun[i] *= transmittance[i];
    }
    LookUpSkyTransmittance(model, transmittance, m, altitude);
    for (int i = 0; i < 3; ++i) {
        moon[i] *= transmittance[i];
    }
    ApplyMoonColorTemperature(c, moon);

    const float hh = p.SkylightHeightHazy;
    const float hp = std::pow(p.SkylightFogMaxPowerScaleByHeightHazy, hh);
    const float shrink = hh * p.SkylightFogMaxHeightShrinkByHeightHazy + (1.0f - hh);
    const float keyG = (1.0f - 0.3f * hh) * p.VolumetricFogKeyLightG;
    const float a = p.SkylightFogStartHumidity, b = p.SkylightFogEndHumidity;
    // Unlike the cloud fades this one also ramps downwards when the end lies below the start.
    const float fh =
        a != b ? Clamp01((p.SkylightHumidity - a) / (b - a)) : (p.SkylightHumidity > a ? 1.0f : 0.0f);
    const float rayleighPower = Lerp(p.SkylightFogRayleighStartPower, p.SkylightFogRayleighEndPower, fh);
    const float e = std::max(std::pow(c.Eye.y / (shrink * p.SkylightFogMieHeight * 100.0f), 4.0f), 1.0f);
    const float miePower = (e * hh + (1.0f - hh)) * hp *
                           Lerp(p.SkylightFogStartStableMiePower, p.SkylightFogEndStableMiePower, fh);

    const float* mc = model.MieCoefficients;
    const float g = std::max({mc[0], mc[1], mc[2]});
    float mie[4] = {0, 0, 0, 0};
    float ray[4] = {0, 0, 0, model.RayleighCoefficients[3]};
    for (int i = 0; i < 3; ++i) {
        // A model without Mie scattering has none to normalise (and no division by zero).
        mie[i] = g > 0.0f ? miePower * p.SkylightFogMieSaturationScale[i] * mc[i] / g : 0.0f;
        ray[i] = model.RayleighCoefficients[i] * p.SkylightFogRayleighSaturationScale[i] * rayleighPower;
    }

    const float sa = p.SkylightAttenuateAmbSaturationStartCoverage;
    const float sb = p.SkylightAttenuateAmbSaturationEndCoverage;
    const float cover = c.VolumetricCloudCoverage;
    const float sat = sa == sb ? (cover <= sb ? 1.0f : 0.0f) : 1.0f - Clamp01((cover - sa) / (sb - sa));
    if (sat < 1.0f) {
        ScaleSaturation(services, ray, sat);
    }
    c.AmbientSaturationAttenuation = sat;

    if (mie[0] == 0.0f && mie[1] == 0.0f && mie[2] == 0.0f && ray[0] == 0.0f && ray[1] == 0.0f &&
        ray[2] == 0.0f) {
        c.AtmosphereFog.Mode = 0;
        return;
    }
    const float h = altitude + c.Eye.y * 0.01f;
    float is[4], im[4];
    LookUpSkyInscatter(model, is, s, h);
    LookUpSkyInscatter(model, im, m, h);
    if (sat < 1.0f) {
        ScaleSaturation(services, is, sat);
        ScaleSaturation(services, im, sat);
    }
    float tint[4] = {c.MoonBaseColor[0], c.MoonBaseColor[1], c.MoonBaseColor[2], 0.0f};
    ApplyMoonColorTemperature(c, tint);
    float inscatter[4] = {0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        inscatter[i] = (im[i] * tint[i] + is[i] * c.SunBaseColor[i]) * 0.3f;
    }
    BuildAtmosphereFogRecord(c.AtmosphereFog, mie, shrink * p.SkylightFogMieHeight * 100.0f, ray,
                             p.SkylightFogRayleighHeight * 100.0f, keyG, 1.0f,
                             p.SkylightFogBaseDistance * 100.0f,
                             p.SkylightHazy * p.SkylightFogDistanceShrinkage + (1.0f - p.SkylightHazy),
                             model.FogConstant, inscatter);
}

} // namespace

SKeyLightStep AdvanceKeyLightState(std::uint32_t q, float t, float s, bool below, float dt) {
    const auto advance = [&](float from) { return std::min(from + dt, s); };
    SKeyLightStep next{q, t};
    switch (q) {
    case 0:
        next.state = below ? 0u : 1u;
        break;
    case 1:
        if (!below) {
            next.state = t >= s / 2 ? 2u : 1u;
            next.timer = advance(t);
        } else {
            next.state = 5;
            next.timer = advance(std::max(s / 2, s - t));
        }
        break;
    case 2:
        if (!below) {
            next.state = t >= s ? 3u : 2u;
            next.timer = advance(t);
        } else {
            next.state = 4;
            next.timer = advance(std::min(s / 2, std::max(0.0f, s - t)));
        }
        break;
    case 3:
        next.state = below ? 4u : 3u;
        break;
    case 4:
        if (below) {
            next.state = t >= s / 2 ? 5u : 4u;
            next.timer = advance(t);
        } else {
            next.state = 2;
            next.timer = advance(std::max(s / 2, s - t));
        }
        break;
    case 5:
        if (below) {
            next.state = t >= s ? 0u : 5u;
            next.timer = advance(t);
        } else {
            next.state = 1;
            next.timer = advance(std::min(s / 2, std::max(0.0f, s - t)));
        }
        break;
    default:
        next.state = below ? 0u : 3u;
        break;
    }
    if (next.state == 0 || next.state == 3) {
        next.timer = 0.0f;
    }
    return next;
}

float KeyLightFade(float timer, float span) {
    return span <= 0.0f ? 1.0f : Clamp01(2.0f * std::fabs(timer - span / 2) / span);
}

void DeriveWeather(CWEXOCamera& c) {
    const CameraParameterBlock& p = c.Params;
    const float cloudy = p.SkylightCloudy;
    const float humidity = p.SkylightHumidity;
    const float low =
        Fade(humidity, p.VolumetricCloudLowLayerFadeStartHumidity, p.VolumetricCloudLowLayerFadeEndHumidity);
    const float high = Fade(humidity, p.VolumetricCloudHighLayerFadeStartHumidity,
                            p.VolumetricCloudHighLayerFadeEndHumidity);
    c.VolumetricCloudCoverage = Clamp01(cloudy * p.VolumetricCloudMaxCoverage) * low;
    c.VolumetricCloudDensity =
        Clamp01(Lerp(p.VolumetricCloudStartDensity, p.VolumetricCloudEndDensity, cloudy)) * low;
    c.VolumetricCloudType = Lerp(p.VolumetricCloudMinType,
                                 std::max(p.VolumetricCloudMinType, p.VolumetricCloudMaxType), humidity);
    const float start = p.VolumetricCloudWetnessStartHumidity;
    const float wet =
        start < 1.0f ? Clamp01((humidity - start) / (1.0f - start)) : (humidity >= start ? 1.0f : 0.0f);
    c.VolumetricCloudWetness = Lerp(p.VolumetricCloudMinWetness, p.VolumetricCloudMaxWetness, wet);
    const float coverage = c.VolumetricCloudCoverage;
    const float sizeFade =
        Fade(coverage, p.VolumetricCloudDetailTexSizeMinCoverage, p.VolumetricCloudDetailTexSizeMaxCoverage);
    const float speedFade = Fade(coverage, p.VolumetricCloudDetailTexSpeedMinCoverage,
                                 p.VolumetricCloudDetailTexSpeedMaxCoverage);
    for (int i = 0; i < 3; ++i) {
        c.VolumetricCloudDetailTexSize[i] =
            Lerp(p.VolumetricCloudMinDetailTexSize[i], p.VolumetricCloudMaxDetailTexSize[i], sizeFade);
        c.VolumetricCloudDetailTexSpeed[i] =
            Lerp(p.VolumetricCloudMinDetailTexSpeed[i], p.VolumetricCloudMaxDetailTexSpeed[i], speedFade);
    }
    c.VolumetricCloudCirrusCoverage =
        (1.0f - high) *
        Clamp01(Lerp(p.VolumetricCloudCirrusStartCoverage, p.VolumetricCloudCirrusEndCoverage, cloudy));
    c.VolumetricCloudCirrusDensity = (1.0f - high) * Clamp01(Lerp(p.VolumetricCloudCirrusStartDensity,
                                                                  p.VolumetricCloudCirrusEndDensity, cloudy));

    const float precipitation = p.SkylightPrecipitation;
    const float temperature = p.SkylightTemperature;
    const float snow = p.SnowRateTemperature;
    const float tf = Clamp01(temperature * 0.2f);
    c.Precipitation = precipitation;
    c.Temperature = temperature;
    c.RippleAmount = (precipitation > 0.0f ? 1.0f : 0.0f) * tf;
    c.RippleRateFactor = Clamp01(precipitation / std::max(p.RippleMaxRatePrecipitation, kTiny)) * tf;
    c.RipplePaintRatio = Clamp01(1.0f - p.RipplePaintBaseLayerRatio);
    c.SnowEnabled = temperature <= snow ? 1.0f : 0.0f;
    c.SnowDirFadeStartValue =
        SnowFadeValue(temperature, snow, p.SnowDirFadeStartTemperature, p.SnowDirFadeStart);
    c.SnowDirFadeEndValue = SnowFadeValue(temperature, snow, p.SnowDirFadeEndTemperature, p.SnowDirFadeEnd);
    c.VolumetricFogScatterAmount = p.VolumetricFogScatterScale * p.SkylightFoggy;
}

void AdvanceCalendar(CWEXOCamera& c, float elapsed) {
    CameraParameterBlock& p = c.Params;
    if (p.SkylightAutoDateTimeStepType == 0 || !(p.SkylightDateTime >= 0.0f)) {
        return;
    }
    const float t = p.SkylightDateTime + elapsed / std::max(p.SkylightTimeSpanPerDay, kTiny);
    const float whole = std::floor(t);
    p.SkylightDateTime = t - whole;
    // A day count beyond any calendar's use is not stepped through day by day.
    const int days = int(std::clamp(whole, -36500.0f, 36500.0f));
    if (p.SkylightAutoDateTimeStepType != 2 || days == 0) {
        return;
    }
    const float monthPart = std::floor(p.SkylightMonthDay);
    int month = int(std::clamp(monthPart, 1.0f, 12.0f));
    const float f = p.SkylightMonthDay - monthPart;
    int n = kDaysPerMonth[month - 1];
    int day = int(std::floor(float(n - 1) * f + 0.5f)) + 1 + days;
    while (day > n) {
        day -= n;
        month = month == 12 ? 1 : month + 1;
        n = kDaysPerMonth[month - 1];
    }
    while (day < 1) {
        month = month == 1 ? 12 : month - 1;
        n = kDaysPerMonth[month - 1];
        day += n;
    }
    p.SkylightMonthDay = float(month) + std::min(std::max(float(day - 1) / float(n - 1), 0.0f), 0.9999881f);
    const float age = p.SkylightMoonAge + float(days) / 30.0f;
    p.SkylightMoonAge = age - std::floor(age);
}

namespace {
std::atomic<const ISkyServices*> g_skyServices{nullptr};
} // namespace

void ISkyServices::RgbToHsv(const float rgb[3], float hsv[3]) const {
    const qhgl::S_VECTOR4 in{rgb[0], rgb[1], rgb[2], 0.0f};
    qhgl::S_VECTOR4 out;
    wexo::math::RGBToHSV(&out, &in);
    hsv[0] = out.x;
    hsv[1] = out.y;
    hsv[2] = out.z;
}

void ISkyServices::HsvToRgb(const float hsv[3], float rgb[3]) const {
    const qhgl::S_VECTOR4 in{hsv[0], hsv[1], hsv[2], 0.0f};
    qhgl::S_VECTOR4 out;
    wexo::math::HSVToRGB(&out, &in);
    rgb[0] = out.x;
    rgb[1] = out.y;
    rgb[2] = out.z;
}

void SetSkyServices(const ISkyServices* services) {
    g_skyServices.store(services, std::memory_order_release);
}

const ISkyServices* GetSkyServices() {
    return g_skyServices.load(std::memory_order_acquire);
}

void DeriveSkyAndWeather(CWEXOCamera& c, float elapsed, const ISkyServices* services) {
    CameraParameterBlock& p = c.Params;
    float sun[4] = {1, 1, 1, 1}, moon[4] = {1, 1, 1, 1};
    float s[4] = {}, m[4] = {};
    std::uint32_t q = c.KeyLightState & 0x7FFFFFFFu;
    float t = c.KeyLightTimer;
    const float span = p.SkylightKeyLightTransitionSpan;
    if (services != nullptr) {
        services->ComputeSunMoonBaseColors(0.01f, sun, moon);
        const auto tint = [&](float colour[4], const float hueSaturation[2]) {
            float hsv[3];
            services->RgbToHsv(colour, hsv);
            hsv[0] = Clamp01(hueSaturation[0]);
            hsv[1] = Clamp01(hueSaturation[1]);
            services->HsvToRgb(hsv, colour);
        };
        tint(sun, p.SkylightSunLightHueSaturation);
        tint(moon, p.SkylightMoonLightHueSaturation);
        std::copy(sun, sun + 4, c.SunBaseColor);
        std::copy(moon, moon + 4, c.MoonBaseColor);
        services->ComputeSunMoonDirections(p.SkylightLongitude * kDegreesToRadians,
                                           p.SkylightLatitude * kDegreesToRadians, p.SkylightAltitude,
                                           p.SkylightNorthDir * kDegreesToRadians, p.SkylightMonthDay,
                                           std::max(p.SkylightDateTime, 0.0f), p.SkylightMoonAge, s, m);
        const SKeyLightStep step =
            AdvanceKeyLightState(q, t, span, s[1] <= p.SkylightKeyLightSunMargin, elapsed);
        q = step.state;
        t = step.timer;
        c.KeyLightTimer = t;
    }
    DeriveWeather(c);
    if (services == nullptr) {
        // No sun and moon model: their members and the key light stay as they are.
        c.AtmosphereFog.Mode = 0;
        AdvanceCalendar(c, elapsed);
        return;
    }
    std::copy(s, s + 3, c.SunDirection);
    std::copy(m, m + 3, c.MoonDirection);
    const bool moonKey = q == 0 || q == 1 || q == 5;
    if (const SSkyModel* model = services->SkyModel(c)) {
        DeriveAtmosphere(c, *model, *services, s, m, sun, moon);
    } else {
        c.AtmosphereFog.Mode = 0;
    }
    bool flag = moonKey;
    if (q == 0 || q == 3) {
        std::copy(s, s + 3, c.HeldSunDirection);
        std::copy(m, m + 3, c.HeldMoonDirection);
        std::copy(sun, sun + 3, c.SunFadeStartColor);
        std::copy(sun, sun + 4, c.SunLightColor);
        std::copy(moon, moon + 3, c.MoonFadeStartColor);
        std::copy(moon, moon + 4, c.MoonLightColor);
    } else {
        const float r = span <= 0.0f ? 1.0f : Clamp01(t / span);
        const float u = q < 3 ? Clamp01(2.0f * r) : Clamp01(2.0f * (r - 0.5f));
        const float power = p.SkylightKeyLightTransitionSuppresion;
        const float k = q < 3 ? 1.0f - std::pow(1.0f - u, power) : std::pow(u, power);
        for (int i = 0; i < 3; ++i) {
            c.SunLightColor[i] = Lerp(c.SunFadeStartColor[i], sun[i], k);
            c.MoonLightColor[i] = Lerp(c.MoonFadeStartColor[i], moon[i], r);
        }
        flag = Luminance(c.SunLightColor) >= Luminance(c.MoonLightColor);
        if ((flag && q > 3) || (!flag && q < 3)) {
            std::copy(s, s + 3, c.HeldSunDirection);
            std::copy(m, m + 3, c.HeldMoonDirection);
        }
    }
    c.KeyLightScale = 1.0f;
    c.KeyLightFade = KeyLightFade(t, span);
    float exposure = 0.0f;
    if (services->EvaluateExposure(c, s[1], &exposure)) {
        p.LensSimulationExposureDial = exposure;
    }
    c.KeyLightState = q | (flag ? 0x80000000u : 0u);
    AdvanceCalendar(c, elapsed);
}

} // namespace wexo::impl_qhgl
