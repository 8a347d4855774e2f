// Culling nodes: view addressing with three bits, their requirements and the decal bits they publish.
#include "engine/gfx/rendergraph/nodes/culling_nodes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/rendergraph/render_graph_test_support.h"
#include "testing/rendergraph/render_graph_writer.h"

namespace wexo::impl_qhgl {
namespace {

namespace t = qhgl::test;

class CCullingRenderer final : public CRenderGraphRenderer {
public:
    bool RunLightDecalCulling(const S_CULLING_WORK& work) override {
        m_slots.push_back(work.viewSlot);
        m_rainDrops.push_back(work.rainDrop);
        *work.secondDecalSet = m_secondSet;
        return m_answer;
    }
    std::vector<std::uint32_t> m_slots;
    std::vector<CObject*> m_rainDrops;
    bool m_answer = true;
    bool m_secondSet = false;
};

class CullingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_engine.Open(std::filesystem::path(::testing::TempDir()) /
                                      ("rgraph_culling_" + std::to_string(::getpid())),
                                  {}));
        ASSERT_NE(m_engine.AddNamedObject(kView), nullptr);
        m_rain = m_engine.AddNamedObject(kRain);
        m_engine.Engine().SetRenderer(&m_renderer);
        for (int slot : {1, 9})
            m_context.ViewSlots[slot] = &m_view;
    }
    void TearDown() override {
        for (CRenderGraphNode* node : m_nodes)
            CRenderGraphNodeTypeInfo::DestroyNode(&m_engine.Engine(), node);
        m_engine.Close();
    }
    CRenderGraphNode* Make(S_CULLING_WORK::E_KIND kind, std::vector<t::S_STORED_VALUE> values) {
        CCullingTypeInfo info(kind);
        std::vector<S_PARAMETER_RECORD> records;
        for (const auto& v : values)
            records.push_back(S_PARAMETER_RECORD{v.typeCode, v.nameHash, nullptr, 0, v.bytes.data()});
        const CParameterList list{static_cast<std::uint32_t>(records.size()), records.data()};
        CRenderGraphNode* node = info.CreateRenderNode(&m_engine.Engine(), &list);
        if (node)
            m_nodes.push_back(node);
        return node;
    }
    bool Run(CRenderGraphNode* node) { return node->Execute(&m_engine.Engine(), 1, &m_context); }

    static constexpr std::uint32_t kView = 0x71E40002u;
    static constexpr std::uint32_t kRain = 0x4A140001u;
    t::CRenderGraphEngine m_engine;
    CCullingRenderer m_renderer;
    t::CTestRenderGraphView m_view;
    t::CTestViewSettings m_settings;
    CRenderGraphFrameContext m_context;
    CObject* m_rain = nullptr;
    std::vector<CRenderGraphNode*> m_nodes;
};

TEST_F(CullingTest, ViewIdKeepsThreeBitsAndTheViewObjectIsRequired) {
    EXPECT_EQ(Make(S_CULLING_WORK::E_CLUSTER_LIGHTS, {t::U8Value("ViewID", 1)}), nullptr);
    CRenderGraphNode* lights = Make(S_CULLING_WORK::E_CLUSTER_LIGHTS,
                                    {t::U32Value("ViewObjectNameHash", kView), t::U8Value("ViewID", 9)});
    ASSERT_NE(lights, nullptr);
    EXPECT_TRUE(Run(lights)) << "cluster lights run without view settings";
    EXPECT_EQ(m_renderer.m_slots, (std::vector<std::uint32_t>{1})) << "ViewID 9 reaches slot 1";
    m_renderer.m_answer = false;
    EXPECT_FALSE(Run(lights)) << "the work's answer";
    CRenderGraphNode* tiles = Make(S_CULLING_WORK::E_TILE_LIGHTS,
                                   {t::U32Value("ViewObjectNameHash", kView), t::U8Value("ViewID", 1)});
    EXPECT_FALSE(Run(tiles)) << "no view settings";
    m_context.ViewSettings = &m_settings;
    EXPECT_FALSE(Run(tiles)) << "the two depth textures are required at run time";
    EXPECT_FALSE(Run(lights));
    EXPECT_FALSE(lights->Execute(&m_engine.Engine(), 1, nullptr));
}

TEST_F(CullingTest, DecalCullingPublishesItsBits) {
    m_context.ViewSettings = &m_settings;
    const auto decals = [&](std::uint32_t target) {
        return Make(S_CULLING_WORK::E_CLUSTER_DECALS,
                    {t::U32Value("ViewObjectNameHash", kView), t::U8Value("ViewID", 1),
                     t::U32Value("RainDropObjectNameHash", kRain), t::U32Value("CullingTargetType", target)});
    };
    for (std::uint32_t target : {2u, 3u}) {
        m_renderer.WorkFlags = 0;
        EXPECT_FALSE(Run(decals(target)));
        EXPECT_EQ(m_renderer.WorkFlags, 0u) << target;
    }
    m_renderer.m_secondSet = true;
    EXPECT_TRUE(Run(decals(0)));
    EXPECT_EQ(m_renderer.WorkFlags, kWorkFlagDecals | kWorkFlagSecondDecals);
    EXPECT_EQ(m_renderer.m_rainDrops.back(), m_rain);
    m_renderer.WorkFlags = 0;
    m_renderer.m_secondSet = false;
    EXPECT_TRUE(Run(decals(1)));
    EXPECT_EQ(m_renderer.WorkFlags, kWorkFlagDecals2);
    EXPECT_EQ(m_renderer.m_rainDrops.back(), nullptr) << "the rain drops go with target type 0 only";
    m_renderer.WorkFlags = kWorkFlagSkip;
    EXPECT_FALSE(Run(decals(0))) << "skipping";
}

} // namespace
} // namespace wexo::impl_qhgl
