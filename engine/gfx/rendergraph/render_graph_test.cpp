// Render graphs built from render-graph files and run frame by frame: run order, markers, skip regions,
// nested graphs, GPU markers, the script hook and refused files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/framework/load_refusal.h"
#include "engine/gfx/rendergraph/nodes/two_d_nodes.h"
#include "engine/gfx/rendergraph/render_graph_control_nodes.h"
#include "engine/gfx/rendergraph/render_graph_renderer.h"
#include "testing/rendergraph/render_graph_test_support.h"
#include "testing/rendergraph/render_graph_writer.h"

namespace wexo::impl_qhgl {
namespace {

namespace t = qhgl::test;
using Log = std::vector<std::string>;

constexpr std::uint32_t kMain = 0x100;
constexpr std::uint32_t kNested = 0x200;
constexpr std::uint32_t kCode = TypeHash("RenderCode");
constexpr std::uint32_t kArgument = TypeHash("RenderArgument");

std::string HexName(E_RENDER_NODE_KIND kind) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08x", RenderNodeHash(kind));
    return buffer;
}

std::vector<t::S_STORED_VALUE> CheckValues(std::uint8_t type, std::uint8_t viewId = 0) {
    return {t::U8Value("CheckSkipType", type), t::U8Value("ViewID", viewId)};
}

class RenderGraphTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (CObject* graph : m_graphs) {
            graph->Release(nullptr, &m_engine.Engine());
        }
        m_engine.Close();
        SetRenderScriptInvoker(nullptr);
    }
    std::filesystem::path Folder() const {
        return std::filesystem::path(::testing::TempDir()) /
               ("rgraph_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void Open(const std::map<std::uint32_t, qhgl::test::Bytes>& files) {
        ASSERT_TRUE(m_engine.Open(Folder(), files));
        m_engine.Engine().SetRenderer(&m_renderer);
        m_context.ViewSlots[0] = &m_view;
    }
    // Builds, orders and marks the graph of file `key`; null when its build failed.
    CGraphContents* Build(std::uint32_t key) {
        CObject* graph = m_engine.BuildGraph(key);
        if (graph == nullptr) {
            return nullptr;
        }
        m_graphs.push_back(graph);
        auto* contents = static_cast<CGraphContents*>(graph->m_instance);
        if (contents != nullptr) {
            CRenderGraph::OrderRecords(contents);
            CRenderGraph::PrepareProfiling(contents);
        }
        return contents;
    }
    Log Frame(CGraphContents* graph, std::uint32_t frameNumber = 1) {
        m_renderer.m_log.clear();
        CRenderGraph::Run(&m_renderer, &m_engine.Engine(), graph->m_firstInOrder, frameNumber, &m_context,
                          true);
        return m_renderer.m_log;
    }

    t::CRenderGraphEngine m_engine;
    t::CLoggingRenderGraphRenderer m_renderer;
    t::CTestRenderGraphView m_view;
    CRenderGraphFrameContext m_context;
    std::vector<CObject*> m_graphs;
};

TEST(RenderNodeKinds, TableAndTypeInfos) {
    std::vector<std::uint32_t> hashes;
    for (const S_RENDER_NODE_KIND& kind : kRenderNodeKinds) {
        hashes.push_back(kind.typeHash);
        EXPECT_EQ(FindRenderNodeKind(kind.typeHash), &kind);
    }
    std::sort(hashes.begin(), hashes.end());
    EXPECT_EQ(std::unique(hashes.begin(), hashes.end()), hashes.end());
    EXPECT_EQ(hashes.size(), 55u);
    EXPECT_EQ(FindRenderNodeKind(0x12345678u), nullptr);

    CBeginCheckSkipTypeInfo info;
    EXPECT_STREQ(info.GetKindName(), "BeginCheckSkip");
    EXPECT_EQ(info.GetTypeHash(), 0x5c8b904bu);
    EXPECT_EQ(info.GetBaseKindCount(), 1u);
    EXPECT_EQ(info.GetBaseKindHash(0), 0x28537d69u);
    EXPECT_EQ(info.GetBaseKindHash(1), 0u);
    EXPECT_STREQ(info.GetDescription(), "");
    S_PROPERTY_DESCRIPTOR out[4] = {};
    EXPECT_EQ(info.EnumerateProperties(out, 4, 0), 2u) << "count above the rest writes what is there";
    EXPECT_EQ(out[0].typeCode, 0x1000001u);
    EXPECT_EQ(out[1].nameHash, TypeHash("ViewID"));
    EXPECT_EQ(out[0].typeCode & 0x80000000u, 0u);
    EXPECT_EQ(info.EnumerateProperties(out, 4, 2), 0u);
    EXPECT_EQ(info.EnumerateProperties(out, 1, 1), 1u);
    EXPECT_EQ(out[0].nameHash, TypeHash("ViewID"));
    S_PROPERTY_DESCRIPTOR found{};
    EXPECT_TRUE(info.FindProperty(TypeHash("CheckSkipType"), &found));
    EXPECT_FALSE(info.FindProperty(TypeHash("Nothing"), &found));
}

TEST(RenderNodeKinds, PackedViewWords) {
    EXPECT_EQ(PackViewWord(9, false, 3), 0x09000003u);
    EXPECT_EQ(PackViewWord(9, true), 0x01000000u) << "narrow kinds keep three bits: view 9 reaches view 1";
    EXPECT_EQ(PackViewWord(0xFF, false), 0x7F000000u);
}

// A frame walks the records in run order: the root carries no node, non-control nodes run inside markers
// named by their record or by their kind hash, and work is counted.
TEST_F(RenderGraphTest, FileRunsItsNodesInOrderForSeveralFrames) {
    t::CRenderGraphWriter writer;
    writer.Add(E_RENDER_NODE_PROFILEEVENT,
               {t::U8Value("EventType", 1), t::TextValue("MarkerString", "Frame")});
    writer.Add(E_RENDER_NODE_BEGINSCENE, {}, "OpenScene");
    writer.Add(E_RENDER_NODE_BEGIN2D);
    writer.Add(E_RENDER_NODE_END2D);
    writer.Add(E_RENDER_NODE_ENDSCENE);
    writer.Add(E_RENDER_NODE_PROFILEEVENT, {t::U8Value("EventType", 2), t::TextValue("MarkerString", "")});
    Open({{kMain, writer.Write()}});
    CGraphContents* graph = Build(kMain);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->m_orderedCount, 7u);
    const Log expected = {"begin-frame",
                          "event:Frame",
                          "marker:OpenScene",
                          "end-marker",
                          "marker:" + HexName(E_RENDER_NODE_BEGIN2D),
                          "begin2d",
                          "end-marker",
                          "marker:" + HexName(E_RENDER_NODE_END2D),
                          "end2d",
                          "end-marker",
                          "marker:" + HexName(E_RENDER_NODE_ENDSCENE),
                          "end-marker",
                          "end-event",
                          "end-frame",
                          "present"};
    for (std::uint32_t frame = 1; frame <= 3; ++frame) {
        EXPECT_EQ(Frame(graph, frame), expected) << "frame " << frame;
    }
    EXPECT_EQ(m_renderer.m_rasterWords, (std::vector<std::uint64_t>(3, kBegin2DRasterStateWord)));
    m_renderer.m_refuseFrames = true;
    EXPECT_TRUE(Frame(graph).empty()) << "a refused frame runs no node and presents nothing";
}

TEST_F(RenderGraphTest, MainDeferredGraphLoadsAndRuns) {
    Open({{kMain, t::WriteMainDeferredRenderGraph()}});
    ClearLoadRefusal();
    EXPECT_EQ(Build(kMain), nullptr) << "the culling node's view object is required";
    EXPECT_EQ(GetLastLoadRefusal(), ELoadRefusal::kNodeRefused);
    ASSERT_NE(m_engine.AddNamedObject(t::kMainViewObjectHash), nullptr);
    CGraphContents* graph = Build(kMain);
    ASSERT_NE(graph, nullptr);
    const Log log = Frame(graph);
    EXPECT_EQ(log.front(), "begin-frame");
    EXPECT_EQ(log[1], "event:Scene");
    EXPECT_EQ(std::count(log.begin(), log.end(), "begin2d"), 1);
    EXPECT_EQ(log.back(), "present");
}

// Each check type against the state that decides it: true when the region's Begin2D runs.
TEST_F(RenderGraphTest, CheckTypesDecideTheirRegions) {
    constexpr std::uint32_t kWork10 = 1u << 10;
    struct S_CASE {
        std::uint8_t type;
        std::uint32_t workFlags;
        bool runs;
    };
    const S_CASE cases[] = {
        {0, 0, true},        {2, 0, false},       {2, kWork10, true},   {4, 1u << 25, true}, {4, 0, false},
        {5, 1u << 30, true}, {8, 1u << 20, true}, {8, 0, false},        {11, 1u, true},      {11, 0, false},
        {12, 0, true},       {13, 0, false},      {14, 0, true},        {127, 0, true},      {1, 0, false},
        {1, 1u << 24, true}, {6, 1u << 20, true}, {7, 1u << 20, false}, {9, 0, false},
    };
    std::map<std::uint32_t, t::Bytes> files;
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
        t::CRenderGraphWriter writer;
        writer.Add(E_RENDER_NODE_BEGINCHECKSKIP, CheckValues(cases[i].type));
        writer.Add(E_RENDER_NODE_BEGIN2D);
        writer.Add(E_RENDER_NODE_ENDCHECKSKIP);
        files[kMain + i] = writer.Write();
    }
    Open(files);
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
        CGraphContents* graph = Build(kMain + i);
        ASSERT_NE(graph, nullptr);
        // The flags are set by earlier nodes of a real frame; here they are set between BeginRenderNode and
        // the walk.
        m_renderer.m_log.clear();
        ASSERT_TRUE(m_renderer.BeginRenderNode(&m_engine.Engine(), 1, &m_context));
        m_renderer.WorkFlags = cases[i].workFlags;
        std::uint32_t work = 0;
        CRenderGraph::RunRecords(&m_renderer, &m_engine.Engine(), graph->m_firstInOrder, 1, &m_context,
                                 &work);
        const bool ran = std::count(m_renderer.m_log.begin(), m_renderer.m_log.end(), "begin2d") == 1;
        EXPECT_EQ(ran, cases[i].runs) << "type " << int(cases[i].type);
        EXPECT_EQ(m_renderer.WorkFlags & kWorkFlagSkip, 0u) << "EndCheckSkip restores the bit";
        EXPECT_EQ(m_renderer.SkipDepth, 0u);
    }
}

TEST(CheckSkip, RegisteredLightsCompareTheirLightingValues) {
    t::CTestRenderGraphView view;
    EXPECT_TRUE(RegisteredLightsShareLighting(&view)) << "no lights";
    const t::CTestRenderGraphView::S_LIGHT a{1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true};
    t::CTestRenderGraphView::S_LIGHT b = a;
    view.m_lights = {a, b};
    view.m_countWord = 2;
    EXPECT_TRUE(RegisteredLightsShareLighting(&view));
    view.m_lights[1].lighting[9] = 11; // r6 * r9 differs
    EXPECT_FALSE(RegisteredLightsShareLighting(&view));
    view.m_lights[1].mask = 2;
    view.m_lightMask = 1;
    EXPECT_TRUE(RegisteredLightsShareLighting(&view)) << "a light outside the mask is not compared";
    view.m_lights[1].mask = 1;
    view.m_lights[1].valid = false;
    EXPECT_TRUE(RegisteredLightsShareLighting(&view)) << "a light without record is not compared";
    view.m_lights[1] = a;
    view.m_lights[1].lighting[0] = std::numeric_limits<float>::quiet_NaN();
    view.m_lights[0].lighting[0] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(RegisteredLightsShareLighting(&view)) << "NaN counts as different";
    view.m_lights[1].lighting[9] = 11;
    view.m_countWord = -2; // closed table of one light
    EXPECT_TRUE(RegisteredLightsShareLighting(&view));
    view.m_countWord = -100; // closed, count capped by the capacity
    EXPECT_FALSE(RegisteredLightsShareLighting(&view));
}

// Regions nest: a region inside a skipped one stays skipped and the outer state comes back at its end.
// Type 10 runs its region once, again after a device reset or a frame with changed view settings; type 3
// runs on the first frame and then by the visibility result.
TEST_F(RenderGraphTest, NestedRegionsAndOneShotChecks) {
    t::CRenderGraphWriter nested;
    nested.Add(E_RENDER_NODE_BEGINCHECKSKIP, CheckValues(2)); // skipped: no work bit 10
    nested.Add(E_RENDER_NODE_BEGINCHECKSKIP, CheckValues(0)); // passes, but stays skipped
    nested.Add(E_RENDER_NODE_BEGIN2D);
    nested.Add(E_RENDER_NODE_ENDCHECKSKIP);
    nested.Add(E_RENDER_NODE_BEGIN2D, {}, "Inner");
    nested.Add(E_RENDER_NODE_ENDCHECKSKIP);
    nested.Add(E_RENDER_NODE_END2D);
    t::CRenderGraphWriter once;
    once.Add(E_RENDER_NODE_BEGINCHECKSKIP, CheckValues(10));
    once.Add(E_RENDER_NODE_BEGIN2D);
    once.Add(E_RENDER_NODE_ENDCHECKSKIP);
    once.Add(E_RENDER_NODE_BEGINCHECKSKIP, CheckValues(3));
    once.Add(E_RENDER_NODE_END2D);
    once.Add(E_RENDER_NODE_ENDCHECKSKIP);
    t::CRenderGraphWriter far;
    far.Add(E_RENDER_NODE_BEGINCHECKSKIP, CheckValues(0, 32));
    far.Add(E_RENDER_NODE_BEGIN2D);
    far.Add(E_RENDER_NODE_ENDCHECKSKIP);
    Open({{kMain, nested.Write()}, {kMain + 1, once.Write()}, {kMain + 2, far.Write()}});

    const Log log = Frame(Build(kMain));
    EXPECT_EQ(std::count(log.begin(), log.end(), "begin2d"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "marker:Inner"), 0) << "no markers while skipping";
    EXPECT_EQ(std::count(log.begin(), log.end(), "end2d"), 1) << "the outer state is back after the regions";

    CGraphContents* graph = Build(kMain + 1);
    auto count = [](const Log& l, const char* what) { return std::count(l.begin(), l.end(), what); };
    m_view.m_hasVisibility = true;
    m_view.m_visibilityState = 1u << 31; // hidden
    Log first = Frame(graph);
    EXPECT_EQ(count(first, "begin2d"), 1) << "type 10 runs on its first frame";
    EXPECT_EQ(count(first, "end2d"), 1) << "type 3 runs on its first frame whatever the visibility";
    Log second = Frame(graph);
    EXPECT_EQ(count(second, "begin2d"), 0);
    EXPECT_EQ(count(second, "end2d"), 0) << "hidden view";
    m_view.m_visibilityState = 0;
    EXPECT_EQ(count(Frame(graph), "end2d"), 1) << "visible again";
    m_renderer.ViewSettingState = kViewSettingChanged;
    EXPECT_EQ(count(Frame(graph), "begin2d"), 1) << "changed view settings run it again";
    EXPECT_EQ(count(Frame(graph), "begin2d"), 0) << "the changed state lasts one frame";
    CRenderGraph::ResetDevice(&m_renderer, graph->m_firstInOrder, &m_engine.Engine());
    EXPECT_EQ(count(Frame(graph), "begin2d"), 1) << "after a device reset";

    EXPECT_EQ(count(Frame(Build(kMain + 2)), "begin2d"), 0) << "a slot of 32 or more skips its region";
    m_renderer.m_log.clear();
    CRenderGraph::Run(&m_renderer, &m_engine.Engine(), graph->m_firstInOrder, 1, nullptr, true);
    EXPECT_EQ(count(m_renderer.m_log, "begin2d"), 0) << "no context: regions skip";
}

// A "RenderGraph" node runs its graph for view slot 0, and again with view offset 6 when slot 6 holds a view;
// nodes of the nested graph then work on ViewID + 6.
TEST_F(RenderGraphTest, NestedGraphRunsPerViewWithItsOffset) {
    t::CRenderGraphWriter inner;
    inner.Add(E_RENDER_NODE_BEGINCHECKSKIP, CheckValues(0, 1)); // slot 1, or 7 in the second run
    inner.Add(E_RENDER_NODE_BEGIN2D);
    inner.Add(E_RENDER_NODE_ENDCHECKSKIP);
    inner.Add(E_RENDER_NODE_BEGINCHECKSKIP, CheckValues(12));
    inner.Add(E_RENDER_NODE_END2D);
    inner.Add(E_RENDER_NODE_ENDCHECKSKIP);
    t::CRenderGraphWriter outer;
    outer.Add(E_RENDER_NODE_RENDERGRAPH, {t::U32Value("RenderGraphFileResourceHash", kNested)});
    outer.Add(E_RENDER_NODE_BEGINCHECKSKIP, CheckValues(12));
    outer.Add(E_RENDER_NODE_END2D, {}, "TopLevel");
    outer.Add(E_RENDER_NODE_ENDCHECKSKIP);
    t::CRenderGraphWriter self;
    self.Add(E_RENDER_NODE_RENDERGRAPH, {t::U32Value("RenderGraphFileResourceHash", kMain + 1)});
    Open({{kMain, outer.Write()}, {kNested, inner.Write()}, {kMain + 1, self.Write()}});
    CGraphContents* graph = Build(kMain);
    ASSERT_NE(graph, nullptr);
    t::CTestRenderGraphView slot7;
    m_context.ViewSlots[7] = &slot7;

    auto count = [](const Log& l, const std::string& what) { return std::count(l.begin(), l.end(), what); };
    Log log = Frame(graph);
    EXPECT_EQ(count(log, "begin2d"), 0) << "slot 1 is empty";
    EXPECT_EQ(count(log, "end2d"), 1) << "type 12 skips inside the nested run, runs at the top";
    EXPECT_EQ(m_renderer.ViewOffset, 0u);

    m_context.ViewSlots[6] = &slot7;
    log = Frame(graph);
    EXPECT_EQ(count(log, "begin2d"), 1) << "second run: ViewID 1 works on slot 7";
    EXPECT_EQ(count(log, "marker:" + HexName(E_RENDER_NODE_BEGIN2D)), 1);
    EXPECT_EQ(count(log, "marker:TopLevel"), 1);

    ClearLoadRefusal();
    EXPECT_EQ(Build(kMain + 1), nullptr) << "a graph that includes itself fails its build";
}

TEST_F(RenderGraphTest, ProfileEventsAndTheirTexts) {
    auto withText = [](std::uint8_t type, const std::string& text) {
        t::CRenderGraphWriter writer;
        writer.Add(E_RENDER_NODE_PROFILEEVENT,
                   {t::U8Value("EventType", type), t::TextValue("MarkerString", text)});
        return writer.Write();
    };
    t::CRenderGraphWriter noText;
    noText.Add(E_RENDER_NODE_PROFILEEVENT, {t::U8Value("EventType", 1)});
    Open({{kMain, withText(3, "Lights")},
          {kMain + 1, withText(1, std::string(63, 'x'))},
          {kMain + 2, withText(1, std::string(64, 'x'))},
          {kMain + 3, noText.Write()},
          {kMain + 4, withText(0, "Idle")}});
    EXPECT_EQ(Frame(Build(kMain)), (Log{"begin-frame", "end-event", "event:Lights", "end-frame", "present"}));
    EXPECT_EQ(Frame(Build(kMain + 1))[1], "event:" + std::string(63, 'x'));
    EXPECT_EQ(Build(kMain + 2), nullptr) << "a text of 64 characters is refused";
    EXPECT_EQ(Build(kMain + 3), nullptr) << "no text";
    EXPECT_EQ(Frame(Build(kMain + 4)), (Log{"begin-frame", "end-frame", "present"}));
}

bool g_scriptCalled = false;
std::uint32_t g_scriptArguments = 0;
std::int32_t g_scriptAnswer = 0;

TEST_F(RenderGraphTest, ScriptNodeCallsTheRenderScript) {
    t::CRenderGraphWriter script;
    script.Add(E_RENDER_NODE_SCRIPT, {t::U32Value("ScriptCodeObjectNameHash", kCode),
                                      t::U32Array("ArgumentObjectNameHashArray", {kArgument, kArgument})});
    t::CRenderGraphWriter missing;
    missing.Add(E_RENDER_NODE_SCRIPT, {t::U32Value("ScriptCodeObjectNameHash", kCode),
                                       t::U32Array("ArgumentObjectNameHashArray", {kArgument, 0x5151})});
    Open({{kMain, script.Write()}, {kMain + 1, missing.Write()}});
    ASSERT_TRUE(m_engine.AddNamedObject(kCode));
    ASSERT_TRUE(m_engine.AddNamedObject(kArgument));
    CGraphContents* graph = Build(kMain);
    ASSERT_NE(graph, nullptr);
    Frame(graph);
    EXPECT_EQ(m_renderer.m_lastWorkCount, 0u) << "no script system: nothing";
    SetRenderScriptInvoker([](CEngine*, CObject* code, CObject* const* arguments, std::uint32_t count,
                              std::uint32_t frame, std::int32_t* result) {
        g_scriptCalled = code != nullptr && frame == 9 && arguments[0] == arguments[1];
        g_scriptArguments = count;
        *result = g_scriptAnswer;
        return true;
    });
    g_scriptAnswer = 1;
    Frame(graph, 9);
    EXPECT_TRUE(g_scriptCalled);
    EXPECT_EQ(g_scriptArguments, 2u);
    EXPECT_EQ(m_renderer.m_lastWorkCount, 1u);
    g_scriptAnswer = 0;
    Frame(graph, 9);
    EXPECT_EQ(m_renderer.m_lastWorkCount, 0u) << "0 or less is no work";
    EXPECT_EQ(Build(kMain + 1), nullptr) << "a missing argument object fails the build";
}

// Outside data: each bad file fails the graph's build with its reason; nothing crashes or hangs.
TEST_F(RenderGraphTest, BadFilesFailTheBuild) {
    t::CRenderGraphWriter unknown;
    unknown.AddRaw(0x5151u);
    t::CRenderGraphWriter range;
    range.Add(E_RENDER_NODE_BEGIN2D);
    range.Link(1, 9);
    t::CRenderGraphWriter cycle;
    cycle.Add(E_RENDER_NODE_BEGIN2D);
    cycle.Add(E_RENDER_NODE_END2D);
    cycle.Link(2, 1);
    t::CRenderGraphWriter required;
    required.Add(E_RENDER_NODE_SCRIPT, {t::U32Value("ScriptCodeObjectNameHash", 0x777)});
    t::CRenderGraphWriter wrongType; // a hash array where one byte is expected: the default 0 stays
    wrongType.Add(E_RENDER_NODE_BEGINCHECKSKIP, {t::U32Value("CheckSkipType", 2)});
    wrongType.Add(E_RENDER_NODE_BEGIN2D);
    wrongType.Add(E_RENDER_NODE_ENDCHECKSKIP);
    Open({{kMain, unknown.Write()},
          {kMain + 1, range.Write()},
          {kMain + 2, cycle.Write()},
          {kMain + 3, required.Write()},
          {kMain + 4, wrongType.Write()}});
    const std::pair<std::uint32_t, ELoadRefusal> cases[] = {{kMain, ELoadRefusal::kUnknownKind},
                                                            {kMain + 1, ELoadRefusal::kMalformedValues},
                                                            {kMain + 2, ELoadRefusal::kCycle},
                                                            {kMain + 3, ELoadRefusal::kNodeRefused}};
    for (const auto& [key, reason] : cases) {
        ClearLoadRefusal();
        EXPECT_EQ(Build(key), nullptr) << std::hex << key;
        EXPECT_EQ(GetLastLoadRefusal(), reason) << std::hex << key;
    }
    const Log log = Frame(Build(kMain + 4));
    EXPECT_EQ(std::count(log.begin(), log.end(), "begin2d"), 1);
}

} // namespace
} // namespace wexo::impl_qhgl
