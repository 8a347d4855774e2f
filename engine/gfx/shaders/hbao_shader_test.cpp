// Horizon-based ambient occlusion: the pass list, blur widths and terms, camera terms, the parameters of
// the occlusion pass, one frame's targets, states and dispatch, and the noise texture.
#include "engine/gfx/shaders/hbao_shader.h"

#include <cmath>

#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"
#include "platform/d3d11/test_face.h"

namespace qhgl {
namespace {

using test::S_S2G_SPEC;
using Shader = CHorizonBasedAmbientOcclusionShader;

// Seven passes: kinds 0 to 4 a vertex and a pixel program, kinds 5 and 6 compute programs. Rows of
// `rowWords` words holding blur widths 9 and 17 in word 4; full rows also serve two layers with per-layer
// terms and the variation without the linearisation.
S_S2G_SPEC HbaoSpec(uint32_t rowWords = 16) {
    const auto ps =
        test::PackedBuffer("cbAO",
                           {"vResolutionParam", "vDepthParam", "vViewParam", "vRadiusParam", "vRayParam",
                            "vOccParam", "vBlurParam", "nSwitchRef", "vRadiusParam2"},
                           {16, 16, 16, 128, 128, 128, 16, 32, 128});
    S_S2G_SPEC spec;
    spec.name = "hbao";
    spec.passCount = 7;
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "ao.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "ao.ps", {ps}, {test::CBufferAt("cbAO", 2)})};
    spec.programs[E_SHADER_BINARY_STAGE_COMPUTE] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_COMPUTE, "ao.cs")};
    spec.switchRowSize = rowWords * 4;
    spec.switchRows = {test::SwitchRow(rowWords, {{0, 1}, {4, 9}}),
                       test::SwitchRow(rowWords, {{0, 1}, {4, 17}})};
    if (rowWords >= 16) {
        spec.switchRows.push_back(test::SwitchRow(rowWords, {{0, 1}, {4, 9}, {10, 0x3F}, {12, 2}}));
        spec.switchRows.push_back(test::SwitchRow(rowWords, {{4, 9}, {8, 1}}));
    }
    for (u32 row = 0; row < spec.switchRows.size(); ++row)
        for (u32 pass = 0; pass < 7; ++pass) {
            test::S_S2G_ENTRY entry;
            if (pass < 5) {
                entry.programs[E_SHADER_BINARY_STAGE_VERTEX] = 0;
                entry.programs[E_SHADER_BINARY_STAGE_PIXEL] = 0;
            } else {
                entry.programs[E_SHADER_BINARY_STAGE_COMPUTE] = 0;
            }
            spec.entries.push_back(entry);
        }
    spec.bindingLists = {{0,
                          {{80, 0, 0, 8, "tDepth"},
                           {81, 0, 1, 8, "tSecond"},
                           {82, 0, 2, 8, "tNoise"},
                           {83, 0, 3, 8, "tBlur"},
                           {84, 0, 4, 8, "tThird"}}},
                         {0, {{128, 0, 0, 8, "tIn"}, {131, 0, 1, 8, "tBlurIn"}}}};
    spec.computeBindingList = 1;
    return spec;
}

class HbaoShaderTest : public test::ShaderClassTest {
protected:
    void TearDown() override {
        for (CShader* shader : m_shaders)
            shader->Release();
        m_shaders.clear();
        for (CTexture* t : m_textures)
            t->Release();
        test::ShaderClassTest::TearDown();
    }
    Shader* MakeAO(const S_S2G_SPEC& spec = HbaoSpec()) {
        Shader* shader = Make<Shader>(spec);
        if (shader != nullptr)
            shader->SetLinearisePass(true);
        return shader;
    }
    CTexture* Target(u32 w, u32 h) {
        CTexture* t = m_device->CreateRenderTarget(w, h, 1, 1, 0, 0);
        if (t)
            m_textures.push_back(t);
        return t;
    }
    std::vector<s32> List(Shader* shader) {
        const u32 n = shader->GetPassCount();
        return std::vector<s32>(shader->m_passList, shader->m_passList + n);
    }
    std::vector<CTexture*> m_textures;
};

TEST_F(HbaoShaderTest, PassListFollowsTheSettings) {
    Shader* shader = MakeAO();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(List(shader), (std::vector<s32>{0, 1, 2, 3, 4}));
    shader->SetComputeBlur(true);
    EXPECT_EQ(List(shader), (std::vector<s32>{0, 1, 2, 3, 4})) << "no blur output: the pixel blur";
    shader->SetBlurOutput(Target(8, 8));
    EXPECT_EQ(List(shader), (std::vector<s32>{0, 1, 2, 5, 6}));
    shader->SetLinearDepth(nullptr, true);
    shader->SetHalfResolutionMode(false);
    EXPECT_EQ(List(shader), (std::vector<s32>{2, 5, 6}));
    shader->SetLinearDepth(nullptr, false);
    shader->SetLinearisePass(false);
    EXPECT_EQ(List(shader), (std::vector<s32>{2, 5, 6})) << "word 0 off leaves the linearisation out";
    shader->DisableTessellation();
    EXPECT_FALSE(shader->SetPass(0));
}

TEST_F(HbaoShaderTest, BlurWidthsAndTheirTerms) {
    Shader* shader = MakeAO();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->m_supportedBlurWidths, (u64(1) << 9) | (u64(1) << 17));
    struct S_CASE {
        bool linear;
        s32 width, expected;
    };
    const S_CASE cases[] = {{true, 17, 17},  {true, 18, 21},  {true, 40, 33}, {true, 33, 33},
                            {false, 18, 19}, {false, 17, 17}, {false, 40, 33}};
    for (const S_CASE& c : cases) {
        shader->SetLinearBlur(c.linear);
        shader->SetBlurWidth(c.width, false);
        EXPECT_EQ(shader->m_blurWidth, c.expected) << c.width << (c.linear ? " linear" : "");
        EXPECT_EQ(shader->GetBlurWidthWord(), c.expected);
    }
    shader->SetBlurWidth(17, true);
    EXPECT_EQ(shader->GetBlurWidthWord(), 0) << "a dynamic width leaves word 4 at 0";
    // Turning the filtered variant on applies its width rule to the current width.
    shader->SetLinearBlur(false);
    shader->SetBlurWidth(10, false);
    EXPECT_EQ(shader->m_blurWidth, 11);
    shader->SetLinearBlur(true);
    EXPECT_EQ(shader->m_blurWidth, 13);
}

TEST_F(HbaoShaderTest, SwitchWordsPastShortRowsAnswerTheirDefaults) {
    Shader* shader = MakeAO(HbaoSpec(8));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetLayerCount(), 2);
    EXPECT_TRUE(shader->GetVariationWord8());
    EXPECT_EQ(shader->GetVariationWord13(), 3);
    shader->SetLayerCount(5);
    EXPECT_EQ(shader->GetLayerCount(), 2) << "the row has no word 12";
    shader->SetLinearisePass(false);
    EXPECT_FALSE(shader->GetLinearisePass());

    Shader* full = MakeAO();
    ASSERT_NE(full, nullptr);
    full->SetLinearisePass(false);
    EXPECT_TRUE(full->GetVariationWord8()) << "turning the linearisation off turns word 8 on";
    full->SetVariationWord8(false);
    EXPECT_TRUE(full->GetLinearisePass()) << "turning word 8 off turns the linearisation on";
    // Word 1 follows the second input while word 3 is on.
    CTexture* second = Target(4, 4);
    full->SetSecondInput(second, 3);
    EXPECT_EQ(Word(full, 1), 0);
    full->SetVariationWord3(1);
    EXPECT_EQ(Word(full, 1), 3);
    full->SetSecondInput(nullptr, 3);
    EXPECT_EQ(Word(full, 1), 0);
}

TEST_F(HbaoShaderTest, CameraTerms) {
    Shader* shader = MakeAO();
    ASSERT_NE(shader, nullptr);
    S_SHADER_CAMERA camera{};
    camera.nearDistance = 1;
    camera.farDistance = 101;
    camera.fieldOfView = 1.5707964f;
    camera.aspect = 2;
    shader->SetCameraParameters(camera, S_ENGINE_VIEWPORT{64, 64, 0, 0, 0, 1});
    const f32 depth[4] = {-100.0f / 101, 1, 0.9997f * 101, 0};
    const f32 view[4] = {4, -2, -2, 1};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(Value<f32>(shader, Shader::kRowDepth, i), depth[i]) << i;
        EXPECT_NEAR(Value<f32>(shader, Shader::kRowView, i), view[i], 1e-6f) << i;
    }
    // Reversed depth exchanges near and far.
    const u32 reversed = 2;
    std::memcpy(&camera.extra[2], &reversed, 4);
    shader->SetCameraParameters(camera, S_ENGINE_VIEWPORT{64, 64, 0, 0, 0, 1});
    EXPECT_FLOAT_EQ(Value<f32>(shader, Shader::kRowDepth, 0), 100.0f / 101);
    EXPECT_FLOAT_EQ(Value<f32>(shader, Shader::kRowDepth, 1), 1.0f / 101);
}

TEST_F(HbaoShaderTest, OneFramePushesTargetsWritesLayerAndBlurTermsAndRestoresStates) {
    Shader* shader = MakeAO();
    ASSERT_NE(shader, nullptr);
    CTexture* noise = Shader::CreateNoiseTexture(m_device);
    ASSERT_NE(noise, nullptr);
    m_textures.push_back(noise);
    shader->SetSourceDepth(Target(640, 360));
    shader->SetLinearDepth(Target(640, 360), false);
    shader->SetHalfResolutionDepth(Target(320, 180), false);
    CTexture* halfOcclusion = Target(320, 180);
    shader->SetHalfResolutionOcclusionTarget(halfOcclusion);
    shader->SetBlurIntermediate(Target(640, 360));
    shader->SetNoiseTexture(noise);
    shader->SetLayerModes(0x3F);
    shader->SetLayerCount(2);
    shader->m_layers[1].radius = 10;
    S_SHADER_CAMERA camera = shader->m_context->m_builtinCamera;
    camera.fieldOfView = 1.5707964f;
    camera.aspect = 1;
    shader->SetCameraParameters(camera, S_ENGINE_VIEWPORT{640, 360, 0, 0, 0, 1});

    CRenderTarget* screen = m_device->CreateRenderTargetTexture(640, 360, 0, 0, 0, false, true);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(m_device->PushRenderTargets(&screen, 1, true, 0, 0));
    const u32 targetsBefore = m_device->GetCurrentRenderTargetCount();
    m_device->m_depthTestEnable = 1;
    ASSERT_TRUE(shader->Activate());
    const u32 passes = shader->GetPassCount();
    ASSERT_EQ(passes, 5u);
    for (u32 i = 0; i < passes; ++i) {
        ASSERT_TRUE(shader->SetPass(s32(i))) << i;
        EXPECT_EQ(shader->GetCurrentPassKind(), shader->m_passList[i]);
        if (shader->m_passList[i] == Shader::kPassOcclusion) {
            EXPECT_EQ(m_device->GetCurrentRenderTarget(0), &halfOcclusion->m_renderTargets[0]);
        }
        if (shader->m_passList[i] == Shader::kPassBlurSecond) {
            EXPECT_EQ(m_device->m_depthTestEnable, 0) << "the last blur draws without the depth test";
        }
        shader->CommitParameters();
        EXPECT_EQ(shader->m_currentPass, s32(i)) << "the list index stays current after the commit";
        shader->InvalidatePass();
    }
    shader->DisableTessellation();
    shader->UnbindResources();
    EXPECT_EQ(m_device->m_depthTestEnable, 1) << "restored";
    EXPECT_EQ(m_device->GetCurrentRenderTargetCount(), targetsBefore);
    m_device->PopRenderTargets(0);
    screen->Release();

    // The occlusion pass ran on the 320 x 180 target: two layers of every term.
    const f32 w = 320, h = 180, viewZ = -1; // tan(45 degrees) x aspect 1, negated
    const f32 radius0[4] = {2500, -1.0f / 2500, -0.5f * 50 * w / viewZ, 0.1f * h};
    const f32 radius1[4] = {100, -1.0f / 100, -0.5f * 10 * w / viewZ, 0.1f * h};
    const f32 ray[4] = {8, 6, 0.125f, std::tan(0.1745329f)};
    const f32 occlusion[4] = {2, 1, w / 4, h / 4};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_NEAR(shader->m_radiusParameters[0][i], radius0[i], 1e-3f) << i;
        EXPECT_NEAR(shader->m_radiusParameters[1][i], radius1[i], 1e-3f) << i;
        EXPECT_FLOAT_EQ(shader->m_rayParameters[1][i], ray[i]) << i;
        EXPECT_FLOAT_EQ(shader->m_occlusionParameters[1][i], occlusion[i]) << i;
    }
    // The blur of width 17: r 8, sigma 4.5, falloff 1 / 40.5, the sharpness as it is.
    const f32 blur[4] = {8, 1.0f / 40.5f, 10, 0};
    for (u32 i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(Value<f32>(shader, Shader::kRowBlur, i), blur[i]) << i;
    EXPECT_FLOAT_EQ(Value<f32>(shader, Shader::kRowResolution, 2), 1.0f / 640);
}

TEST_F(HbaoShaderTest, ComputeBlurDispatchesAlongRowsThenColumns) {
    Shader* shader = MakeAO();
    ASSERT_NE(shader, nullptr);
    shader->SetComputeBlur(true);
    shader->SetLinearDepth(nullptr, true);
    shader->SetHalfResolutionDepth(nullptr, true);
    shader->SetHalfResolutionMode(false);
    shader->SetOcclusionTarget(Target(1280, 720));
    shader->SetBlurIntermediate(Target(1280, 720));
    shader->SetBlurOutput(Target(1280, 720));
    ASSERT_TRUE(shader->Activate());
    ASSERT_EQ(List(shader), (std::vector<s32>{2, 5, 6}));
    u32 size[3];
    ASSERT_TRUE(shader->SetPass(0));
    EXPECT_FALSE(shader->GetDispatchSize(&size[0], &size[1], &size[2])) << "a pixel pass has no dispatch";
    shader->InvalidatePass();
    ASSERT_TRUE(shader->SetPass(1));
    shader->CommitParameters();
    ASSERT_TRUE(shader->GetDispatchSize(&size[0], &size[1], &size[2]));
    EXPECT_EQ(size[0], 4u);
    EXPECT_EQ(size[1], 720u);
    shader->InvalidatePass();
    ASSERT_TRUE(shader->SetPass(2));
    const u32* from = m_device->WritePosition();
    shader->CommitParameters();
    bool outputBound = false;
    for (const auto& c : test::Commands(from, m_device->WritePosition()))
        if (c.opcode == dl::SetComputeUAV && c.argument == 0)
            outputBound = true;
    EXPECT_TRUE(outputBound);
    ASSERT_TRUE(shader->GetDispatchSize(&size[0], &size[1], &size[2]));
    EXPECT_EQ(size[0], 3u);
    EXPECT_EQ(size[1], 1280u);
    EXPECT_EQ(size[2], 1u);
    shader->InvalidatePass();
    shader->UnbindResources();
}

TEST_F(HbaoShaderTest, AMissingTargetFailsThePassAndPushesNothing) {
    Shader* shader = MakeAO();
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->Activate());
    ASSERT_EQ(shader->GetPassCount(), 5u);
    const u32 targets = m_device->GetCurrentRenderTargetCount();
    EXPECT_FALSE(shader->SetPass(0)) << "no source depth, so no linear-depth target";
    EXPECT_EQ(m_device->GetCurrentRenderTargetCount(), targets);
    EXPECT_EQ(shader->GetCurrentPassKind(), -1);
    shader->UnbindResources();
}

TEST_F(HbaoShaderTest, NoiseTextureTakesTwoGeneratorOutputsPerTexel) {
    CTexture* noise = Shader::CreateNoiseTexture(m_device);
    ASSERT_NE(noise, nullptr);
    m_textures.push_back(noise);
    EXPECT_EQ(noise->m_record.width, 4u);
    EXPECT_EQ(u32(noise->m_record.samplerKey) & ~0x3F0u, 0u);
    // The generator from x = 1 gives bytes 0, 28, 194, 45 first: byte 2, then byte 1, of each texel.
    const std::vector<uint8_t> bytes = plat::d3d11::ResourceBytes(noise->m_record.resource, 0);
    ASSERT_GE(bytes.size(), 64u);
    const u8 expected[8] = {0, 28, 0, 0, 0, 45, 194, 0};
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(bytes[i], expected[i]) << i;
    for (u32 i = 0; i < 16; ++i)
        EXPECT_EQ(bytes[4 * i + 3], 0u);
}

} // namespace
} // namespace qhgl
