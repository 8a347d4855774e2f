// Scene target nodes on the recording device: pushes and pops of the named targets, their checks, the clear
// and the invalid-value pass.
#include "engine/gfx/rendergraph/nodes/scene_target_nodes.h"

#include <cstring>
#include <map>
#include <vector>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/rendergraph/render_graph_renderer.h"
#include "testing/gfx/device_test.h"
#include "testing/rendergraph/render_graph_test_support.h"
#include "testing/rendergraph/render_graph_writer.h"

namespace wexo::impl_qhgl {
namespace {

using qhgl::u32;
namespace dl = qhgl::dl;
namespace t = qhgl::test;

// Render-target objects of the test: each named object has one surface.
class CTestObjectAccess final : public IRenderGraphObjectAccess {
public:
    std::uint32_t GetSurfaceCount(CObject* object) override {
        return m_surfaces.count(object) != 0 ? 1u : 0u;
    }
    qhgl::CRenderTarget* GetSurface(CEngine*, CRenderGraphRenderer*, CObject* object, std::uint32_t index,
                                    float scale) override {
        m_lastScale = scale;
        const auto found = m_surfaces.find(object);
        return found != m_surfaces.end() && index == 0 ? found->second : nullptr;
    }
    const qhgl::S_TEXTURE* GetTexture(CEngine*, CObject*, std::uint32_t, CRenderGraphContext*) override {
        return nullptr;
    }
    std::map<CObject*, qhgl::CRenderTarget*> m_surfaces;
    float m_lastScale = 0.0f;
};

// Parameter lists made of stored values, as a graph file's node record gives them.
class CParameters {
public:
    explicit CParameters(std::vector<t::S_STORED_VALUE> values) : m_values(std::move(values)) {
        for (const t::S_STORED_VALUE& value : m_values) {
            m_records.push_back(S_PARAMETER_RECORD{value.typeCode, value.nameHash, nullptr, 0,
                                                   value.bytes.empty() ? nullptr : value.bytes.data()});
        }
    }
    const CParameterList* List() {
        m_list = CParameterList{static_cast<std::uint32_t>(m_records.size()), m_records.data()};
        return &m_list;
    }

private:
    std::vector<t::S_STORED_VALUE> m_values;
    std::vector<S_PARAMETER_RECORD> m_records;
    CParameterList m_list;
};

t::S_STORED_VALUE Hashes(const char* name, std::vector<std::uint32_t> values) {
    values.resize(8);
    return t::U32Array(name, values);
}

class SceneTargetTest : public t::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        ASSERT_TRUE(m_engine.Open(std::filesystem::path(::testing::TempDir()) /
                                      ("rgraph_scene_" + std::to_string(::getpid())),
                                  {}));
        m_renderer.SetDevice(m_device);
        m_renderer.SetObjectAccess(&m_access);
        m_engine.Engine().SetRenderer(&m_renderer);
        m_base = m_device->CreateRenderTargetTexture(1920, 1080, 0, 0, 0, false, false);
        for (int i = 0; i < 2; ++i) {
            m_colour[i] = m_device->CreateRenderTargetTexture(960, 540, 0, 0, 0, false, false);
            m_access.m_surfaces[m_engine.AddNamedObject(kColour[i])] = m_colour[i];
        }
        m_depth = m_device->CreateRenderTargetTexture(960, 540, 5, 0, 0, true, false);
        ASSERT_NE(m_depth, nullptr);
        m_access.m_surfaces[m_engine.AddNamedObject(kDepth)] = m_depth;
        ASSERT_NE(m_engine.AddNamedObject(kCurrent, true), nullptr);
        ASSERT_TRUE(m_device->PushRenderTargets(&m_base, 1, true, 0, 0));
        m_context.ViewSlots[0] = &m_view;
    }
    void TearDown() override {
        for (CRenderGraphNode* node : m_nodes) {
            CRenderGraphNodeTypeInfo::DestroyNode(&m_engine.Engine(), node);
        }
        m_engine.Close();
        if (m_device) {
            while (m_device->m_renderTargetTopIndex >= 0)
                m_device->PopRenderTargets(0);
            m_device->ReleaseDeviceObjects();
        }
        for (qhgl::CRenderTarget* target : {m_base, m_colour[0], m_colour[1], m_depth})
            if (target)
                target->Release();
        DeviceTest::TearDown();
    }
    template <class Info> CRenderGraphNode* Make(std::vector<t::S_STORED_VALUE> values) {
        Info info;
        CParameters parameters(std::move(values));
        CRenderGraphNode* node = info.CreateRenderNode(&m_engine.Engine(), parameters.List());
        if (node != nullptr)
            m_nodes.push_back(node);
        return node;
    }
    bool Run(CRenderGraphNode* node) { return node->Execute(&m_engine.Engine(), 1, &m_context); }
    std::vector<std::vector<u32>> Commands(const u32* from) const {
        std::vector<std::vector<u32>> out;
        const u32* end = m_device->WritePosition();
        for (const u32* p = from; p < end;) {
            const u32 size = qhgl::GetCommandSize(p, end);
            if (size == 0)
                break;
            out.emplace_back(p, p + size);
            p += size;
        }
        return out;
    }

    static constexpr std::uint32_t kColour[2] = {0xC0100001u, 0xC0100002u};
    static constexpr std::uint32_t kDepth = 0xD0100001u;
    static constexpr std::uint32_t kCurrent = 0xCC000001u;
    t::CRenderGraphEngine m_engine;
    CTestObjectAccess m_access;
    CRenderGraphRenderer m_renderer;
    t::CTestRenderGraphView m_view;
    CRenderGraphContext m_context;
    qhgl::CRenderTarget* m_base = nullptr;
    qhgl::CRenderTarget* m_colour[2] = {};
    qhgl::CRenderTarget* m_depth = nullptr;
    std::vector<CRenderGraphNode*> m_nodes;
};

TEST_F(SceneTargetTest, BeginScenePushesItsTargetsAndEndScenePopsThem) {
    CRenderGraphNode* two =
        Make<CBeginSceneTypeInfo>({t::U8Value("Flag", 0x02), t::U8Value("ColorRenderTargetNum", 2),
                                   Hashes("ColorRenderTargetObjectNameHash", {kColour[0], kColour[1]})});
    CRenderGraphNode* end = Make<CEndSceneTypeInfo>({});
    ASSERT_NE(two, nullptr);
    m_view.m_parameters[TypeHash("RenderResolutionRatio")] = 0.5f;
    EXPECT_FALSE(Run(two));
    EXPECT_EQ(m_access.m_lastScale, 0.5f) << "surfaces at the view's resolution scale";
    ASSERT_EQ(m_device->GetCurrentRenderTargetCount(), 2u);
    EXPECT_EQ(m_device->GetCurrentRenderTarget(1), m_colour[1]);
    EXPECT_FALSE(Run(end));
    EXPECT_EQ(m_device->GetCurrentRenderTarget(0), m_base);

    CRenderGraphNode* full =
        Make<CBeginSceneTypeInfo>({t::U8Value("Flag", 0x03), t::U8Value("ColorRenderTargetNum", 1),
                                   Hashes("ColorRenderTargetObjectNameHash", {kColour[0]})});
    Run(full);
    EXPECT_EQ(m_device->GetCurrentViewport().width, 960) << "bit 0: the viewport covers the first target";
    Run(end);

    CRenderGraphNode* depthOnly = Make<CBeginSceneTypeInfo>(
        {t::U8Value("Flag", 0x14), t::U32Value("DepthRenderTargetObjectNameHash", kDepth)});
    Run(depthOnly);
    EXPECT_EQ(m_device->GetCurrentDepthTarget(), m_depth);
    EXPECT_EQ(m_device->GetCurrentRenderTargetCount(), 0u);
    Run(end);
    EXPECT_EQ(m_device->GetCurrentRenderTarget(0), m_base);
}

TEST_F(SceneTargetTest, UnusableTargetsMakeTheNodeInvalidAndNothingIsPopped) {
    struct S_CASE {
        std::vector<t::S_STORED_VALUE> values;
        const char* why;
    };
    const std::vector<S_CASE> cases = {
        {{t::U8Value("Flag", 0x02), t::U8Value("ColorRenderTargetNum", 2),
          Hashes("ColorRenderTargetObjectNameHash", {kCurrent, kColour[1]})},
         "the current colour target with a second colour entry"},
        {{t::U8Value("Flag", 0x14), t::U32Value("DepthRenderTargetObjectNameHash", kColour[0])},
         "a depth entry of a colour format"},
        {{t::U8Value("Flag", 0x02), t::U8Value("ColorRenderTargetNum", 1),
          Hashes("ColorRenderTargetObjectNameHash", {kDepth})},
         "a colour entry of a depth format"},
        {{t::U8Value("Flag", 0x16), t::U8Value("ColorRenderTargetNum", 1),
          Hashes("ColorRenderTargetObjectNameHash", {kColour[0]})},
         "a zero depth hash"},
        {{t::U8Value("Flag", 0x02), t::U8Value("ColorRenderTargetNum", 1),
          Hashes("ColorRenderTargetObjectNameHash", {kColour[0]}), Hashes("ColorRenderTargetSurfaceID", {1})},
         "a surface index beyond the object's surfaces"},
    };
    CRenderGraphNode* end = Make<CEndSceneTypeInfo>({});
    for (const S_CASE& c : cases) {
        auto* node = static_cast<CBeginSceneNode*>(Make<CBeginSceneTypeInfo>(c.values));
        ASSERT_NE(node, nullptr) << c.why;
        const int top = m_device->m_renderTargetTopIndex;
        Run(node);
        EXPECT_NE(node->GetWord() & CBeginSceneNode::kInvalid, 0u) << c.why;
        EXPECT_EQ(m_device->m_renderTargetTopIndex, top) << c.why;
        Run(end);
        EXPECT_EQ(m_device->m_renderTargetTopIndex, top) << "the pair pops nothing: " << c.why;
    }
    auto* current = static_cast<CBeginSceneNode*>(
        Make<CBeginSceneTypeInfo>({t::U8Value("Flag", 0x02), t::U8Value("ColorRenderTargetNum", 1),
                                   Hashes("ColorRenderTargetObjectNameHash", {kCurrent})}));
    Run(current);
    EXPECT_EQ(current->GetWord() & CBeginSceneNode::kInvalid, 0u) << "the current colour target alone";
    Run(end);
}

TEST_F(SceneTargetTest, ClearSceneRecordsItsClear) {
    m_renderer.ModeWord = kRendererModeReversedDepth;
    CRenderGraphNode* clear = Make<CClearSceneTypeInfo>(
        {t::StoredValue<std::int32_t>(E_PROPERTY_S32, TypeHash("Target"), {0x71}),
         t::StoredValue<std::uint8_t>(E_PROPERTY_U8, TypeHash("Color"), {1, 2, 3, 4}),
         t::StoredValue<std::int32_t>(E_PROPERTY_S32, TypeHash("Stencil"), {0x1FF}),
         t::StoredValue<std::int32_t>(E_PROPERTY_S32, TypeHash("ClearNaNTarget"), {0})});
    ASSERT_NE(clear, nullptr);
    const u32* from = m_device->WritePosition();
    EXPECT_TRUE(Run(clear)) << "an invalid-value target without view settings still reports work";
    const auto commands = Commands(from);
    ASSERT_FALSE(commands.empty());
    ASSERT_EQ(commands[0].size(), 3u);
    EXPECT_EQ(commands[0][0], qhgl::MakeToken(dl::Clear, 0x31 | 0xFF << 8)) << "bit 6 removed, stencil byte";
    EXPECT_EQ(commands[0][1], 0x04030201u);
    float depth;
    std::memcpy(&depth, &commands[0][2], 4);
    EXPECT_EQ(depth, 1.0f) << "reversed depth: 1 - Z";

    m_renderer.WorkFlags = kWorkFlagSkip;
    from = m_device->WritePosition();
    EXPECT_FALSE(Run(clear));
    EXPECT_TRUE(Commands(from).empty()) << "skipping";
    m_renderer.WorkFlags = 0;
    CRenderGraphNode* depthOnly =
        Make<CClearSceneTypeInfo>({t::StoredValue<std::int32_t>(E_PROPERTY_S32, TypeHash("Target"), {0x10})});
    EXPECT_FALSE(Run(depthOnly)) << "no depth target in the current set";
}

} // namespace
} // namespace wexo::impl_qhgl
