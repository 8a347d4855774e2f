// Tests of the parameter-block walks: the first error standing while later blocks still apply, the id and
// size refusals of every kind, and the reads and writes of the compressor, equaliser, detector, mix and
// master blocks.
#include "engine/sound/output/bus_parameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/sound/output/bus_kinds.h"
#include "engine/sound/output/xaudio2_engine.h"
#include "platform/audio/headless_sink.h"
#include "testing/sound/voice_feed.h"

namespace qhgl {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A block with room for its payload, chained in the order made.
struct Block {
    Block(std::uint32_t id, std::uint32_t size) : bytes(std::max<std::uint32_t>(size, 96) + 16) {
        header()->id = id;
        header()->size = size;
    }
    QHSLParameterBlock* header() { return reinterpret_cast<QHSLParameterBlock*>(bytes.data()); }
    template <class T> void Put(const T& value) { std::memcpy(bytes.data() + 16, &value, sizeof value); }
    template <class T> T Get() {
        T value;
        std::memcpy(&value, bytes.data() + 16, sizeof value);
        return value;
    }
    alignas(16) std::vector<std::uint8_t> bytes;
};

QHSLParameterBlock* Chain(std::initializer_list<Block*> blocks) {
    QHSLParameterBlock* next = nullptr;
    for (auto it = std::rbegin(blocks); it != std::rend(blocks); ++it) {
        (*it)->header()->next = next;
        next = (*it)->header();
    }
    return next;
}

QHSLBusNodeDesc Node(std::uint32_t kind, std::uint32_t variant) {
    QHSLBusNodeDesc node{};
    node.kind = kind;
    node.variant = variant;
    return node;
}

class BusParametersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CQHSLXAudio2Engine::Create({0, 0, 48000, 0, 0, 2}, 1.0f, &m_sink, m_engineBlock.data(),
                                             static_cast<std::uint32_t>(m_engineBlock.size()), {}, &m_engine),
                  kQHSLOk);
        const QHSLBusFormat format{2, 48000, QHSLBusProcessingStage(1), {1, 0, 0, 0}};
        m_masterBlock.resize(static_cast<std::size_t>(CQHSLMasterBus::QuerySize(1, format)));
        ASSERT_EQ(CQHSLMasterBus::Create(Node(7, 1), m_masterBlock.data(), format, m_engine, &m_master),
                  kQHSLOk);
        ASSERT_EQ(m_engine->Platform()->StartEngine(), plat::kS_OK);
    }
    void TearDown() override {
        for (auto it = m_buses.rbegin(); it != m_buses.rend(); ++it) {
            CQHSLBusVoice::Destroy(*it, nullptr);
        }
        CQHSLBusVoice::Destroy(m_master, nullptr);
        CQHSLXAudio2Engine::Destroy(m_engine, nullptr);
    }
    template <class T> T* Make(std::uint32_t kind, std::uint32_t variant, QHSLBusFormat format) {
        m_blocks.push_back(std::make_unique<Bytes>(static_cast<std::size_t>(T::QuerySize(variant, format))));
        T* bus = nullptr;
        EXPECT_EQ(T::Create(Node(kind, variant), m_blocks.back()->data(), format, m_engine, &bus), kQHSLOk);
        m_buses.push_back(bus);
        return bus;
    }

    plat::CHeadlessSink m_sink{2, 48000};
    Bytes m_engineBlock = Bytes(CQHSLXAudio2Engine::QuerySize());
    CQHSLXAudio2Engine* m_engine = nullptr;
    Bytes m_masterBlock;
    CQHSLMasterBus* m_master = nullptr;
    std::vector<std::unique_ptr<Bytes>> m_blocks;
    std::vector<CQHSLBusVoice*> m_buses;
};

TEST_F(BusParametersTest, TheFirstErrorStandsWhileLaterBlocksStillApply) {
    auto* compressor = Make<CQHSLCompressorBus>(2, 0, {2, 48000, 0, {}});
    EXPECT_EQ(compressor->SetParameters(nullptr), kQHSLBadArgument);
    Block equalizer(kQHSLBlockEqualizer, 80);
    Block values(kQHSLBlockCompressor, 40);
    values.Put(QHSLCompressorValues{0.0f, 0.5f, 2.0f, 0.1f, 0.2f, 1.0f});
    EXPECT_EQ(compressor->SetParameters(Chain({&equalizer, &values})), kQHSLUnlistedType);
    EXPECT_EQ(compressor->Compressor().slope, 0.5f);
    Block foreign(0x3000, 40);
    Block later(kQHSLBlockCompressor, 40);
    later.Put(
        QHSLCompressorValues{2.0f, 0.5f, 2.0f, 0.1f, 0.2f, 1.0f}); // out of range, but not the first error
    EXPECT_EQ(compressor->SetParameters(Chain({&foreign, &later})), kQHSLOtherCategory);
    Block shortBlock(kQHSLBlockCompressor, 39);
    EXPECT_EQ(compressor->GetParameters(Chain({&shortBlock})), kQHSLBadArgument);
    Block get(kQHSLBlockCompressor, 40);
    ASSERT_EQ(compressor->GetParameters(Chain({&get})), kQHSLOk);
    EXPECT_EQ(get.Get<QHSLCompressorValues>().slope, 0.5f);
    Block filter(kQHSLBlockFilterOrCapture, 48);
    EXPECT_EQ(compressor->SetParameters(Chain({&filter})), kQHSLUnlistedType); // not in filter mode
    Block status(kQHSLBlockCompressor, 56);
    ASSERT_EQ(compressor->ReadStatus(Chain({&status})), kQHSLOk);
    float gain[9];
    std::memcpy(gain, status.bytes.data() + 16, sizeof gain);
    EXPECT_EQ(gain[8], 1.0f);
}

TEST_F(BusParametersTest, IdsOutsideTheBusRangeOnEveryKind) {
    std::vector<CQHSLBusVoice*> buses = {
        m_master,
        Make<CQHSLMixBus>(0, 0, {2, 48000, 0, {}}),
        Make<CQHSLCompressorBus>(2, 0, {2, 48000, 0, {}}),
        Make<CQHSLEqualizerBus>(3, 0, {2, 48000, 0, {}}),
        Make<CQHSLActivityDetectorBus>(4, 0, {1, 48000, 0, {}}),
        Make<CQHSLGatedCompressorBus>(5, 0, {2, 48000, 0, {}}),
        Make<CQHSLChannelStripBus>(6, 0, {2, 48000, 0, {}}),
    };
    for (CQHSLBusVoice* bus : buses) {
        for (const std::uint32_t id : {0x0001u, 0x3fffu, 0x9000u}) {
            Block block(id, 96);
            EXPECT_EQ(bus->GetParameters(block.header()), kQHSLOtherCategory) << id;
            EXPECT_EQ(bus->SetParameters(block.header()), kQHSLOtherCategory) << id;
            EXPECT_EQ(bus->ReadStatus(block.header()), kQHSLStatusOtherCategory) << id;
        }
        Block unused(0x8fff, 96);
        EXPECT_EQ(bus->SetParameters(unused.header()), kQHSLUnlistedType);
        EXPECT_EQ(bus->ReadStatus(unused.header()), kQHSLStatusUnlistedType);
    }
}

TEST_F(BusParametersTest, EqualizerBandsAtAndAboveHalfTheRate) {
    auto* eq = Make<CQHSLEqualizerBus>(3, 0, {2, 48000, 0, {}});
    Block block(kQHSLBlockEqualizer, 80);
    QHSLEqualizerBand bands[4] = {{8, 24000.0f, 1.0f, 2.0f}, kQHSLFlatBand, kQHSLFlatBand, kQHSLFlatBand};
    block.Put(bands);
    EXPECT_EQ(eq->SetParameters(block.header()), kQHSLOk); // clamped just below half the rate
    bands[0].frequency = 30000.0f;
    block.Put(bands);
    EXPECT_EQ(eq->SetParameters(block.header()), kQHSLBadSource);
    Block get(kQHSLBlockEqualizer, 80);
    ASSERT_EQ(eq->GetParameters(get.header()), kQHSLOk);
    EXPECT_EQ(get.Get<QHSLEqualizerBand>().frequency, 24000.0f);
    EXPECT_EQ(eq->ReadStatus(get.header()), kQHSLStatusUnlistedType);
}

TEST_F(BusParametersTest, DetectorMixAndMasterBlocks) {
    auto* detector = Make<CQHSLActivityDetectorBus>(4, 0, {1, 48000, 0, {}});
    Block set(kQHSLBlockDetector, 24);
    set.Put(std::array<float, 2>{0.25f, 2.0f});
    ASSERT_EQ(detector->SetParameters(set.header()), kQHSLOk);
    set.Put(std::array<float, 2>{0.25f, 11.0f});
    EXPECT_EQ(detector->SetParameters(set.header()), kQHSLBadSource);
    Block get(kQHSLBlockDetector, 24);
    ASSERT_EQ(detector->GetParameters(get.header()), kQHSLOk);
    EXPECT_EQ((get.Get<std::array<float, 2>>()[1]), 2.0f);
    Block status(kQHSLBlockDetector, 24);
    ASSERT_EQ(detector->ReadStatus(status.header()), kQHSLOk);

    auto* mix = Make<CQHSLMixBus>(0, 4, {2, 48000, QHSLBusProcessingStage(2), {0, 1, 0, 1}});
    CQHSLBusVoice* master[1] = {m_master};
    ASSERT_EQ(mix->SetOutputs(1, master), kQHSLOk);
    Block user(kQHSLBlockUserOrMeter, 80);
    EXPECT_EQ(mix->GetParameters(user.header()), kQHSLWrongState); // no user effect
    std::vector<float> frames(4800 * 2, 0.5f);
    plat::IXAudio2SourceVoice* voice = test::FeedFloatFrames(m_engine->Platform(), mix->Voice(), frames, 2);
    ASSERT_NE(voice, nullptr);

    // Master gain: applied once it differs, at the next commit.
    Block gain(kQHSLBlockGainOrSnapshot, 24);
    gain.Put(0.5f);
    ASSERT_EQ(m_master->SetParameters(gain.header()), kQHSLOk);
    EXPECT_EQ(m_master->Gain(), 0.5f);
    ASSERT_EQ(m_engine->CommitPendingChanges(), kQHSLOk);
    std::vector<float> out(480 * 2);
    m_sink.Pull(out.data(), 480);
    EXPECT_NEAR(out[100], 0.25f, 1e-4f);

    // The snapshot changes only at a post-commit.
    Block snapshot(kQHSLBlockGainOrSnapshot, 80);
    ASSERT_EQ(mix->ReadStatus(snapshot.header()), kQHSLOk);
    EXPECT_EQ(snapshot.Get<float>(), 0.0f);
    ASSERT_EQ(mix->PostCommit(), kQHSLOk);
    ASSERT_EQ(mix->ReadStatus(snapshot.header()), kQHSLOk);
    EXPECT_NEAR(snapshot.Get<float>(), 0.5f, 1e-4f);
    m_sink.Pull(out.data(), 480);
    ASSERT_EQ(mix->ReadStatus(snapshot.header()), kQHSLOk);
    EXPECT_NEAR(snapshot.Get<float>(), 0.5f, 1e-4f);

    // A capture read with too small a destination: -7, and the block is consumed.
    float tiny = 0.0f;
    Block capture(kQHSLBlockFilterOrCapture, 40);
    capture.Put(QHSLCaptureReadPayload{0, 0, &tiny, 4});
    EXPECT_EQ(mix->ReadStatus(capture.header()), kQHSLBlockTooSmall);
    capture.Put(QHSLCaptureReadPayload{0, 0, nullptr, 0});
    ASSERT_EQ(mix->ReadStatus(capture.header()), kQHSLOk);
    EXPECT_EQ(capture.Get<QHSLCaptureReadPayload>().channels, 2u);

    // Master: value 0 only; a short gain block ends the walk before the next block.
    Block value(kQHSLBlockMasterValue, 24);
    value.Put(std::uint32_t{1});
    EXPECT_EQ(m_master->SetParameters(value.header()), kQHSLBadArgument);
    Block shortGain(kQHSLBlockGainOrSnapshot, 20);
    Block after(kQHSLBlockGainOrSnapshot, 24);
    after.Put(1.0f);
    EXPECT_EQ(m_master->SetParameters(Chain({&shortGain, &after})), kQHSLBadArgument);
    EXPECT_EQ(m_master->Gain(), 0.5f);
    Block meter(kQHSLBlockUserOrMeter, 80);
    ASSERT_EQ(m_master->ReadStatus(meter.header()), kQHSLOk);
    EXPECT_NEAR(meter.Get<float>(), 0.5f, 1e-3f); // metered before the output volume
    Block masterCapture(kQHSLBlockReverbOrCapture, 40);
    masterCapture.Put(QHSLCaptureReadPayload{9, 9, nullptr, 0});
    ASSERT_EQ(m_master->ReadStatus(masterCapture.header()), kQHSLOk);
    EXPECT_EQ(masterCapture.Get<QHSLCaptureReadPayload>().channels, 0u); // not in external-sync mode
    voice->DestroyVoice();
}

} // namespace
} // namespace qhgl
