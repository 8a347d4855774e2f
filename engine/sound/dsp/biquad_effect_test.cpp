// Tests of the effect registrations and the filter effects' processing.
#include "engine/sound/dsp/biquad_effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qhgl {
namespace {

plat::S_WAVEFORMATEX Float(std::uint16_t channels) {
    return {plat::kWaveFormatIeeeFloat,
            channels,
            48000,
            48000u * channels * 4,
            static_cast<std::uint16_t>(channels * 4),
            32,
            0};
}

template <class Effect> void Lock(Effect& effect, const plat::S_WAVEFORMATEX& format) {
    plat::S_XAPO_LOCKFORPROCESS_PARAMETERS lock{&format, 512};
    ASSERT_EQ(effect.LockForProcess(1, &lock, 1, &lock), plat::kS_OK);
}

std::vector<float> Signal(std::uint32_t frames, std::uint32_t channels) {
    std::vector<float> s(frames * channels);
    for (std::uint32_t i = 0; i < s.size(); ++i) {
        s[i] = std::sin(0.01f * static_cast<float>(i)) + ((i % 7) == 0 ? 0.5f : 0.0f);
    }
    return s;
}

void ProcessBuffer(plat::IXAPO& effect, std::vector<float>& samples, std::uint32_t channels,
                   std::uint32_t flags, bool enabled) {
    plat::S_XAPO_PROCESS_BUFFER_PARAMETERS buffer{samples.data(), flags,
                                                  static_cast<std::uint32_t>(samples.size() / channels)};
    effect.Process(1, &buffer, 1, &buffer, enabled);
}

TEST(SoundEffects, RegistrationRecords) {
    const plat::XAPO_REGISTRATION_PROPERTIES& r =
        QHSLEffectRegistration(EQHSLEffectClass::MSFilterCompressor);
    EXPECT_EQ(r.clsid.data1, 0x62844ED5u);
    EXPECT_EQ(r.friendlyName[0], u'Q');
    EXPECT_EQ(std::u16string(r.friendlyName), u"Qhsl2MSFilterCompressorAPO");
    EXPECT_EQ(r.flags, 0x3fu);
    EXPECT_EQ(r.majorVersion, 1u);
    EXPECT_EQ(r.maxOutputBufferCount, 1u);
    CQHSLBiquadFilterEffect effect;
    plat::XAPO_REGISTRATION_PROPERTIES copy{};
    ASSERT_EQ(effect.GetRegistrationProperties(&copy), plat::kS_OK);
    EXPECT_EQ(std::u16string(copy.friendlyName), u"Qhsl2BiquadFilterAPO");
}

TEST(SoundEffects, BiquadFilterRunsItsSectionAndClearsWhenIdle) {
    for (std::uint32_t channels : {2u, 3u}) {
        CQHSLBiquadFilterEffect effect;
        Lock(effect, Float(static_cast<std::uint16_t>(channels)));
        QHSLBiquadCoefficients c{};
        ASSERT_TRUE(DesignBiquad(1, &c, 0.02f, 0.7f, 1.0f));
        effect.SetParameters(&c, sizeof c);
        std::vector<float> samples = Signal(256, channels);
        std::vector<float> expected = samples;
        QHSLBiquadSection reference{};
        reference.coefficients = c;
        FilterBiquad(&reference, channels, expected.data(), 256);
        ProcessBuffer(effect, samples, channels, plat::XAPO_BUFFER_VALID, true);
        EXPECT_EQ(samples, expected) << channels;

        std::vector<float> untouched = Signal(64, channels);
        std::vector<float> copy = untouched;
        ProcessBuffer(effect, copy, channels, plat::XAPO_BUFFER_VALID, false); // disabled: no sample changes
        EXPECT_EQ(copy, untouched);
    }
    CQHSLBiquadFilterEffect wide;
    Lock(wide, Float(16));
    QHSLBiquadCoefficients c{};
    DesignBiquad(2, &c, 0.1f, 0.7f, 1.0f);
    wide.SetParameters(&c, sizeof c);
    std::vector<float> samples = Signal(32, 16);
    const std::vector<float> before = samples;
    ProcessBuffer(wide, samples, 16, plat::XAPO_BUFFER_VALID, true);
    EXPECT_EQ(samples, before); // more than 12 channels pass unfiltered
}

TEST(SoundEffects, EqualizerCascadesEnabledBandsAndKeepsADisabledBandsState) {
    CQHSLParametricEqualizerEffect eq;
    Lock(eq, Float(2));
    QHSLBiquadCoefficients bands[4]{};
    DesignBiquad(8, &bands[0], 0.01f, 1.0f, 2.0f);
    DesignBiquad(8, &bands[1], 0.05f, 1.0f, 0.5f);
    DesignBiquad(8, &bands[2], 0.1f, 1.0f, 2.0f);
    DesignBiquad(7, &bands[3], 0.2f, 0.7f, 1.5f);
    bands[2].enabled = 0;
    eq.SetParameters(bands, sizeof bands);
    std::vector<float> samples = Signal(300, 2);
    std::vector<float> expected = samples;
    for (int i : {0, 1, 3}) {
        QHSLBiquadSection s{};
        s.coefficients = bands[i];
        FilterBiquad(&s, 2, expected.data(), 300);
    }
    ProcessBuffer(eq, samples, 2, plat::XAPO_BUFFER_VALID, true);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        ASSERT_NEAR(samples[i], expected[i], 1e-6f) << i;
    }
}

} // namespace
} // namespace qhgl
