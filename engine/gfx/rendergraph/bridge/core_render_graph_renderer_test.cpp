// The renderer core drawing render graphs on the recording device: the sample graph's frames begin the core's
// render node, run the nodes with a presented view frame context, end the node and present; a frame is
// refused while another thread holds the renderer's lock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "engine/framework/graph_object.h"
#include "engine/gfx/renderer/graphics_device_port.h"
#include "engine/gfx/renderer/renderer_creator.h"
#include "engine/gfx/rendergraph/bridge/core_render_graph_renderer.h"
#include "engine/gfx/rendergraph/bridge/view_frame_context.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/scene/camera/framework_camera.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"
#include "testing/rendergraph/render_graph_test_support.h"
#include "testing/rendergraph/render_graph_writer.h"

namespace wexo::impl_qhgl {
namespace {

namespace t = qhgl::test;
using plat::d3d11::CTestFace;

constexpr std::uint32_t kMain = 0x100;
constexpr std::uint32_t kFade = 0x101;

class CoreRenderGraphRendererTest : public t::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        m_port = std::make_unique<CGraphicsDevicePort>(m_device);
        SRendererCreateParams params;
        params.valueAllocator = &m_allocator;
        params.nodeAllocator = &m_allocator;
        params.blockAllocator = &m_allocator;
        params.device = m_port.get();
        m_renderer = std::make_unique<CCoreRenderGraphRenderer>(params);

        t::CRenderGraphWriter fade;
        fade.Add(E_RENDER_NODE_FADE,
                 {t::U32Value("ViewObjectNameHash", t::kMainViewObjectHash), t::U8Value("ViewID", 0)});
        ASSERT_TRUE(m_engine.Open(std::filesystem::path(::testing::TempDir()) /
                                      ("rgraph_bridge_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name()),
                                  {{kMain, t::WriteMainDeferredRenderGraph()}, {kFade, fade.Write()}}));
        ASSERT_NE(m_engine.AddNamedObject(t::kMainViewObjectHash), nullptr);
        m_engine.Engine().SetRenderer(m_renderer->AsEngineRenderer());
    }
    void TearDown() override {
        for (CObject* graph : m_graphs) {
            graph->Release(nullptr, &m_engine.Engine());
        }
        m_engine.Close();
        m_renderer.reset();
        if (m_device != nullptr) {
            m_device->ReleaseDeviceObjects();
        }
        DeviceTest::TearDown();
    }
    CGraphContents* Build(std::uint32_t key) {
        CObject* graph = m_engine.BuildGraph(key);
        if (graph == nullptr) {
            return nullptr;
        }
        m_graphs.push_back(graph);
        auto* contents = static_cast<CGraphContents*>(graph->m_instance);
        if (contents != nullptr) {
            CRenderGraph::OrderRecords(contents);
        }
        return contents;
    }

    t::CTestAllocator m_allocator;
    std::unique_ptr<CGraphicsDevicePort> m_port;
    std::unique_ptr<CCoreRenderGraphRenderer> m_renderer;
    t::CRenderGraphEngine m_engine;
    std::vector<CObject*> m_graphs;
};

TEST_F(CoreRenderGraphRendererTest, TheEngineFindsBothSidesOfTheRenderer) {
    IRenderer* held = m_engine.Engine().GetRenderer();
    // What the main loop and the render-resource kinds look for.
    EXPECT_EQ(dynamic_cast<IRenderGraphRenderer*>(held),
              static_cast<IRenderGraphRenderer*>(m_renderer.get()));
    EXPECT_EQ(dynamic_cast<CRenderer*>(held), static_cast<CRenderer*>(m_renderer.get()));
    EXPECT_EQ(GetRenderGraphRenderer(&m_engine.Engine()),
              static_cast<CRenderGraphRenderer*>(m_renderer.get()));
}

TEST_F(CoreRenderGraphRendererTest, SampleGraphFramesBeginEndAndPresentOnTheDevice) {
    CGraphContents* graph = Build(kMain);
    ASSERT_NE(graph, nullptr);
    CTestFace::Get().ClearLog();
    const std::uint64_t presents = CTestFace::Get().Presents();
    for (std::uint32_t frame = 1; frame <= 3; ++frame) {
        m_renderer->WorkFlags = 0xFFFFFFFFu; // left over from a previous frame: cleared when a frame begins
        ASSERT_TRUE(CRenderGraph::Run(m_renderer.get(), &m_engine.Engine(), graph->m_firstInOrder, frame,
                                      nullptr, true));
        EXPECT_EQ(m_renderer->SkipDepth, 0u) << "the graph's skip regions are balanced";
    }
    EXPECT_EQ(CTestFace::Get().Presents(), presents + 3);
    EXPECT_EQ(m_renderer->GetRenderedFrameCount(), 3u);
    // Each frame's node end closes with a clear of the back buffer's targets.
    EXPECT_GE(CTestFace::Get().CallsNamed("ClearRenderTargetView").size(), 3u);

    // A frame run without presenting draws but shows nothing; the lock is free again afterwards.
    ASSERT_TRUE(
        CRenderGraph::Run(m_renderer.get(), &m_engine.Engine(), graph->m_firstInOrder, 4, nullptr, false));
    EXPECT_EQ(CTestFace::Get().Presents(), presents + 3);
    EXPECT_TRUE(m_renderer->TryLock());
    m_renderer->Unlock();
}

TEST_F(CoreRenderGraphRendererTest, AFrameIsRefusedWhileAnotherThreadHoldsTheLock) {
    CGraphContents* graph = Build(kMain);
    ASSERT_NE(graph, nullptr);
    const std::uint64_t presents = CTestFace::Get().Presents();
    std::atomic<int> stage{0};
    std::thread holder([&] {
        ASSERT_TRUE(m_renderer->TryLock());
        stage.store(1);
        while (stage.load() != 2) {
            std::this_thread::yield();
        }
        m_renderer->Unlock();
    });
    while (stage.load() != 1) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(
        CRenderGraph::Run(m_renderer.get(), &m_engine.Engine(), graph->m_firstInOrder, 1, nullptr, true));
    stage.store(2);
    holder.join();
    EXPECT_EQ(CTestFace::Get().Presents(), presents) << "a refused frame presents nothing";
    EXPECT_EQ(m_renderer->GetRefusedFrameCount(), 1u);
    EXPECT_TRUE(
        CRenderGraph::Run(m_renderer.get(), &m_engine.Engine(), graph->m_firstInOrder, 2, nullptr, true));
}

// The nodes' state words reach the device through the view passes, each state recorded once.
TEST_F(CoreRenderGraphRendererTest, StateWordsAreAppliedOnTheFrameDevice) {
    IRenderGraphRenderer* frame = m_renderer.get();
    ASSERT_TRUE(frame->BeginRenderNode(&m_engine.Engine(), 1, nullptr));
    qhgl::CGraphicsDevice* device = m_renderer->GetDevice();
    ASSERT_EQ(device, m_device);
    // Depth test on with comparison 3, writes on; stencil test on, comparison 2, reference 4, read mask 127.
    const std::uint64_t depthStencil = 1ull | 2ull | 3ull << 3 | 1ull << 7 | 127ull << 8 | 0xFFull << 16 |
                                       4ull << 24 | 2ull << 40 | 2ull << 44;
    m_renderer->ApplyDepthStencilState(depthStencil);
    EXPECT_EQ(device->m_depthTestEnable, 1);
    EXPECT_EQ(device->m_depthFunc, 3);
    EXPECT_EQ(device->m_stencilEnable, 1);
    EXPECT_EQ(device->m_stencilFunc, 2);
    EXPECT_EQ(device->m_stencilRef, 4u);
    EXPECT_EQ(device->m_stencilReadMask, 127u);
    const std::uint32_t* before = device->WritePosition();
    m_renderer->ApplyDepthStencilState(depthStencil);
    EXPECT_EQ(device->WritePosition(), before) << "an unchanged word records nothing";
    m_renderer->ApplyRasterStateWord(0x21u); // fill 1, cull 2, no depth bias
    EXPECT_EQ(device->m_fillMode, 1);
    EXPECT_EQ(device->m_cullMode, 2);
    m_renderer->SetColorTargetWriteState(0x0100000000000100ull); // target 0 blends and writes
    EXPECT_EQ(device->m_blendEnable[0], 1);
    EXPECT_EQ(device->m_colorWriteRGB[0], 7) << "all three colour channels";
    frame->EndRenderNode(&m_engine.Engine(), 1, 0, nullptr);
    frame->Present(&m_engine.Engine(), 1, nullptr, false);
}

// A committed view frame context reaches the nodes: "Fade" reads its view's "FadeInOutWeight" from the
// camera's parameter block and draws only when it is beyond 1/256.
TEST_F(CoreRenderGraphRendererTest, CommittedViewFramesReachTheNodes) {
    CGraphContents* graph = Build(kFade);
    ASSERT_NE(graph, nullptr);
    CWEXOCamera camera;
    SetCameraParameterDefaults(camera.Params);
    struct S_CASE {
        float weight;
        bool withView;
        std::uint32_t work;
    };
    for (const S_CASE& c : {S_CASE{0.5f, true, 1}, S_CASE{0.0f, true, 0}, S_CASE{0.5f, false, 0}}) {
        camera.Params.FadeInOutWeight = c.weight;
        CViewFrame frame(camera, 0.0f, nullptr, 0, nullptr, nullptr);
        CRenderGraphContext committed;
        committed.m_views[0] = c.withView ? &frame : nullptr;
        CViewFrameContextAdapter adapter;
        ASSERT_TRUE(RenderCommittedFrame(&m_engine.Engine(), graph, &committed, 1, &adapter));
        EXPECT_EQ(m_renderer->GetLastWorkCount(), c.work) << c.weight << " " << c.withView;
    }
}

} // namespace
} // namespace wexo::impl_qhgl
