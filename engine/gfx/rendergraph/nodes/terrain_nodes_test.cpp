// Terrain nodes: their required objects, view addressing and the cached objects of the static terrain.
#include "engine/gfx/rendergraph/nodes/terrain_nodes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/gfx/rendergraph/render_graph_renderer.h"
#include "testing/rendergraph/render_graph_test_support.h"
#include "testing/rendergraph/render_graph_writer.h"

namespace wexo::impl_qhgl {
namespace {

namespace t = qhgl::test;

class CTerrainRenderer final : public CRenderGraphRenderer {
public:
    std::uint32_t RunStaticTerrainSteps(const S_STATIC_TERRAIN_WORK& work) override {
        m_flags.push_back(work.flag);
        return m_draws;
    }
    void RunTerrainCopyToTextureAtlas(CRenderGraphFrameContext*, std::uint32_t slot) override {
        m_copies.push_back(slot);
    }
    std::vector<std::uint32_t> m_flags;
    std::vector<std::uint32_t> m_copies;
    std::uint32_t m_draws = 3;
};

class CTerrainView final : public t::CTestRenderGraphView {
public:
    bool HasTerrainForViewSetting() const override { return m_terrain; }
    bool TerrainNeedsUtilityMaps() const override { return true; }
    bool HasTerrainDrawLists() const override { return m_lists; }
    bool m_terrain = true;
    bool m_lists = false;
};

CRenderGraphNode* Make(CRenderGraphNodeTypeInfo& info, CEngine* engine,
                       const std::vector<t::S_STORED_VALUE>& values) {
    std::vector<S_PARAMETER_RECORD> records;
    for (const auto& v : values)
        records.push_back(S_PARAMETER_RECORD{v.typeCode, v.nameHash, nullptr, 0, v.bytes.data()});
    const CParameterList list{static_cast<std::uint32_t>(records.size()), records.data()};
    return info.CreateRenderNode(engine, &list);
}

TEST(TerrainNodes, RequiredObjectsViewsAndCachedMaps) {
    t::CRenderGraphEngine engine;
    ASSERT_TRUE(engine.Open(
        std::filesystem::path(::testing::TempDir()) / ("rgraph_terrain_" + std::to_string(::getpid())), {}));
    for (std::uint32_t hash : {0x100u, 0x200u, 0x300u})
        ASSERT_NE(engine.AddNamedObject(hash), nullptr);
    CTerrainRenderer renderer;
    engine.Engine().SetRenderer(&renderer);
    CTerrainView view;
    t::CTestViewSettings settings;
    CRenderGraphFrameContext context;
    context.ViewSlots[1] = &view;
    context.ViewSettings = &settings;

    CTerrainCopyToTextureAtlasTypeInfo copyInfo;
    CRenderGraphNode* copy = Make(copyInfo, &engine.Engine(),
                                  {t::U32Value("ViewObjectNameHash", 0x100u), t::U8Value("ViewID", 9)});
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<CTerrainCopyToTextureAtlasNode*>(copy)->GetWord(), 0x01000000u)
        << "9 is stored as 1";
    EXPECT_FALSE(copy->Execute(&engine.Engine(), 1, &context)) << "FlagEX2 bit 23 clear";
    settings.m_words[TypeHash("FlagEX2")] = 1u << 23;
    EXPECT_TRUE(copy->Execute(&engine.Engine(), 1, &context));
    EXPECT_EQ(renderer.m_copies, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(Make(copyInfo, &engine.Engine(), {}), nullptr) << "the view object is required";

    CStaticTerrainTypeInfo info;
    EXPECT_EQ(Make(info, &engine.Engine(),
                   {t::U32Value("ViewObjectNameHash", 0x100u), t::U32Value("MRTObjectNameHash", 0x999u)}),
              nullptr)
        << "a texture-set hash that names no object";
    CRenderGraphNode* terrain =
        Make(info, &engine.Engine(),
             {t::U32Value("ViewObjectNameHash", 0x100u), t::U32Value("UtilMapObjectNameHash", 0x200u),
              t::U8Value("ViewID", 1), t::U8Value("Flag", 0x81),
              t::U32Value("Util2MapObjectNameHash", 0x777u), t::U32Value("Util3MapObjectNameHash", 0x300u)});
    ASSERT_NE(terrain, nullptr);
    auto* node = static_cast<CStaticTerrainNode*>(terrain);
    EXPECT_TRUE(terrain->Execute(&engine.Engine(), 1, &context));
    EXPECT_EQ(renderer.m_flags, (std::vector<std::uint32_t>{0x81}));
    EXPECT_NE(node->GetWord() & CStaticTerrainNode::kLookupFailed, 0u)
        << "a missing utility map stops the lookups";
    EXPECT_NE(node->GetWord() & CStaticTerrainNode::kResolved, 0u);
    view.m_terrain = false;
    EXPECT_FALSE(terrain->Execute(&engine.Engine(), 1, &context)) << "no terrain and no terrain draw lists";
    view.m_lists = true;
    renderer.m_draws = 0;
    EXPECT_FALSE(terrain->Execute(&engine.Engine(), 1, &context)) << "nothing drawn";
    terrain->OnDeviceReset(&engine.Engine());
    EXPECT_EQ(node->GetWord() & CStaticTerrainNode::kResolved, 0u);
    CRenderGraphNodeTypeInfo::DestroyNode(&engine.Engine(), terrain);
    CRenderGraphNodeTypeInfo::DestroyNode(&engine.Engine(), copy);
    engine.Engine().SetRenderer(nullptr);
}

} // namespace
} // namespace wexo::impl_qhgl
