// Shell shaders: the pass range, the layer constants from the ramp (tinted by the blend colour), the
// per-layer device states and their restoration, the fur layers' colours and pore transform, and the set of
// equally sized textures.
#include "engine/gfx/shaders/shell_shaders.h"

#include <cmath>
#include <cstring>

#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"
#include "engine/gfx/shaders/shell_features.h"

namespace qhgl {
namespace {

test::S_S2G_SPEC ShellSpec(uint32_t passes, std::vector<test::S_S2G_FEATURE> features = {}) {
    test::S_S2G_SPEC spec;
    spec.name = "shells";
    spec.passCount = passes;
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "s.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "s.ps")};
    spec.features = std::move(features);
    return spec;
}

S_VECTOR4 Read(const CShaderParameterBlock* block, s32 n) {
    S_VECTOR4 v;
    std::memcpy(&v, block->Record(n).value, 16);
    return v;
}

class ShellShaderTest : public test::ShaderClassTest {
protected:
    void TearDown() override {
        SetShellCutoff(0.0f);
        test::ShaderClassTest::TearDown();
    }
    CShaderParameterBlock* Material(CShader* shader) {
        return shader->m_context->GetBlock(E_CONTEXT_BLOCK_MATERIAL);
    }
};

TEST_F(ShellShaderTest, LayeredShellsFollowTheRampAndRestoreTheirStates) {
    RegisterBlendColorFeature();
    auto* shader = Make<CLayeredShellShader>(ShellSpec(1, {{"BlendColor", 0, {}}}));
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(shader->m_blendColour);
    EXPECT_TRUE(shader->m_flags & kShaderFlagDerived0001);
    CShaderParameterBlock* block = shader->m_mainParameters;
    EXPECT_EQ(Read(block, CLayeredShellShader::kCurves).x, 0.44f);
    block->SetInt(CLayeredShellShader::kLayerCount, 3);
    block->SetVector2(CLayeredShellShader::kCurves, 0, 0);
    shader->m_context->m_blendColour = {0.5f, 0.5f, 0.5f, 1.0f};
    const f32 diffuse[4] = {0, 0, 0, 1};
    Material(shader)->SetVector4(0, diffuse);

    ASSERT_TRUE(shader->Activate());
    EXPECT_EQ(shader->GetPassCount(), 0xFFFFu);
    EXPECT_EQ(shader->m_basePassCount, 1);
    ASSERT_TRUE(shader->SetPass(0));
    shader->CommitParameters();
    m_device->m_blendEnable[0] = 0;
    SetShellCutoff(0.2f);
    // The layer index is the pass number: pass 1 has b = 2/3, colour A alpha 1/3 (above the cut-off).
    ASSERT_TRUE(shader->SetPass(1));
    const u32* from = m_device->WritePosition();
    shader->CommitParameters();
    EXPECT_EQ(m_device->m_blendEnable[0], 1) << "layers blend";
    EXPECT_EQ(m_device->m_depthWriteEnable, 1);
    EXPECT_FLOAT_EQ(Read(block, CLayeredShellShader::kLayerColourA).x, 0.5f * 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(Read(block, CLayeredShellShader::kLayerOffset).w, 2.0f / 3.0f);
    // Pass 2 (b = 1): the tinted end colour, the whole length, alpha 0 under the cut-off.
    ASSERT_TRUE(shader->SetPass(2));
    shader->CommitParameters();
    EXPECT_FLOAT_EQ(Read(block, CLayeredShellShader::kLayerColourA).x, 0.5f);
    EXPECT_FLOAT_EQ(Read(block, CLayeredShellShader::kLayerOffset).z, 1.0f);
    EXPECT_EQ(m_device->m_depthWriteEnable, 0);
    ASSERT_TRUE(shader->SetPass(3));
    EXPECT_FALSE(shader->SetPass(4)) << "past the base pass and three layers";
    shader->DisableTessellation();
    EXPECT_EQ(m_device->m_blendEnable[0], 0) << "restored";
    EXPECT_EQ(m_device->m_depthWriteEnable, 1);
    EXPECT_FALSE(test::Commands(from, m_device->WritePosition()).empty());

    block->SetInt(CLayeredShellShader::kLayerCount, 0);
    EXPECT_TRUE(shader->SetPass(0));
    EXPECT_FALSE(shader->SetPass(1)) << "no layers: the base passes only";
}

TEST_F(ShellShaderTest, FurShellsInterpolateTheMaterialColoursPerLayer) {
    auto* shader = Make<CFurShellShader>(ShellSpec(2));
    ASSERT_NE(shader, nullptr);
    CShaderParameterBlock* block = shader->m_mainParameters;
    block->SetInt(CFurShellShader::kLayerCount, 4);
    block->SetInt(CFurShellShader::kEvenLayers, 1);
    block->SetVector2(CFurShellShader::kCurves, 0, 0); // k = 1: a = t, A = 1 - t
    const f32 specular[4] = {1, 1, 1, 1};
    CShaderParameterBlock* material = Material(shader);
    material->SetVector4(2, specular);
    ASSERT_TRUE(shader->Activate());
    const S_VECTOR4 saved = Read(material, 0);
    ASSERT_TRUE(shader->SetPass(0));
    shader->CommitParameters();
    ASSERT_TRUE(shader->SetPass(1));
    shader->CommitParameters();
    // t = 1/4: root (0, 0, 0, 0.188) to end (1, 1, 1, 1).
    EXPECT_FLOAT_EQ(Read(material, 0).x, 0.25f);
    EXPECT_FLOAT_EQ(Read(material, 1).w, 0.75f * 0.1882353f + 0.25f);
    EXPECT_FLOAT_EQ(Read(material, 2).x, 0.75f);
    EXPECT_FLOAT_EQ(Read(block, CFurShellShader::kFur).x, 0.25f);
    ASSERT_TRUE(shader->SetPass(2));
    shader->CommitParameters();
    EXPECT_FLOAT_EQ(Read(material, 2).x, 0.75f * 0.5f) << "the factor accumulates";
    EXPECT_FALSE(shader->SetPass(5));
    shader->DisableTessellation();
    EXPECT_EQ(Read(material, 2).x, 1.0f) << "restored";
    EXPECT_EQ(Read(material, 0).x, saved.x);

    // Uneven spacing: t = (1/4)^0.6.
    block->SetInt(CFurShellShader::kEvenLayers, 0);
    ASSERT_TRUE(shader->SetPass(1));
    shader->CommitParameters();
    EXPECT_FLOAT_EQ(Read(block, CFurShellShader::kFur).x, std::pow(0.25f, 0.6f));
    block->SetInt(CFurShellShader::kLayerCount, 0);
    EXPECT_TRUE(shader->SetPass(0));
    EXPECT_FALSE(shader->SetPass(1));
}

TEST_F(ShellShaderTest, TheTextureSetHoldsEveryTextureOrNone) {
    EXPECT_EQ(CreateShellTextureSet(m_device, 0, 4, 4, 1, 1, 0, 0, &m_allocator), nullptr);
    EXPECT_EQ(CreateShellTextureSet(m_device, 2, 0, 4, 1, 1, 0, 0, &m_allocator), nullptr);
    CShellTextureSet* set = CreateShellTextureSet(m_device, 3, 8, 8, 1, 1, 0, 0, &m_allocator);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_count, 3);
    EXPECT_EQ(set->Textures()[2]->GetReferenceCount(), 1);
    set->Release();
}

} // namespace
} // namespace qhgl
