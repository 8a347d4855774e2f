// Tests of the reverb bus over the output engine and the headless sink: the room values' checks and
// variants, a silent reverb until a room is set through its parameter block, and its output layouts.
#include "engine/sound/output/reverb_bus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "engine/sound/output/xaudio2_engine.h"
#include "platform/audio/headless_sink.h"
#include "platform/audio/reverb.h"
#include "testing/sound/voice_feed.h"

namespace qhgl {
namespace {

using Bytes = std::vector<std::uint8_t>;

QHSLBusNodeDesc Node(std::uint32_t kind, std::uint32_t variant) {
    QHSLBusNodeDesc node{};
    std::strncpy(node.name, "Room", sizeof(node.name) - 1);
    node.kind = kind;
    node.variant = variant;
    return node;
}

QHSLBusFormat Format(std::uint32_t channels, std::uint32_t depth) {
    return {channels, 48000, QHSLBusProcessingStage(depth), {0, 0, 0, 0}};
}

constexpr QHSLReverbValues kHall{0, -100, 1.5f, 0.8f, -500, 0.01f, 0, 0.02f, 100.0f, 100.0f, 5000.0f, 0.0f};

struct Block {
    QHSLParameterBlock header;
    QHSLReverbValues values;
};

class ReverbBusTest : public ::testing::Test {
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
        if (m_voice != nullptr) {
            m_voice->DestroyVoice();
        }
        for (CQHSLReverbBus* bus : m_buses) {
            CQHSLBusVoice::Destroy(bus, nullptr);
        }
        CQHSLBusVoice::Destroy(m_master, nullptr);
        CQHSLXAudio2Engine::Destroy(m_engine, nullptr);
    }
    CQHSLReverbBus* Make(std::uint32_t variant, std::uint32_t channels) {
        const QHSLBusFormat format = Format(channels, 2);
        const std::int32_t size = CQHSLReverbBus::QuerySize(variant, format);
        EXPECT_GT(size, 0);
        m_blocks.push_back(std::make_unique<Bytes>(static_cast<std::size_t>(std::max(size, 1))));
        CQHSLReverbBus* bus = nullptr;
        EXPECT_EQ(CQHSLReverbBus::Create(Node(1, variant), m_blocks.back()->data(), format, m_engine, &bus),
                  kQHSLOk);
        if (bus != nullptr) {
            m_buses.push_back(bus);
        }
        return bus;
    }
    // A 20 ms burst into the bus, then the energy of the left output over the next `frames` frames.
    double BurstEnergy(CQHSLReverbBus* bus, std::uint32_t frames) {
        m_burst.assign(2 * 48000, 0.0f);
        std::fill(m_burst.begin(), m_burst.begin() + 2 * 960, 0.5f);
        m_voice = test::FeedFloatFrames(m_engine->Platform(), bus->Voice(), m_burst, 2);
        EXPECT_NE(m_voice, nullptr);
        std::vector<float> out(static_cast<std::size_t>(frames) * 2);
        m_sink.Pull(out.data(), frames);
        double sum = 0.0;
        for (std::uint32_t i = 0; i < frames; ++i) {
            sum += static_cast<double>(out[2 * i]) * out[2 * i];
        }
        return sum;
    }

    plat::CHeadlessSink m_sink{2, 48000};
    Bytes m_engineBlock = Bytes(CQHSLXAudio2Engine::QuerySize());
    CQHSLXAudio2Engine* m_engine = nullptr;
    Bytes m_masterBlock;
    CQHSLMasterBus* m_master = nullptr;
    std::vector<std::unique_ptr<Bytes>> m_blocks;
    std::vector<CQHSLReverbBus*> m_buses;
    std::vector<float> m_burst;
    plat::IXAudio2SourceVoice* m_voice = nullptr;
};

TEST(ReverbValues, AreCheckedAndConvertedByVariant) {
    plat::S_REVERB_PARAMETERS record{};
    ASSERT_EQ(QHSLBuildReverbRecord(kHall, 0, &record), kQHSLOk);
    EXPECT_FLOAT_EQ(record.wetDryMix, 100.0f);
    EXPECT_FLOAT_EQ(record.reflectionsGain, -5.0f);
    EXPECT_FLOAT_EQ(record.reverbGain, 0.0f);
    EXPECT_FLOAT_EQ(record.decayTime, 1.5f);
    ASSERT_EQ(QHSLBuildReverbRecord(kHall, 1, &record), kQHSLOk);
    EXPECT_FLOAT_EQ(record.reverbGain, -100.0f); // early reflections only
    EXPECT_FLOAT_EQ(record.reflectionsGain, -5.0f);
    ASSERT_EQ(QHSLBuildReverbRecord(kHall, 2, &record), kQHSLOk);
    EXPECT_FLOAT_EQ(record.reflectionsGain, -100.0f); // the tail only
    EXPECT_FLOAT_EQ(record.reverbGain, 0.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto with = [](auto change) {
        QHSLReverbValues v = kHall;
        change(v);
        return v;
    };
    const QHSLReverbValues refused[] = {
        with([](QHSLReverbValues& v) { v.room = 1; }),
        with([](QHSLReverbValues& v) { v.roomHF = -10001; }),
        with([](QHSLReverbValues& v) { v.decayTime = 0.05f; }),
        with([&](QHSLReverbValues& v) { v.decayHFRatio = nan; }),
        with([](QHSLReverbValues& v) { v.reflections = 1001; }),
        with([](QHSLReverbValues& v) { v.reflectionsDelay = 0.31f; }),
        with([](QHSLReverbValues& v) { v.reverb = 2001; }),
        with([](QHSLReverbValues& v) { v.reverbDelay = 0.11f; }),
        with([](QHSLReverbValues& v) { v.diffusion = 101.0f; }),
        with([](QHSLReverbValues& v) { v.density = -1.0f; }),
        with([](QHSLReverbValues& v) { v.hfReference = 19.0f; }),
        with([](QHSLReverbValues& v) { v.roomRolloffFactor = 10.5f; }),
    };
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        EXPECT_EQ(QHSLBuildReverbRecord(refused[i], 0, &record), kQHSLBadSource) << i;
    }
}

TEST_F(ReverbBusTest, SilentUntilARoomIsSetThroughItsBlock) {
    CQHSLReverbBus* bus = Make(0, 2);
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->GetChannels(), 2u);
    EXPECT_EQ(bus->GetOutputChannels(), 2u);
    CQHSLBusVoice* outputs[1] = {m_master};
    ASSERT_EQ(bus->SetOutputs(1, outputs), kQHSLOk);
    ASSERT_EQ(m_engine->CommitPendingChanges(), kQHSLOk);
    EXPECT_LT(BurstEnergy(bus, 9600), 1e-6);
    m_voice->DestroyVoice();
    m_voice = nullptr;

    Block block{{kQHSLBlockReverbOrCapture, sizeof(Block), nullptr}, kHall};
    block.values.room = 1; // out of range: refused, nothing changes
    EXPECT_EQ(bus->SetParameters(&block.header), kQHSLBadSource);
    EXPECT_EQ(bus->Reverb().room, kQHSLSilentReverb.room);
    block.values = kHall;
    ASSERT_EQ(bus->SetParameters(&block.header), kQHSLOk);
    ASSERT_EQ(m_engine->CommitPendingChanges(), kQHSLOk);
    EXPECT_GT(BurstEnergy(bus, 9600), 1.0);

    Block read{{kQHSLBlockReverbOrCapture, sizeof(Block), nullptr}, {}};
    ASSERT_EQ(bus->GetParameters(&read.header), kQHSLOk);
    EXPECT_EQ(std::memcmp(&read.values, &kHall, sizeof kHall), 0);
    read.header.size = 63;
    EXPECT_EQ(bus->GetParameters(&read.header), kQHSLBadArgument);
    read.header.size = sizeof(Block);
    EXPECT_EQ(bus->ReadStatus(&read.header), kQHSLStatusUnlistedType);
    read.header.id = kQHSLBlockCompressor;
    EXPECT_EQ(bus->GetParameters(&read.header), kQHSLUnlistedType);
}

TEST_F(ReverbBusTest, TakesStereoInAndDeliversTheLayoutOfItsFormat) {
    for (const std::uint32_t channels : {1u, 4u}) {
        EXPECT_EQ(CQHSLReverbBus::QuerySize(0, Format(channels, 2)), kQHSLBadSource) << channels;
    }
    CQHSLReverbBus* six = Make(0, 6);
    CQHSLReverbBus* eight = Make(0, 8);
    ASSERT_NE(six, nullptr);
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(six->GetChannels(), 2u);
    EXPECT_EQ(six->GetOutputChannels(), 6u);
    EXPECT_EQ(eight->GetOutputChannels(), 6u);
    CQHSLBusVoice* outputs[1] = {m_master};
    EXPECT_EQ(six->SetOutputs(1, outputs), kQHSLOk); // a six-channel send matrix into the stereo master
    CQHSLReverbBus* none = nullptr;
    EXPECT_EQ(CQHSLReverbBus::Create(Node(1, 0), nullptr, Format(2, 2), m_engine, &none), kQHSLBadArgument);
}

} // namespace
} // namespace qhgl
