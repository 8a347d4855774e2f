// Tests of the mixer graph: the default description, stages from the distance to the master, the rules a
// description must keep, refused variants, the format and bus queries, pass hooks, muting and a refused
// side-chain connection that leaves construction intact.
#include "engine/sound/output/mixer_graph.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "engine/sound/output/xaudio2_engine.h"
#include "platform/audio/headless_sink.h"
#include "testing/sound/voice_feed.h"

namespace qhgl {
namespace {

using Bytes = std::vector<std::uint8_t>;

QHSLBusNodeDesc Node(std::uint32_t kind, std::uint32_t variant,
                     std::initializer_list<std::int32_t> outputs = {}) {
    QHSLBusNodeDesc node{};
    std::strncpy(node.name, "Bus", sizeof(node.name) - 1);
    node.kind = kind;
    node.variant = variant;
    node.value = 1;
    std::fill(std::begin(node.outputs), std::end(node.outputs), -1);
    for (const std::int32_t out : outputs) {
        node.outputs[node.outputCount++] = out;
    }
    return node;
}

QHSLMixerGraphDesc Desc(const std::vector<QHSLBusNodeDesc>& nodes, std::int32_t channels = 2) {
    QHSLMixerGraphDesc desc = QHSLDefaultMixerGraphDesc();
    desc.channels = channels;
    desc.speakerChannels = 2;
    desc.nodeCount = static_cast<std::uint32_t>(nodes.size());
    desc.nodes = nodes.data();
    return desc;
}

struct Built {
    explicit Built(const QHSLMixerGraphDesc& desc) {
        const std::int32_t size = CQHSLMixerGraph::QuerySize(desc);
        EXPECT_GT(size, 0);
        block.resize(static_cast<std::size_t>(std::max(size, 1)));
        result = CQHSLMixerGraph::Create(desc, &sink, block.data(), static_cast<std::uint32_t>(block.size()),
                                         &graph);
    }
    ~Built() { CQHSLMixerGraph::Destroy(graph); }
    plat::CHeadlessSink sink{2, 48000};
    Bytes block;
    CQHSLMixerGraph* graph = nullptr;
    QHSLResult result = kQHSLBadArgument;
};

TEST(SoundMixerGraph, TheDefaultDescriptionBuildsOneMasteringBus) {
    QHSLMixerGraphDesc desc = QHSLDefaultMixerGraphDesc();
    desc.speakerChannels = 2;
    Built built(desc);
    ASSERT_EQ(built.result, kQHSLOk);
    ASSERT_EQ(built.graph->GetBusCount(), 1u);
    CQHSLBusVoice* bus = nullptr;
    ASSERT_EQ(built.graph->GetBus(0, &bus), kQHSLOk);
    EXPECT_EQ(bus->Kind(), EQHSLBusKind::Master);
    EXPECT_EQ(bus->GetChannels(), 8u);
    EXPECT_EQ(bus->ProcessingStage(), 65280u);
    CQHSLBusVoice* untouched = bus;
    EXPECT_EQ(built.graph->GetBus(1, &untouched), kQHSLBadArgument);
    EXPECT_EQ(untouched, bus);
    Bytes record(24);
    reinterpret_cast<QHSLPropertyRecord*>(record.data())->id = kQHSLPropertyPassStart;
    reinterpret_cast<QHSLPropertyRecord*>(record.data())->size = 24;
    ASSERT_EQ(built.graph->GetFormat(reinterpret_cast<QHSLPropertyRecord*>(record.data())), kQHSLOk);
    std::int32_t format[2];
    std::memcpy(format, record.data() + 16, sizeof format);
    EXPECT_EQ(format[0], 48000);
    EXPECT_EQ(format[1], 480);
    EXPECT_EQ(built.graph->GetFormat(nullptr), kQHSLBadArgument);
}

TEST(SoundMixerGraph, StagesFollowTheDistanceToTheMaster) {
    const std::vector<QHSLBusNodeDesc> nodes = {Node(0, 0, {1}), Node(0, 1, {2}), Node(7, 0)};
    Built built(Desc(nodes));
    ASSERT_EQ(built.result, kQHSLOk);
    const std::uint32_t stages[3] = {64768, 65024, 65280};
    for (std::uint32_t i = 0; i < 3; ++i) {
        CQHSLBusVoice* bus = nullptr;
        ASSERT_EQ(built.graph->GetBus(i, &bus), kQHSLOk);
        EXPECT_EQ(bus->ProcessingStage(), stages[i]) << i;
    }
    CQHSLBusVoice* a = nullptr;
    CQHSLBusVoice* b = nullptr;
    built.graph->GetBus(0, &a);
    built.graph->GetBus(1, &b);
    EXPECT_EQ(a->Output(0), b);
}

TEST(SoundMixerGraph, DescriptionsThatBreakTheRules) {
    const std::vector<std::vector<QHSLBusNodeDesc>> broken = {
        {Node(0, 0, {1, 1}), Node(7, 0)},               // an output listed twice
        {Node(0, 0, {1}), Node(0, 0, {0}), Node(7, 0)}, // a cycle
        {Node(0, 0, {0}), Node(7, 0)},                  // a node sending to itself
        {Node(4, 0, {1}), Node(0, 0, {2}), Node(7, 0)}, // a detector sending to a mix bus
        {Node(0, 0), Node(7, 0, {0})},                  // a master with an output
        {Node(0, 0, {5}), Node(7, 0)},                  // an output outside the nodes
    };
    for (std::size_t i = 0; i < broken.size(); ++i) {
        const QHSLMixerGraphDesc desc = Desc(broken[i]);
        EXPECT_EQ(CQHSLMixerGraph::QuerySize(desc), kQHSLBadGraph) << i;
        Bytes block(1 << 20);
        CQHSLMixerGraph* graph = nullptr;
        EXPECT_EQ(CQHSLMixerGraph::Create(desc, nullptr, block.data(), 1 << 20, &graph), kQHSLBadGraph) << i;
    }
    const std::vector<QHSLBusNodeDesc> badMixVariant = {Node(0, 8, {1}), Node(7, 0)};
    EXPECT_EQ(CQHSLMixerGraph::QuerySize(Desc(badMixVariant)), kQHSLBadArgument);
    const std::vector<QHSLBusNodeDesc> badStripVariant = {Node(6, 2, {1}), Node(7, 0)};
    EXPECT_EQ(CQHSLMixerGraph::QuerySize(Desc(badStripVariant)), kQHSLBadArgument);
    const std::vector<QHSLBusNodeDesc> badKind = {Node(8, 0), Node(7, 0)};
    EXPECT_EQ(CQHSLMixerGraph::QuerySize(Desc(badKind)), kQHSLBadArgument);
    const std::vector<QHSLBusNodeDesc> reverb = {Node(1, 0, {1}), Node(7, 0)};
    EXPECT_GT(CQHSLMixerGraph::QuerySize(Desc(reverb)), 0);
    const std::vector<QHSLBusNodeDesc> fine = {Node(7, 0)};
    EXPECT_EQ(CQHSLMixerGraph::QuerySize(Desc(fine, 9)), kQHSLBadArgument);
    QHSLMixerGraphDesc wrongRate = Desc(fine);
    wrongRate.sampleRate = 44100;
    EXPECT_EQ(CQHSLMixerGraph::QuerySize(wrongRate), kQHSLBadArgument);
}

TEST(SoundMixerGraph, ARefusedSideChainLeavesTheBusUnroutedButTheGraphBuilt) {
    const std::vector<QHSLBusNodeDesc> nodes = {Node(0, 2, {1}), Node(2, 0, {2}), Node(4, 0, {4}), Node(7, 1),
                                                Node(5, 2, {3}), Node(6, 1, {3}), Node(3, 0, {3})};
    Built built(Desc(nodes));
    ASSERT_EQ(built.result, kQHSLOk);
    CQHSLBusVoice* key = nullptr;
    ASSERT_EQ(built.graph->GetBus(0, &key), kQHSLOk);
    EXPECT_EQ(key->Output(0), nullptr);
    CQHSLBusVoice* detector = nullptr;
    built.graph->GetBus(2, &detector);
    CQHSLBusVoice* gated = nullptr;
    built.graph->GetBus(4, &gated);
    EXPECT_EQ(detector->Output(0), gated);
    EXPECT_EQ(detector->GetChannels(), 1u);
    EXPECT_NE(gated->KeyedCompressor(), nullptr); // variant 2: keyed
    EXPECT_EQ(built.graph->Commit(), kQHSLOk);
}

TEST(SoundMixerGraph, PassHooksStartStopAndMute) {
    const std::vector<QHSLBusNodeDesc> nodes = {Node(0, 0, {1}), Node(7, 0)};
    Built built(Desc(nodes));
    ASSERT_EQ(built.result, kQHSLOk);
    struct Counts {
        std::atomic<int> starts{0};
        std::atomic<int> ends{0};
        CQHSLMixerGraph* seen = nullptr;
    } counts;
    struct Record {
        QHSLPropertyRecord header;
        void* function;
        void* context;
    };
    QHSLGraphPassStartHook start = [](CQHSLMixerGraph* graph, void* context) {
        auto* c = static_cast<Counts*>(context);
        c->seen = graph;
        ++c->starts;
    };
    QHSLGraphPassEndHook end = [](CQHSLMixerGraph*, std::uint32_t, void* context) {
        ++static_cast<Counts*>(context)->ends;
    };
    Record endRecord{{kQHSLPropertyPassEnd, 32, nullptr}, reinterpret_cast<void*>(end), &counts};
    Record startRecord{
        {kQHSLPropertyPassStart, 32, &endRecord.header}, reinterpret_cast<void*>(start), &counts};
    ASSERT_EQ(built.graph->SetHooks(&startRecord.header), kQHSLOk);
    Record read{{kQHSLPropertyPassEnd, 32, nullptr}, nullptr, nullptr};
    ASSERT_EQ(built.graph->GetHooks(&read.header), kQHSLOk);
    EXPECT_EQ(read.context, &counts);

    EXPECT_TRUE(built.graph->IsStopped());
    ASSERT_EQ(built.graph->Start(), kQHSLOk);
    EXPECT_FALSE(built.graph->IsStopped());
    CQHSLBusVoice* mix = nullptr;
    built.graph->GetBus(0, &mix);
    std::vector<float> frames(4800 * 2, 0.5f);
    plat::IXAudio2SourceVoice* voice =
        test::FeedFloatFrames(built.graph->Engine()->Platform(), mix->Voice(), frames, 2);
    ASSERT_NE(voice, nullptr);
    ASSERT_EQ(built.graph->Commit(), kQHSLOk);
    std::vector<float> out(960 * 2);
    built.sink.Pull(out.data(), 960);
    EXPECT_GT(counts.starts.load(), 0);
    EXPECT_EQ(counts.starts.load(), counts.ends.load());
    EXPECT_EQ(counts.seen, built.graph);
    EXPECT_NEAR(out[101], 0.5f, 1e-4f);
    built.graph->SetMuted(true);
    built.sink.Pull(out.data(), 480);
    EXPECT_EQ(out[101], 0.0f);
    built.graph->SetMuted(false);
    built.sink.Pull(out.data(), 480);
    EXPECT_NEAR(out[101], 0.5f, 1e-4f);
    ASSERT_EQ(built.graph->Stop(), kQHSLOk);
    EXPECT_TRUE(built.graph->IsStopped());
    voice->DestroyVoice();
}

} // namespace
} // namespace qhgl
