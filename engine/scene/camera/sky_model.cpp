// Sky model table lookups, colour temperature and the atmospheric fog record.
#include "engine/scene/camera/sky_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace wexo::impl_qhgl {

namespace {

float Clamp01(float x) {
    return std::min(std::max(x, 0.0f), 1.0f);
}

float HalfToFloat(std::uint16_t h) {
    const std::uint32_t sign = (h >> 15) & 1u;
    const std::uint32_t exponent = (h >> 10) & 0x1Fu;
    const std::uint32_t mantissa = h & 0x3FFu;
    float magnitude;
    if (exponent == 0) {
        magnitude = std::ldexp(static_cast<float>(mantissa), -24);
    } else if (exponent == 31) {
        magnitude = mantissa == 0 ? INFINITY : NAN;
    } else {
        magnitude = std::ldexp(static_cast<float>(mantissa | 0x400u), static_cast<int>(exponent) - 25);
    }
    return sign != 0 ? -magnitude : magnitude;
}

// The table row coordinate of a direction: more resolution near the horizon.
float HorizonCoordinate(const float direction[4]) {
    return (std::atan(std::tan(1.386f) * std::max(0.0025f - direction[1], -0.1975f)) / 1.1f + 0.74f) * 0.5f;
}

void LookUp(const SSkyModel& model, float out[4], const float direction[4], float altitude,
            const std::uint16_t* table, std::size_t bytes, float scale) {
    std::fill(out, out + 4, 1.0f);
    if (altitude <= model.TopAltitude) {
        const float u = std::sqrt(Clamp01(model.TopAltitude != 0.0f ? altitude / model.TopAltitude : 0.0f));
        SampleSkyTable(model, out, Clamp01(u), Clamp01(HorizonCoordinate(direction)), table, bytes);
        for (int i = 0; i < 4; ++i) {
            out[i] *= scale;
        }
    }
    for (int i = 0; i < 4; ++i) {
        out[i] = std::max(out[i], 0.0f);
    }
}

// Black-body colours from 1000 K in 100 K steps, by a curve fit of the Planckian locus in sRGB (the fit
// is ours; the table is built once on first use and read-only afterwards).
constexpr int kTemperatureRows = 392;

std::array<float, kTemperatureRows * 3> BuildTemperatureTable() {
    std::array<float, kTemperatureRows * 3> table{};
    for (int row = 0; row < kTemperatureRows; ++row) {
        const double t = (1000.0 + 100.0 * row) / 100.0;
        double r, g, b;
        if (t <= 66.0) {
            r = 255.0;
            g = 99.4708025861 * std::log(t) - 161.1195681661;
        } else {
            r = 329.698727446 * std::pow(t - 60.0, -0.1332047592);
            g = 288.1221695283 * std::pow(t - 60.0, -0.0755148492);
        }
        if (t >= 66.0) {
            b = 255.0;
        } else if (t <= 19.0) {
            b = 0.0;
        } else {
            b = 138.5177312231 * std::log(t - 10.0) - 305.0447927307;
        }
        table[row * 3 + 0] = static_cast<float>(std::clamp(r, 0.0, 255.0) / 255.0);
        table[row * 3 + 1] = static_cast<float>(std::clamp(g, 0.0, 255.0) / 255.0);
        table[row * 3 + 2] = static_cast<float>(std::clamp(b, 0.0, 255.0) / 255.0);
    }
    return table;
}

} // namespace

void SampleSkyTable(const SSkyModel& model, float out[4], float u, float v, const std::uint16_t* table,
                    std::size_t bytes) {
    std::fill(out, out + 4, 0.0f);
    const std::size_t width = model.TableWidth, height = model.TableHeight;
    if (table == nullptr || width == 0 || height == 0 || bytes % 8 != 0 || (bytes / 8) % width != 0 ||
        bytes / 8 / width != height) {
        return;
    }
    const float x = Clamp01(u) * static_cast<float>(width - 1);
    const float y = Clamp01(v) * static_cast<float>(height - 1);
    const std::size_t x0 = static_cast<std::size_t>(x), y0 = static_cast<std::size_t>(y);
    const std::size_t x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    const auto texel = [&](std::size_t tx, std::size_t ty, int c) {
        return HalfToFloat(table[(ty * width + tx) * 4 + static_cast<std::size_t>(c)]);
    };
    for (int c = 0; c < 4; ++c) {
        const float top = texel(x0, y0, c) * (1.0f - fx) + texel(x1, y0, c) * fx;
        const float bottom = texel(x0, y1, c) * (1.0f - fx) + texel(x1, y1, c) * fx;
        out[c] = top * (1.0f - fy) + bottom * fy;
    }
}

void LookUpSkyTransmittance(const SSkyModel& model, float out[4], const float direction[4], float altitude) {
    LookUp(model, out, direction, altitude, model.Transmittance, model.TransmittanceBytes, 1.0f);
}

void LookUpSkyInscatter(const SSkyModel& model, float out[4], const float direction[4], float altitude) {
    LookUp(model, out, direction, altitude, model.Inscatter, model.InscatterBytes, 1e-5f);
}

void ColorTemperatureToRGB(float out[4], std::uint32_t kelvin) {
    static const std::array<float, kTemperatureRows* 3> table = BuildTemperatureTable();
    const std::uint32_t i = kelvin / 100;
    if (i < 10 || i > 401) {
        std::fill(out, out + 4, 1.0f);
        return;
    }
    const std::size_t row = (i - 10) * 3;
    out[0] = table[row];
    out[1] = table[row + 1];
    out[2] = table[row + 2];
    out[3] = 1.0f;
}

void ApplyMoonColorTemperature(const CWEXOCamera& camera, float colour[4]) {
    float reference[4], moon[4];
    ColorTemperatureToRGB(reference, 6500);
    // A negative temperature reads as a huge unsigned one and so gives white, like any out-of-table value.
    ColorTemperatureToRGB(moon, static_cast<std::uint32_t>(camera.Params.SkylightMoonColorTemperature));
    for (int i = 0; i < 3; ++i) {
        colour[i] *= Clamp01(moon[i] / reference[i]);
    }
}

void BuildAtmosphereFogRecord(AtmosphereFogRecord& record, const float mie[4], float mieHeight,
                              const float rayleigh[4], float rayleighHeight, float keyLightAnisotropy,
                              float rayleighW, float baseDistance, float distanceShrink, float fogConstant,
                              const float inscatter[4]) {
    std::copy(inscatter, inscatter + 4, record.InScatterColor);
    record.Mode = 7;
    record.RayleighHeight = rayleighHeight;
    record.MieHeight = mieHeight;
    record.SkyModelConstant = fogConstant;
    std::copy(rayleigh, rayleigh + 3, record.RayleighScattering);
    record.RayleighW = rayleighW;
    std::copy(mie, mie + 3, record.MieScattering);
    record.KeyLightAnisotropy = keyLightAnisotropy;
    record.BaseDistance = baseDistance;
    record.DistanceShrink = distanceShrink;
}

} // namespace wexo::impl_qhgl
