// Scattering fog pre-pass: the accumulation draws with their rows and restored states, refused targets and
// pass counts.
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/scattering_fog_prepass_shader.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

using test::S_S2G_SPEC;
using PrePass = CScattering2FogPrePassShader;

S_S2G_SPEC PrePassSpec(u32 passes) {
    const auto cb = test::PackedBuffer(
        "cbP", {"fMaxDistance", "fInterval", "fExtinctThreshold", "mV2W", "vViewParam"}, {4, 4, 4, 64, 8});
    S_S2G_SPEC spec;
    spec.name = "prepass";
    spec.passCount = passes;
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "p.vs", {cb}, {test::CBufferAt("cbP", 2)})};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "p.ps", {cb}, {test::CBufferAt("cbP", 2)})};
    return spec;
}

class ScatteringFogPrePassTest : public test::ShaderClassTest {
protected:
    void TearDown() override {
        for (CShader* shader : m_shaders)
            shader->Release();
        m_shaders.clear();
        for (CTexture* t : m_textures)
            t->Release();
        test::ShaderClassTest::TearDown();
    }
    CTexture* Target(u32 w, u32 h, s32 format) {
        CTexture* t = m_device->CreateRenderTarget(w, h, 1, format, 0, 0);
        if (t)
            m_textures.push_back(t);
        return t;
    }
    std::vector<CTexture*> m_textures;
};

TEST_F(ScatteringFogPrePassTest, AccumulationDrawsAndRestoresTheDeviceStates) {
    PrePass* shader = Make<PrePass>(PrePassSpec(2));
    ASSERT_NE(shader, nullptr);
    EXPECT_FALSE(shader->Activate()) << "only its own render operation activates it";
    CTexture* texel = Target(1, 1, 2);
    ASSERT_NE(texel, nullptr);
    const u32 targets = m_device->GetCurrentRenderTargetCount();
    const u8 colour = m_device->m_colorWriteRGB[0], alpha = m_device->m_colorWriteAlpha[0];
    const u32 mode = m_device->m_blendMode[3];
    const u8 enable = m_device->m_blendEnable[0];
    const u32* from = m_device->WritePosition();
    ASSERT_TRUE(shader->RenderAccumulation(texel, 0.003921569f, 100, 100));
    EXPECT_FLOAT_EQ(Value<f32>(shader, PrePass::kRowMaxDistance), 10000);
    EXPECT_FLOAT_EQ(Value<f32>(shader, PrePass::kRowInterval), 100);
    EXPECT_FLOAT_EQ(Value<f32>(shader, PrePass::kRowExtinctThreshold), 0.99607843f);
    std::vector<u32> draws;
    bool redGreen = false, redOnly = false, accumulate = false;
    for (const auto& c : test::Commands(from, m_device->WritePosition())) {
        if (c.opcode == dl::Draw)
            draws.push_back(c.words[1]);
        if (c.opcode == dl::SetColorWriteMask && c.argument == 0x300)
            redGreen = true;
        if (c.opcode == dl::SetColorWriteMask && c.argument == 0x100)
            redOnly = true;
        if (c.opcode == dl::SetBlendMode && c.argument == 255 && c.words[0] == 0x111133)
            accumulate = true;
    }
    EXPECT_EQ(draws, (std::vector<u32>{1, 500}));
    EXPECT_TRUE(redGreen && redOnly && accumulate);
    EXPECT_EQ(m_device->GetCurrentRenderTargetCount(), targets);
    EXPECT_EQ(m_device->m_colorWriteRGB[0], colour);
    EXPECT_EQ(m_device->m_colorWriteAlpha[0], alpha);
    EXPECT_EQ(m_device->m_blendMode[3], mode);
    EXPECT_EQ(m_device->m_blendEnable[0], enable);
}

TEST_F(ScatteringFogPrePassTest, RefusedTargetsAndPassCounts) {
    PrePass* shader = Make<PrePass>(PrePassSpec(2));
    ASSERT_NE(shader, nullptr);
    for (CTexture* target : {Target(2, 1, 2), Target(1, 1, 3)}) {
        ASSERT_NE(target, nullptr);
        const u32* from = m_device->WritePosition();
        EXPECT_FALSE(shader->RenderAccumulation(target, 0.1f, 1, 1));
        EXPECT_EQ(m_device->WritePosition(), from) << "nothing recorded";
    }
    EXPECT_EQ(Value<f32>(shader, PrePass::kRowInterval), 0.0f) << "nothing written";

    PrePass* three = Make<PrePass>(PrePassSpec(3));
    ASSERT_NE(three, nullptr);
    const u32 targets = m_device->GetCurrentRenderTargetCount();
    const u32* from = m_device->WritePosition();
    EXPECT_FALSE(three->RenderAccumulation(Target(1, 1, 11), 0.1f, 1, 1));
    for (const auto& c : test::Commands(from, m_device->WritePosition()))
        EXPECT_NE(c.opcode, u32(dl::Draw));
    EXPECT_EQ(m_device->GetCurrentRenderTargetCount(), targets);
}

} // namespace
} // namespace qhgl
