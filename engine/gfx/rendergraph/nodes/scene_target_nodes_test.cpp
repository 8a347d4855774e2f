// Scene target nodes on the recording device: pushes and pops of the named targets, their checks, the clear
// and the invalid-value pass.
#include "engine/gfx/rendergraph/nodes/scene_target_nodes.h"

#include "engine/gfx/rendergraph/nodes/node_device_test.h"

namespace wexo::impl_qhgl::test {
namespace {

using SceneTargetTest = NodeDeviceTest;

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
    // The current colour target alone, or a first colour entry that names nothing, keeps the current set's
    // target 0: that target is pushed again and popped by the pair.
    auto* empty = static_cast<CBeginSceneNode*>(
        Make<CBeginSceneTypeInfo>({t::U8Value("Flag", 0x02), t::U8Value("ColorRenderTargetNum", 1)}));
    ASSERT_NE(empty, nullptr);
    for (CBeginSceneNode* keeping : {current, empty}) {
        const int top = m_device->m_renderTargetTopIndex;
        Run(keeping);
        EXPECT_EQ(keeping->GetWord() & CBeginSceneNode::kInvalid, 0u);
        ASSERT_EQ(m_device->m_renderTargetTopIndex, top + 1);
        EXPECT_EQ(m_device->GetCurrentRenderTarget(0), m_base);
        Run(end);
        EXPECT_EQ(m_device->m_renderTargetTopIndex, top);
    }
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
} // namespace wexo::impl_qhgl::test
