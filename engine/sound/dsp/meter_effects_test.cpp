// Tests of the level meter, peak detector and level detector.
#include "engine/sound/dsp/meter_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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

void Lock(plat::IXAPO& effect, std::uint16_t channels, std::uint32_t maxFrames) {
    const plat::S_WAVEFORMATEX format = Float(channels);
    plat::S_XAPO_LOCKFORPROCESS_PARAMETERS lock{&format, maxFrames};
    ASSERT_EQ(effect.LockForProcess(1, &lock, 1, &lock), plat::kS_OK);
}

void Pass(plat::IXAPO& effect, std::vector<float>& samples, std::uint32_t channels, bool valid = true) {
    plat::S_XAPO_PROCESS_BUFFER_PARAMETERS buffer{samples.data(),
                                                  valid ? plat::XAPO_BUFFER_VALID : plat::XAPO_BUFFER_SILENT,
                                                  static_cast<std::uint32_t>(samples.size() / channels)};
    effect.Process(1, &buffer, 1, &buffer, true);
}

TEST(SoundMeterEffects, LevelMeterPeakHoldAndThirtyPassRms) {
    CQHSLLevelMeterEffect meter;
    Lock(meter, 2, 480);
    std::vector<float> half(960, 0.5f);
    half[3] = -0.75f;
    QHSLLevelMeterBlock block{};
    Pass(meter, half, 2);
    meter.GetParameters(&block, sizeof block);
    EXPECT_FLOAT_EQ(block.peak[0], 0.5f);
    EXPECT_FLOAT_EQ(block.peak[1], 0.75f);
    EXPECT_NEAR(block.rms[0], std::sqrt(0.25f / 30.0f), 1e-6f);
    EXPECT_EQ(block.channels, 2u);
    QHSLLevelMeterBlock again{};
    meter.GetParameters(&again, sizeof again);
    EXPECT_EQ(std::memcmp(&block, &again, sizeof block), 0); // no pass in between: the same block
    std::vector<float> quiet(960, 0.5f);
    for (int i = 1; i < 30; ++i) {
        Pass(meter, quiet, 2);
    }
    meter.GetParameters(&block, sizeof block);
    EXPECT_FLOAT_EQ(block.peak[1], 0.5f); // the read before restarted the peak
    EXPECT_NEAR(block.rms[0], 0.5f, 1e-5f);

    CQHSLLevelMeterEffect wide;
    Lock(wide, 10, 480);
    std::vector<float> ten(4800, 0.9f);
    Pass(wide, ten, 10);
    wide.GetParameters(&block, sizeof block);
    for (float p : block.peak) {
        EXPECT_EQ(p, 0.0f);
    }
}

TEST(SoundMeterEffects, PeakAndLevelDetectors) {
    float peak = 0.0f;
    CQHSLPeakDetectorEffect detector(&peak);
    Lock(detector, 2, 480);
    std::vector<float> samples(960, 0.1f);
    samples[7] = -0.6f;
    Pass(detector, samples, 2);
    EXPECT_FLOAT_EQ(peak, 0.6f);
    Pass(detector, samples, 2, false);
    EXPECT_EQ(peak, -1.0f);

    float level = 0.0f;
    CQHSLLevelDetectorEffect levels(&level);
    Lock(levels, 1, 480);
    const QHSLLevelDetectorParameters parameters{0.3f, 0.5f};
    levels.SetParameters(&parameters, sizeof parameters);
    std::vector<float> loud(480, 0.5f);
    std::vector<float> soft(480, 0.2f);
    Pass(levels, loud, 1);
    EXPECT_FLOAT_EQ(level, 0.5f);
    for (int pass = 1; pass <= 49; ++pass) {
        Pass(levels, soft, 1);
        ASSERT_FLOAT_EQ(level, 0.2f) << pass;
    }
    Pass(levels, soft, 1);
    EXPECT_FLOAT_EQ(level, -0.2f);
    plat::S_XAPO_PROCESS_BUFFER_PARAMETERS buffer{soft.data(), plat::XAPO_BUFFER_VALID, 480};
    levels.Process(1, &buffer, 1, &buffer, false);
    EXPECT_TRUE(std::signbit(level));
    EXPECT_EQ(level, 0.0f);
}

} // namespace
} // namespace qhgl
