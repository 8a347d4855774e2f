// Tests of the biquad designs against the closed-form responses of their filter shapes, the argument
// checks, and the kernels against a plain evaluation of the difference equation.
#include "engine/sound/dsp/biquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

namespace qhgl {
namespace {

// |H(e^jw)| of a coefficient record at normalised frequency f.
double Magnitude(const QHSLBiquadCoefficients& c, double f) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> num = double(c.b0) + double(c.b1) * z1 + double(c.b2) * z2;
    const std::complex<double> den = 1.0 - double(c.a1) * z1 - double(c.a2) * z2;
    return std::abs(num / den);
}

QHSLBiquadCoefficients Design(EQHSLFilterType type, float f, float q = 0.70710677f, float gain = 1.0f) {
    QHSLBiquadCoefficients c{};
    EXPECT_TRUE(DesignBiquad(static_cast<std::uint32_t>(type), &c, f, q, gain));
    return c;
}

TEST(SoundBiquad, DesignsMatchTheirShapes) {
    const float f0 = 1000.0f / 48000.0f;
    struct Case {
        EQHSLFilterType type;
        float q, gain;
        double dc, centre, nyquist;
    };
    const double root = std::sqrt(0.5);
    const Case cases[] = {
        {EQHSLFilterType::LowPass, 2.0f, 1.0f, 1.0, 2.0, 0.0},
        {EQHSLFilterType::HighPass, 2.0f, 1.0f, 0.0, 2.0, 1.0},
        {EQHSLFilterType::BandPassGain, 1.0f, 4.0f, 0.0, 4.0, 0.0},
        {EQHSLFilterType::BandPass, 3.0f, 1.0f, 0.0, 1.0, 0.0},
        {EQHSLFilterType::Notch, 3.0f, 1.0f, 1.0, 0.0, 1.0},
        {EQHSLFilterType::LowShelf, 0.7f, 4.0f, 4.0, 2.0, 1.0},
        {EQHSLFilterType::HighShelf, 0.7f, 4.0f, 1.0, 2.0, 4.0},
        {EQHSLFilterType::Peaking, 2.0f, 0.25f, 1.0, 0.25, 1.0},
        {EQHSLFilterType::FirstOrderLowPass, 1.0f, 1.0f, 1.0, root, 0.0},
        {EQHSLFilterType::FirstOrderHighPass, 1.0f, 1.0f, 0.0, root, 1.0},
        {EQHSLFilterType::AllPass, 2.0f, 1.0f, 1.0, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        const QHSLBiquadCoefficients k = Design(c.type, f0, c.q, c.gain);
        EXPECT_EQ(k.enabled, 1);
        const int type = static_cast<int>(c.type);
        EXPECT_NEAR(Magnitude(k, 0.0), c.dc, 2e-3) << type;
        EXPECT_NEAR(Magnitude(k, f0), c.centre, 2e-3 * std::max(1.0, c.centre)) << type;
        EXPECT_NEAR(Magnitude(k, 0.5), c.nyquist, 2e-3) << type;
    }
    QHSLBiquadCoefficients peakQ{};
    ASSERT_TRUE(DesignBandPassPeakQ(&peakQ, f0, 5.0f));
    EXPECT_NEAR(Magnitude(peakQ, f0), 5.0, 1e-2);
    const QHSLBiquadCoefficients pass = Design(EQHSLFilterType::Pass, 0.0f);
    EXPECT_EQ(pass.enabled, 0);
    EXPECT_EQ(pass.b0, 1.0f);
}

TEST(SoundBiquad, CompensatedLowPassScalesTheFeedForward) {
    const float f0 = 0.05f;
    const QHSLBiquadCoefficients plain = Design(EQHSLFilterType::LowPass, f0, 0.7f);
    const QHSLBiquadCoefficients same = Design(EQHSLFilterType::CompensatedLowPass, f0, 0.7f);
    EXPECT_EQ(std::memcmp(&plain, &same, sizeof plain), 0);
    const QHSLBiquadCoefficients resonant = Design(EQHSLFilterType::LowPass, f0, 11.2f);
    const QHSLBiquadCoefficients halved = Design(EQHSLFilterType::CompensatedLowPass, f0, 11.2f);
    EXPECT_FLOAT_EQ(halved.b0, resonant.b0 * 0.5f);
    EXPECT_FLOAT_EQ(halved.b1, resonant.b1 * 0.5f);
    EXPECT_FLOAT_EQ(halved.a1, resonant.a1);
}

TEST(SoundBiquad, ArgumentChecksLeaveTheRecordUntouched) {
    const QHSLBiquadCoefficients sentinel{7, 1, 2, 3, 4, 5};
    struct Case {
        std::uint32_t type;
        float f, q, gain;
        bool accepted;
    };
    const Case cases[] = {
        {1, 0.5f, 1.0f, 1.0f, true},     {1, 0.0f, 1.0f, 1.0f, false},  {1, 0.51f, 1.0f, 1.0f, false},
        {1, std::nanf(""), 1, 1, false}, {1, 0.1f, 0.05f, 1.0f, true},  {1, 0.1f, 20.0f, 1.0f, true},
        {1, 0.1f, 0.04f, 1.0f, false},   {1, 0.1f, 20.5f, 1.0f, false}, {8, 0.1f, 1.0f, 0.0f, false},
        {8, 0.1f, 1.0f, 20.0f, true},    {8, 0.1f, 1.0f, 20.1f, false}, {9, 0.1f, 0.0f, 0.0f, true},
        {3, 0.1f, 0.0f, 2.0f, true},     {13, 0.1f, 1.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        QHSLBiquadCoefficients out = sentinel;
        EXPECT_EQ(DesignBiquad(c.type, &out, c.f, c.q, c.gain), c.accepted) << c.type << " " << c.f;
        if (!c.accepted) {
            EXPECT_EQ(std::memcmp(&out, &sentinel, sizeof out), 0);
        }
    }
    QHSLBiquadCoefficients atHalf{}, atLimit{};
    DesignBiquad(1, &atHalf, 0.5f, 1.0f, 1.0f);
    DesignBiquad(1, &atLimit, 0.49979165f, 1.0f, 1.0f);
    EXPECT_EQ(std::memcmp(&atHalf, &atLimit, sizeof atHalf), 0);
}

// The difference equation on one channel, as written.
std::vector<float> Reference(const QHSLBiquadCoefficients& c, const std::vector<float>& in) {
    std::vector<float> out(in.size());
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t n = 0; n < in.size(); ++n) {
        out[n] = c.b0 * in[n] + c.b1 * x1 + c.b2 * x2 + c.a1 * y1 + c.a2 * y2;
        x2 = x1;
        x1 = in[n];
        y2 = y1;
        y1 = out[n];
    }
    return out;
}

TEST(SoundBiquad, KernelsFilterEachInterleavedChannelAsTheEquationSays) {
    const QHSLBiquadCoefficients c = Design(EQHSLFilterType::Peaking, 0.03f, 1.5f, 3.0f);
    const std::uint32_t frames = 203;
    for (std::uint32_t channels : {1u, 2u, 3u, 4u, 6u, 8u, 11u, 12u}) {
        std::vector<std::vector<float>> mono(channels, std::vector<float>(frames));
        std::vector<float> interleaved(frames * channels);
        for (std::uint32_t ch = 0; ch < channels; ++ch) {
            for (std::uint32_t n = 0; n < frames; ++n) {
                mono[ch][n] = std::sin(0.01f * (ch + 1) * n) + (n == 5 ? 1.0f : 0.0f);
                interleaved[n * channels + ch] = mono[ch][n];
            }
        }
        QHSLBiquadSection section{};
        section.coefficients = c;
        // Two calls: the state carries across them.
        ASSERT_TRUE(FilterBiquad(&section, channels, interleaved.data(), 100));
        ASSERT_TRUE(FilterBiquad(&section, channels, interleaved.data() + 100 * channels, frames - 100));
        for (std::uint32_t ch = 0; ch < channels; ++ch) {
            const std::vector<float> expected = Reference(c, mono[ch]);
            for (std::uint32_t n = 0; n < frames; ++n) {
                ASSERT_EQ(interleaved[n * channels + ch], expected[n])
                    << channels << " ch " << ch << " n " << n;
            }
        }
    }
    EXPECT_EQ(SelectBiquadKernel(3), nullptr);
    std::vector<float> wide(16 * 4, 0.5f);
    QHSLBiquadSection section{};
    section.coefficients = c;
    EXPECT_FALSE(FilterBiquad(&section, 16, wide.data(), 4));
    EXPECT_EQ(wide[17], 0.5f);
}

TEST(SoundBiquad, SineSettlesAtTheDesignedGain) {
    const float rate = 48000.0f;
    const QHSLBiquadCoefficients c = Design(EQHSLFilterType::LowPass, 2000.0f / rate, 0.70710677f);
    for (float frequency : {500.0f, 2000.0f, 8000.0f}) {
        std::vector<float> samples(9600 * 2);
        for (size_t n = 0; n < 9600; ++n) {
            const float v = std::sin(2.0f * 3.14159265f * frequency * n / rate);
            samples[2 * n] = v;
            samples[2 * n + 1] = -v;
        }
        QHSLBiquadSection section{};
        section.coefficients = c;
        FilterBiquad(&section, 2, samples.data(), 9600);
        float peak = 0.0f;
        for (size_t n = 4800; n < 9600; ++n) {
            peak = std::max(peak, std::fabs(samples[2 * n + 1]));
        }
        EXPECT_NEAR(peak, Magnitude(c, frequency / rate), 2e-3) << frequency;
    }
}

} // namespace
} // namespace qhgl
