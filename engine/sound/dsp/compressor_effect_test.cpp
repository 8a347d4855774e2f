// Tests of the compressor: the gain computer with hard and soft knees, attack and release smoothing, the
// gain ramp, key levels and the mid/side filter mode.
#include "engine/sound/dsp/compressor_effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qhgl {
namespace {

struct Compressor {
    Compressor(std::uint8_t filterMode, std::uint16_t channels)
        : effect(filterMode, &gain), channels(channels) {
        const plat::S_WAVEFORMATEX format{plat::kWaveFormatIeeeFloat,
                                          channels,
                                          48000,
                                          48000u * channels * 4,
                                          static_cast<std::uint16_t>(channels * 4),
                                          32,
                                          0};
        plat::S_XAPO_LOCKFORPROCESS_PARAMETERS lock{&format, 480};
        EXPECT_EQ(effect.LockForProcess(1, &lock, 1, &lock), plat::kS_OK);
    }
    void Set(float slope, float knee, float threshold, float attack, float release) {
        QHSLCompressorParameters p{};
        p.slope = slope;
        p.kneeDb = knee;
        p.thresholdDb = threshold;
        p.attackSeconds = attack;
        p.releaseSeconds = release;
        p.outputGain = 1.0f;
        p.filterA = {1, 1.0f, 0, 0, 0, 0};
        p.filterB = {1, 0.0f, 0, 0, 0, 0};
        effect.SetParameters(&p, sizeof p);
    }
    std::vector<float> Pass(float value, bool valid = true, bool enabled = true) {
        std::vector<float> samples(480 * channels, value);
        plat::S_XAPO_PROCESS_BUFFER_PARAMETERS buffer{
            samples.data(), valid ? plat::XAPO_BUFFER_VALID : plat::XAPO_BUFFER_SILENT, 480};
        effect.Process(1, &buffer, 1, &buffer, enabled);
        return samples;
    }
    float gain = -1.0f;
    CQHSLMSFilterCompressorEffect effect;
    std::uint16_t channels;
};

TEST(SoundCompressor, HardKneeTargetAndTheGainRamp) {
    Compressor c(0, 2);
    c.Set(0.25f, 0.0f, -20.0f, 0.0f, 0.0f);
    const float peak = std::pow(10.0f, -8.0f / 20.0f);
    const std::vector<float> out = c.Pass(peak);
    const float expected = std::pow(10.0f, -9.0f / 20.0f);
    EXPECT_NEAR(c.gain, expected, 1e-5f);
    EXPECT_FLOAT_EQ(out[0], peak); // the ramp starts at the last gain, 1
    EXPECT_NEAR(out[2 * 24], peak * (1.0f + 24.0f * (expected - 1.0f) / 48.0f), 1e-6f);
    EXPECT_NEAR(out[2 * 48], peak * expected, 1e-6f); // 48 frames of ramp at 48 kHz, then the gain
    const std::vector<float> steady = c.Pass(peak);
    EXPECT_NEAR(steady[0], peak * expected, 1e-6f);
}

TEST(SoundCompressor, SoftKneeAttackReleaseAndSilence) {
    Compressor c(0, 1);
    c.Set(0.5f, 10.0f, -20.0f, 0.1f, 0.2f);
    const float level = std::pow(10.0f, -18.0f / 20.0f); // inside the knee (-25 to -15 dB)
    c.Pass(level);
    const float lo = -25.0f;
    const float t = (-18.0f - lo) / 2.0f + lo;
    const float s = (0.5f - 1.0f) * (-18.0f - lo) / 10.0f + 1.0f;
    const float target = std::exp((t + 18.0f) * (1.0f - s) * 0.115129255f);
    EXPECT_NEAR(c.effect.CurrentGain(), 1.0f + (target - 1.0f) * 0.2f, 1e-5f); // a fifth of the way per pass
    c.Pass(0.0f, false); // silent, no key: target 1, released over 0.2 s
    const float after = c.effect.CurrentGain();
    EXPECT_GT(after, 1.0f + (target - 1.0f) * 0.2f);
    EXPECT_LT(after, 1.0f);

    float key = 1.0f;
    EXPECT_EQ(c.effect.SetKeyLevelSource(&key), nullptr);
    c.Set(0.5f, 0.0f, -20.0f, 0.0f, 0.0f);
    c.Pass(0.0f);
    EXPECT_NEAR(c.gain, std::pow(10.0f, -10.0f / 20.0f), 1e-5f); // the key's 0 dB, not the silent input
    EXPECT_EQ(c.effect.SetKeyLevelSource(nullptr), &key);
    c.Pass(0.0f, true, false);
    EXPECT_EQ(c.gain, 1.0f);
    EXPECT_EQ(c.effect.CurrentGain(), 1.0f);
}

TEST(SoundCompressor, FilterModeRoundTripsMidSideAndNeedsAKnownLayout) {
    Compressor quad(1, 4);
    EXPECT_FALSE(quad.effect.FilterMode());
    Compressor stereo(1, 2);
    ASSERT_TRUE(stereo.effect.FilterMode());
    stereo.Set(0.25f, 0.0f, -20.0f, 0.0f, 0.0f);
    // Filter A passes, filter B is silent: A + B blends back to the dry sum, so the output is the input.
    std::vector<float> samples(960);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = 0.3f * std::sin(0.01f * static_cast<float>(i)) + (i % 2 == 0 ? 0.2f : -0.1f);
    }
    std::vector<float> processed = samples;
    plat::S_XAPO_PROCESS_BUFFER_PARAMETERS buffer{processed.data(), plat::XAPO_BUFFER_VALID, 480};
    stereo.effect.Process(1, &buffer, 1, &buffer, true);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        ASSERT_NEAR(processed[i], samples[i], 1e-6f) << i;
    }
}

} // namespace
} // namespace qhgl
