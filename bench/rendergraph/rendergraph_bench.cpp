// Render-graph benchmark: one frame of the main deferred path (views, light culling, light pass, clustered
// shading, HDR output, post effects, 2D) built from a render-graph file, run on a renderer that records
// nothing, for a view of 1,000 registered lights. The frame includes two skip regions whose checks compare
// the lighting values of every registered light.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/framework/graph_object.h"
#include "testing/rendergraph/render_graph_test_support.h"
#include "testing/rendergraph/render_graph_writer.h"

namespace {

namespace k = wexo::impl_qhgl;
namespace t = qhgl::test;

constexpr std::uint32_t kGraph = 0x100;

t::Bytes MainDeferredWithLightChecks() {
    t::CRenderGraphWriter graph;
    const auto check = [](std::uint8_t type) {
        return std::vector<t::S_STORED_VALUE>{t::U8Value("CheckSkipType", type), t::U8Value("ViewID", 0)};
    };
    graph.Add(k::E_RENDER_NODE_BEGINSCENE, {}, "OpenScene");
    graph.Add(k::E_RENDER_NODE_CLEARSCENE);
    graph.Add(k::E_RENDER_NODE_VIEWSETTING,
              {t::U32Value("ViewObjectNameHash", t::kMainViewObjectHash), t::U8Value("ViewID", 0)});
    graph.Add(k::E_RENDER_NODE_VIEW,
              {t::U32Value("ViewObjectNameHash", t::kMainViewObjectHash), t::U8Value("ViewID", 0)},
              "MainView");
    graph.Add(k::E_RENDER_NODE_CLUSTERLIGHTCULLING,
              {t::U32Value("ViewObjectNameHash", t::kMainViewObjectHash), t::U8Value("ViewID", 0)});
    graph.Add(k::E_RENDER_NODE_BEGINCHECKSKIP, check(6));
    graph.Add(k::E_RENDER_NODE_LIGHTPASS,
              {t::U32Value("ViewObjectNameHash", t::kMainViewObjectHash), t::U8Value("ViewID", 0)});
    graph.Add(k::E_RENDER_NODE_ENDCHECKSKIP);
    graph.Add(k::E_RENDER_NODE_BEGINCHECKSKIP, check(7));
    graph.Add(k::E_RENDER_NODE_CLUSTEREDDEFERREDSHADINGPASS,
              {t::U32Value("ViewObjectNameHash", t::kMainViewObjectHash), t::U8Value("ViewID", 0)});
    graph.Add(k::E_RENDER_NODE_ENDCHECKSKIP);
    graph.Add(k::E_RENDER_NODE_HDROUTPUT, {t::U8Value("Mode", 1)});
    graph.Add(k::E_RENDER_NODE_APPLY,
              {t::U32Value("ViewObjectNameHash", t::kMainViewObjectHash), t::U8Value("ViewID", 0)});
    graph.Add(k::E_RENDER_NODE_HDROUTPUT, {t::U8Value("Mode", 3)});
    graph.Add(k::E_RENDER_NODE_ENDSCENE);
    graph.Add(k::E_RENDER_NODE_BEGIN2D);
    graph.Add(k::E_RENDER_NODE_END2D);
    return graph.Write();
}

// A renderer that keeps the run state and records nothing. Work bit 20 stands for the view pass that sets it
// in a full frame, so that the light checks compare the lights.
class CQuietRenderer final : public k::CRenderGraphRenderer {
public:
    bool BeginRenderNode(wexo::CEngine* engine, std::uint32_t frame,
                         k::CRenderGraphFrameContext* context) override {
        const bool begun = CRenderGraphRenderer::BeginRenderNode(engine, frame, context);
        WorkFlags |= 1u << 20;
        return begun;
    }
    bool Begin2D() override { return true; }
};

void BM_MainDeferredFrame(benchmark::State& state) {
    t::CRenderGraphEngine engine;
    const auto folder =
        std::filesystem::temp_directory_path() / ("rgraph_bench_" + std::to_string(::getpid()));
    if (!engine.Open(folder, {{kGraph, MainDeferredWithLightChecks()}})) {
        state.SkipWithError("the engine did not open");
        return;
    }
    if (engine.AddNamedObject(t::kMainViewObjectHash) == nullptr) {
        state.SkipWithError("the view object could not be named");
        return;
    }
    wexo::CObject* object = engine.BuildGraph(kGraph);
    auto* graph = object != nullptr ? static_cast<wexo::CGraphContents*>(object->m_instance) : nullptr;
    if (graph == nullptr) {
        state.SkipWithError("the graph did not build");
        return;
    }
    wexo::CRenderGraph::OrderRecords(graph);
    wexo::CRenderGraph::PrepareProfiling(graph);
    CQuietRenderer renderer;
    engine.Engine().SetRenderer(&renderer);
    t::CTestRenderGraphView view;
    const auto lights = static_cast<std::uint32_t>(state.range(0));
    for (std::uint32_t i = 0; i < lights; ++i) {
        view.m_lights.push_back({1u << (i % 8), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true});
    }
    view.m_countWord = static_cast<std::int32_t>(lights);
    k::CRenderGraphFrameContext context;
    context.ViewSlots[0] = &view;
    std::uint32_t frame = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(wexo::CRenderGraph::Run(&renderer, &engine.Engine(), graph->m_firstInOrder,
                                                         frame, &context, true));
        frame = frame == 255 ? 1 : frame + 1;
    }
    state.SetLabel(std::to_string(graph->m_orderedCount - 1) + " nodes");
    object->Release(nullptr, &engine.Engine());
}
BENCHMARK(BM_MainDeferredFrame)->Arg(1000)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
