// The "GBufferEdit" node: what it needs, which passes it hands on with which targets and shaders, and the
// renderer request bits it consumes.
#include "engine/gfx/rendergraph/nodes/gbuffer_edit_node.h"

#include <cstring>

#include "engine/gfx/rendergraph/nodes/gbuffer_edit_plan.h"
#include "engine/gfx/rendergraph/nodes/node_device_test.h"
#include "engine/gfx/shader/shader.h"

namespace wexo::impl_qhgl::test {
namespace {

using GBufferEditNodeTest = NodeDeviceTest;
constexpr std::uint32_t kViewObject = 0x71E40004u;
constexpr std::uint32_t kDecal = 0x5AADE001u;
constexpr std::uint32_t kPb2Decal = 0x5AADE002u;
constexpr std::uint32_t kSnow = 0x5AADE003u;

class CEditRenderer final : public CRenderGraphRenderer {
public:
    bool RunGBufferEditPasses(const S_GBUFFER_EDIT_WORK& work) override {
        m_works.push_back(work);
        return true;
    }
    std::vector<S_GBUFFER_EDIT_WORK> m_works;
};

TEST_F(GBufferEditNodeTest, ChoosesPassesHandsThemOnAndConsumesRequests) {
    CEditRenderer renderer;
    renderer.SetDevice(m_device);
    renderer.SetObjectAccess(&m_access);
    m_engine.Engine().SetRenderer(&renderer);
    ASSERT_NE(m_engine.AddNamedObject(kViewObject), nullptr);
    qhgl::CShader decal;
    qhgl::CShader pb2Decal;
    qhgl::CShader snow;
    m_access.m_shaders[m_engine.AddNamedObject(kDecal)] = &decal;
    m_access.m_shaders[m_engine.AddNamedObject(kPb2Decal)] = &pb2Decal;
    m_access.m_shaders[m_engine.AddNamedObject(kSnow)] = &snow;
    t::CTestViewSettings settings;
    m_context.ViewSettings = &settings;

    EXPECT_EQ(Make<CGBufferEditTypeInfo>({t::U32Value("DrawType", 1)}), nullptr) << "the view is required";
    // The two test colour targets stand for the G-buffer and its edit copies.
    const std::vector<t::S_STORED_VALUE> targets = {
        t::U32Value("ViewObjectNameHash", kViewObject),
        t::U32Value("GBufferD1TextureObjectNameHash", kDepth),
        t::U32Value("GBufferABTextureObjectNameHash", kColour[0]),
        t::U32Value("GBufferRSTextureObjectNameHash", kColour[0]),
        t::U32Value("GBufferNSTextureObjectNameHash", kColour[0]),
        t::U32Value("GBufferEditABTextureObjectNameHash", kColour[1]),
        t::U32Value("GBufferEditRSTextureObjectNameHash", kColour[1]),
        t::U32Value("GBufferEditNSTextureObjectNameHash", kColour[1]),
        t::U32Value("GBufferEditEMTextureObjectNameHash", kColour[1]),
        t::U32Value("GBufferEditDeferredDecalShaderObjectNameHash", kDecal),
        t::U32Value("GBufferEditPB2DeferredDecalShaderObjectNameHash", kPb2Decal),
        t::U32Value("GBufferEditSnowCoverShaderObjectNameHash", kSnow),
    };
    CRenderGraphNode* node = Make<CGBufferEditTypeInfo>(targets);
    ASSERT_NE(node, nullptr);

    renderer.WorkFlags = 0;
    EXPECT_FALSE(Run(node)) << "draw type 0 without a request, no snow and no screen map";
    EXPECT_TRUE(renderer.m_works.empty());

    renderer.WorkFlags = kEditRequestDecalsFirst | kEditSecondDecalSet;
    m_view.m_parameters[TypeHash("SnowRateScale")] = 0.5f;
    m_view.m_parameters[TypeHash("SnowNormalBlurSamplingNum")] = 2.0f;
    EXPECT_TRUE(Run(node));
    ASSERT_EQ(renderer.m_works.size(), 1u);
    const S_GBUFFER_EDIT_WORK& first = renderer.m_works[0];
    EXPECT_TRUE(first.decal);
    EXPECT_TRUE(first.snow);
    EXPECT_FALSE(first.screenMap) << "no screen-map object in this build";
    EXPECT_TRUE(first.secondDecalSet);
    EXPECT_EQ(first.decalShader, &decal);
    EXPECT_EQ(first.snowShader, &snow);
    EXPECT_EQ(first.ab, m_colour[0]);
    EXPECT_EQ(first.editAb, m_colour[1]);
    EXPECT_EQ(first.d1, m_depth);
    EXPECT_EQ(renderer.WorkFlags, 0u) << "bits 7 and 8 are consumed";

    // Renderer mode 1: the PB2 decal shader; its snow amount is the second float, absent here, so no snow.
    renderer.ModeWord = 1;
    renderer.WorkFlags = kEditRequestDecalsFirst;
    EXPECT_TRUE(Run(node));
    ASSERT_EQ(renderer.m_works.size(), 2u);
    EXPECT_EQ(renderer.m_works[1].decalShader, &pb2Decal);
    EXPECT_EQ(renderer.m_works[1].snowShader, nullptr) << "no PB2 snow shader";
    EXPECT_FALSE(renderer.m_works[1].snow);
    EXPECT_EQ(renderer.m_works[1].rendererMode, 1u);

    renderer.WorkFlags = kWorkFlagSkip | kEditRequestDecalsFirst;
    EXPECT_FALSE(Run(node)) << "inside a skipped region";
    EXPECT_EQ(renderer.WorkFlags & kEditRequestDecalsFirst, kEditRequestDecalsFirst)
        << "a skipped execute does not reach the choice";
    renderer.WorkFlags = kEditRequestDecalsFirst;
    m_context.ViewSettings = nullptr;
    EXPECT_FALSE(Run(node)) << "no view settings";
    m_context.ViewSettings = &settings;

    // A missing edit copy skips the whole edit.
    std::vector<t::S_STORED_VALUE> partial = targets;
    partial[8] = t::U32Value("GBufferEditEMTextureObjectNameHash", 0);
    CRenderGraphNode* missing = Make<CGBufferEditTypeInfo>(partial);
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(Run(missing));
    EXPECT_EQ(renderer.m_works.size(), 2u);

    // Draw type 1 answers request bit 9.
    std::vector<t::S_STORED_VALUE> second = targets;
    second.push_back(t::U32Value("DrawType", 5));
    auto* typed = static_cast<CGBufferEditNode*>(Make<CGBufferEditTypeInfo>(second));
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ((typed->GetWord() >> 8) & 3u, 1u) << "two bits of the draw type are kept";
    renderer.ModeWord = 0;
    renderer.WorkFlags = kEditRequestDecalsFirst;
    EXPECT_FALSE(Run(typed));
    renderer.WorkFlags = kEditRequestDecalsOther;
    EXPECT_TRUE(Run(typed));
    EXPECT_EQ(renderer.m_works.back().drawType, 1u);
    EXPECT_FALSE(renderer.m_works.back().snow) << "snow runs with draw type 0 only";
    m_engine.Engine().SetRenderer(&m_renderer);
}

} // namespace
} // namespace wexo::impl_qhgl::test
