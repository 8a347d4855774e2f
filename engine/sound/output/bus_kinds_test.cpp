// Tests of the compressor, gated compressor, equaliser, activity detector and channel strip buses over the
// output engine and the headless sink: keyed compression, gating by activity, equaliser responses, value
// checks and the formats each kind takes.
#include "engine/sound/output/bus_kinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "engine/sound/output/xaudio2_engine.h"
#include "platform/audio/headless_sink.h"
#include "testing/sound/voice_feed.h"

namespace qhgl {
namespace {

using Bytes = std::vector<std::uint8_t>;

QHSLBusNodeDesc Node(std::uint32_t kind, std::uint32_t variant) {
    QHSLBusNodeDesc node{};
    std::strncpy(node.name, "Bus", sizeof(node.name) - 1);
    node.kind = kind;
    node.variant = variant;
    return node;
}

QHSLBusFormat Format(std::uint32_t channels, std::uint32_t depth, std::uint8_t o0 = 0, std::uint8_t o1 = 0,
                     std::uint8_t o2 = 0) {
    return {channels, 48000, QHSLBusProcessingStage(depth), {o0, o1, o2, 0}};
}

class BusKindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CQHSLXAudio2Engine::Create({0, 0, 48000, 0, 0, 2}, 1.0f, &m_sink, m_engineBlock.data(),
                                             static_cast<std::uint32_t>(m_engineBlock.size()), {}, &m_engine),
                  kQHSLOk);
        const QHSLBusFormat format = Format(2, 1);
        m_masterBlock.resize(static_cast<std::size_t>(CQHSLMasterBus::QuerySize(0, format)));
        ASSERT_EQ(CQHSLMasterBus::Create(Node(7, 0), m_masterBlock.data(), format, m_engine, &m_master),
                  kQHSLOk);
        ASSERT_EQ(m_engine->Platform()->StartEngine(), plat::kS_OK);
    }
    void TearDown() override {
        for (plat::IXAudio2SourceVoice* voice : m_voices) {
            voice->DestroyVoice();
        }
        for (auto it = m_buses.rbegin(); it != m_buses.rend(); ++it) {
            CQHSLBusVoice::Destroy(*it, nullptr);
        }
        CQHSLBusVoice::Destroy(m_master, nullptr);
        CQHSLXAudio2Engine::Destroy(m_engine, nullptr);
    }
    template <class T> T* Make(std::uint32_t kind, std::uint32_t variant, const QHSLBusFormat& format) {
        const std::int32_t size = T::QuerySize(variant, format);
        EXPECT_GT(size, 0);
        m_blocks.push_back(std::make_unique<Bytes>(static_cast<std::size_t>(std::max(size, 1))));
        T* bus = nullptr;
        EXPECT_EQ(T::Create(Node(kind, variant), m_blocks.back()->data(), format, m_engine, &bus), kQHSLOk);
        if (bus != nullptr) {
            m_buses.push_back(bus);
        }
        return bus;
    }
    // Plays a sine of `amplitude` at `hz` into the bus for a second (every channel alike).
    void Play(CQHSLBusVoice* bus, float amplitude, double hz) {
        const std::uint32_t channels = bus->GetChannels();
        auto& frames = m_sines.emplace_back(std::make_unique<std::vector<float>>(48000 * channels));
        for (std::size_t i = 0; i < 48000; ++i) {
            for (std::uint32_t c = 0; c < channels; ++c) {
                (*frames)[i * channels + c] =
                    amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * i / 48000.0));
            }
        }
        plat::IXAudio2SourceVoice* voice =
            test::FeedFloatFrames(m_engine->Platform(), bus->Voice(), *frames, channels);
        ASSERT_NE(voice, nullptr);
        m_voices.push_back(voice);
    }
    // RMS of the left channel over the next `frames` frames.
    double PullRms(std::size_t frames) {
        std::vector<float> out(frames * 2);
        m_sink.Pull(out.data(), static_cast<std::uint32_t>(frames));
        double sum = 0.0;
        for (std::size_t i = 0; i < frames; ++i) {
            sum += out[2 * i] * out[2 * i];
        }
        return std::sqrt(sum / static_cast<double>(frames));
    }
    void Route(CQHSLBusVoice* from, CQHSLBusVoice* to) {
        CQHSLBusVoice* outputs[1] = {to};
        ASSERT_EQ(from->SetOutputs(1, outputs), kQHSLOk);
    }

    plat::CHeadlessSink m_sink{2, 48000};
    Bytes m_engineBlock = Bytes(CQHSLXAudio2Engine::QuerySize());
    CQHSLXAudio2Engine* m_engine = nullptr;
    Bytes m_masterBlock;
    CQHSLMasterBus* m_master = nullptr;
    std::vector<std::unique_ptr<Bytes>> m_blocks;
    std::vector<CQHSLBusVoice*> m_buses;
    std::vector<std::unique_ptr<std::vector<float>>> m_sines;
    std::vector<plat::IXAudio2SourceVoice*> m_voices;
};

TEST_F(BusKindsTest, AKeySourceMakesItsKeyedCompressorDuckAQuietBus) {
    CQHSLCompressorBus* keyed = Make<CQHSLCompressorBus>(2, 2, Format(2, 2, 1));
    CQHSLCompressorBus* plain = Make<CQHSLCompressorBus>(2, 0, Format(2, 2));
    std::vector<std::uint8_t> keyBlock(static_cast<std::size_t>(CQHSLMixBus::QuerySize(2, Format(2, 3, 1))));
    CQHSLMixBus* key = nullptr;
    ASSERT_EQ(CQHSLMixBus::Create(Node(0, 2), keyBlock.data(), Format(2, 3, 1), m_engine, &key), kQHSLOk);
    ASSERT_NE(keyed, nullptr);
    ASSERT_NE(plain, nullptr);
    // Routed to a compressor without the keyed option: refused, and no compressor follows the key.
    CQHSLBusVoice* both[2] = {keyed, plain};
    EXPECT_EQ(key->SetOutputs(2, both), kQHSLBadGraph);
    EXPECT_EQ(key->Output(0), nullptr);
    Route(key, keyed);
    Route(keyed, m_master);
    ASSERT_EQ(keyed->SetCompressor({0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}), kQHSLOk);
    ASSERT_EQ(m_engine->CommitPendingChanges(), kQHSLOk);

    Play(keyed, 0.05f, 500.0); // below the threshold by itself
    PullRms(4800);
    EXPECT_FLOAT_EQ(keyed->CurrentGain(), 1.0f);
    Play(key, 0.8f, 300.0); // the key goes far above it
    const double ducked = PullRms(9600);
    EXPECT_LT(keyed->CurrentGain(), 0.2f);
    EXPECT_LT(ducked, 0.05 * 0.7071 * 0.3);
    // Taking the key away hands the compressor back its own level.
    ASSERT_EQ(key->ClearOutputs(), kQHSLOk);
    PullRms(9600);
    EXPECT_FLOAT_EQ(keyed->CurrentGain(), 1.0f);
    CQHSLBusVoice::Destroy(key, nullptr);
}

TEST_F(BusKindsTest, AGatedCompressorCompressesOnlyWhileItsDetectorIsActive) {
    CQHSLGatedCompressorBus* gated = Make<CQHSLGatedCompressorBus>(5, 0, Format(2, 2));
    CQHSLActivityDetectorBus* detector = Make<CQHSLActivityDetectorBus>(4, 0, Format(1, 3));
    ASSERT_NE(gated, nullptr);
    ASSERT_NE(detector, nullptr);
    CQHSLBusVoice* master[1] = {m_master};
    EXPECT_EQ(detector->SetOutputs(1, master), kQHSLBadArgument);
    Route(detector, gated);
    Route(gated, m_master);
    ASSERT_EQ(detector->SetDetector(0.2f, 0.0f), kQHSLOk);
    EXPECT_EQ(detector->SetDetector(1.5f, 0.0f), kQHSLBadSource);
    ASSERT_EQ(gated->SetCompressor({0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}), kQHSLOk);
    ASSERT_EQ(m_engine->CommitPendingChanges(), kQHSLOk);
    auto commit = [&] {
        detector->PreCommit(0);
        gated->PostCommit();
    };

    Play(gated, 0.5f, 500.0);
    PullRms(4800);
    commit();
    EXPECT_FALSE(gated->IsActive());
    PullRms(4800);
    EXPECT_FLOAT_EQ(gated->CurrentGain(), 1.0f); // inactive: slope 1, nothing reduced

    Play(detector, 0.9f, 200.0);
    PullRms(4800);
    commit();
    EXPECT_TRUE(detector->IsActive());
    EXPECT_TRUE(gated->IsActive());
    PullRms(4800);
    EXPECT_LT(gated->CurrentGain(), 0.5f);
    EXPECT_FLOAT_EQ(gated->Compressor().slope, 0.0f); // the user's values stay as set
}

TEST_F(BusKindsTest, EqualizerBandsShapeTheSpectrumAndRefusedBandsChangeNothing) {
    CQHSLEqualizerBus* eq = Make<CQHSLEqualizerBus>(3, 0, Format(2, 2));
    ASSERT_NE(eq, nullptr);
    Route(eq, m_master);
    const QHSLEqualizerBand lowPass[4] = {
        {1, 1000.0f, 0.707f, 1.0f}, kQHSLFlatBand, kQHSLFlatBand, kQHSLFlatBand};
    ASSERT_EQ(eq->SetEqualizer(lowPass), kQHSLOk);
    const QHSLEqualizerBand badQ[4] = {
        {1, 1000.0f, 0.01f, 1.0f}, kQHSLFlatBand, kQHSLFlatBand, kQHSLFlatBand};
    EXPECT_EQ(eq->SetEqualizer(badQ), kQHSLBadSource);
    const QHSLEqualizerBand badType[4] = {
        {13, 1000.0f, 1.0f, 1.0f}, kQHSLFlatBand, kQHSLFlatBand, kQHSLFlatBand};
    EXPECT_EQ(eq->SetEqualizer(badType), kQHSLBadSource);
    EXPECT_FLOAT_EQ(eq->Equalizer()[0].q, 0.707f);
    ASSERT_EQ(m_engine->CommitPendingChanges(), kQHSLOk);
    Play(eq, 0.5f, 8000.0);
    PullRms(2400);
    // A second-order low-pass at 1 kHz takes 8 kHz down by about 36 dB.
    const double rms = PullRms(4800);
    EXPECT_LT(rms, 0.5 * 0.7071 * 0.03);
    EXPECT_GT(rms, 0.0);
}

TEST_F(BusKindsTest, CompressorValuesAreCheckedAndConverted) {
    QHSLCompressorParameters record{};
    ASSERT_EQ(QHSLBuildCompressorRecord({0.5f, 0.25f, 3.0f, 0.01f, 0.2f, 1.5f}, &record), kQHSLOk);
    EXPECT_NEAR(record.thresholdDb, -6.0206f, 1e-3f);
    EXPECT_EQ(record.slope, 0.25f);
    EXPECT_EQ(record.filterA.enabled, 0);
    EXPECT_EQ(record.filterA.b0, 1.0f);
    ASSERT_EQ(QHSLBuildCompressorRecord({0.000001f, 1, 0, 0, 0, 1}, &record), kQHSLOk);
    EXPECT_EQ(record.thresholdDb, -100.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const QHSLCompressorValues refused[] = {
        {1.5f, 1, 0, 0, 0, 1},  {1, 1.1f, 0, 0, 0, 1}, {1, 1, 11, 0, 0, 1},  {1, 1, 0, -1, 0, 1},
        {1, 1, 0, 0, 10.5f, 1}, {1, 1, 0, 0, 0, 2.5f}, {nan, 1, 0, 0, 0, 1},
    };
    for (const QHSLCompressorValues& values : refused) {
        EXPECT_EQ(QHSLBuildCompressorRecord(values, &record), kQHSLBadSource) << values.threshold;
    }

    CQHSLCompressorBus* plain = Make<CQHSLCompressorBus>(2, 0, Format(2, 2));
    CQHSLCompressorBus* filter = Make<CQHSLCompressorBus>(2, 4, Format(6, 2, 0, 1));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(plain->SetFilterCompressor(kQHSLTransparentCompressor, 300, 3000), kQHSLUnlistedType);
    EXPECT_EQ(filter->SetFilterCompressor(kQHSLTransparentCompressor, 30000, 3000), kQHSLBadSource);
    EXPECT_EQ(filter->SetFilterCompressor({0.3f, 0.5f, 0, 0, 0, 1}, 250, 4000), kQHSLOk);
    EXPECT_EQ(filter->Compressor().threshold, 0.3f);
    EXPECT_EQ(plain->SetCompressor({2.0f, 1, 0, 0, 0, 1}), kQHSLBadSource);
    EXPECT_EQ(plain->Compressor().threshold, 1.0f);
    EXPECT_EQ(plain->KeyedCompressor(), nullptr);
}

TEST_F(BusKindsTest, FormatsEachKindTakes) {
    for (const std::uint32_t channels : {1u, 2u, 4u, 6u, 8u}) {
        const QHSLBusFormat format = Format(channels, 2);
        const bool wide = channels == 2 || channels == 6 || channels == 8;
        EXPECT_EQ(CQHSLCompressorBus::QuerySize(0, format) > 0, wide) << channels;
        EXPECT_EQ(CQHSLGatedCompressorBus::QuerySize(0, format) > 0, wide) << channels;
        EXPECT_EQ(CQHSLEqualizerBus::QuerySize(0, format) > 0, wide) << channels;
        EXPECT_EQ(CQHSLChannelStripBus::QuerySize(0, format) > 0, wide) << channels;
        EXPECT_EQ(CQHSLActivityDetectorBus::QuerySize(0, format) > 0, channels == 1) << channels;
    }
    QHSLBusFormat wrongRate = Format(2, 2);
    wrongRate.sampleRate = 44100;
    EXPECT_EQ(CQHSLChannelStripBus::QuerySize(0, wrongRate), kQHSLBadSource);
    Bytes spare(64);
    CQHSLEqualizerBus* none = nullptr;
    EXPECT_EQ(CQHSLEqualizerBus::Create(Node(3, 0), nullptr, Format(2, 2), m_engine, &none),
              kQHSLBadArgument);

    CQHSLChannelStripBus* strip = Make<CQHSLChannelStripBus>(6, 1, Format(2, 2, 1));
    ASSERT_NE(strip, nullptr);
    Route(strip, m_master);
    ASSERT_EQ(m_engine->CommitPendingChanges(), kQHSLOk);
    Play(strip, 0.5f, 1000.0);
    const double rms = PullRms(4800);
    EXPECT_NEAR(rms, 0.5 * 0.7071, 0.01); // flat bands and a transparent compressor
    QHSLLevelMeterBlock meter{};
    ASSERT_TRUE(strip->ReadMeter(&meter));
    EXPECT_NEAR(meter.peak[0], 0.5f, 1e-2f);
}

} // namespace
} // namespace qhgl
