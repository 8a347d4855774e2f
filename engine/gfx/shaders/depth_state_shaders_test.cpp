// Depth-state pass shaders: the near-Z depth range and its restoring, a viewport already at the near end,
// the land shader's far limit, the no-write pass, and the depth target kind.
#include "engine/gfx/shaders/depth_state_shaders.h"

#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

test::S_S2G_SPEC PassSpec() {
    test::S_S2G_SPEC spec;
    spec.name = "depth_pass";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "z.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "z.ps")};
    return spec;
}

class DepthStateShadersTest : public test::ShaderClassTest {
protected:
    void SetUp() override {
        test::ShaderClassTest::SetUp();
        m_target = m_device->CreateRenderTargetTexture(64, 64, 0, 0, 0, false, true);
        ASSERT_NE(m_target, nullptr);
        ASSERT_TRUE(m_device->PushRenderTargets(&m_target, 1, true, 0, 0));
    }
    void TearDown() override {
        m_device->PopRenderTargets(0);
        m_target->Release();
        test::ShaderClassTest::TearDown();
    }
    CRenderTarget* m_target = nullptr;
};

TEST_F(DepthStateShadersTest, NearZNarrowsTheDepthRangeAndRestoresIt) {
    auto* shader = Make<CNearZShader>(PassSpec());
    ASSERT_NE(shader, nullptr);
    m_device->SetViewport(S_ENGINE_VIEWPORT{64, 64, 0, 0, 0, 1});
    m_device->m_depthWriteEnable = 0;
    ASSERT_TRUE(shader->Activate());
    ASSERT_TRUE(shader->SetPass(0));
    EXPECT_EQ(m_device->GetCurrentViewport().maxDepth, 0.0f);
    EXPECT_EQ(m_device->m_depthWriteEnable, 1);
    shader->InvalidatePass();
    EXPECT_EQ(m_device->GetCurrentViewport().maxDepth, 1.0f);
    EXPECT_EQ(m_device->m_depthWriteEnable, 0);

    // A viewport already at the near end is neither saved nor restored.
    m_device->SetViewport(S_ENGINE_VIEWPORT{64, 64, 0, 0, 0, 0});
    m_device->m_depthWriteEnable = 1;
    ASSERT_TRUE(shader->SetPass(0));
    EXPECT_EQ(shader->m_passState, 0u);
    shader->InvalidatePass();
    shader->UnbindResources();

    // The depth target kind takes render targets only.
    CRenderTarget* depth = m_device->CreateRenderTargetTexture(64, 64, 5, 0, 0, true, true);
    ASSERT_NE(depth, nullptr);
    shader->SetTexture(CNearZShader::kKindDepthTarget, nullptr, depth);
    EXPECT_EQ(shader->m_depthTarget, depth);
    CTexture* notATarget = m_device->CreateEmptyTexture2D(4, 4, 1, 1, 0);
    shader->SetTexture(CNearZShader::kKindDepthTarget, nullptr, notATarget);
    EXPECT_EQ(shader->m_depthTarget, nullptr);
    shader->SetTexture(CNearZShader::kKindDepthTarget, nullptr, depth);
    const u32 targets = m_device->GetCurrentRenderTargetCount();
    ASSERT_TRUE(shader->Activate());
    ASSERT_TRUE(shader->SetPass(0));
    EXPECT_EQ(shader->m_passState, 1u) << "the colour target's mask";
    shader->InvalidatePass();
    EXPECT_EQ(m_device->GetCurrentRenderTargetCount(), targets);
    shader->UnbindResources();
    notATarget->Release();
    depth->Release();
}

TEST_F(DepthStateShadersTest, LandKeepsOffTheFarEndAndNoWritePassRestoresWrites) {
    auto* land = Make<CFE4LandConstantColorShader>(PassSpec());
    ASSERT_NE(land, nullptr);
    m_device->SetViewport(S_ENGINE_VIEWPORT{64, 64, 0, 0, 0, 1});
    ASSERT_TRUE(land->Activate());
    ASSERT_TRUE(land->SetPass(0));
    EXPECT_EQ(m_device->GetCurrentViewport().maxDepth, 0.99989998f);
    land->InvalidatePass();
    EXPECT_EQ(m_device->GetCurrentViewport().maxDepth, 1.0f);
    land->UnbindResources();

    auto* noWrite = Make<CConstantNoWriteZShader>(PassSpec());
    ASSERT_NE(noWrite, nullptr);
    m_device->m_depthWriteEnable = 1;
    ASSERT_TRUE(noWrite->Activate());
    ASSERT_TRUE(noWrite->SetPass(0));
    EXPECT_EQ(m_device->m_depthWriteEnable, 0);
    noWrite->InvalidatePass();
    EXPECT_EQ(m_device->m_depthWriteEnable, 1);
    m_device->m_depthWriteEnable = 0;
    const u32* from = m_device->WritePosition();
    ASSERT_TRUE(noWrite->SetPass(0));
    noWrite->InvalidatePass();
    for (const auto& c : test::Commands(from, m_device->WritePosition()))
        EXPECT_NE(c.opcode, u32(dl::SetDepthWriteEnable)) << "entered with writes off: nothing to switch";
    noWrite->UnbindResources();
}

} // namespace
} // namespace qhgl
