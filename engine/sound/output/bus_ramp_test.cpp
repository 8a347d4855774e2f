// Tests of bus ramps over a mixer graph: timing at 480-frame steps, pause, a missing bus, a stop while an
// item is out, the short compressor target, the equaliser's clamp, the callback table and refused chunks.
#include "engine/sound/output/bus_ramp.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "engine/sound/output/bus_kinds.h"
#include "engine/sound/output/mixer_graph.h"
#include "platform/audio/headless_sink.h"

namespace qhgl {
namespace {

using Bytes = std::vector<std::uint8_t>;

QHSLBusNodeDesc Node(std::uint32_t kind, std::uint32_t variant, std::int32_t output) {
    QHSLBusNodeDesc node{};
    node.kind = kind;
    node.variant = variant;
    node.outputCount = output >= 0 ? 1 : 0;
    node.outputs[0] = output;
    return node;
}

// A bus-map chunk with its type hash and target values behind a 32-byte head.
Bytes RampChunk(std::uint32_t hash, const std::vector<std::uint32_t>& target) {
    Bytes chunk(32 + 4 * target.size());
    const std::uint32_t head[7] = {0x6d8c8f46, static_cast<std::uint32_t>(chunk.size()),     0, 0, hash,
                                   32,         static_cast<std::uint32_t>(4 * target.size())};
    std::memcpy(chunk.data(), head, sizeof head);
    std::memcpy(chunk.data() + 32, target.data(), 4 * target.size());
    return chunk;
}

std::uint32_t W(float v) {
    return std::bit_cast<std::uint32_t>(v);
}

class BusRampTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_nodes = {Node(2, 0, 3), Node(3, 0, 3), Node(0, 6, 3), Node(7, 0, -1)};
        QHSLMixerGraphDesc desc = QHSLDefaultMixerGraphDesc();
        desc.channels = 2;
        desc.speakerChannels = 2;
        desc.nodeCount = 4;
        desc.nodes = m_nodes.data();
        m_block.resize(static_cast<std::size_t>(CQHSLMixerGraph::QuerySize(desc)));
        ASSERT_EQ(CQHSLMixerGraph::Create(desc, &m_sink, m_block.data(),
                                          static_cast<std::uint32_t>(m_block.size()), &m_graph),
                  kQHSLOk);
    }
    void TearDown() override { CQHSLMixerGraph::Destroy(m_graph); }
    CQHSLBusRamp* Make(const Bytes& chunk, std::uint8_t bus, float seconds) {
        CQHSLBusRamp* ramp = nullptr;
        EXPECT_GT(CQHSLBusRamp::Create(chunk.data(), static_cast<std::uint32_t>(chunk.size()), 48000, nullptr,
                                       0, bus, seconds, m_storage.data(), &ramp),
                  0);
        return ramp;
    }
    // One step and, when it hands out an item, the mixer step that runs it.
    std::uint32_t Step(CQHSLBusRamp* ramp, bool run = true) {
        QHSLRampWorkItem item{nullptr, nullptr};
        const std::uint32_t state = ramp->Step(480, &item);
        if (run && item.function != nullptr) {
            item.function(item.object, m_graph);
        }
        return state;
    }

    plat::CHeadlessSink m_sink{2, 48000};
    std::vector<QHSLBusNodeDesc> m_nodes;
    Bytes m_block;
    CQHSLMixerGraph* m_graph = nullptr;
    Bytes m_storage = Bytes(sizeof(CQHSLBusRamp) + 16);
};

TEST_F(BusRampTest, AHalfSecondRampCompletesOnItsFiftiethStepAndPausesFreezeIt) {
    const Bytes chunk =
        RampChunk(kQHSLRampCompressor, {W(0.5f), W(0.25f), W(0.1f), W(0.2f), W(1.5f), W(4.0f)});
    CQHSLBusRamp* ramp = Make(chunk, 0, 0.5f);
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ramp->Duration(), 24000u);
    ramp->Start();
    EXPECT_EQ(Step(ramp), CQHSLBusRamp::Running); // the start item reads the bus
    int steps = 0;
    while (!ramp->IsComplete()) {
        if (steps == 10) {
            ramp->RequestPause();
            ramp->StagePause();
            ramp->ApplyPause();
            const std::uint32_t before = std::bit_cast<std::uint32_t>(ramp->Current()[0]);
            Step(ramp);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(ramp->Current()[0]), before);
            ramp->RequestResume();
            ramp->StagePause();
            ramp->ApplyPause();
        }
        Step(ramp);
        ++steps;
    }
    EXPECT_EQ(steps, 50);
    CQHSLBusVoice* bus = nullptr;
    ASSERT_EQ(m_graph->GetBus(0, &bus), kQHSLOk);
    const QHSLCompressorValues& values = static_cast<CQHSLCompressorBus*>(bus)->Compressor();
    EXPECT_FLOAT_EQ(values.threshold, 0.5f);
    EXPECT_FLOAT_EQ(values.slope, 0.25f);
    EXPECT_FLOAT_EQ(values.knee, 4.0f);
    EXPECT_FLOAT_EQ(values.gain, 1.5f);
    EXPECT_EQ(Step(ramp), CQHSLBusRamp::Stopped);
}

TEST_F(BusRampTest, MissingBusesAndStopsWhileAnItemIsOut) {
    const Bytes chunk = RampChunk(kQHSLRampDetector, {W(0.5f), W(1.0f)});
    CQHSLBusRamp* missing = Make(chunk, 9, 0.1f);
    missing->Start();
    Step(missing); // the start item finds no bus
    EXPECT_TRUE(missing->Failed());
    EXPECT_EQ(Step(missing), CQHSLBusRamp::Stopped);

    const Bytes compressor = RampChunk(kQHSLRampCompressor, {W(0.5f), W(0.5f), 0, 0, W(1.0f)}); // no knee
    CQHSLBusRamp* ramp = Make(compressor, 0, 0.0f);
    ramp->Start();
    QHSLRampWorkItem item{nullptr, nullptr};
    ramp->Step(480, &item); // no duration: straight to the target
    ASSERT_NE(item.function, nullptr);
    EXPECT_EQ(std::bit_cast<float>(ramp->Current()[5]), 0.0f);
    ramp->Stop(false);
    EXPECT_EQ(ramp->GetState(), CQHSLBusRamp::Running); // the item still runs
    item.function(item.object, m_graph);
    EXPECT_EQ(Step(ramp), CQHSLBusRamp::Stopped);
}

TEST_F(BusRampTest, EqualizerFrequenciesAreClampedAndTheCallbackTableDropsANinthId) {
    std::vector<std::uint32_t> bands = {8, W(30000.0f), W(1.0f), W(2.0f)};
    for (int band = 1; band < 4; ++band) {
        bands.insert(bands.end(), {0, W(1000.0f), W(1.0f), W(1.0f)});
    }
    CQHSLBusRamp* eq = Make(RampChunk(kQHSLRampEqualizer, bands), 1, 0.0f);
    eq->Start();
    Step(eq);
    Step(eq);
    CQHSLBusVoice* bus = nullptr;
    ASSERT_EQ(m_graph->GetBus(1, &bus), kQHSLOk);
    EXPECT_FALSE(eq->Failed());
    EXPECT_FLOAT_EQ(static_cast<CQHSLEqualizerBus*>(bus)->Equalizer()[0].frequency, 23990.0f);

    // The user bus starts with ids 1 to 8 filled; the target moves id 3 and adds id 9, which finds no slot.
    CQHSLBusVoice* user = nullptr;
    ASSERT_EQ(m_graph->GetBus(2, &user), kQHSLOk);
    std::uint32_t table[16];
    for (std::uint32_t i = 0; i < 8; ++i) {
        table[2 * i] = i + 1;
        table[2 * i + 1] = W(0.0f);
    }
    ASSERT_EQ(static_cast<CQHSLMixBus*>(user)->SetUserParameters(table), kQHSLOk);
    const Bytes tap =
        RampChunk(kQHSLRampCallbackTap, {3, W(1.0f), 9, W(1.0f), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    CQHSLBusRamp* ramp = Make(tap, 2, 1.0f);
    ramp->Start();
    Step(ramp);
    Step(ramp);
    EXPECT_FALSE(ramp->Failed());
    EXPECT_EQ(ramp->Current()[4], 3u);
    EXPECT_NEAR(std::bit_cast<float>(ramp->Current()[5]), 0.01f, 1e-4f); // 480 of 48000 frames
    for (std::uint32_t i = 0; i < 8; ++i) {
        EXPECT_NE(ramp->Current()[2 * i], 9u);
    }
}

TEST_F(BusRampTest, RefusedChunks) {
    const Bytes unknown = RampChunk(0x12345678, {0});
    EXPECT_EQ(CQHSLBusRamp::QuerySize(unknown.data(), static_cast<std::uint32_t>(unknown.size())),
              kQHSLBadVersion);
    Bytes outside = RampChunk(kQHSLRampDetector, {0, 0});
    const std::uint32_t far = 64;
    std::memcpy(outside.data() + 20, &far, 4);
    EXPECT_EQ(CQHSLBusRamp::QuerySize(outside.data(), static_cast<std::uint32_t>(outside.size())),
              kQHSLChunkTooShort);
    CQHSLBusRamp* out = reinterpret_cast<CQHSLBusRamp*>(1);
    const Bytes good = RampChunk(kQHSLRampDetector, {0, 0});
    EXPECT_GT(CQHSLBusRamp::Create(good.data(), static_cast<std::uint32_t>(good.size()), 48000, nullptr, 0, 0,
                                   1.0f, nullptr, &out),
              0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CQHSLBusRamp::Create(good.data(), 40, 48000, nullptr, 0, 0, 1.0f, nullptr, nullptr),
              kQHSLWrongState);
}

} // namespace
} // namespace qhgl
