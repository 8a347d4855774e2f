// The render-node registration entries and their runs: every kind under its hash and category, the two kinds
// with creation settings, and refusals.
#include "engine/gfx/rendergraph/render_node_registration.h"

#include <gtest/gtest.h>

#include "engine/gfx/rendergraph/nodes/table_pass_nodes.h"
#include "engine/gfx/rendergraph/render_graph_node.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

class RegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(IsSuccess(m_engine.BeginTypeRegistration(128)));
        ASSERT_TRUE(IsSuccess(m_engine.RegisterTypeInfo(kTypeInfoRootHash, &m_root)));
        ASSERT_TRUE(IsSuccess(m_engine.RegisterTypeInfo(m_renderNode.GetTypeHash(), &m_renderNode)));
    }
    void TearDown() override {
        m_engine.EndTypeRegistration();
        m_engine.Shutdown();
    }
    qhgl::test::CTestAllocator m_heap;
    CNullTypeInfo<kTypeInfoRootHash, 0, 0> m_root{"TypeInfo", ""};
    CNullTypeInfo<kRenderNodeCategoryHash, kTypeInfoRootHash, 0> m_renderNode{"RenderNode", ""};
    CEngine m_engine{S_ENGINE_SETUP{&m_heap, nullptr, nullptr, nullptr, 0}};
};

TEST_F(RegistrationTest, EveryKindRegistersUnderItsCategoryWithTheApplicationSettings) {
    const S_RENDER_NODE_SETTINGS settings; // the application's: -1 and 0
    ASSERT_TRUE(IsSuccess(RegisterRenderNodeKinds(&m_engine, &settings)));
    std::size_t steps = 0;
    for (std::uint32_t run = 0; run < E_RENDER_NODE_RUN_COUNT; ++run) {
        std::size_t count = 0;
        GetRenderNodeRegistrationSteps(static_cast<E_RENDER_NODE_RUN>(run), &count);
        steps += count;
    }
    EXPECT_EQ(steps, 55u + 7u) << "55 kinds and the seven categories";
    for (const S_RENDER_NODE_KIND& kind : kRenderNodeKinds) {
        auto* info = dynamic_cast<CRenderGraphNodeTypeInfo*>(m_engine.FindTypeInfo(kind.typeHash));
        ASSERT_NE(info, nullptr) << kind.name;
        EXPECT_STREQ(info->GetKindName(), kind.name);
        EXPECT_EQ(info->GetTypeHash(), kind.typeHash);
        EXPECT_EQ(info->GetParentCount(), 1u);
        EXPECT_EQ(info->GetParentTypeHash(0), kind.categoryHash);
        EXPECT_NE(m_engine.FindTypeInfo(kind.categoryHash), nullptr) << kind.name;
        EXPECT_EQ(ComputeTypePathHash(info, &m_engine), kind.typeHash) << kind.name;
    }
    auto* apply = dynamic_cast<CApplyTypeInfo*>(m_engine.FindTypeInfo(RenderNodeHash(E_RENDER_NODE_APPLY)));
    ASSERT_NE(apply, nullptr);
    EXPECT_EQ(apply->GetSetting(0), -1);
    EXPECT_EQ(apply->GetSetting(1), 0);
    auto* layout = dynamic_cast<CStaticScreenLayoutTypeInfo*>(
        m_engine.FindTypeInfo(RenderNodeHash(E_RENDER_NODE_STATICSCREENLAYOUT)));
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetSetting(), 0);

    // The plain entry of a kind already registered is refused; its own static holds the defaults.
    EXPECT_FALSE(IsSuccess(RegisterApplyNodeKind(&m_engine)));
    // An entry called again keeps the values of its first call and is refused as a duplicate.
    const std::int32_t other[2] = {7, 8};
    EXPECT_FALSE(IsSuccess(RegisterApplyNodeKindWithSettings(&m_engine, other)));
    EXPECT_EQ(apply->GetSetting(0), -1);
    EXPECT_FALSE(IsSuccess(RegisterRenderNodeRun(&m_engine, E_RENDER_NODE_RUN_RENDER_TARGET, nullptr)))
        << "a run stops at its first refusal";
}

TEST_F(RegistrationTest, NullOptionsTakeThePlainEntries) {
    ASSERT_TRUE(IsSuccess(RegisterRenderNodeKinds(&m_engine, nullptr)));
    auto* apply = dynamic_cast<CApplyTypeInfo*>(m_engine.FindTypeInfo(RenderNodeHash(E_RENDER_NODE_APPLY)));
    ASSERT_NE(apply, nullptr);
    EXPECT_EQ(apply->GetSetting(0), 0);
    EXPECT_EQ(apply->GetSetting(1), 1);
    auto* layout = dynamic_cast<CStaticScreenLayoutTypeInfo*>(
        m_engine.FindTypeInfo(RenderNodeHash(E_RENDER_NODE_STATICSCREENLAYOUT)));
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetSetting(), 1);
}

} // namespace
} // namespace wexo::impl_qhgl
