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
    std::vector<S_NODE_PASS_WORK> m_works;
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

} // namespace
} // namespace wexo::impl_qhgl
