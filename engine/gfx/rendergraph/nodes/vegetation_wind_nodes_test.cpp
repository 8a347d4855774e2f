// The per-view field nodes: which view, shader and depth they hand to the wind and snow passes, and when
// they do not.
#include "engine/gfx/rendergraph/nodes/vegetation_wind_nodes.h"

#include <string>

#include "engine/gfx/device/texture.h"
#include "engine/gfx/rendergraph/nodes/node_device_test.h"
#include "engine/gfx/shader/shader.h"

namespace wexo::impl_qhgl::test {
namespace {

using VegetationWindTest = NodeDeviceTest;
constexpr std::uint32_t kViewObject = 0x71E40004u;
constexpr std::uint32_t kShaderObject = 0x5AADE001u;

class CWindRenderer final : public CRenderGraphRenderer {
public:
    void RunGrassVertexDisplacementPass(CRenderGraphFrameContext*, std::uint32_t slot,
                                        qhgl::CShader* shader) override {
        m_log.push_back("grass " + std::to_string(slot));
        m_shader = shader;
    }
    void RunTree2WindPass(CRenderGraphFrameContext*, std::uint32_t slot, qhgl::CShader*) override {
        m_log.push_back("tree " + std::to_string(slot));
    }
    void RunSnowDeformPass(CRenderGraphFrameContext*, std::uint32_t slot, qhgl::CShader*,
                           const qhgl::S_TEXTURE* depth) override {
        m_log.push_back("snow " + std::to_string(slot) + (depth != nullptr ? " depth" : ""));
    }
    void ReleaseSnowDeformBuffers() override { m_log.push_back("release snow"); }
    void ReleaseGrassDisplacementBuffers() override { m_log.push_back("release grass"); }
    void ReleaseTreeWindBuffers() override { m_log.push_back("release tree"); }
    std::vector<std::string> m_log;
    qhgl::CShader* m_shader = nullptr;
};

TEST_F(VegetationWindTest, PassesGetTheViewAndShaderEvenInsideSkippedRegions) {
    CWindRenderer renderer;
    renderer.SetObjectAccess(&m_access);
    m_engine.Engine().SetRenderer(&renderer);
    ASSERT_NE(m_engine.AddNamedObject(kViewObject), nullptr);
    qhgl::CShader shader;
    m_access.m_shaders[m_engine.AddNamedObject(kShaderObject)] = &shader;
    t::CTestViewSettings settings;
    m_context.ViewSettings = &settings;
    m_context.ViewSlots[3] = &m_view;

    EXPECT_EQ(Make<CGrassVertexDisplacementTypeInfo>({}), nullptr) << "the view is required";
    auto* grass = static_cast<CVegetationWindNode*>(Make<CGrassVertexDisplacementTypeInfo>(
        {t::U32Value("ViewObjectNameHash", kViewObject), t::U8Value("ViewID", 9),
         t::U32Value("GrassVertexDisplacementShaderObjectNameHash", kShaderObject)}));
    ASSERT_NE(grass, nullptr);
    EXPECT_EQ(grass->GetWord(), 1u << 24) << "three bits: 9 is view 1";
    renderer.ViewOffset = 2;
    renderer.WorkFlags = kWorkFlagSkip;
    EXPECT_TRUE(Run(grass));
    EXPECT_EQ(renderer.m_shader, &shader);
    CRenderGraphNode* tree =
        Make<CTree2WindTypeInfo>({t::U32Value("ViewObjectNameHash", kViewObject), t::U8Value("ViewID", 1),
                                  t::U32Value("Tree2WindShaderObjectNameHash", kShaderObject)});
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(Run(tree));
    EXPECT_EQ(renderer.m_log, (std::vector<std::string>{"grass 3", "tree 3"}));

    m_context.ViewSettings = nullptr;
    EXPECT_FALSE(Run(grass)) << "no view settings";
    m_context.ViewSettings = &settings;
    CRenderGraphNode* unresolved =
        Make<CTree2WindTypeInfo>({t::U32Value("ViewObjectNameHash", kViewObject),
                                  t::U32Value("Tree2WindShaderObjectNameHash", 0x404u)});
    ASSERT_NE(unresolved, nullptr) << "an unresolved shader still builds the node";
    EXPECT_FALSE(Run(unresolved));
    renderer.ViewOffset = 0;
    EXPECT_FALSE(Run(grass)) << "slot 1 is empty";

    renderer.m_log.clear();
    grass->OnDeviceReset(&m_engine.Engine());
    tree->OnDeviceReset(&m_engine.Engine());
    EXPECT_EQ(renderer.m_log, (std::vector<std::string>{"release grass", "release tree"}));
    m_context.ViewSettings = nullptr;
    m_context.ViewSlots[3] = nullptr;
    renderer.WorkFlags = 0;
    m_engine.Engine().SetRenderer(&m_renderer);
}

// Snow deformation runs only where terrain deformation is active, with the depth texture found once.
TEST_F(VegetationWindTest, SnowDeformNeedsActiveTerrainDeformationAndFindsItsDepthOnce) {
    CWindRenderer renderer;
    renderer.SetObjectAccess(&m_access);
    m_engine.Engine().SetRenderer(&renderer);
    ASSERT_NE(m_engine.AddNamedObject(kViewObject), nullptr);
    qhgl::CShader shader;
    m_access.m_shaders[m_engine.AddNamedObject(kShaderObject)] = &shader;
    qhgl::S_TEXTURE depthTexture{};
    CObject* depth = m_engine.Engine().FindObjectStrong(nullptr, kDepth);
    m_access.m_textures[depth] = &depthTexture;
    t::CTestViewSettings settings;
    m_context.ViewSettings = &settings;
    m_context.ViewSlots[1] = &m_view;

    auto* node = static_cast<CSnowDeformNode*>(
        Make<CSnowDeformTypeInfo>({t::U32Value("ViewObjectNameHash", kViewObject), t::U8Value("ViewID", 9),
                                   t::U32Value("SnowDeformShaderObjectNameHash", kShaderObject),
                                   t::U32Value("DepthTextureObjectNameHash", kDepth)}));
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(Run(node)) << "terrain deformation is off";
    settings.m_words[TypeHash("FlagEX")] = 1u << 20;
    m_view.m_terrainDeformRange = 50.0f;
    EXPECT_TRUE(Run(node));
    EXPECT_EQ(renderer.m_log, (std::vector<std::string>{"snow 1 depth"})) << "three bits: 9 is view 1";
    EXPECT_EQ(node->GetWord() & (CSnowDeformNode::kDepthLookedUp | CSnowDeformNode::kDepthMissing),
              CSnowDeformNode::kDepthLookedUp);
    node->OnDeviceReset(&m_engine.Engine());
    EXPECT_EQ(node->GetDepth(), nullptr);
    EXPECT_EQ(renderer.m_log.back(), "release snow");

    auto* missing = static_cast<CSnowDeformNode*>(
        Make<CSnowDeformTypeInfo>({t::U32Value("ViewObjectNameHash", kViewObject), t::U8Value("ViewID", 1),
                                   t::U32Value("SnowDeformShaderObjectNameHash", kShaderObject),
                                   t::U32Value("DepthTextureObjectNameHash", 0x404u)}));
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(Run(missing)) << "goes on without the depth texture";
    EXPECT_EQ(renderer.m_log.back(), "snow 1");
    EXPECT_NE(missing->GetWord() & CSnowDeformNode::kDepthMissing, 0u);
    CRenderGraphNode* noShader =
        Make<CSnowDeformTypeInfo>({t::U32Value("ViewObjectNameHash", kViewObject), t::U8Value("ViewID", 1)});
    ASSERT_NE(noShader, nullptr);
    EXPECT_FALSE(Run(noShader));
    EXPECT_EQ(Make<CSnowDeformTypeInfo>({}), nullptr) << "the view is required";

    depth->Release(nullptr, &m_engine.Engine());
    m_context.ViewSettings = nullptr;
    m_context.ViewSlots[1] = nullptr;
    m_engine.Engine().SetRenderer(&m_renderer);
}

} // namespace
} // namespace wexo::impl_qhgl::test
