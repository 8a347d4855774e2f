// Real-time local reflections: accepted versions, trace constants of the defaults, pass counts of the mip
// chain modes, the blur kernel, one frame of downsampling passes, the compute dispatch of the blur chain
// and the device states saved and restored around the shader.
#include "engine/gfx/shaders/rlr_shader.h"

#include <cmath>

#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

using test::S_S2G_SPEC;
using Shader = CPhysicallyBasedRealtimeLocalReflectionShader;

S_S2G_SPEC RlrSpec() {
    const auto ps =
        test::PackedBuffer("cbRLR",
                           {"mP2V", "mV2P", "nMaxRaySmpl", "vReflParam", "vDepthParam", "vDepthFadeParam",
                            "vSampleEdgeFadeParam", "vMipMapParam", "vWgts", "fExtRLRMergeThreshold"},
                           {64, 64, 4, 16, 16, 16, 16, 16, 32, 4});
    S_S2G_SPEC spec;
    spec.name = "rlr";
    spec.passCount = 3;
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "r.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "r.ps", {ps}, {test::CBufferAt("cbRLR", 2)})};
    constexpr u32 kWords = 15;
    spec.switchRowSize = kWords * 4;
    spec.switchRows = {test::SwitchRow(kWords, {}), test::SwitchRow(kWords, {{0, 2}, {7, 3}}),
                       test::SwitchRow(kWords, {{0, 2}, {7, 3}, {11, 1}}),
                       test::SwitchRow(kWords, {{0, 2}, {7, 3}, {8, 1}, {9, 64}}),
                       test::SwitchRow(kWords, {{0, 1}})};
    spec.bindingLists = {{0,
                          {{128, 0, 0, 8, "tDepth"},
                           {129, 0, 1, 8, "tColor"},
                           {130, 0, 2, 8, "tNormal"},
                           {131, 0, 3, 8, "tPrev"}}}};
    return spec;
}

class RlrShaderTest : public test::ShaderClassTest {
protected:
    void TearDown() override {
        for (CShader* shader : m_shaders)
            shader->Release();
        m_shaders.clear();
        for (CTexture* t : m_textures)
            t->Release();
        test::ShaderClassTest::TearDown();
    }
    Shader* MakeVersion(test::E_S2G_VERSION version) {
        const std::vector<uint8_t> bytes = test::WriteShaderBinary(RlrSpec(), version);
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        Shader* shader = CShaderDecorator<Shader>::CreateFromStream(m_device, &stream, 0, nullptr,
                                                                    &m_allocator, true, nullptr, nullptr);
        if (shader)
            m_shaders.push_back(shader);
        return shader;
    }
    CTexture* Target(u32 w, u32 h, u32 mips) {
        CTexture* t = m_device->CreateRenderTarget(w, h, mips, 1, 0, 0);
        if (t)
            m_textures.push_back(t);
        return t;
    }
    std::vector<CTexture*> m_textures;
};

TEST_F(RlrShaderTest, OnlyFileVersions2000And3000AreAccepted) {
    EXPECT_EQ(MakeVersion(test::E_S2G_VERSION::V1000), nullptr);
    EXPECT_NE(MakeVersion(test::E_S2G_VERSION::V2000), nullptr);
    EXPECT_NE(MakeVersion(test::E_S2G_VERSION::V3000), nullptr);
}

TEST_F(RlrShaderTest, DefaultTraceConstantsAndSetterLimits) {
    Shader* shader = MakeVersion(test::E_S2G_VERSION::V3000);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetPassCount(), 0u) << "no reflection target: nothing to draw";
    CTexture* target = Target(256, 128, 1);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(shader->SetReflectionTarget(target));
    const auto commitTrace = [&] {
        ASSERT_TRUE(shader->Activate());
        ASSERT_EQ(shader->GetPassCount(), 1u);
        ASSERT_TRUE(shader->SetPass(0));
        shader->CommitParameters();
        shader->InvalidatePass();
        shader->UnbindResources();
    };
    commitTrace();
    EXPECT_EQ(Value<s32>(shader, Shader::kRowMaxRaySamples), 50);
    const f32 reflection[4] = {6.0f / 128, 2, 2, 0};
    const f32 depthFade[4] = {50, 0.02f, 0, 0.03f};
    const f32 edge[4] = {0.04f, -1, 10, -4};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(Value<f32>(shader, Shader::kRowReflection, i), reflection[i]) << i;
        EXPECT_FLOAT_EQ(Value<f32>(shader, Shader::kRowDepthFade, i), depthFade[i]) << i;
        EXPECT_FLOAT_EQ(Value<f32>(shader, Shader::kRowSampleEdgeFade, i), edge[i]) << i;
    }
    shader->SetDistanceRange(10, 5);
    EXPECT_EQ(shader->m_minDistance, 10.0f);
    EXPECT_EQ(shader->m_maxDistance, 10.0f);
    shader->SetFadeRange(0.8f, 0.3f);
    EXPECT_EQ(shader->m_fadeUpper, 0.8f);
    shader->SetTraceSteps(0, 2, -4);
    EXPECT_EQ(shader->m_steps, 1);
    EXPECT_EQ(shader->m_fadeFraction, 1.0f);
    EXPECT_EQ(shader->m_pixelOffset, 1);
    shader->SetTraceSteps(50, 0.5f, 3);
    commitTrace();
    EXPECT_EQ(Value<f32>(shader, Shader::kRowReflection, 2), 0.0f);
    EXPECT_EQ(Value<f32>(shader, Shader::kRowReflection, 3), 0.0f);
    EXPECT_TRUE(std::isinf(Value<f32>(shader, Shader::kRowDepthFade, 1))) << "an empty distance range";
}

TEST_F(RlrShaderTest, PassCountsAndTheBlurKernel) {
    Shader* shader = MakeVersion(test::E_S2G_VERSION::V3000);
    ASSERT_NE(shader, nullptr);
    CTexture* chain = Target(256, 256, 9);
    ASSERT_NE(chain, nullptr);
    ASSERT_TRUE(shader->SetReflectionTarget(chain));
    EXPECT_NE(shader->GetMipView(7), nullptr);
    EXPECT_EQ(shader->GetMipView(8), nullptr) << "views of mips 0 to M - 2";
    EXPECT_EQ(shader->GetMipView(3)->MipCount(), chain->m_record.MipCount()) << "a clone of the whole record";
    EXPECT_EQ(shader->GetPassCount(), 9u);
    shader->SetMode(Shader::kModeGaussian);
    shader->SetBlurRadius(30);
    EXPECT_EQ(Word(shader, 7), 7);
    shader->SetBlurRadius(3);
    EXPECT_EQ(shader->GetPassCount(), 19u);
    shader->SetSecondTargetCount(1);
    EXPECT_EQ(shader->GetPassCount(), 21u);

    // Radius 3 over a target 1024 wide: t = 4, e = 0.25.
    CTexture* wide = Target(1024, 4, 1);
    ASSERT_TRUE(shader->SetReflectionTarget(wide));
    shader->GetPassCount();
    const f32 w[4] = {1, std::exp(-0.3125f), std::exp(-1.25f), std::exp(-2.8125f)};
    const f32 sum = w[0] + 2 * (w[1] + w[2] + w[3]);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(shader->m_kernel[i], w[i] / sum) << i;
    EXPECT_EQ(shader->m_mainParameters->Record(Shader::kRowWeights).dirtyCount, 1u);
}

TEST_F(RlrShaderTest, DownsamplingPassesReadThePreviousMipAndWriteTheNext) {
    Shader* shader = MakeVersion(test::E_S2G_VERSION::V3000);
    ASSERT_NE(shader, nullptr);
    CTexture* chain = Target(64, 32, 4);
    ASSERT_NE(chain, nullptr);
    ASSERT_TRUE(shader->SetReflectionTarget(chain));
    m_device->m_depthTestEnable = 1;
    const s32 cull = m_device->m_cullMode;
    ASSERT_TRUE(shader->Activate());
    EXPECT_EQ(m_device->m_depthTestEnable, 0);
    EXPECT_EQ(m_device->m_cullMode, 1);
    const u32 passes = shader->GetPassCount();
    ASSERT_EQ(passes, 4u);
    for (u32 n = 1; n < passes; ++n) {
        ASSERT_TRUE(shader->SetPass(s32(n))) << n;
        EXPECT_EQ(m_device->GetCurrentRenderTarget(0), &chain->m_renderTargets[n]);
        EXPECT_EQ(m_device->GetCurrentViewport().width, s32(64 >> n));
        shader->CommitParameters();
        EXPECT_EQ(shader->m_samplerTextures[0], shader->GetMipView(n - 1));
        EXPECT_EQ(u32(shader->GetMipView(n - 1)->samplerKey) & 0xFC00u, 0x5400u);
        EXPECT_FLOAT_EQ(Value<f32>(shader, Shader::kRowMipMap, 0), 1.0f / f32(64 >> (n - 1)));
        EXPECT_FLOAT_EQ(Value<f32>(shader, Shader::kRowMipMap, 1), 1.0f / f32(32 >> (n - 1)));
        shader->InvalidatePass();
    }
    shader->UnbindResources();
    EXPECT_EQ(m_device->m_depthTestEnable, 1) << "restored";
    EXPECT_EQ(m_device->m_cullMode, cull);
}

TEST_F(RlrShaderTest, ComputeBlurDispatchesRowsThenColumnsLessTheFootprint) {
    Shader* shader = MakeVersion(test::E_S2G_VERSION::V3000);
    ASSERT_NE(shader, nullptr);
    CTexture* chain = Target(1024, 512, 2);
    ASSERT_NE(chain, nullptr);
    ASSERT_TRUE(shader->SetReflectionTarget(chain));
    shader->SetMode(Shader::kModeGaussian);
    shader->SetBlurRadius(3);
    shader->SetComputeMips(1);
    shader->SetComputeGroupWidth(64);
    ASSERT_EQ(shader->GetPassCount(), 5u);
    EXPECT_EQ(Word(shader, 9), 64);
    u32 size[3];
    ASSERT_TRUE(shader->SetPass(0));
    EXPECT_FALSE(shader->GetDispatchSize(&size[0], &size[1], &size[2])) << "the trace is a pixel pass";
    shader->InvalidatePass();
    struct S_CASE {
        s32 pass;
        u32 x, y;
    };
    for (const S_CASE c : {S_CASE{1, 18, 512}, S_CASE{2, 9, 1024}, S_CASE{3, 9, 256}, S_CASE{4, 5, 512}}) {
        ASSERT_TRUE(shader->SetPass(c.pass));
        ASSERT_TRUE(shader->GetDispatchSize(&size[0], &size[1], &size[2]));
        EXPECT_EQ(size[0], c.x) << c.pass;
        EXPECT_EQ(size[1], c.y) << c.pass;
        EXPECT_EQ(size[2], 1u);
        shader->InvalidatePass();
    }
}

} // namespace
} // namespace qhgl
