// Mip chain filter shader: pass counts, level views and their limits, the Gaussian weights, the sources
// and sizes of each sub-pass and the device states restored after the passes.
#include "engine/gfx/shaders/mip_chain_filter_shader.h"

#include <cstring>
#include <vector>

#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

using Shader = CMipChainFilterShader;

test::S_S2G_SPEC MipSpec() {
    const auto ps = test::PackedBuffer(
        "cbMip", {"vInvTargetSize", "vBlurStep", "vWeights", "vLevelParams", "vSourceSize"},
        {8, 16, 128, 16, 16});
    test::S_S2G_SPEC spec;
    spec.name = "mip_chain";
    spec.passCount = 2;
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "m.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "m.ps", {ps}, {test::CBufferAt("cbMip", 2)})};
    spec.switchRowSize = 8;
    spec.switchRows = {test::SwitchRow(2, {}), test::SwitchRow(2, {{0, 1}, {1, 2}}),
                       test::SwitchRow(2, {{0, 2}}), test::SwitchRow(2, {{0, 3}})};
    spec.bindingLists = {{0, {{128, 0, 0, 8, "tSource"}}}};
    return spec;
}

class MipChainFilterShaderTest : public test::ShaderClassTest {
protected:
    void TearDown() override {
        for (CShader* shader : m_shaders)
            shader->Release();
        m_shaders.clear();
        for (CTexture* t : m_textures)
            t->Release();
        test::ShaderClassTest::TearDown();
    }
    CTexture* Target(u32 w, u32 h, u32 mips) {
        CTexture* t = m_device->CreateRenderTarget(w, h, mips, 1, 0, 0);
        if (t)
            m_textures.push_back(t);
        return t;
    }
    static void Vector(const Shader* shader, s32 row, f32* out, u32 count) {
        std::memcpy(out, shader->m_mainParameters->Record(row).value, 4 * count);
    }
    std::vector<CTexture*> m_textures;
};

TEST_F(MipChainFilterShaderTest, ChainLimitsAndPassCounts) {
    auto* shader = Make<Shader>(MipSpec());
    ASSERT_NE(shader, nullptr);
    EXPECT_FALSE(shader->Activate()) << "no chain";
    CTexture* five = Target(64, 64, 5);
    ASSERT_NE(five, nullptr);
    ASSERT_TRUE(shader->SetTargetChain(five, 8));
    EXPECT_EQ(shader->m_levelCount, 5u) << "limited to the texture's mips";
    for (u32 i = 0; i < 4; ++i)
        ASSERT_NE(shader->GetLevelView(i), nullptr) << i;
    EXPECT_EQ(shader->GetLevelView(4), nullptr);
    const S_TEXTURE* view0 = shader->GetLevelView(0);
    ASSERT_TRUE(shader->SetTargetChain(five, 5));
    EXPECT_EQ(shader->GetLevelView(0), view0) << "unchanged chain and count: nothing made again";

    CTexture* four = Target(256, 256, 4);
    ASSERT_NE(four, nullptr);
    ASSERT_TRUE(shader->SetTargetChain(four, 4));
    EXPECT_EQ(shader->GetPassCount(), 3u) << "levels 1 to 3 without a source";
    shader->SetFilterMode(Shader::kModeBlur);
    shader->SetBlurTaps(2); // the binary's blur row
    EXPECT_EQ(shader->GetPassCount(), 6u);
    shader->SetFilterMode(Shader::kModePlain);
    shader->SetSourceTexture(four);
    EXPECT_EQ(shader->GetPassCount(), 4u);

    // A one-level chain needs a source.
    shader->SetSourceTexture(nullptr);
    ASSERT_TRUE(shader->SetTargetChain(four, 1));
    EXPECT_FALSE(shader->Activate());
    ASSERT_TRUE(shader->SetTargetChain(nullptr, 3));
    EXPECT_EQ(shader->m_levelCount, 0u);
    EXPECT_FALSE(shader->Activate());
}

TEST_F(MipChainFilterShaderTest, GaussianWeights) {
    auto* shader = Make<Shader>(MipSpec());
    ASSERT_NE(shader, nullptr);
    EXPECT_FLOAT_EQ(shader->m_blurWidths[2], 25.0f);
    ASSERT_TRUE(shader->SetTargetChain(Target(256, 256, 3), 3));
    shader->SetFilterMode(Shader::kModeBlur);
    shader->SetBlurTaps(2);
    const f32 widths[4] = {2, 2, 2, 0};
    shader->SetBlurWidths(widths);
    shader->GetPassCount();
    // e = 256 / 256 = 1: w1 = exp(-0.25), w2 = exp(-1), S = 1 + 2 (w1 + w2).
    EXPECT_NEAR(shader->m_weights[0].x, 0.3036412f, 1e-6f);
    EXPECT_NEAR(shader->m_weights[1].y, 0.2364760f, 1e-6f);
    EXPECT_NEAR(shader->m_weights[2].z, 0.1117034f, 1e-6f);
    EXPECT_EQ(shader->m_weights[3].x, 0.0f);
    // A width of 0: centre 1, no taps.
    EXPECT_EQ(shader->m_weights[0].w, 1.0f);
    EXPECT_EQ(shader->m_weights[1].w, 0.0f);
    EXPECT_EQ(shader->m_weights[2].w, 0.0f);
    const S_SHADER_PARAMETER& row = shader->m_mainParameters->Record(Shader::kRowWeights);
    EXPECT_GE(row.dirtyCount, 3u) << "n + 1 rows at least";

    // A chain of width 512 halves the step: e = 0.5, one tap.
    shader->SetBlurTaps(1);
    ASSERT_TRUE(shader->SetTargetChain(Target(512, 512, 2), 2));
    shader->SetBlurWidth(2);
    shader->ComputeWeights();
    EXPECT_NEAR(shader->m_weights[0].x, 0.3473638f, 1e-6f);
    EXPECT_NEAR(shader->m_weights[1].x, 0.3263181f, 1e-6f);
    EXPECT_EQ(shader->m_weights[2].x, 0.0f);
}

TEST_F(MipChainFilterShaderTest, PassesSourcesAndSizes) {
    auto* shader = Make<Shader>(MipSpec());
    ASSERT_NE(shader, nullptr);
    CTexture* chain = Target(256, 128, 4);
    ASSERT_NE(chain, nullptr);
    ASSERT_TRUE(shader->SetTargetChain(chain, 4));
    shader->SetFilterMode(Shader::kModeFromPrevious);
    shader->SetLevelValue(1, 0.5f);
    shader->SetLevelValue(3, 2.0f);
    S_SHADER_CAMERA camera{};
    camera.fieldOfView = 1.5707964f;
    camera.aspect = 1.75f;
    shader->SetProjection(camera);
    m_device->m_cullMode = 2;

    ASSERT_TRUE(shader->Activate());
    EXPECT_EQ(m_device->m_cullMode, 1);
    ASSERT_EQ(shader->GetPassCount(), 3u);
    f32 v[4];

    ASSERT_TRUE(shader->SetPass(0));
    EXPECT_EQ(m_device->GetCurrentRenderTarget(0), &chain->m_renderTargets[1]) << "level 1 first";
    Vector(shader, Shader::kRowInverseTargetSize, v, 2);
    EXPECT_FLOAT_EQ(v[0], 1.0f / 128);
    EXPECT_FLOAT_EQ(v[1], 1.0f / 64);
    shader->CommitParameters();
    EXPECT_EQ(shader->m_samplerTextures[0], shader->GetLevelView(0)) << "mode 2: the previous level";
    Vector(shader, Shader::kRowSourceSize, v, 4);
    EXPECT_FLOAT_EQ(v[0], 256);
    EXPECT_FLOAT_EQ(v[1], 128);
    EXPECT_FLOAT_EQ(v[3], 1.0f / 128);
    Vector(shader, Shader::kRowLevel, v, 4);
    EXPECT_NEAR(v[0], 1.0f, 1e-6f) << "1 / tan(pi / 4)";
    EXPECT_FLOAT_EQ(v[1], 1.75f);
    EXPECT_FLOAT_EQ(v[2], 16.0f);
    EXPECT_FLOAT_EQ(v[3], 0.0625f) << "level value 1 to the fourth power";
    shader->InvalidatePass();

    ASSERT_TRUE(shader->SetPass(2));
    EXPECT_EQ(m_device->GetCurrentRenderTarget(0), &chain->m_renderTargets[3]);
    shader->CommitParameters();
    EXPECT_EQ(shader->m_samplerTextures[0], shader->GetLevelView(2));
    Vector(shader, Shader::kRowSourceSize, v, 2);
    EXPECT_FLOAT_EQ(v[0], 64);
    EXPECT_FLOAT_EQ(v[1], 32);
    Vector(shader, Shader::kRowLevel, v, 4);
    EXPECT_FLOAT_EQ(v[3], 16.0f);
    shader->InvalidatePass();

    // Mode 3 always samples level 0 at the base size.
    shader->SetFilterMode(Shader::kModeFromLevel0);
    shader->GetPassCount();
    ASSERT_TRUE(shader->SetPass(2));
    shader->CommitParameters();
    EXPECT_EQ(shader->m_samplerTextures[0], shader->GetLevelView(0));
    Vector(shader, Shader::kRowSourceSize, v, 2);
    EXPECT_FLOAT_EQ(v[0], 256);
    shader->InvalidatePass();
    EXPECT_FALSE(shader->SetPass(3)) << "past the last level";
    shader->UnbindResources();
    EXPECT_EQ(m_device->m_cullMode, 2) << "restored";
}

TEST_F(MipChainFilterShaderTest, BlurSubPassesUseTheIntermediateTarget) {
    auto* shader = Make<Shader>(MipSpec());
    ASSERT_NE(shader, nullptr);
    CTexture* chain = Target(256, 256, 3);
    CTexture* source = Target(512, 512, 1);
    ASSERT_TRUE(shader->SetTargetChain(chain, 3));
    shader->SetSourceTexture(source);
    shader->SetFilterMode(Shader::kModeBlur);
    shader->SetBlurTaps(2);
    shader->SetIntermediateTarget(Target(64, 64, 1));
    ASSERT_TRUE(shader->Activate());
    ASSERT_EQ(shader->GetPassCount(), 6u);
    EXPECT_FALSE(shader->SetPass(0)) << "the intermediate target is smaller than level 0";
    CTexture* intermediate = Target(256, 256, 1);
    shader->SetIntermediateTarget(intermediate);
    ASSERT_TRUE(shader->SetPass(0));
    EXPECT_EQ(m_device->GetCurrentRenderTarget(0), &intermediate->m_renderTargets[0]);
    shader->CommitParameters();
    EXPECT_EQ(shader->m_samplerTextures[0], &source->m_record) << "the explicit source for the first level";
    f32 v[4];
    Vector(shader, Shader::kRowSourceSize, v, 2);
    EXPECT_FLOAT_EQ(v[0], 512);
    Vector(shader, Shader::kRowBlurStep, v, 4);
    EXPECT_FLOAT_EQ(v[0], 1.0f / 256);
    shader->InvalidatePass();

    ASSERT_TRUE(shader->SetPass(1));
    EXPECT_EQ(m_device->GetCurrentRenderTarget(0), &chain->m_renderTargets[0]);
    shader->CommitParameters();
    EXPECT_EQ(shader->m_samplerTextures[0], &intermediate->m_record);
    Vector(shader, Shader::kRowBlurStep, v, 4);
    EXPECT_FLOAT_EQ(v[0], 1.0f / 256);
    EXPECT_FLOAT_EQ(v[1], 1.0f);
    EXPECT_FLOAT_EQ(v[2], 1.0f);
    shader->InvalidatePass();

    ASSERT_TRUE(shader->SetPass(2));
    shader->CommitParameters();
    EXPECT_EQ(shader->m_samplerTextures[0], shader->GetLevelView(0)) << "then the level above";
    shader->InvalidatePass();
    shader->UnbindResources();
}

} // namespace
} // namespace qhgl
