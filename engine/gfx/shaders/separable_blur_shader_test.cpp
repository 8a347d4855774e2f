// Separable blur shader: tap limits, target checks, offsets and per-channel weights against hand values,
// and one frame: the surface pass, the blur run when it ends (two quad draws, states restored) and the
// pass that reads the blurred image.
#include "engine/gfx/shaders/separable_blur_shader.h"

#include <vector>

#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shader_inputs.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

using Shader = CSeparableBlurShader;

test::S_S2G_SPEC BlurSpec() {
    const auto ps =
        test::PackedBuffer("cbBlur", {"gbDis", "gbPix", "gbOff", "gbW", "vLMOf"}, {16, 8, 64, 128, 8});
    test::S_S2G_SPEC spec;
    spec.name = "separable_blur";
    spec.passCount = 4;
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "b.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "b.ps", {ps}, {test::CBufferAt("cbBlur", 2)})};
    spec.switchRowSize = 12;
    spec.switchRows = {test::SwitchRow(3, {{0, 1}}), test::SwitchRow(3, {{0, 3}}),
                       test::SwitchRow(3, {{0, 7}})};
    spec.bindingLists = {{0, {{128, 0, 0, 8, "tSource"}, {129, 0, 1, 8, "tBlurred"}}}};
    return spec;
}

class SeparableBlurShaderTest : public test::ShaderClassTest {
protected:
    void TearDown() override {
        for (CShader* shader : m_shaders)
            shader->Release();
        m_shaders.clear();
        for (CTexture* t : m_textures)
            t->Release();
        test::ShaderClassTest::TearDown();
    }
    CTexture* Target(u32 w, u32 h) {
        CTexture* t = m_device->CreateRenderTarget(w, h, 1, 1, 0, 0);
        if (t)
            m_textures.push_back(t);
        return t;
    }
    Shader* MakeWithTaps(s32 taps) {
        auto* shader = Make<Shader>(BlurSpec());
        if (shader != nullptr) {
            shader->SetTapCount(taps);
            shader->CommitParameters(); // resolves the requested row
        }
        return shader;
    }
    std::vector<CTexture*> m_textures;
};

TEST_F(SeparableBlurShaderTest, TapLimitsAndTargets) {
    auto* shader = Make<Shader>(BlurSpec());
    ASSERT_NE(shader, nullptr);
    EXPECT_NE(shader->m_quadBuffer, nullptr);
    EXPECT_EQ(shader->m_quadBuffer->m_size, 80u);
    EXPECT_NE(shader->m_quadDeclaration, nullptr);
    EXPECT_EQ(Value<f32>(shader, Shader::kRowWidths, 0), 25.0f);
    EXPECT_EQ(Value<f32>(shader, Shader::kRowWidths, 1), 5.0f);
    shader->SetTapCount(0);
    EXPECT_EQ(Word(shader, 0), 1);
    shader->SetTapCount(9);
    EXPECT_EQ(Word(shader, 0), 7);

    CTexture* a = Target(64, 32);
    CTexture* b = Target(64, 32);
    CTexture* c = Target(128, 64);
    EXPECT_FALSE(shader->SetTargets(a, a, c));
    EXPECT_FALSE(shader->SetTargets(a, c, c));
    ASSERT_TRUE(shader->SetTargets(a, b, c));
    EXPECT_FLOAT_EQ(Value<f32>(shader, Shader::kRowFinalHalfTexel, 0), 0.5f / 128);
    EXPECT_FLOAT_EQ(Value<f32>(shader, Shader::kRowFinalHalfTexel, 1), 0.5f / 64);
    EXPECT_EQ(u32(c->m_record.samplerKey) & 0xFC00u, 0x1400u);
}

TEST_F(SeparableBlurShaderTest, OffsetsAndWeights) {
    Shader* shader = MakeWithTaps(3);
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->GetTapCount(), 3);
    shader->m_cachedWidth = 256;
    shader->ComputeOffsets(256, 128);
    shader->ComputeWeights();
    EXPECT_FLOAT_EQ(Value<f32>(shader, Shader::kRowSourceHalfTexel, 0), 0.5f / 256);
    EXPECT_FLOAT_EQ(shader->m_horizontalOffsets[2][0], 3.0f / 256);
    EXPECT_EQ(shader->m_horizontalOffsets[2][1], 0.0f);
    EXPECT_FLOAT_EQ(shader->m_verticalOffsets[1][1], 2.0f / 128);
    // Widths (25, 5, 0), e = 1: w_i = exp(-i^2 / (2 s)) / S.
    EXPECT_NEAR(shader->m_weights[0].x, 0.1543884f, 1e-6f);
    EXPECT_NEAR(shader->m_weights[3].x, 0.1289560f, 1e-6f);
    EXPECT_NEAR(shader->m_weights[1].y, 0.1822999f, 1e-6f);
    EXPECT_NEAR(shader->m_weights[3].y, 0.0819126f, 1e-6f);
    EXPECT_EQ(shader->m_weights[0].z, 1.0f) << "width 0: centre 1";
    EXPECT_EQ(shader->m_weights[1].z, 0.0f);
    EXPECT_NEAR(shader->m_weights[2].w, 0.1425185f, 1e-6f) << "the fourth channel takes the largest width";
    EXPECT_EQ(shader->m_weights[4].x, 0.0f);
    EXPECT_GE(shader->m_mainParameters->Record(Shader::kRowWeights).dirtyCount, 8u);
    EXPECT_GE(shader->m_mainParameters->Record(Shader::kRowOffsets).dirtyCount, 2u);

    // Paired taps at 1.5, 3.5 and 5.5 texels.
    shader->SetPairedTaps(true);
    EXPECT_EQ(shader->m_cachedWidth, 0u);
    shader->m_cachedWidth = 256;
    shader->ComputeOffsets(256, 128);
    shader->ComputeWeights();
    EXPECT_FLOAT_EQ(shader->m_horizontalOffsets[0][0], 1.5f / 256);
    EXPECT_FLOAT_EQ(shader->m_horizontalOffsets[1][0], 3.5f / 256);
    EXPECT_FLOAT_EQ(shader->m_verticalOffsets[2][1], 5.5f / 128);
    EXPECT_NEAR(shader->m_weights[0].x, 0.1795476f, 1e-6f);
    EXPECT_NEAR(shader->m_weights[3].x, 0.0980464f, 1e-6f);
}

TEST_F(SeparableBlurShaderTest, OneFrameBlursWhenTheSurfacePassEnds) {
    Shader* shader = MakeWithTaps(3);
    ASSERT_NE(shader, nullptr);
    CTexture* source = Target(256, 128);
    CTexture* intermediate = Target(256, 128);
    CTexture* final = Target(256, 128);
    ASSERT_TRUE(shader->SetTargets(source, intermediate, final));
    CRenderTarget* outer = m_device->GetCurrentRenderTarget(0);
    m_device->m_depthWriteEnable = 1;
    m_device->m_cullMode = 2;

    ASSERT_TRUE(shader->Activate());
    ASSERT_EQ(shader->GetPassCount(), 2u);
    ASSERT_TRUE(shader->SetPass(0));
    EXPECT_EQ(m_device->GetCurrentRenderTarget(0), &source->m_renderTargets[0]);
    EXPECT_EQ(m_device->m_depthWriteEnable, 0);
    EXPECT_EQ(m_device->m_cullMode, 1);
    shader->CommitParameters();

    const u32* from = m_device->WritePosition();
    shader->InvalidatePass();
    u32 draws = 0;
    for (const auto& c : test::Commands(from, m_device->WritePosition()))
        if (c.opcode == dl::Draw) {
            ++draws;
            EXPECT_EQ(c.argument, 4u) << "a strip";
            EXPECT_EQ(c.words[1], 4u);
        }
    EXPECT_EQ(draws, 2u) << "horizontal, then vertical";
    EXPECT_EQ(shader->m_cachedWidth, 256u);
    EXPECT_NEAR(shader->m_weights[0].x, 0.1543884f, 1e-6f);
    EXPECT_EQ(m_device->GetCurrentRenderTarget(0), outer) << "every pushed target popped";
    EXPECT_EQ(m_device->m_depthWriteEnable, 1) << "restored";
    EXPECT_EQ(m_device->m_cullMode, 2);
    EXPECT_NE(m_device->m_streamBuffer[0], shader->m_quadBuffer) << "stream 0 restored";
    EXPECT_EQ(CShaderParameterBlock::StoragePointer(shader->m_mainParameters->Record(Shader::kRowOffsets)),
              static_cast<void*>(shader->m_horizontalOffsets))
        << "parameter 2 back on the horizontal offsets";

    ASSERT_TRUE(shader->SetPass(1));
    shader->CommitParameters();
    EXPECT_EQ(shader->m_samplerTextures[1], &final->m_record) << "the blurred image";
    shader->InvalidatePass();
    shader->UnbindResources();

    // A source of another size rebuilds offsets and weights at the next blur.
    CTexture* wide = Target(512, 256);
    CTexture* wideFinal = Target(512, 256);
    CTexture* wideIntermediate = Target(512, 256);
    ASSERT_TRUE(shader->SetTargets(wide, wideIntermediate, wideFinal));
    ASSERT_TRUE(shader->Activate());
    shader->GetPassCount();
    ASSERT_TRUE(shader->SetPass(0));
    shader->InvalidatePass();
    EXPECT_EQ(shader->m_cachedWidth, 512u);
    EXPECT_NEAR(shader->m_weights[0].x, 0.1457212f, 1e-6f);
    EXPECT_FLOAT_EQ(shader->m_horizontalOffsets[0][0], 1.0f / 512);
    shader->UnbindResources();
}

TEST_F(SeparableBlurShaderTest, TheMaterialFormRequestsTheTextureSwitches) {
    test::S_S2G_SPEC spec = BlurSpec();
    spec.switchRowSize = 24;
    spec.switchRows = {test::SwitchRow(6, {{0, 1}}), test::SwitchRow(6, {{0, 1}, {4, 1}, {5, 1}})};
    auto* shader = Make<CSeparableBlurMaterialShader>(spec);
    ASSERT_NE(shader, nullptr);
    shader->m_materialRecord.specialIndex = 0;
    shader->m_materialRecord.entries[0].value = 1;
    shader->m_materialRecord.entries[0].codeS = 2;
    shader->m_options.flags = 0x2000;
    shader->CommitParameters();
    s32 row[6];
    ASSERT_NE(shader->m_currentVariation, nullptr);
    std::memcpy(row, shader->m_currentVariation, sizeof row);
    EXPECT_EQ(row[4], 1) << "texture present";
    EXPECT_EQ(row[5], 1) << "texture mode";
    const s32 r[6] = {1, 0, 0, 0, 1, 1}, q[6] = {1, 0, 0, 0, 0, 3}, q3[6] = {1, 0, 0, 2, 0, 3};
    EXPECT_TRUE(shader->AcceptsVariation(r, q));
    EXPECT_FALSE(shader->AcceptsVariation(r, q3));
}

} // namespace
} // namespace qhgl
