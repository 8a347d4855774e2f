// The "LightPass" node: its parameters, what it needs, the lights it walks and the passes it hands on, and
// the shadow-only variant of renderer mode 1.
#include "engine/gfx/rendergraph/nodes/light_pass_node.h"

#include <vector>

#include "engine/gfx/rendergraph/nodes/light_pass_plan.h"
#include "engine/gfx/rendergraph/nodes/node_device_test.h"
#include "engine/gfx/shader/shader.h"

namespace wexo::impl_qhgl::test {
namespace {

using LightPassNodeTest = NodeDeviceTest;
constexpr std::uint32_t kViewObject = 0x71E40004u;
constexpr std::uint32_t kShaderObject = 0x5AADE011u;

class CLightRenderer final : public CRenderGraphRenderer {
public:
    bool RunLightPassLights(const S_LIGHT_PASS_WORK& work) override {
        m_runs.push_back(Copy(work));
        return true;
    }
    bool RunLightPassShadowOnly(const S_LIGHT_PASS_WORK& work) override {
        ++m_shadowOnly;
        m_exclusion = work.exclusionMask;
        return true;
    }
    struct S_RUN {
        std::uint32_t exclusion;
        bool ownCasters;
        std::vector<S_LIGHT_PASS_LIGHT> lights;
        std::vector<S_LIGHT_PASS> passes;
    };
    static S_RUN Copy(const S_LIGHT_PASS_WORK& work) {
        S_RUN run{work.exclusionMask, work.ownCasters, {}, {}};
        run.lights.assign(work.lights, work.lights + work.lightCount);
        std::uint32_t passCount = 0;
        for (const S_LIGHT_PASS_LIGHT& light : run.lights) {
            passCount = std::max(passCount, light.firstPass + light.passCount);
        }
        run.passes.assign(work.passes, work.passes + passCount);
        return run;
    }
    std::vector<S_RUN> m_runs;
    int m_shadowOnly = 0;
    std::uint32_t m_exclusion = 0;
};

TEST_F(LightPassNodeTest, WalksTheGroupsLightsAndHandsOnTheirPasses) {
    CLightRenderer renderer;
    renderer.SetDevice(m_device);
    renderer.SetObjectAccess(&m_access);
    m_engine.Engine().SetRenderer(&renderer);
    ASSERT_NE(m_engine.AddNamedObject(kViewObject), nullptr);
    qhgl::CShader shader;
    m_access.m_shaders[m_engine.AddNamedObject(kShaderObject)] = &shader;

    EXPECT_EQ(Make<CLightPassTypeInfo>({t::U32Value("LightGroupID", 1)}), nullptr) << "the view is required";
    std::vector<t::S_STORED_VALUE> values = {
        t::U32Value("ViewObjectNameHash", kViewObject),
        t::U8Value("ViewID", 0x81),
        t::U32Value("GBufferD1TextureObjectNameHash", kDepth),
        t::U32Value("GBufferNSTextureObjectNameHash", kColour[0]),
        t::U32Value("LightPassShaderObjectHash", kShaderObject),
        t::U32Value("LightGroupID", 1),
        Hashes("ParallelStencilLightGroupMask", {21, 22}),
    };
    auto* node = static_cast<CLightPassNode*>(Make<CLightPassTypeInfo>(values));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetFlags(), 1u | (1u << 24)) << "seven bits of the view id";
    EXPECT_EQ(node->GetStencilMasks()[1], 22u);

    // Lights: 0 parallel of group 1 with sub-light 1 lit; 1 point light of group 2 (excluded); 2 a black
    // point light of group 1 (no pass); 3 a spot light of group 1.
    using E = t::CTestRenderGraphView::S_LIGHT_ENTRY;
    E parallel{1, 1, {}};
    parallel.colours[1][0] = 1.0f;
    E point{2, 2, {{1, 1, 1}}};
    E blackPoint{2, 1, {}};
    E spot{3, 1, {{0, 0, 1}}};
    m_view.m_entries = {parallel, point, blackPoint, spot};
    m_view.m_lights.resize(4);
    m_view.m_countWord = 4;

    EXPECT_FALSE(Run(node)) << "view slot 1 is empty";
    m_context.ViewSlots[1] = &m_view;
    ASSERT_TRUE(Run(node));
    ASSERT_EQ(renderer.m_runs.size(), 1u);
    const CLightRenderer::S_RUN& run = renderer.m_runs[0];
    EXPECT_EQ(run.exclusion, ~1u);
    EXPECT_TRUE(run.ownCasters) << "without view settings every caster set is drawn";
    ASSERT_EQ(run.lights.size(), 3u);
    EXPECT_EQ(run.lights[0].index, 0u);
    EXPECT_EQ(run.lights[0].passCount, 2u) << "the main pass and sub-light 1";
    EXPECT_EQ(run.lights[1].index, 2u);
    EXPECT_EQ(run.lights[1].passCount, 0u) << "a black point light keeps its shadow but draws no pass";
    EXPECT_EQ(run.lights[2].kind, 3u);
    ASSERT_EQ(run.passes.size(), 3u);
    EXPECT_EQ(run.passes[1], (S_LIGHT_PASS{1, true, 21, -1}));

    // A view-setting light group of 2 replaces the node's, and its flag word switches the casters.
    t::CTestViewSettings settings;
    settings.m_words[TypeHash("LightGroupID")] = 2;
    settings.m_words[TypeHash("Flag")] = 1u << 12;
    m_context.ViewSettings = &settings;
    ASSERT_TRUE(Run(node));
    EXPECT_EQ(renderer.m_runs[1].exclusion, ~2u);
    EXPECT_FALSE(renderer.m_runs[1].ownCasters);
    ASSERT_EQ(renderer.m_runs[1].lights.size(), 1u);
    EXPECT_EQ(renderer.m_runs[1].lights[0].index, 1u);

    renderer.ModeWord = 1;
    EXPECT_TRUE(Run(node));
    EXPECT_EQ(renderer.m_shadowOnly, 1) << "renderer mode 1 runs the shadow-only variant";
    EXPECT_EQ(renderer.m_runs.size(), 2u);
    renderer.ModeWord = 0;

    values[4] = t::U32Value("LightPassShaderObjectHash", 0x404u);
    CRenderGraphNode* noShader = Make<CLightPassTypeInfo>(values);
    ASSERT_NE(noShader, nullptr) << "a missing shader still builds the node";
    EXPECT_FALSE(Run(noShader));
    EXPECT_EQ(renderer.m_runs.size(), 2u);
    m_engine.Engine().SetRenderer(&m_renderer);
}

} // namespace
} // namespace wexo::impl_qhgl::test
