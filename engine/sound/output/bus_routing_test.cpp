// Tests of bus formats and send matrices, and of a send matrix applied by the mixer to a six-channel bus.
#include "engine/sound/output/bus_routing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/audio_engine.h"
#include "platform/audio/headless_sink.h"

namespace qhgl {
namespace {

TEST(SoundBusRouting, FormatsEachKindAccepts) {
    struct Case {
        EQHSLBusKind kind;
        std::uint32_t variant;
        std::uint32_t channels;
        std::uint8_t option0;
        QHSLResult expected;
    };
    for (const Case& c :
         {Case{EQHSLBusKind::Mix, 0, 4, 0, kQHSLBadSource},
          Case{EQHSLBusKind::Master, 0, 4, 0, kQHSLBadSource},
          Case{EQHSLBusKind::Compressor, 0, 1, 0, kQHSLBadSource},
          Case{EQHSLBusKind::ActivityDetector, 0, 1, 0, kQHSLOk},
          Case{EQHSLBusKind::ActivityDetector, 0, 2, 0, kQHSLBadSource},
          Case{EQHSLBusKind::Mix, 2, 2, 1, kQHSLOk}, Case{EQHSLBusKind::Mix, 2, 2, 0, kQHSLBadSource},
          Case{EQHSLBusKind::Mix, 4, 6, 1, kQHSLBadSource},
          Case{EQHSLBusKind::ChannelStrip, 0, 8, 0, kQHSLOk}}) {
        const QHSLBusFormat format{c.channels, 48000, QHSLBusProcessingStage(1), {c.option0, 0, 0, 0}};
        EXPECT_EQ(QHSLCheckBusFormat(c.kind, c.variant, format), c.expected)
            << static_cast<int>(c.kind) << " " << c.variant << " " << c.channels;
    }
    const QHSLBusFormat wrongRate{2, 44100, 0, {}};
    EXPECT_EQ(QHSLCheckBusFormat(EQHSLBusKind::Mix, 0, wrongRate), kQHSLBadSource);
    EXPECT_GT(QHSLBusProcessingStage(1), QHSLBusProcessingStage(2));
}

TEST(SoundBusRouting, SendMatricesFoldAndSpreadAsTheLayoutsAsk) {
    float m[8 * 11];
    QHSLBuildSendMatrix(6, 2, 0.5f, 0.8f, m);
    const float expected62[2][6] = {{0.5f, 0, 0.5f * 0.7071f, 0.5f * 0.7071f * 0.8f, 0.5f * 0.7071f, 0},
                                    {0, 0.5f, 0.5f * 0.7071f, 0.5f * 0.7071f * 0.8f, 0, 0.5f * 0.7071f}};
    for (int d = 0; d < 2; ++d) {
        for (int s = 0; s < 6; ++s) {
            EXPECT_EQ(m[d * 6 + s], expected62[d][s]) << d << " " << s;
        }
    }
    QHSLBuildSendMatrix(2, 8, 1.0f, 1.0f, m);
    for (int d = 0; d < 8; ++d) {
        for (int s = 0; s < 2; ++s) {
            EXPECT_EQ(m[d * 2 + s], d == s ? 1.0f : 0.0f);
        }
    }
    QHSLBuildSendMatrix(8, 1, 0.25f, 1.0f, m);
    for (int s = 0; s < 8; ++s) {
        EXPECT_EQ(m[s], s == 3 ? 0.0f : 0.25f);
    }
    QHSLBuildSendMatrix(8, 6, 1.0f, 1.0f, m);
    EXPECT_EQ(m[4 * 8 + 6], 1.0f);
    EXPECT_EQ(m[5 * 8 + 7], 1.0f);
    EXPECT_EQ(m[4 * 8 + 4], 1.0f);
    EXPECT_EQ(m[0 * 8 + 6], 0.0f);
    QHSLBuildSendMatrix(8, 2, 0.0f, 1.0f, m);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m[i], 0.0f);
    }
}

// A six-channel bus carrying a sine on its centre channel only, sent to a stereo master through the fold:
// both fronts carry it at 0.7071.
TEST(SoundBusRouting, TheMixerAppliesTheFoldToRealSamples) {
    plat::CHeadlessSink sink(2, 48000);
    plat::CAudioEngine engine(&sink);
    plat::IXAudio2MasteringVoice* master = nullptr;
    ASSERT_EQ(engine.CreateMasteringVoice(&master, 2, 48000, 0, 0, nullptr), plat::kS_OK);
    ASSERT_EQ(engine.StartEngine(), plat::kS_OK);
    plat::IXAudio2SubmixVoice* bus = nullptr;
    ASSERT_EQ(engine.CreateSubmixVoice(&bus, 6, 48000, 0, QHSLBusProcessingStage(1), nullptr, nullptr),
              plat::kS_OK);
    float matrix[2 * 6];
    QHSLBuildSendMatrix(6, 2, 1.0f, 1.0f, matrix);
    ASSERT_EQ(bus->SetOutputMatrix(master, 6, 2, matrix), plat::kS_OK);
    std::vector<float> frames(4800 * 6, 0.0f);
    for (std::size_t i = 0; i < 4800; ++i) {
        frames[i * 6 + 2] =
            static_cast<float>(std::sin(2.0 * 3.14159265358979 * 1000.0 * static_cast<double>(i) / 48000.0));
    }
    const plat::S_WAVEFORMATEX format{plat::kWaveFormatIeeeFloat, 6, 48000, 48000 * 24, 24, 32, 0};
    const plat::S_XAUDIO2_SEND_DESCRIPTOR send{0, bus};
    const plat::S_XAUDIO2_VOICE_SENDS sends{1, &send};
    plat::IXAudio2SourceVoice* voice = nullptr;
    ASSERT_EQ(engine.CreateSourceVoice(&voice, &format, 0, 1.0f, nullptr, &sends, nullptr), plat::kS_OK);
    plat::S_XAUDIO2_BUFFER buffer{};
    buffer.audioData = reinterpret_cast<const std::uint8_t*>(frames.data());
    buffer.audioBytes = static_cast<std::uint32_t>(frames.size() * 4);
    ASSERT_EQ(voice->SubmitSourceBuffer(&buffer), plat::kS_OK);
    ASSERT_EQ(voice->Start(), plat::kS_OK);
    std::vector<float> out(4800 * 2);
    sink.Pull(out.data(), 4800);
    double left = 0.0;
    double right = 0.0;
    for (std::size_t i = 0; i < 4800; ++i) {
        left += out[2 * i] * out[2 * i];
        right += out[2 * i + 1] * out[2 * i + 1];
    }
    EXPECT_NEAR(std::sqrt(2.0 * left / 4800), 0.7071, 1e-3);
    EXPECT_NEAR(std::sqrt(2.0 * right / 4800), 0.7071, 1e-3);
}

} // namespace
} // namespace qhgl
