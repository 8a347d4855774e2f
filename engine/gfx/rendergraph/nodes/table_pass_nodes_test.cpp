// Table-driven node kinds: their parameter lists, defaults, required objects and the work they hand on.
#include "engine/gfx/rendergraph/nodes/table_pass_nodes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/gfx/rendergraph/render_graph_renderer.h"
#include "testing/rendergraph/render_graph_test_support.h"
#include "testing/rendergraph/render_graph_writer.h"

namespace wexo::impl_qhgl {
namespace {

namespace t = qhgl::test;

class CPassRenderer final : public CRenderGraphRenderer {
public:
    bool RunNodePass(const S_NODE_PASS_WORK& work) override {
        m_works.push_back(work);
        return true;
    }
    bool RunDeferredIndirectPass(const S_DEFERRED_INDIRECT_WORK& work) override {
        m_indirect.push_back(work);
        return true;
    }
    std::vector<S_NODE_PASS_WORK> m_works;
    std::vector<S_DEFERRED_INDIRECT_WORK> m_indirect;
};

CRenderGraphNode* Make(E_RENDER_NODE_KIND kind, CEngine* engine,
                       const std::vector<t::S_STORED_VALUE>& values) {
    CPassNodeTypeInfo info(kind);
    std::vector<S_PARAMETER_RECORD> records;
    for (const auto& v : values)
        records.push_back(S_PARAMETER_RECORD{v.typeCode, v.nameHash, nullptr, 0, v.bytes.data()});
    const CParameterList list{static_cast<std::uint32_t>(records.size()), records.data()};
    return info.CreateRenderNode(engine, &list);
}

TEST(TablePassNodes, RequiredObjectsDefaultsAndWork) {
    t::CRenderGraphEngine engine;
    ASSERT_TRUE(engine.Open(
        std::filesystem::path(::testing::TempDir()) / ("rgraph_pass_" + std::to_string(::getpid())), {}));
    CObject* viewObject = engine.AddNamedObject(0x100u);
    CObject* shadow = engine.AddNamedObject(0x200u);
    ASSERT_TRUE(viewObject && shadow);
    CPassRenderer renderer;
    engine.Engine().SetRenderer(&renderer);
    t::CTestRenderGraphView view;
    CRenderGraphFrameContext context;
    context.ViewSlots[1] = &view;

    EXPECT_EQ(Make(E_RENDER_NODE_STATICNATURE, &engine.Engine(), {}), nullptr)
        << "the view object is required";
    EXPECT_EQ(Make(E_RENDER_NODE_STATICNATURE, &engine.Engine(),
                   {t::U32Value("ViewObjectNameHash", 0x100u), t::U32Value("MRTObjectNameHash", 0x999u)}),
              nullptr)
        << "a non-zero target-set hash must resolve";
    CRenderGraphNode* node = Make(E_RENDER_NODE_STATICNATURE, &engine.Engine(),
                                  {t::U32Value("ViewObjectNameHash", 0x100u), t::U8Value("ViewID", 1),
                                   t::U32Value("ShadowmapTextureObjectNameHash", 0x200u),
                                   t::U32Value("LBufferD1TextureObjectNameHash", 0x777u)});
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->Execute(&engine.Engine(), 1, &context));
    ASSERT_EQ(renderer.m_works.size(), 1u);
    const S_NODE_PASS_WORK& work = renderer.m_works[0];
    EXPECT_EQ(work.kindHash, RenderNodeHash(E_RENDER_NODE_STATICNATURE));
    EXPECT_EQ(work.viewSlot, 1u);
    std::uint16_t flag = 0;
    std::memcpy(&flag, work.values + work.offsets[2], 2);
    EXPECT_EQ(flag, 2u) << "default";
    EXPECT_EQ(work.objects[0], viewObject);
    EXPECT_EQ(work.objects[3], nullptr) << "an absent optional object stays null";
    EXPECT_EQ(work.objects[7], shadow);
    renderer.WorkFlags = kWorkFlagSkip;
    EXPECT_FALSE(node->Execute(&engine.Engine(), 1, &context)) << "skipping";
    renderer.WorkFlags = 0;
    CRenderGraphNodeTypeInfo::DestroyNode(&engine.Engine(), node);

    CRenderGraphNode* reflection = Make(E_RENDER_NODE_PREPARESTATICNATUREREFLACTION, &engine.Engine(),
                                        {t::U32Value("ViewObjectNameHash", 0x100u)});
    ASSERT_NE(reflection, nullptr);
    EXPECT_TRUE(reflection->Execute(&engine.Engine(), 1, &context));
    EXPECT_EQ(renderer.m_works.back().viewSlot, CRenderGraphFrameContext::kViewSlotCount)
        << "a kind without a view id";
    CRenderGraphNodeTypeInfo::DestroyNode(&engine.Engine(), reflection);
    engine.Engine().SetRenderer(nullptr);
}

// "DeferredIndirectPass" plans its pass before the renderer draws it: the procedure by renderer mode and
// volume availability, the objects it cannot shade without, the mode-1 light groups and the switch word.
TEST(TablePassNodes, DeferredIndirectPassPlansItsPass) {
    t::CRenderGraphEngine engine;
    ASSERT_TRUE(engine.Open(
        std::filesystem::path(::testing::TempDir()) / ("rgraph_indirect_" + std::to_string(::getpid())), {}));
    for (std::uint32_t hash : {0x100u, 0x201u, 0x202u, 0x203u, 0x204u, 0x205u}) {
        ASSERT_NE(engine.AddNamedObject(hash), nullptr);
    }
    CPassRenderer renderer;
    engine.Engine().SetRenderer(&renderer);
    t::CTestRenderGraphView view;
    view.m_lightMask = 0x60000005u;
    CRenderGraphFrameContext context;
    context.ViewSlots[0] = &view;
    const auto make = [&](bool withShader, bool withVolume, std::uint8_t additional) {
        std::vector<t::S_STORED_VALUE> values = {t::U32Value("ViewObjectNameHash", 0x100u),
                                                 t::U32Value("GBufferD1TextureObjectNameHash", 0x201u),
                                                 t::U8Value("AdditionalLightGroupMask", additional)};
        if (withShader) {
            values.push_back(t::U32Value("DeferredIndirectPassShaderObjectHash", 0x202u));
        }
        if (withVolume) {
            values.push_back(t::U32Value("GBufferNSTextureObjectNameHash", 0x203u));
            values.push_back(t::U32Value("LPVInjectionShaderObjectNameHash", 0x204u));
            values.push_back(t::U32Value("LPVPropagationShaderObjectNameHash", 0x205u));
        }
        return Make(E_RENDER_NODE_DEFERREDINDIRECTPASS, &engine.Engine(), values);
    };
    struct S_CASE {
        std::uint32_t mode;
        bool shader, volume;
        std::uint8_t additional;
        std::uint32_t switchWord;
        bool runs;
        std::uint8_t pass;
        bool needsUpdate;
        std::uint32_t groups;
    } cases[] = {
        {0, true, true, 0, 0, true, 1, true, 5},         // volume pass, the view's groups without bits 29, 30
        {2, true, false, 0, 0, true, 2, true, 5},        // plain pass without the volume's shaders
        {0, false, true, 0, 0, false, 0, false, 0},      // no pass shader: nothing to shade with
        {1, false, true, 0, 1u << 13, true, 0, true, 5}, // mode 1 runs without it, the switch asks
        {1, true, true, 80, 0, false, 0, false, 0},      // mode 1 over the ocean's groups: none reachable
        {0, true, true, 0, 1u << 31, false, 0, false, 0}, // switched off
    };
    for (const S_CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " shader " << c.shader << " volume "
                                        << c.volume << " switch " << c.switchWord);
        CRenderGraphNode* node = make(c.shader, c.volume, c.additional);
        ASSERT_NE(node, nullptr);
        renderer.ModeWord = c.mode;
        renderer.SwitchWord = c.switchWord;
        renderer.m_indirect.clear();
        EXPECT_EQ(node->Execute(&engine.Engine(), 1, &context), c.runs);
        ASSERT_EQ(renderer.m_indirect.size(), c.runs ? 1u : 0u);
        if (c.runs) {
            const S_DEFERRED_INDIRECT_WORK& work = renderer.m_indirect[0];
            EXPECT_EQ(work.pass, c.pass);
            EXPECT_EQ(work.volumeAvailable, c.volume);
            EXPECT_EQ(work.volumeNeedsUpdate, c.needsUpdate);
            EXPECT_EQ(work.lightGroups, c.groups);
            EXPECT_NE(work.depth, nullptr);
            EXPECT_EQ(work.shader != nullptr, c.shader);
            EXPECT_EQ(work.additionalMask, c.additional);
        }
        CRenderGraphNodeTypeInfo::DestroyNode(&engine.Engine(), node);
    }
    EXPECT_TRUE(renderer.m_works.empty()) << "the indirect pass does not go the table way";
    engine.Engine().SetRenderer(nullptr);
}

} // namespace
} // namespace wexo::impl_qhgl
