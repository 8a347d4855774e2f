// Tests of the volume fader: fades in and out, refused envelopes, silent buffers and the state callback.
#include "engine/sound/dsp/volume_fader_effect.h"

#include <gtest/gtest.h>

#include <vector>

namespace qhgl {
namespace {

struct Fader {
    Fader()
        : effect(
              &level,
              [](void* user, std::uint32_t state) { static_cast<Fader*>(user)->states.push_back(state); },
              this) {
        const plat::S_WAVEFORMATEX format{plat::kWaveFormatIeeeFloat, 2, 48000, 384000, 8, 32, 0};
        plat::S_XAPO_LOCKFORPROCESS_PARAMETERS lock{&format, 4800};
        EXPECT_EQ(effect.LockForProcess(1, &lock, 1, &lock), plat::kS_OK);
    }
    void Set(std::uint32_t mode, const std::vector<QHSLFaderPoint>& points) {
        kept = points;
        const QHSLFaderParameters parameters{mode, static_cast<std::uint32_t>(kept.size()), kept.data()};
        effect.SetParameters(&parameters, sizeof parameters);
    }
    std::uint32_t Pass(std::vector<float>& samples, bool valid = true) {
        plat::S_XAPO_PROCESS_BUFFER_PARAMETERS buffer{
            samples.data(), valid ? plat::XAPO_BUFFER_VALID : plat::XAPO_BUFFER_SILENT,
            static_cast<std::uint32_t>(samples.size() / 2)};
        effect.Process(1, &buffer, 1, &buffer, true);
        return buffer.bufferFlags;
    }
    float level = -1.0f;
    std::vector<std::uint32_t> states;
    std::vector<QHSLFaderPoint> kept;
    CQHSLVolumeFaderEffect effect;
};

TEST(SoundVolumeFader, FadeInRampsThenLeavesBuffersAlone) {
    Fader f;
    f.Set(0, {{0.1f, 1.0f}});
    std::vector<float> samples(2 * 4800, 1.0f);
    f.Pass(samples);
    EXPECT_EQ(samples[0], 0.0f);
    EXPECT_NEAR(samples[2 * 2400], 0.5f, 1e-6f);
    EXPECT_NEAR(samples[2 * 4799 + 1], 4799.0f / 4800.0f, 1e-6f);
    EXPECT_EQ(f.effect.State(), CQHSLVolumeFaderEffect::FadedIn);
    EXPECT_EQ(f.states, (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(f.level, 1.0f);
    std::vector<float> later(200, 0.7f);
    f.Pass(later);
    EXPECT_EQ(later[100], 0.7f);
}

TEST(SoundVolumeFader, FadeOutEndingMidBufferSilencesWhatFollows) {
    Fader f;
    f.Set(1, {{0.5f, 0.0f}}); // 24000 frames from the current level 1
    std::vector<float> samples(2 * 20000, 1.0f);
    f.Pass(samples);
    EXPECT_NEAR(f.level, 1.0f - 19999.0f / 24000.0f, 1e-5f);
    std::vector<float> more(2 * 6000, 1.0f);
    f.Pass(more);
    EXPECT_EQ(f.effect.State(), CQHSLVolumeFaderEffect::FadedFromLevel);
    EXPECT_EQ(more[2 * 5000], 0.0f); // past the end: zero
    EXPECT_GT(more[0], 0.0f);
    EXPECT_EQ(f.states.back(), 4u);
    std::vector<float> after(20, 1.0f);
    EXPECT_EQ(f.Pass(after), plat::XAPO_BUFFER_SILENT);
    EXPECT_EQ(after[0], 1.0f); // flagged silent, samples untouched
}

TEST(SoundVolumeFader, RefusedEnvelopesAndSilentBuffers) {
    Fader f;
    f.Set(0, {{0.2f, 1.0f}});
    std::vector<float> samples(2 * 2400, 1.0f);
    f.Pass(samples);
    EXPECT_NEAR(f.level, 2399.0f / 9600.0f, 1e-6f); // the gain of the last frame processed
    std::vector<QHSLFaderPoint> seventeen(17, {0.01f, 0.5f});
    for (const auto& refused : {std::vector<QHSLFaderPoint>{{0.0005f, 1.0f}},
                                std::vector<QHSLFaderPoint>{{0.1f, 1.5f}}, seventeen}) {
        f.Set(1, refused);
        std::vector<float> silent(2 * 10, 1.0f);
        f.Pass(silent, false); // advances the running fade by 10 frames
    }
    EXPECT_EQ(f.effect.State(), CQHSLVolumeFaderEffect::FadingIn);
    EXPECT_NEAR(f.level, 2430.0f / 9600.0f, 1e-6f); // the envelope's value at the new position
    std::vector<float> silent(2 * 9600, 1.0f);
    EXPECT_EQ(f.Pass(silent, false), plat::XAPO_BUFFER_SILENT);
    EXPECT_EQ(silent[0], 1.0f);
    EXPECT_EQ(f.effect.State(), CQHSLVolumeFaderEffect::FadedIn);
    EXPECT_EQ(f.level, 1.0f);
}

} // namespace
} // namespace qhgl
