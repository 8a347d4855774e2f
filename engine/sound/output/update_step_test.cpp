// Tests of the mixer step's hand-overs: sample channels started, paused, delayed and ended from command
// buffers with their notices, the values the channel pass clamps, fader changes on bus sends, the callback
// batch and the route poll.
#include "engine/sound/output/update_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/sound/output/bus_voice.h"
#include "engine/sound/output/mixer_graph.h"
#include "engine/sound/output/sample_voice.h"
#include "platform/audio/headless_sink.h"
#include "platform/kernel/event.h"
#include "testing/sound/param_record.h"

namespace qhgl {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace sample_command;

class SampleChannelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QHSLMixerGraphDesc desc = QHSLDefaultMixerGraphDesc();
        desc.channels = 2;
        desc.speakerChannels = 2;
        m_graphBlock.resize(static_cast<std::size_t>(CQHSLMixerGraph::QuerySize(desc)));
        ASSERT_EQ(CQHSLMixerGraph::Create(desc, &m_sink, m_graphBlock.data(),
                                          static_cast<std::uint32_t>(m_graphBlock.size()), &m_graph),
                  kQHSLOk);
        ASSERT_EQ(m_graph->Start(), kQHSLOk);
        QHSLSampleVoicePoolDesc pool{40, 0, m_graph, 2, 2, 2, 2, 2, 0};
        m_poolBlock.resize(static_cast<std::size_t>(CQHSLSampleVoicePool::QuerySize(pool)));
        ASSERT_EQ(CQHSLSampleVoicePool::Create(pool, m_poolBlock.data(),
                                               static_cast<std::uint32_t>(m_poolBlock.size()), &m_pool),
                  kQHSLOk);
        for (auto& channel : m_records) {
            CQHSLSampleVoice* voice = nullptr;
            ASSERT_EQ(m_pool->Acquire(&voice), kQHSLOk);
            channel.voice = voice;
        }
        m_sine.resize(4800);
        for (std::size_t i = 0; i < m_sine.size(); ++i) {
            m_sine[i] = static_cast<std::int16_t>(16384.0 * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0));
        }
        m_channels.Commands().Seed(m_commandBuffers[0]);
        m_channels.Notices().Seed(m_noticeBuffers[0]);
    }
    void TearDown() override {
        CQHSLSampleVoicePool::Destroy(m_pool, nullptr);
        CQHSLMixerGraph::Destroy(m_graph);
    }
    // The engine's side: a free command buffer, cleared, for the caller to fill and Send.
    QHSLSampleChannelCommand* Commands() {
        QHSLSampleChannelCommand* commands = m_channels.Commands().TakeFree();
        if (commands != nullptr) {
            std::memset(commands, 0, sizeof(QHSLSampleChannelCommand) * 2);
        }
        return commands;
    }
    void Send(QHSLSampleChannelCommand* commands) { m_channels.Commands().Publish(commands); }
    QHSLSampleChannelCommand StartOf(std::uint32_t frames) {
        QHSLSampleChannelCommand c{};
        c.flags = kStart;
        c.sourceKind = 1; // 16-bit PCM
        c.channels = 1;
        c.sampleRate = 48000;
        c.data = m_sine.data();
        c.dataSize = frames * 2;
        c.frameCount = frames;
        c.loopStart = ~0u;
        c.frequencyRatio = 1.0f;
        c.outputCount = 1;
        c.outputs = &m_output;
        return c;
    }
    // One step: the channel pass, the pool's requests and commit, a block of output and the states.
    double Step() {
        m_channels.Process(m_total, 480);
        m_total += 480;
        m_pool->ProcessRequests();
        m_graph->Commit();
        std::vector<float> out(960);
        m_sink.Pull(out.data(), 480);
        m_pool->UpdateStates();
        double sum = 0.0;
        for (const float v : out) {
            sum += static_cast<double>(v) * v;
        }
        return sum;
    }
    CQHSLSampleVoice* Voice(std::uint32_t i) { return static_cast<CQHSLSampleVoice*>(m_records[i].voice); }

    plat::CHeadlessSink m_sink{2, 48000};
    Bytes m_graphBlock;
    CQHSLMixerGraph* m_graph = nullptr;
    Bytes m_poolBlock;
    CQHSLSampleVoicePool* m_pool = nullptr;
    QHSLSampleChannel m_records[2];
    QHSLSampleChannelCommand m_commandBuffers[2][2] = {};
    QHSLSampleNotice m_noticeBuffers[2][2] = {};
    plat::CEvent m_commandsFree{false, false};
    plat::CEvent m_noticesSent{false, false};
    CQHSLSampleChannels m_channels{m_records, 2, 3, &m_commandsFree, &m_noticesSent};
    QHSLChannelOutput m_output{0, 2, 1.0f, {1.0f, 1.0f}};
    std::vector<std::int16_t> m_sine;
    std::uint32_t m_total = 0;
};

TEST_F(SampleChannelsTest, AStartedChannelPlaysReportsItsPositionAndEnds) {
    QHSLSampleChannelCommand* commands = Commands();
    ASSERT_NE(commands, nullptr);
    commands[0] = StartOf(2400);
    m_records[0].busy = 1; // the engine marks the channel it commands
    Send(commands);
    EXPECT_GT(Step(), 1.0);
    EXPECT_TRUE(m_commandsFree.IsSet());
    EXPECT_EQ(m_records[0].active, 1);
    EXPECT_EQ(m_records[0].playing, 1);
    EXPECT_EQ(m_commandBuffers[0][0].flags, 0u); // handled commands are cleared before they go back

    Step();
    ASSERT_TRUE(m_channels.ApplyNotices());
    EXPECT_GT(m_records[0].position, 0.0f);
    EXPECT_LT(m_records[0].position, 1.0f);
    EXPECT_EQ(m_records[0].busy, 1);
    EXPECT_EQ(m_noticeBuffers[0][0].channel, -1); // applied notices are reset
    for (int i = 0; i < 10 && m_records[0].busy != 0; ++i) {
        Step();
        m_channels.ApplyNotices(); // one notice buffer circulates: the client gives it back each step
    }
    EXPECT_EQ(m_records[0].busy, 0);
    EXPECT_EQ(m_records[0].active, 0);
    EXPECT_EQ(m_records[0].finished, 1);
    EXPECT_EQ(m_records[0].position, 1.0f);
    EXPECT_FALSE(m_channels.ApplyNotices()); // nothing sent since
}

TEST_F(SampleChannelsTest, ValuesAreClampedAndFiltersTurnOff) {
    QHSLSampleChannelCommand* commands = Commands();
    commands[0] = StartOf(4800);
    commands[0].frequencyRatio = 4.0f;
    commands[0].lowPass = 30000.0f;
    commands[0].highPass = 0.0f;
    commands[1] = StartOf(4800);
    commands[1].frequencyRatio = 0.1f;
    commands[1].lowPass = 0.0f;
    commands[1].highPass = 200.0f;
    Send(commands);
    Step();
    test::CParamRecord frequency(kQHSLRecordFrequency, 24);
    ASSERT_EQ(Voice(0)->GetParams(frequency.header()), kQHSLOk);
    EXPECT_EQ(frequency.Get<float>(16), 2.0f);
    ASSERT_EQ(Voice(1)->GetParams(frequency.header()), kQHSLOk);
    EXPECT_EQ(frequency.Get<float>(16), 0.25f);
    test::CParamRecord filter(kQHSLRecordFilter, 40);
    filter.Put(16, 0u);
    ASSERT_EQ(Voice(0)->GetParams(filter.header()), kQHSLOk);
    EXPECT_EQ(filter.Get<std::uint32_t>(24), 1u);
    EXPECT_EQ(filter.Get<float>(28), 23990.0f);
    ASSERT_EQ(Voice(1)->GetParams(filter.header()), kQHSLOk);
    EXPECT_EQ(filter.Get<std::int32_t>(20), -1); // the low-pass is off
    filter.Put(16, 1u);
    ASSERT_EQ(Voice(1)->GetParams(filter.header()), kQHSLOk);
    EXPECT_EQ(filter.Get<std::uint32_t>(24), 2u);
    EXPECT_EQ(filter.Get<float>(28), 200.0f);
}

TEST_F(SampleChannelsTest, DelaysPausesAndResumes) {
    m_total = 9600;
    QHSLSampleChannelCommand* commands = Commands();
    commands[0] = StartOf(4800);
    commands[0].flags |= kDelayedStart;
    commands[0].startTime = 4800; // already past: no delay
    commands[1] = StartOf(4800);
    commands[1].flags |= kDelayedStart;
    commands[1].startTime = 9600 + 960; // two steps ahead
    Send(commands);
    Step();
    EXPECT_EQ(m_records[0].delay, 0u);
    EXPECT_EQ(Voice(0)->State() & render_voice::kPaused, 0u);
    EXPECT_EQ(m_records[1].delay, 960u);
    EXPECT_NE(Voice(1)->State() & render_voice::kPaused, 0u);
    Step();
    Step();
    EXPECT_EQ(m_records[1].delay, 0u);
    EXPECT_EQ(Voice(1)->State() & render_voice::kPaused, 0u);

    // A pause of a paused channel only loses its bit; the next resume resumes it.
    for (int i = 0; i < 2; ++i) {
        commands = Commands();
        ASSERT_NE(commands, nullptr);
        commands[0].flags = kPause;
        Send(commands);
        Step();
        EXPECT_EQ(m_records[0].paused, 1);
    }
    commands = Commands();
    commands[0].flags = kResume;
    Send(commands);
    Step();
    EXPECT_EQ(m_records[0].paused, 0);
    EXPECT_EQ(Voice(0)->State() & render_voice::kPaused, 0u);
}

TEST_F(SampleChannelsTest, WithoutAFreeNoticeBufferChannelsStillChangeState) {
    QHSLSampleNotice* taken = m_channels.Notices().TakeFree(); // the engine still holds it
    ASSERT_NE(taken, nullptr);
    QHSLSampleChannelCommand* commands = Commands();
    commands[0] = StartOf(960);
    Send(commands);
    for (int i = 0; i < 6; ++i) {
        Step();
    }
    EXPECT_EQ(m_records[0].finished, 1);
    EXPECT_EQ(m_records[0].active, 1); // its end waits for a notice buffer
    EXPECT_FALSE(m_channels.ApplyNotices());
    ASSERT_TRUE(m_channels.Notices().GiveBack(taken));
    Step();
    EXPECT_EQ(m_records[0].active, 0);
    ASSERT_TRUE(m_channels.ApplyNotices());
}

QHSLBusNodeDesc Node(std::uint32_t kind, std::initializer_list<std::int32_t> outputs = {}) {
    QHSLBusNodeDesc node{};
    std::strncpy(node.name, "Bus", sizeof(node.name) - 1);
    node.kind = kind;
    node.value = 1;
    std::fill(std::begin(node.outputs), std::end(node.outputs), -1);
    for (const std::int32_t out : outputs) {
        node.outputs[node.outputCount++] = out;
    }
    return node;
}

TEST(UpdateStepHandOvers, FadersCallbacksAndRoutes) {
    const std::vector<QHSLBusNodeDesc> nodes = {Node(0, {2}), Node(0, {2}), Node(7)};
    QHSLMixerGraphDesc desc = QHSLDefaultMixerGraphDesc();
    desc.channels = 2;
    desc.speakerChannels = 2;
    desc.nodeCount = 3;
    desc.nodes = nodes.data();
    plat::CHeadlessSink sink{2, 48000};
    Bytes block(static_cast<std::size_t>(CQHSLMixerGraph::QuerySize(desc)));
    CQHSLMixerGraph* graph = nullptr;
    ASSERT_EQ(
        CQHSLMixerGraph::Create(desc, &sink, block.data(), static_cast<std::uint32_t>(block.size()), &graph),
        kQHSLOk);

    float faders[3] = {1.0f, 1.0f, 1.0f};
    const QHSLFaderBus buses[2] = {{0, 0.5f, 0b011, 0}, {0, 1.0f, 0b100, 0}};
    CQHSLExchange<QHSLFaderChange> changes;
    QHSLApplyFaderUpdates(changes, 4, faders, 3, buses, 2, graph); // nothing filled: nothing happens
    QHSLFaderChange buffer[4] = {{1, 0.5f}, {0, 0.8f}, {7, 0.1f}, {2, 0.1f}};
    changes.Publish(buffer);
    QHSLApplyFaderUpdates(changes, 4, faders, 3, buses, 2, graph);
    EXPECT_EQ(faders[0], 0.8f);
    EXPECT_EQ(faders[1], 0.5f);
    EXPECT_EQ(faders[2], 1.0f); // behind the index past the faders
    CQHSLBusVoice* bus = nullptr;
    float level = 0.0f;
    ASSERT_EQ(graph->GetBus(0, &bus), kQHSLOk);
    ASSERT_EQ(bus->GetSendLevel(0, &level), kQHSLOk);
    EXPECT_FLOAT_EQ(level, 0.5f * 0.8f * 0.5f);
    ASSERT_EQ(graph->GetBus(1, &bus), kQHSLOk);
    ASSERT_EQ(bus->GetSendLevel(0, &level), kQHSLOk);
    EXPECT_FLOAT_EQ(level, 1.0f); // its fader did not change
    EXPECT_EQ(changes.TakeFree(), buffer);

    std::vector<int> calls;
    auto record = [](void* user, CQHSLMixerGraph*) { static_cast<std::vector<int>*>(user)->push_back(1); };
    QHSLStepCallback batch[3] = {{&calls, record}, {&calls, record}, {nullptr, record}};
    CQHSLExchange<QHSLStepCallback> callbacks;
    callbacks.Publish(batch);
    plat::CEvent done(false, false);
    QHSLRunCallbackBatch(callbacks, 3, graph, &done);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_TRUE(done.IsSet());

    EXPECT_EQ(QHSLPollRouteBuses(0b111, graph), 0u); // no detector answers among these buses
    CQHSLMixerGraph::Destroy(graph);
}

} // namespace
} // namespace qhgl
