// Tests of the mixer graph pool: one pool at a time, exact block sizes, lending and returning the graph,
// refused shut-down while a lent graph has attachments, the device watcher's start and stop around pools,
// and source voices sending into matching buses only.
#include "engine/sound/output/mixer_graph_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/sound/output/xaudio2_engine.h"
#include "platform/audio/headless_sink.h"

namespace qhgl {
namespace {

using Bytes = std::vector<std::uint8_t>;

QHSLBusNodeDesc Node(std::uint32_t kind, std::initializer_list<std::int32_t> outputs = {}) {
    QHSLBusNodeDesc node{};
    node.kind = kind;
    std::fill(std::begin(node.outputs), std::end(node.outputs), -1);
    for (const std::int32_t out : outputs) {
        node.outputs[node.outputCount++] = out;
    }
    return node;
}

class PoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_desc = QHSLDefaultMixerGraphDesc();
        m_desc.channels = 2;
        m_desc.speakerChannels = 2;
        m_desc.nodeCount = static_cast<std::uint32_t>(m_nodes.size());
        m_desc.nodes = m_nodes.data();
        m_size = CQHSLMixerGraphPool::QuerySize(m_desc);
        ASSERT_GT(m_size, 0);
        m_block.resize(static_cast<std::size_t>(m_size));
    }
    std::vector<QHSLBusNodeDesc> m_nodes = {Node(0, {2}), Node(0, {2}), Node(7)};
    QHSLMixerGraphDesc m_desc{};
    std::int32_t m_size = 0;
    Bytes m_block;
    plat::CHeadlessSink m_sink{2, 48000};
};

TEST_F(PoolTest, OnePoolAtATimeInABlockOfExactlyItsSize) {
    CQHSLMixerGraphPool* pool = nullptr;
    EXPECT_EQ(CQHSLMixerGraphPool::Create(m_desc, &m_sink, m_block.data(),
                                          static_cast<std::uint32_t>(m_size - 1), &pool),
              kQHSLBlockTooSmall);
    EXPECT_EQ(
        CQHSLMixerGraphPool::Create(m_desc, &m_sink, nullptr, static_cast<std::uint32_t>(m_size), &pool),
        kQHSLBlockTooSmall);
    ASSERT_EQ(CQHSLMixerGraphPool::Create(m_desc, &m_sink, m_block.data(), static_cast<std::uint32_t>(m_size),
                                          &pool),
              kQHSLOk);
    Bytes second(m_block.size());
    CQHSLMixerGraphPool* other = nullptr;
    EXPECT_EQ(CQHSLMixerGraphPool::Create(m_desc, &m_sink, second.data(), static_cast<std::uint32_t>(m_size),
                                          &other),
              kQHSLLimitReached);
    EXPECT_EQ(CQHSLMixerGraphPool::StartDeviceWatcher(), kQHSLAlreadyDone);
    EXPECT_EQ(CQHSLMixerGraphPool::StopDeviceWatcher(), kQHSLBusy);
    void* block = nullptr;
    ASSERT_EQ(CQHSLMixerGraphPool::Destroy(pool, &block), kQHSLOk);
    EXPECT_EQ(block, m_block.data());
    ASSERT_EQ(CQHSLMixerGraphPool::Create(m_desc, &m_sink, second.data(), static_cast<std::uint32_t>(m_size),
                                          &other),
              kQHSLOk);
    ASSERT_EQ(CQHSLMixerGraphPool::Destroy(other, nullptr), kQHSLOk);
    EXPECT_EQ(CQHSLMixerGraphPool::StartDeviceWatcher(), kQHSLOk);
    EXPECT_EQ(CQHSLMixerGraphPool::StopDeviceWatcher(), kQHSLOk);

    QHSLMixerGraphDesc wrong = m_desc;
    wrong.size = 64;
    EXPECT_EQ(CQHSLMixerGraphPool::QuerySize(wrong), kQHSLBadArgument);
    wrong = m_desc;
    wrong.graphCount = 2;
    EXPECT_EQ(CQHSLMixerGraphPool::QuerySize(wrong), kQHSLBadArgument);
}

TEST_F(PoolTest, LendingTheGraphAndRefusingAShutDownWhileItHasAttachments) {
    CQHSLMixerGraphPool* pool = nullptr;
    ASSERT_EQ(CQHSLMixerGraphPool::Create(m_desc, &m_sink, m_block.data(), static_cast<std::uint32_t>(m_size),
                                          &pool),
              kQHSLOk);
    CQHSLMixerGraph* graph = nullptr;
    ASSERT_EQ(pool->AcquireGraph(&graph), kQHSLOk);
    CQHSLMixerGraph* again = nullptr;
    EXPECT_EQ(pool->AcquireGraph(&again), kQHSLNothingFree);
    EXPECT_EQ(pool->ReleaseGraph(reinterpret_cast<CQHSLMixerGraph*>(&again)), kQHSLBadArgument);
    graph->AddAttachment();
    EXPECT_EQ(CQHSLMixerGraphPool::Destroy(pool, nullptr), kQHSLBusy);
    graph->RemoveAttachment();
    ASSERT_EQ(pool->ReleaseGraph(graph), kQHSLOk);
    EXPECT_EQ(pool->ReleaseGraph(graph), kQHSLBadArgument);
    ASSERT_EQ(pool->AcquireGraph(&again), kQHSLOk);
    EXPECT_EQ(again, graph);
    EXPECT_EQ(QHSLGetOutputSampleRate(graph), 48000.0f);
    EXPECT_EQ(QHSLGetOutputSampleRate(nullptr), 48000.0f);
    EXPECT_EQ(QHSLGetGraphEngine(graph), graph->Engine());

    // Sends only to buses whose channel count matches; a fifth match is refused.
    const plat::S_WAVEFORMATEX format{plat::kWaveFormatIeeeFloat, 2, 48000, 48000 * 8, 8, 32, 0};
    const std::int8_t indices[5] = {0, 1, 2, 0, 1};
    const std::uint8_t stereo[5] = {2, 2, 2, 2, 2};
    plat::IXAudio2SourceVoice* voice = nullptr;
    EXPECT_EQ(QHSLCreateGraphSourceVoice(graph, &voice, &format, 0, 2.0f, nullptr, 5, indices, stereo),
              plat::kE_INVALIDARG);
    const std::uint8_t six[2] = {6, 6};
    ASSERT_EQ(QHSLCreateGraphSourceVoice(graph, &voice, &format, 0, 2.0f, nullptr, 2, indices, six),
              plat::kS_OK);
    QHSLDestroyGraphSourceVoice(graph, voice);
    ASSERT_EQ(QHSLCreateGraphSourceVoice(graph, &voice, &format, 0, 2.0f, nullptr, 2, indices, stereo),
              plat::kS_OK);
    QHSLDestroyGraphSourceVoice(graph, voice);
    EXPECT_EQ(QHSLCreateGraphSourceVoice(nullptr, &voice, &format, 0, 2.0f, nullptr, 0, nullptr, nullptr),
              plat::kE_INVALIDARG);
    ASSERT_EQ(CQHSLMixerGraphPool::Destroy(pool, nullptr), kQHSLOk);
}

} // namespace
} // namespace qhgl
