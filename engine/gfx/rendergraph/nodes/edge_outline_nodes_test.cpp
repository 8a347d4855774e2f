// The contour nodes on the recording device: the edge composite and its hand-over bit, the lazy targets, the
// restored device state, and the outline pass's required inputs.
#include "engine/gfx/rendergraph/nodes/edge_outline_nodes.h"

#include "engine/gfx/device/texture.h"
#include "engine/gfx/rendergraph/nodes/node_device_test.h"

namespace wexo::impl_qhgl::test {
namespace {

using EdgeOutlineTest = NodeDeviceTest;
constexpr std::uint32_t kViewObject = 0x71E40002u;

TEST(EdgeOutlineValues, CompositeStateWordCoversTheCurrentTargets) {
    EXPECT_EQ(EdgeCompositeStateWord(1), ((1ull << 48) | 1ull | 0x5040050400ull) << 8);
    EXPECT_EQ(EdgeCompositeStateWord(3) >> 56, 7u) << "colour writes of three targets";
    EXPECT_EQ(EdgeCompositeStateWord(3) >> 8 & 0xFF, 7u) << "blending of three targets";
}

int CountStretches(const std::vector<std::vector<u32>>& commands) {
    int n = 0;
    for (const auto& command : commands) {
        n += qhgl::TokenOpcode(command[0]) == dl::StretchRect ? 1 : 0;
    }
    return n;
}

TEST_F(EdgeOutlineTest, EdgeCompositeWaitsForItsBitAndThePostEffects) {
    ASSERT_NE(m_engine.AddNamedObject(kViewObject), nullptr);
    t::CTestViewSettings settings;
    settings.m_words[TypeHash("SelectedObjectsVisiblityFlag")] = 1u << 16;
    m_context.ViewSettings = &settings;
    CObject* composite = m_engine.Engine().FindObjectStrong(nullptr, kColour[1]);
    qhgl::S_TEXTURE compositeTexture{};
    m_access.m_textures[composite] = &compositeTexture;

    EXPECT_EQ(Make<CEdgePassTypeInfo>({}), nullptr) << "the view is required";
    auto* node = static_cast<CEdgePassNode*>(
        Make<CEdgePassTypeInfo>({t::U32Value("ViewObjectNameHash", kViewObject), t::U8Value("ViewID", 8),
                                 t::U32Value("CompositeEdgeRenderTargetObjectNameHash", kColour[1])}));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetWord() >> 24, 0u) << "three bits of the view id: 8 is view 0";

    // Nothing pending: the instance draws edges, which need shaders and inputs it does not have.
    m_device->m_cullMode = 2;
    EXPECT_FALSE(Run(node));
    EXPECT_EQ(node->GetWord() & CEdgePassNode::kResolved, CEdgePassNode::kResolved);
    EXPECT_EQ(node->GetObject(CEdgePassNode::E_COMPOSITE), composite);
    EXPECT_EQ(m_device->m_cullMode, 2) << "cull mode restored";
    EXPECT_EQ(m_device->m_depthTestEnable, 1);

    // Pending, but the settings want the composite after the post effects: deferred.
    m_renderer.WorkFlags = kWorkFlagEdgeCompositePending;
    settings.m_words[TypeHash("SelectedObjectsVisiblityFlag")] |= 1u << 15;
    const u32* from = m_device->WritePosition();
    EXPECT_FALSE(Run(node));
    EXPECT_EQ(CountStretches(Commands(from)), 0);
    EXPECT_EQ(m_renderer.WorkFlags, kWorkFlagEdgeCompositePending);
    // Once they ran, the collected edges go over the scene and the bit is taken.
    m_renderer.WorkFlags |= kWorkFlagPostEffectsApplied;
    from = m_device->WritePosition();
    EXPECT_TRUE(Run(node));
    EXPECT_EQ(CountStretches(Commands(from)), 1) << "no silhouette: the edges alone";
    EXPECT_EQ(m_renderer.WorkFlags & kWorkFlagEdgeCompositePending, 0u);
    EXPECT_EQ(m_device->m_colorWriteAlpha[0], 1) << "alpha writes of target 0 back on";

    // Settings without the edge bit switch the node off.
    settings.m_words[TypeHash("SelectedObjectsVisiblityFlag")] = 0;
    m_renderer.WorkFlags = kWorkFlagEdgeCompositePending;
    EXPECT_FALSE(Run(node));
    EXPECT_EQ(m_renderer.WorkFlags, kWorkFlagEdgeCompositePending);

    // A reset lets go of the lazy target and finds it again.
    node->OnDeviceReset(&m_engine.Engine());
    EXPECT_EQ(node->GetObject(CEdgePassNode::E_COMPOSITE), nullptr);
    EXPECT_EQ(node->GetWord() & CEdgePassNode::kResolved, 0u);
    composite->Release(nullptr, &m_engine.Engine());
    m_context.ViewSettings = nullptr;
    m_renderer.WorkFlags = 0;
}

TEST_F(EdgeOutlineTest, MissingLazyTargetsAreNotLookedForAgainUntilAReset) {
    ASSERT_NE(m_engine.AddNamedObject(kViewObject), nullptr);
    auto* node = static_cast<CEdgePassNode*>(
        Make<CEdgePassTypeInfo>({t::U32Value("ViewObjectNameHash", kViewObject),
                                 t::U32Value("GBufferSILTextureObjectNameHash", 0xABCDu)}));
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(Run(node));
    EXPECT_EQ(node->GetWord() & 3u, 3u) << "resolved, one not found";
    m_engine.AddNamedObject(0xABCDu);
    EXPECT_FALSE(Run(node));
    EXPECT_EQ(node->GetObject(CEdgePassNode::E_SIL), nullptr) << "no retry before a reset";
    node->OnDeviceReset(&m_engine.Engine());
    EXPECT_FALSE(Run(node));
    EXPECT_NE(node->GetObject(CEdgePassNode::E_SIL), nullptr);
}

TEST_F(EdgeOutlineTest, OutlineNeedsItsSettingsBitAndEveryInput) {
    ASSERT_NE(m_engine.AddNamedObject(kViewObject), nullptr);
    t::CTestViewSettings settings;
    m_context.ViewSettings = &settings;
    CRenderGraphNode* node =
        Make<COutlineAdditionTypeInfo>({t::U32Value("ViewObjectNameHash", kViewObject),
                                        t::U32Value("SceneTextureObjectNameHash", kColour[0]),
                                        t::U32Value("SceneBufferTextureObjectNameHash", kColour[1])});
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(Run(node)) << "FlagEX bit 2 clear";
    settings.m_words[TypeHash("FlagEX")] = 1u << 2;
    const u32* from = m_device->WritePosition();
    EXPECT_FALSE(Run(node)) << "no outline shader";
    EXPECT_TRUE(Commands(from).empty()) << "nothing recorded without its inputs";
    m_context.ViewSettings = nullptr;
    EXPECT_FALSE(Run(node)) << "no settings";
    EXPECT_EQ(Make<COutlineAdditionTypeInfo>({}), nullptr);
}

} // namespace
} // namespace wexo::impl_qhgl::test
