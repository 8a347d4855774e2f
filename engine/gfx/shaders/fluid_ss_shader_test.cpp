// Fluid screen-space shader: defaults, the reciprocal screen size, the translation-free view-to-world
// matrix and the texture table after activation.
#include "engine/gfx/shaders/fluid_ss_shader.h"

#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

using test::PackedBuffer;

test::S_S2G_SPEC FluidSpec() {
    const auto vs = PackedBuffer("cbFluidV", {"mW2V", "fWidth", "fHeight"}, {64, 4, 4});
    const auto gs = PackedBuffer("cbFluidG", {"fAspect", "fPointSize"}, {4, 4});
    const auto ps = PackedBuffer(
        "cbFluidP", {"mV2W", "mW2V", "fAspect", "fWidth", "fHeight", "vFluidAlbedo", "fSpecular", "fRough"},
        {64, 64, 4, 4, 4, 16, 4, 4});
    test::S_S2G_SPEC spec;
    spec.name = "fluid_ss";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "f.vs", {vs}, {test::CBufferAt("cbFluidV", 2)})};
    spec.programs[E_SHADER_BINARY_STAGE_GEOMETRY] = {test::MakeProgramBlob(
        E_SHADER_BINARY_STAGE_GEOMETRY, "f.gs", {gs}, {test::CBufferAt("cbFluidG", 2)})};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "f.ps", {ps}, {test::CBufferAt("cbFluidP", 2)})};
    return spec;
}

f32 InlineFloat(const CShaderParameterBlock* block, s32 n) {
    f32 v = 0;
    std::memcpy(&v, block->Record(n).value, 4);
    return v;
}

class FluidSSShaderTest : public test::ShaderClassTest {};

TEST_F(FluidSSShaderTest, DefaultsAndTheReciprocalScreenSize) {
    auto* shader = Make<CFluidSSShader>(FluidSpec());
    ASSERT_NE(shader, nullptr);
    EXPECT_FLOAT_EQ(shader->m_pointSize, 0.2f);
    EXPECT_FLOAT_EQ(shader->m_specular, 0.1f);
    EXPECT_FLOAT_EQ(shader->m_fluidAlbedo[1], 0.18f);
    EXPECT_FLOAT_EQ(shader->m_viewToWorld[2].z, 1.0f);

    ASSERT_TRUE(shader->Activate());
    ASSERT_TRUE(shader->SetPass(0));
    shader->m_width = 1920;
    shader->m_height = 1080;
    shader->m_roughness = 0.25f;
    shader->CommitParameters();
    const CShaderParameterBlock* block = shader->m_mainParameters;
    EXPECT_FLOAT_EQ(InlineFloat(block, CFluidSSShader::kParamWidth), 1.0f / 1920);
    EXPECT_FLOAT_EQ(InlineFloat(block, CFluidSSShader::kParamHeight), 1.0f / 1080);
    EXPECT_FLOAT_EQ(InlineFloat(block, CFluidSSShader::kParamPointSize), 0.2f);
    EXPECT_FLOAT_EQ(InlineFloat(block, CFluidSSShader::kParamRoughness), 0.25f);
    f32 albedo[4];
    std::memcpy(albedo, block->Record(CFluidSSShader::kParamAlbedo).value, sizeof albedo);
    EXPECT_FLOAT_EQ(albedo[2], 0.95f);

    // Unchanged values mark nothing dirty on the next commit.
    shader->m_mainParameters->m_dirtyMask = 0;
    shader->m_context->m_camera = nullptr;
    shader->CommitParameters();
    EXPECT_EQ(shader->m_mainParameters->m_dirtyMask & CShaderParameterBlock::Bit(CFluidSSShader::kParamWidth),
              0u);
    shader->InvalidatePass();
    shader->UnbindResources();
}

TEST_F(FluidSSShaderTest, ViewToWorldCarriesNoTranslation) {
    auto* shader = Make<CFluidSSShader>(FluidSpec());
    ASSERT_NE(shader, nullptr);
    S_SHADER_CAMERA& camera = shader->m_context->m_builtinCamera;
    // A view matrix turning 90 degrees about y, with the camera at (5, 6, 7).
    camera.view = MatrixIdentity();
    camera.view[0] = S_VECTOR4{0, 0, -1, 0};
    camera.view[2] = S_VECTOR4{1, 0, 0, 0};
    camera.view[3] = S_VECTOR4{7, -6, -5, 1};
    shader->m_context->m_camera = &camera;
    ASSERT_TRUE(shader->Activate());
    ASSERT_TRUE(shader->SetPass(0));
    shader->CommitParameters();
    EXPECT_EQ(std::memcmp(&shader->m_worldToView, &camera.view, sizeof(S_MATRIX)), 0);
    const S_MATRIX& v2w = shader->m_viewToWorld;
    EXPECT_FLOAT_EQ(v2w[3].x, 0);
    EXPECT_FLOAT_EQ(v2w[3].y, 0);
    EXPECT_FLOAT_EQ(v2w[3].z, 0);
    EXPECT_FLOAT_EQ(v2w[3].w, 1);
    // The rotation part is the transpose of the view's.
    EXPECT_NEAR(v2w[0].z, 1, 1e-6f);
    EXPECT_NEAR(v2w[2].x, -1, 1e-6f);
    EXPECT_NEAR(v2w[1].y, 1, 1e-6f);
    shader->InvalidatePass();
    shader->UnbindResources();
}

TEST_F(FluidSSShaderTest, ActivationLeavesEveryTextureEntryUnchanged) {
    auto* shader = Make<CFluidSSShader>(FluidSpec());
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->Activate());
    for (const S_TEXTURE* entry : shader->m_samplerTextures)
        EXPECT_EQ(entry, kSamplerSlotUnchanged);
    shader->UnbindResources();
}

} // namespace
} // namespace qhgl
