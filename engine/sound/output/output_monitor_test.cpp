// Tests of the output monitor over a graph built from a bank's output set-up: which buses get monitors,
// records accumulating while the update thread is away, captured blocks with missed steps, the compressor's
// report and the bus-callback mailbox.
#include "engine/sound/output/output_monitor.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/sound/core/bank.h"
#include "engine/sound/output/mixer_graph.h"
#include "engine/sound/output/output_config.h"
#include "engine/sound/output/xaudio2_engine.h"
#include "platform/audio/headless_sink.h"
#include "testing/sound/bank_writer.h"
#include "testing/sound/test_heap.h"
#include "testing/sound/voice_feed.h"

namespace qhgl {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Host final : IQHSLMonitor {
    void ReportMeter(std::uint32_t nodeId, std::uint32_t, std::uint32_t frames, const float* peaks,
                     const float* energies) override {
        meters.push_back({nodeId, frames, peaks[0], energies != nullptr});
    }
    void ReportCompressor(std::uint32_t, std::uint32_t, std::uint32_t frames, const float*,
                          float g) override {
        gain = g;
        compressorFrames += frames;
    }
    void ReportCapture(std::uint32_t, std::uint32_t flags, std::uint32_t channels, std::uint32_t frames,
                       const float*) override {
        captures.push_back({flags, channels, frames});
    }
    struct Meter {
        std::uint32_t node;
        std::uint32_t frames;
        float peak;
        bool energies;
    };
    struct Capture {
        std::uint32_t flags;
        std::uint32_t channels;
        std::uint32_t frames;
    };
    std::vector<Meter> meters;
    std::vector<Capture> captures;
    float gain = 0.0f;
    std::uint32_t compressorFrames = 0;
};

class OutputMonitorTest : public ::testing::Test {
protected:
    void Build(const std::vector<test::S_BUS_NODE>& nodes, std::uint32_t flags) {
        m_bank = test::CQHSRBankWriter(kQHSRMixingBank).AddOutputSetup(2, 2, nodes).Build();
        QHSLMixerGraphDesc desc{};
        ASSERT_EQ(QHSLReadMixerGraphDesc(flags, m_bank.data(), static_cast<std::uint32_t>(m_bank.size()),
                                         &desc, m_nodes),
                  kQHSLOk);
        desc.speakerChannels = 2;
        m_graphBlock.resize(static_cast<std::size_t>(CQHSLMixerGraph::QuerySize(desc)));
        ASSERT_EQ(CQHSLMixerGraph::Create(desc, &m_sink, m_graphBlock.data(),
                                          static_cast<std::uint32_t>(m_graphBlock.size()), &m_graph),
                  kQHSLOk);
        ASSERT_EQ(m_monitor.Configure(flags, m_bank.data(), static_cast<std::uint32_t>(m_bank.size()),
                                      &m_heap, nullptr),
                  kQHSLOk);
    }
    void TearDown() override {
        for (plat::IXAudio2SourceVoice* voice : m_voices) {
            voice->DestroyVoice();
        }
        m_monitor.DestroyMonitors();
        if (m_graph != nullptr) {
            CQHSLMixerGraph::Destroy(m_graph);
        }
    }
    void Feed(std::uint32_t bus) {
        CQHSLBusVoice* target = nullptr;
        ASSERT_EQ(m_graph->GetBus(bus, &target), kQHSLOk);
        m_voices.push_back(
            test::FeedFloatFrames(m_graph->Engine()->Platform(), target->Voice(), m_frames, 2));
    }
    // One mixer step of one block: the pass, the commit (bus post-commits) and the monitor's update.
    void Step() {
        std::vector<float> out(480 * 2);
        m_sink.Pull(out.data(), 480);
        m_graph->Commit();
        m_monitor.Update(m_graph, 1);
    }

    test::CTestSoundHeap m_heap;
    plat::CHeadlessSink m_sink{2, 48000};
    Bytes m_bank;
    QHSLBusNodeDesc m_nodes[kQHSLMaxBuses];
    Bytes m_graphBlock;
    CQHSLMixerGraph* m_graph = nullptr;
    CQHSLOutputMonitor m_monitor;
    std::vector<float> m_frames = std::vector<float>(48000 * 2, 0.5f);
    std::vector<plat::IXAudio2SourceVoice*> m_voices;
};

TEST_F(OutputMonitorTest, APlainMixBusGetsNoMonitorAndAllocatesNothing) {
    Build({{0, 0, {1}}, {7, 0, {}}}, 0);
    EXPECT_EQ(m_monitor.MonitorCount(CQHSLOutputMonitor::EKind::Mix), 0u);
    EXPECT_EQ(m_heap.LiveBlocks(), 0u);
}

TEST_F(OutputMonitorTest, RecordsAccumulateWhileTheUpdateThreadIsAway) {
    Build({{0, 1, {2}}, {2, 1, {2}}, {7, 1, {}}}, 0);
    EXPECT_EQ(m_monitor.MonitorCount(CQHSLOutputMonitor::EKind::Mix), 1u);
    EXPECT_EQ(m_monitor.MonitorCount(CQHSLOutputMonitor::EKind::Dynamics), 1u);
    EXPECT_EQ(m_monitor.MonitorCount(CQHSLOutputMonitor::EKind::Master), 1u);
    ASSERT_EQ(m_graph->Start(), kQHSLOk);
    Feed(0);
    Step(); // published at once
    Step();
    Step();
    Step(); // three steps gather in the next record
    Host host;
    m_monitor.HandOver(&host);
    ASSERT_EQ(host.meters.size(), 2u);
    EXPECT_EQ(host.meters[0].frames, 480u);
    EXPECT_TRUE(host.meters[0].energies);
    EXPECT_FALSE(host.meters[1].energies); // the master reports no energies
    EXPECT_EQ(host.compressorFrames, 480u);
    EXPECT_EQ(host.gain, 1.0f);
    host.meters.clear();
    Step();
    m_monitor.HandOver(&host);
    ASSERT_EQ(host.meters.size(), 2u);
    EXPECT_EQ(host.meters[0].frames, 4u * 480u);
    EXPECT_NEAR(host.meters[0].peak, 0.5f, 1e-4f);
}

TEST_F(OutputMonitorTest, CapturedBlocksAndMissedSteps) {
    Build({{0, 4, {1}}, {7, 0, {}}}, 0);
    ASSERT_EQ(m_monitor.MonitorCount(CQHSLOutputMonitor::EKind::Mix), 1u);
    ASSERT_EQ(m_graph->Start(), kQHSLOk);
    Feed(0);
    for (int i = 0; i < 8; ++i) {
        Step(); // each step captures its block while buffers are free
    }
    Step(); // all 8 wait: a missed step
    EXPECT_TRUE(m_monitor.BlockDropped());
    Host host;
    m_monitor.HandOver(&host);
    ASSERT_EQ(host.captures.size(), 8u);
    EXPECT_EQ(host.captures[0].flags, 8u);
    EXPECT_EQ(host.captures[0].channels, 2u);
    host.captures.clear();
    Step();
    m_monitor.HandOver(&host);
    ASSERT_FALSE(host.captures.empty());
    EXPECT_EQ(host.captures[0].flags, 0x1008u);
}

TEST_F(OutputMonitorTest, TheMailboxKeepsTheNewestCallback) {
    QHSLBusCallback function = nullptr;
    void* user = nullptr;
    EXPECT_FALSE(m_monitor.ReadBusCallback(&function, &user));
    auto first = [](void*, std::uint32_t, const float*, void*) {};
    auto second = [](void*, std::uint32_t, const float*, void*) {};
    int a = 0, b = 0;
    ASSERT_EQ(m_monitor.PostBusCallback(first, &a), kQHSLOk);
    ASSERT_EQ(m_monitor.PostBusCallback(second, &b), kQHSLOk);
    ASSERT_TRUE(m_monitor.ReadBusCallback(&function, &user));
    EXPECT_EQ(function, static_cast<QHSLBusCallback>(second));
    EXPECT_EQ(user, &b);
    ASSERT_TRUE(m_monitor.ReadBusCallback(&function, &user)); // still there for the next pass
    EXPECT_EQ(user, &b);
}

} // namespace
} // namespace qhgl
