// The scene target nodes with the renderer's own render-target objects: a "BeginScene" of a render graph run
// by the core render-graph renderer pushes the named object's target on the recording device, and its
// "EndScene" takes it off again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "engine/framework/graph_object.h"
#include "engine/framework/type_registration.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/renderer/graphics_device_port.h"
#include "engine/gfx/rendergraph/bridge/core_render_graph_renderer.h"
#include "engine/gfx/rendergraph/bridge/view_frame_context.h"
#include "engine/gfx/renderresource/render_resource_kind.h"
#include "engine/gfx/renderresource/render_target_kinds.h"
#include "engine/gfx/view/render_graph_context.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"
#include "testing/rendergraph/render_graph_test_support.h"
#include "testing/rendergraph/render_graph_writer.h"

namespace wexo::impl_qhgl {
namespace {

namespace t = qhgl::test;

constexpr std::uint32_t kGraph = 0x300;
constexpr std::uint32_t kSceneColour = TypeHash("SceneColour");

bool RegisterTargetKinds(CEngine& engine) {
    constexpr std::uint32_t kRender = TypeHash("TypeInfo::Object::Render");
    constexpr std::uint32_t kRenderTarget = TypeHash("TypeInfo::Object::Render::Texture::RenderTarget");
    const S_TYPE_REGISTRATION_STEP steps[] = {
        NamedStep(&RegisterCategory<kObjectCategoryHash, kTypeInfoRootHash>, "Object"),
        NamedStep(&RegisterCategory<kRender, kObjectCategoryHash>, "Render"),
        NamedStep(&RegisterCategory<kTextureKindHash, kRender>, "Texture"),
        NamedStep(&RegisterCategory<kRenderTarget, kTextureKindHash>, "RenderTarget"),
    };
    return RunTypeRegistrationSteps(&engine, steps) && IsSuccess(RegisterRenderTargetKinds(&engine));
}

class SceneTargetsThroughCoreTest : public t::DeviceTest {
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
        m_renderer->SetScreenSize(1920, 1080);

        t::CRenderGraphWriter writer;
        std::vector<std::uint32_t> colours(8, 0);
        colours[0] = kSceneColour;
        writer.Add(E_RENDER_NODE_BEGINSCENE, {t::U8Value("Flag", 0x02), t::U8Value("ColorRenderTargetNum", 1),
                                              t::U32Array("ColorRenderTargetObjectNameHash", colours)});
        writer.Add(E_RENDER_NODE_ENDSCENE);
        ASSERT_TRUE(m_engine.Open(std::filesystem::path(::testing::TempDir()) /
                                      ("rgraph_core_scene_" + std::to_string(::getpid())),
                                  {{kGraph, writer.Write()}}, &RegisterTargetKinds));
        m_engine.Engine().SetRenderer(m_renderer->AsEngineRenderer());
    }
    void TearDown() override {
        for (CObject* object : m_objects) {
            object->Release(nullptr, &m_engine.Engine());
        }
        m_engine.Close();
        if (m_renderer != nullptr) {
            m_renderer->DrainDeferredReleases(true);
            m_renderer.reset();
        }
        if (m_device != nullptr) {
            m_device->ReleaseDeviceObjects();
        }
        DeviceTest::TearDown();
    }

    t::CTestAllocator m_allocator;
    std::unique_ptr<CGraphicsDevicePort> m_port;
    std::unique_ptr<CCoreRenderGraphRenderer> m_renderer;
    t::CRenderGraphEngine m_engine;
    std::vector<CObject*> m_objects;
};

TEST_F(SceneTargetsThroughCoreTest, BeginScenePushesTheObjectsTarget) {
    CEngine& engine = m_engine.Engine();
    const std::int32_t width = 320, height = 180;
    const S_PARAMETER_RECORD records[] = {
        {kIntProperty, qhgl::ComputeNameHash("Width"), "Width", 0, &width},
        {kIntProperty, qhgl::ComputeNameHash("Height"), "Height", 0, &height},
    };
    const CParameterList list{2, records};
    CObject* target = engine.CreateObject(
        nullptr, dynamic_cast<IObjectTypeInfo*>(engine.FindTypeInfo(kPlaneTargetKindHash)), &list);
    ASSERT_NE(target, nullptr);
    m_objects.push_back(target);
    ASSERT_TRUE(IsSuccess(target->Build(nullptr, &engine)));
    ASSERT_NE(engine.AcquireObjectFromRoot(nullptr, target, nullptr, kSceneColour), nullptr);
    auto* surface =
        static_cast<qhgl::CRenderTarget*>(static_cast<CTextureResource*>(target->m_instance)->GetTarget(0));
    ASSERT_NE(surface, nullptr);

    CObject* graphObject = m_engine.BuildGraph(kGraph);
    ASSERT_NE(graphObject, nullptr);
    m_objects.push_back(graphObject);
    auto* graph = static_cast<CGraphContents*>(graphObject->m_instance);
    ASSERT_NE(graph, nullptr);
    CRenderGraph::OrderRecords(graph);

    // A committed frame without views: the scene targets need a frame context, not a view.
    CRenderGraphContext committed;
    CViewFrameContextAdapter adapter;
    CRenderGraphFrameContext* context = adapter.Present(&committed);
    IRenderGraphRenderer* frame = m_renderer.get();
    ASSERT_TRUE(frame->BeginRenderNode(&engine, 1, context));
    qhgl::CRenderTarget* backBuffer = m_device->GetCurrentRenderTarget(0);
    S_GRAPH_RECORD* begin = graph->m_firstInOrder;
    while (begin != nullptr && begin->node == nullptr) {
        begin = begin->nextInOrder; // the root record carries no node
    }
    ASSERT_NE(begin, nullptr);
    CRenderGraph::ExecuteRecord(begin, frame, &engine, 1, context);
    EXPECT_EQ(m_device->GetCurrentRenderTarget(0), surface) << "the object's level-0 target is pushed";
    std::uint32_t work = 0;
    CRenderGraph::RunRecords(frame, &engine, begin->nextInOrder, 1, context, &work);
    EXPECT_EQ(m_device->GetCurrentRenderTarget(0), backBuffer) << "EndScene pops what BeginScene pushed";
    frame->EndRenderNode(&engine, 1, work, context);
    frame->Present(&engine, 1, context, true);
}

} // namespace
} // namespace wexo::impl_qhgl
