// Tests of the mix and master buses over the output engine and the headless sink: a sine through a routed
// six-channel bus into a metered stereo master, deferred send levels, key sources, silence and refusals.
#include "engine/sound/output/bus_voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/sound/output/xaudio2_engine.h"
#include "platform/audio/headless_sink.h"
#include "testing/sound/voice_feed.h"

namespace qhgl {
namespace {

QHSLBusNodeDesc Node(const char* name, std::uint32_t kind, std::uint32_t variant) {
    QHSLBusNodeDesc node{};
    std::strncpy(node.name, name, sizeof(node.name) - 1);
    node.kind = kind;
    node.variant = variant;
    node.value = 1;
    return node;
}

class BusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CQHSLXAudio2Engine::Create({0, 0, 48000, 0, 0, 2}, 1.0f, &m_sink, m_engineBlock.data(),
                                             static_cast<std::uint32_t>(m_engineBlock.size()), {}, &m_engine),
                  kQHSLOk);
        const QHSLBusFormat masterFormat{2, 48000, QHSLBusProcessingStage(1), {1, 0, 0, 0}};
        const std::int32_t size = CQHSLMasterBus::QuerySize(1, masterFormat);
        ASSERT_GT(size, 0);
        m_masterBlock.resize(static_cast<std::size_t>(size));
        ASSERT_EQ(CQHSLMasterBus::Create(Node("Mastering", 7, 1), m_masterBlock.data(), masterFormat,
                                         m_engine, &m_master),
                  kQHSLOk);
        ASSERT_EQ(m_engine->Platform()->StartEngine(), plat::kS_OK);
    }
    void TearDown() override {
        CQHSLBusVoice::Destroy(m_master, nullptr);
        CQHSLXAudio2Engine::Destroy(m_engine, nullptr);
    }
    CQHSLMixBus* MakeMix(std::uint32_t variant, std::uint32_t channels, std::vector<std::uint8_t>& block) {
        const bool key = variant == 2 || variant == 3;
        const bool meter = variant == 1 || variant == 3;
        const QHSLBusFormat format{channels,
                                   48000,
                                   QHSLBusProcessingStage(2),
                                   {static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(meter), 0, 0}};
        const std::int32_t size = CQHSLMixBus::QuerySize(variant, format);
        EXPECT_GT(size, 0);
        block.resize(static_cast<std::size_t>(size));
        CQHSLMixBus* bus = nullptr;
        EXPECT_EQ(CQHSLMixBus::Create(Node("Mix", 0, variant), block.data(), format, m_engine, &bus),
                  kQHSLOk);
        return bus;
    }

    plat::CHeadlessSink m_sink{2, 48000};
    std::vector<std::uint8_t> m_engineBlock = std::vector<std::uint8_t>(CQHSLXAudio2Engine::QuerySize());
    CQHSLXAudio2Engine* m_engine = nullptr;
    std::vector<std::uint8_t> m_masterBlock;
    CQHSLMasterBus* m_master = nullptr;
};

TEST_F(BusTest, ACentreSineFoldsIntoBothFrontsAtTheCommittedSendLevel) {
    std::vector<std::uint8_t> block;
    CQHSLMixBus* bus = MakeMix(1, 6, block);
    ASSERT_NE(bus, nullptr);
    CQHSLBusVoice* outputs[1] = {m_master};
    ASSERT_EQ(bus->SetOutputs(1, outputs), kQHSLOk);
    ASSERT_EQ(bus->SetSendLevel(0, 0.5f), kQHSLOk);
    ASSERT_EQ(m_engine->CommitPendingChanges(), kQHSLOk);
    float level = 0.0f;
    EXPECT_EQ(bus->GetSendLevel(0, &level), kQHSLOk);
    EXPECT_EQ(level, 0.5f);
    EXPECT_EQ(bus->GetSendLevel(4, &level), kQHSLBadArgument);

    std::vector<float> frames(4800 * 6, 0.0f);
    for (std::size_t i = 0; i < 4800; ++i) {
        frames[i * 6 + 2] =
            static_cast<float>(std::sin(2.0 * 3.14159265358979 * 1000.0 * static_cast<double>(i) / 48000.0));
    }
    plat::IXAudio2SourceVoice* voice = test::FeedFloatFrames(m_engine->Platform(), bus->Voice(), frames, 6);
    ASSERT_NE(voice, nullptr);
    std::vector<float> out(4800 * 2);
    m_sink.Pull(out.data(), 4800);
    for (int channel = 0; channel < 2; ++channel) {
        double sum = 0.0;
        for (std::size_t i = 0; i < 4800; ++i) {
            sum += out[2 * i + channel] * out[2 * i + channel];
        }
        EXPECT_NEAR(std::sqrt(2.0 * sum / 4800), 0.5 * 0.7071, 1e-3) << channel;
    }
    QHSLLevelMeterBlock meter{};
    ASSERT_TRUE(bus->ReadMeter(&meter));
    EXPECT_NEAR(meter.peak[2], 1.0f, 1e-3f);
    ASSERT_TRUE(m_master->ReadMeter(&meter));
    EXPECT_NEAR(meter.peak[0], 0.5f * 0.7071f, 1e-3f);

    m_master->SetSilenced(true);
    m_sink.Pull(out.data(), 480);
    EXPECT_EQ(out[100], 0.0f);
    m_master->SetSilenced(false);
    ASSERT_EQ(bus->ClearOutputs(), kQHSLOk);
    EXPECT_EQ(bus->Output(0), nullptr);
    voice->DestroyVoice();
    CQHSLBusVoice::Destroy(bus, nullptr);
}

TEST_F(BusTest, RoutingRulesAndRefusedFormats) {
    std::vector<std::uint8_t> keyBlock;
    CQHSLMixBus* key = MakeMix(2, 2, keyBlock);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->IsKeySource());
    CQHSLBusVoice* outputs[1] = {m_master};
    EXPECT_EQ(key->SetOutputs(1, outputs), kQHSLBadGraph);
    EXPECT_EQ(key->SetSendLevel(0, 0.25f), kQHSLOk);
    EXPECT_EQ(m_master->SetOutputs(1, outputs), kQHSLBadGraph);
    std::vector<std::uint8_t> plainBlock;
    CQHSLMixBus* plain = MakeMix(0, 2, plainBlock);
    ASSERT_NE(plain, nullptr);
    CQHSLBusVoice* none[1] = {nullptr};
    EXPECT_EQ(plain->SetOutputs(1, none), kQHSLBadArgument);
    EXPECT_EQ(plain->SetOutputs(5, outputs), kQHSLBadArgument);
    EXPECT_EQ(plain->SetSendLevel(4, 1.0f), kQHSLBadArgument);
    QHSLBusNodeDesc record{};
    plain->GetNodeRecord(&record);
    EXPECT_STREQ(record.name, "Mix");

    const QHSLBusFormat fourChannels{4, 48000, 0, {}};
    EXPECT_EQ(CQHSLMixBus::QuerySize(0, fourChannels), kQHSLBadSource);
    EXPECT_EQ(CQHSLMasterBus::QuerySize(0, fourChannels), kQHSLBadSource);
    const QHSLBusFormat keyWithoutOption{2, 48000, 0, {0, 0, 0, 0}};
    EXPECT_EQ(CQHSLMixBus::QuerySize(2, keyWithoutOption), kQHSLBadSource);
    std::vector<std::uint8_t> spare(512);
    CQHSLMixBus* refused = nullptr;
    const QHSLBusFormat stereo{2, 48000, 0, {}};
    EXPECT_EQ(CQHSLMixBus::Create(Node("Mix", 0, 0), spare.data(), stereo, nullptr, &refused),
              kQHSLBadArgument);
    void* storage = nullptr;
    CQHSLBusVoice::Destroy(key, &storage);
    EXPECT_EQ(storage, keyBlock.data());
    CQHSLBusVoice::Destroy(plain, nullptr);
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

TEST_F(BusTest, CapturedAndUserEffectMixBuses) {
    // Variant 6: the host's callback sees every buffer with the 64-byte block and may change it in place.
    struct Host {
        float scale = 0.0f;
        std::uint32_t calls = 0;
    } host;
    auto callback = [](void* user, float* samples, std::uint32_t channels, std::uint32_t frames,
                       const void* parameters) {
        auto* h = static_cast<Host*>(user);
        std::memcpy(&h->scale, parameters, sizeof(float));
        ++h->calls;
        for (std::uint32_t i = 0; i < channels * frames; ++i) {
            samples[i] *= h->scale;
        }
    };
    const QHSLBusFormat userFormat{2, 48000, QHSLBusProcessingStage(3), {0, 0, 1, 0}};
    std::vector<std::uint8_t> userBlock(static_cast<std::size_t>(CQHSLMixBus::QuerySize(6, userFormat)));
    CQHSLMixBus* user = nullptr;
    ASSERT_EQ(CQHSLMixBus::Create(Node("User", 0, 6), userBlock.data(), userFormat, m_engine, &user, callback,
                                  &host),
              kQHSLOk);
    // Variant 4: metered and captured.
    const QHSLBusFormat capturedFormat{2, 48000, QHSLBusProcessingStage(2), {0, 1, 0, 1}};
    std::vector<std::uint8_t> capturedBlock(
        static_cast<std::size_t>(CQHSLMixBus::QuerySize(4, capturedFormat)));
    CQHSLMixBus* captured = nullptr;
    ASSERT_EQ(CQHSLMixBus::Create(Node("Captured", 0, 4), capturedBlock.data(), capturedFormat, m_engine,
                                  &captured),
              kQHSLOk);
    CQHSLBusVoice* toCaptured[1] = {captured};
    CQHSLBusVoice* toMaster[1] = {m_master};
    ASSERT_EQ(user->SetOutputs(1, toCaptured), kQHSLOk);
    ASSERT_EQ(captured->SetOutputs(1, toMaster), kQHSLOk);
    std::uint8_t block[64] = {};
    const float half = 0.5f;
    std::memcpy(block, &half, sizeof half);
    ASSERT_EQ(user->SetUserParameters(block), kQHSLOk);
    EXPECT_EQ(captured->SetUserParameters(block), kQHSLWrongState);
    ASSERT_EQ(m_engine->CommitPendingChanges(), kQHSLOk);

    std::vector<float> frames(4800 * 2, 0.8f);
    plat::IXAudio2SourceVoice* voice = test::FeedFloatFrames(m_engine->Platform(), user->Voice(), frames, 2);
    ASSERT_NE(voice, nullptr);
    std::vector<float> out(480 * 2);
    m_sink.Pull(out.data(), 480);
    EXPECT_GT(host.calls, 0u);
    EXPECT_NEAR(out[200], 0.4f, 1e-4f);

    std::uint32_t channels = 0, count = 0;
    std::vector<float> samples(480 * 8);
    ASSERT_EQ(captured->ReadCapture(&channels, &count, samples.data(),
                                    static_cast<std::uint32_t>(samples.size() * 4)),
              kQHSLOk);
    EXPECT_EQ(channels, 2u);
    ASSERT_GT(count, 0u);
    EXPECT_NEAR(samples[1], 0.4f, 1e-4f);
    m_sink.Pull(out.data(), 480);
    // Too small a destination: refused, and the block is gone all the same.
    EXPECT_EQ(captured->ReadCapture(&channels, &count, samples.data(), 4), kQHSLBlockTooSmall);
    m_sink.Pull(out.data(), 480);
    m_sink.Pull(out.data(), 480);
    m_sink.Pull(out.data(), 480); // more passes than slots: the ring drops what does not fit
    ASSERT_EQ(captured->ReadCapture(&channels, &count, nullptr, 0), kQHSLOk);
    EXPECT_EQ(channels, 2u);
    ASSERT_EQ(captured->ReadCapture(&channels, &count, nullptr, 0), kQHSLOk);
    ASSERT_EQ(captured->ReadCapture(&channels, &count, nullptr, 0), kQHSLOk);
    EXPECT_EQ(channels, 0u); // nothing waits
    EXPECT_EQ(user->ReadCapture(&channels, &count, nullptr, 0), kQHSLWrongState);
    voice->DestroyVoice();
    CQHSLBusVoice::Destroy(user, nullptr);
    CQHSLBusVoice::Destroy(captured, nullptr);
}

} // namespace
} // namespace qhgl
