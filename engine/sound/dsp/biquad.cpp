// Biquad designs (the common cookbook forms on w = 2 pi f) and the kernels running the difference equation.
#include "engine/sound/dsp/biquad.h"

#include <cmath>
#include <cstring>

namespace qhgl {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kHighestF = 0.49979165f;

bool CheckFrequency(float* f) {
    if (*f > kHighestF && *f <= 0.5f) {
        *f = kHighestF;
        return true;
    }
    return *f > 0.0f && *f < 0.5f;
}

bool CheckQ(float q) {
    return q >= 0.05f && q <= 20.0f;
}
bool CheckGain(float gain) {
    return gain > 0.0f && gain <= 20.0f;
}

void Store(QHSLBiquadCoefficients* out, float b0, float b1, float b2, float a1, float a2) {
    *out = {1, b0, b1, b2, a1, a2};
}

template <std::uint32_t Channels> void Kernel(QHSLBiquadSection* s, float* samples, std::uint32_t frames) {
    const QHSLBiquadCoefficients c = s->coefficients;
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        float* x = samples + static_cast<std::size_t>(frame) * Channels;
        for (std::uint32_t ch = 0; ch < Channels; ++ch) {
            const float in = x[ch];
            const float out =
                c.b0 * in + c.b1 * s->x1[ch] + c.b2 * s->x2[ch] + c.a1 * s->y1[ch] + c.a2 * s->y2[ch];
            s->x2[ch] = s->x1[ch];
            s->x1[ch] = in;
            s->y2[ch] = s->y1[ch];
            s->y1[ch] = out;
            x[ch] = out;
        }
    }
}

void GenericKernel(QHSLBiquadSection* s, std::uint32_t channels, float* samples, std::uint32_t frames) {
    const QHSLBiquadCoefficients c = s->coefficients;
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        float* x = samples + static_cast<std::size_t>(frame) * channels;
        for (std::uint32_t ch = 0; ch < channels; ++ch) {
            const float in = x[ch];
            const float out =
                c.b0 * in + c.b1 * s->x1[ch] + c.b2 * s->x2[ch] + c.a1 * s->y1[ch] + c.a2 * s->y2[ch];
            s->x2[ch] = s->x1[ch];
            s->x1[ch] = in;
            s->y2[ch] = s->y1[ch];
            s->y1[ch] = out;
            x[ch] = out;
        }
    }
}

} // namespace

bool DesignBiquad(std::uint32_t type, QHSLBiquadCoefficients* out, float f, float q, float gain) {
    const auto kind = static_cast<EQHSLFilterType>(type);
    if (kind == EQHSLFilterType::Pass) {
        *out = {0, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        return true;
    }
    if (type > static_cast<std::uint32_t>(EQHSLFilterType::CompensatedLowPass) || !CheckFrequency(&f)) {
        return false;
    }
    const bool usesQ = kind != EQHSLFilterType::BandPassGain && kind != EQHSLFilterType::FirstOrderLowPass &&
                       kind != EQHSLFilterType::FirstOrderHighPass;
    const bool usesGain = kind == EQHSLFilterType::BandPassGain || kind == EQHSLFilterType::LowShelf ||
                          kind == EQHSLFilterType::HighShelf || kind == EQHSLFilterType::Peaking;
    if ((usesQ && !CheckQ(q)) || (usesGain && !CheckGain(gain))) {
        return false;
    }
    const float w = kTwoPi * f;
    const float s = std::sin(w);
    const float c = std::cos(w);
    const float alpha = usesQ ? s / (2.0f * q) : 0.0f;
    const float a = usesGain ? std::sqrt(gain) : 1.0f;
    const float beta = 2.0f * std::sqrt(a) * alpha;
    const float n = 1.0f + alpha;
    switch (kind) {
    case EQHSLFilterType::LowPass:
    case EQHSLFilterType::CompensatedLowPass: {
        const float k = kind == EQHSLFilterType::CompensatedLowPass && q > 0.70710677f
                            ? std::pow(q / 0.7f, -0.25f)
                            : 1.0f;
        const float b0 = k * ((1.0f - c) / 2.0f / n);
        Store(out, b0, k * ((1.0f - c) / n), b0, 2.0f * c / n, -(1.0f - alpha) / n);
        return true;
    }
    case EQHSLFilterType::HighPass: {
        const float b0 = (1.0f + c) / 2.0f / n;
        Store(out, b0, -(1.0f + c) / n, b0, 2.0f * c / n, -(1.0f - alpha) / n);
        return true;
    }
    case EQHSLFilterType::BandPassGain: {
        const float ap = s / (2.0f * std::sqrt(gain));
        const float b0 = gain * ap / (1.0f + ap);
        Store(out, b0, 0.0f, -b0, 2.0f * c / (1.0f + ap), -(1.0f - ap) / (1.0f + ap));
        return true;
    }
    case EQHSLFilterType::BandPass: {
        const float b0 = alpha / n;
        Store(out, b0, 0.0f, -b0, 2.0f * c / n, -(1.0f - alpha) / n);
        return true;
    }
    case EQHSLFilterType::Notch: {
        const float b0 = 1.0f / n;
        Store(out, b0, -2.0f * c / n, b0, 2.0f * c / n, -(1.0f - alpha) / n);
        return true;
    }
    case EQHSLFilterType::LowShelf: {
        const float d = (a + 1.0f) + (a - 1.0f) * c + beta;
        Store(out, a * ((a + 1.0f) - (a - 1.0f) * c + beta) / d, 2.0f * a * ((a - 1.0f) - (a + 1.0f) * c) / d,
              a * ((a + 1.0f) - (a - 1.0f) * c - beta) / d, 2.0f * ((a - 1.0f) + (a + 1.0f) * c) / d,
              -((a + 1.0f) + (a - 1.0f) * c - beta) / d);
        return true;
    }
    case EQHSLFilterType::HighShelf: {
        const float d = (a + 1.0f) - (a - 1.0f) * c + beta;
        Store(out, a * ((a + 1.0f) + (a - 1.0f) * c + beta) / d,
              -2.0f * a * ((a - 1.0f) + (a + 1.0f) * c) / d, a * ((a + 1.0f) + (a - 1.0f) * c - beta) / d,
              -2.0f * ((a - 1.0f) - (a + 1.0f) * c) / d, -((a + 1.0f) - (a - 1.0f) * c - beta) / d);
        return true;
    }
    case EQHSLFilterType::Peaking: {
        const float d = 1.0f + alpha / a;
        Store(out, (1.0f + alpha * a) / d, -2.0f * c / d, (1.0f - alpha * a) / d, 2.0f * c / d,
              -(1.0f - alpha / a) / d);
        return true;
    }
    case EQHSLFilterType::FirstOrderLowPass: {
        const float e = 1.0f + c;
        const float b0 = s / (e + s);
        Store(out, b0, b0, 0.0f, (e - s) / (e + s), 0.0f);
        return true;
    }
    case EQHSLFilterType::FirstOrderHighPass: {
        const float e = 1.0f + c;
        const float b0 = e / (e + s);
        Store(out, b0, -b0, 0.0f, (e - s) / (e + s), 0.0f);
        return true;
    }
    case EQHSLFilterType::AllPass:
        Store(out, (1.0f - alpha) / n, -2.0f * c / n, 1.0f, 2.0f * c / n, -(1.0f - alpha) / n);
        return true;
    default:
        return false;
    }
}

bool DesignBandPassPeakQ(QHSLBiquadCoefficients* out, float f, float q) {
    if (!CheckFrequency(&f) || !CheckQ(q)) {
        return false;
    }
    const float w = kTwoPi * f;
    const float s = std::sin(w);
    const float c = std::cos(w);
    const float alpha = s / (2.0f * q);
    const float n = 1.0f + alpha;
    const float b0 = (s / 2.0f) / n;
    Store(out, b0, 0.0f, -b0, 2.0f * c / n, -(1.0f - alpha) / n);
    return true;
}

void ClearBiquadState(QHSLBiquadSection* section) {
    std::memset(section->x1, 0, sizeof(section->x1));
    std::memset(section->x2, 0, sizeof(section->x2));
    std::memset(section->y1, 0, sizeof(section->y1));
    std::memset(section->y2, 0, sizeof(section->y2));
}

QHSLBiquadKernel SelectBiquadKernel(std::uint32_t channels) {
    switch (channels) {
    case 1:
        return &Kernel<1>;
    case 2:
        return &Kernel<2>;
    case 4:
        return &Kernel<4>;
    case 6:
        return &Kernel<6>;
    case 8:
        return &Kernel<8>;
    case 12:
        return &Kernel<12>;
    default:
        return nullptr;
    }
}

bool FilterBiquad(QHSLBiquadSection* section, std::uint32_t channels, float* samples, std::uint32_t frames) {
    if (channels == 0 || channels > kQHSLBiquadMaxChannels) {
        return false;
    }
    if (QHSLBiquadKernel kernel = SelectBiquadKernel(channels)) {
        kernel(section, samples, frames);
    } else {
        GenericKernel(section, channels, samples, frames);
    }
    return true;
}

} // namespace qhgl
