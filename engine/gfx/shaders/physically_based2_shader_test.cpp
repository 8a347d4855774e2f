// Second-generation physically based shaders: switch masks from the binary's rows, the viewport and local
// occlusion rows, inputs and material table in one recorded frame, and the direct-occlusion writer.
#include "engine/gfx/shaders/physically_based2_shader.h"

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/gbuffer_layout.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

using test::S_S2G_SPEC;
using Shader = CPhysicallyBased2DeferredShadingShader;

// Rows of `rowWords` words: word 5 holds 0 or 2 and word 1 0 or 1.
S_S2G_SPEC Deferred2Spec(uint32_t rowWords = 20, bool fade = false) {
    std::initializer_list<const char*> names = {"vAmbDifScl", "vAmbSpcScl",    "fAmbMapsDORate",   "mP2W",
                                                "mV2W",       "vAmbSpcLclOcc", "fAmbSpcLclOccStp", "vP2T"};
    std::initializer_list<uint32_t> sizes = {16, 16, 4, 64, 64, 8, 4, 16};
    std::initializer_list<const char*> fadeNames = {"vAmbDifScl", "vAmbSpcScl",    "fAmbMapsDORate",   "mP2W",
                                                    "mV2W",       "vAmbSpcLclOcc", "fAmbSpcLclOccStp", "vP2T",
                                                    "fDOFade"};
    std::initializer_list<uint32_t> fadeSizes = {16, 16, 4, 64, 64, 8, 4, 16, 4};
    const auto ps =
        fade ? test::PackedBuffer("cbD2", fadeNames, fadeSizes) : test::PackedBuffer("cbD2", names, sizes);
    S_S2G_SPEC spec;
    spec.name = "deferred2";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "d2.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "d2.ps", {ps}, {test::CBufferAt("cbD2", 2)})};
    spec.switchRowSize = rowWords * 4;
    spec.switchRows = {test::SwitchRow(rowWords, {}), test::SwitchRow(rowWords, {{1, 1}, {5, 2}})};
    if (rowWords == 20)
        spec.switchRows.push_back(test::SwitchRow(rowWords, {{19, -1}, {11, 40}}));
    spec.bindingLists = {{0,
                          {{8, 0, 0, 8, "tIn"},
                           {128, 0, 1, 8, "tG0"},
                           {129, 0, 2, 8, "tG1"},
                           {130, 0, 3, 8, "tG2"},
                           {27, 0, 4, 8, "tAmb"}}}};
    spec.features.push_back({"GBufferLayout", 0, {{"MaterialTableSlot", 5}}});
    return spec;
}

class PhysicallyBased2ShaderTest : public test::ShaderClassTest {};

TEST_F(PhysicallyBased2ShaderTest, SwitchesAreAdmittedByTheValuesTheBinaryRowsHold) {
    Shader* shader = Make<Shader>(Deferred2Spec());
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->m_switchMasks[5], 0b101u);
    EXPECT_EQ(shader->m_switchMasks[19], 1u | 1u << 31) << "-1 counts as bit 31";
    shader->m_flags &= ~kShaderFlagVariationPending;
    EXPECT_FALSE(shader->SetStaticSwitch(5, 1));
    EXPECT_FALSE(shader->m_flags & kShaderFlagVariationPending);
    EXPECT_TRUE(shader->SetStaticSwitch(5, 2));
    EXPECT_TRUE(shader->m_flags & kShaderFlagVariationPending);
    EXPECT_FALSE(shader->SetStaticSwitch(5, 2)) << "already requested";
    EXPECT_TRUE(shader->SetStaticSwitch(1, 7)) << "words 0 and 1 take a boolean";
    EXPECT_EQ(Word(shader, 1), 1);
    EXPECT_TRUE(shader->SetStaticSwitch(19, 0x1FF)) << "a signed byte: 0x1FF is -1";
    EXPECT_EQ(Word(shader, 19), -1);
    EXPECT_TRUE(shader->SetStaticSwitch(11, 40)) << "word 11 takes the whole integer (40 & 31 = 8)";
    EXPECT_EQ(Word(shader, 11), 40);
    EXPECT_FALSE(shader->SetStaticSwitch(20, 0));

    // A row of 76 bytes has no word 19.
    Shader* shorter = Make<Shader>(Deferred2Spec(19));
    ASSERT_NE(shorter, nullptr);
    EXPECT_FALSE(shorter->SetStaticSwitch(19, 0));
    EXPECT_TRUE(shorter->SetStaticSwitch(5, 2));
}

TEST_F(PhysicallyBased2ShaderTest, OneFrameWritesViewportOcclusionInversesAndBindings) {
    Shader* shader = Make<Shader>(Deferred2Spec());
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->m_materialTableSlot, 5);
    const f32 one[4] = {1, 1, 1, 1};
    EXPECT_EQ(std::memcmp(shader->m_mainParameters->Record(0).value, one, 16), 0);

    CRenderTarget* target = m_device->CreateRenderTargetTexture(1920, 1080, 0, 0, 0, false, true);
    ASSERT_NE(target, nullptr);
    CTexture* layer = m_device->CreateEmptyTexture2D(8, 8, 1, 1, 0);
    CTexture* ambient = m_device->CreateEmptyTexture2D(8, 8, 1, 1, 0);
    CGPUBuffer* table = m_device->CreateTypedBuffer(nullptr, 16, kMaterialTableFormat, 0, 0x08, false);
    ASSERT_TRUE(layer && ambient && table);
    CTexture* layers[3] = {layer, layer, layer};
    shader->SetGBufferTextures(layers, 3);
    shader->SetInputTexture(layer);
    shader->SetTexture(27, &ambient->m_record, ambient);
    shader->SetMaterialTable(table);
    shader->SetStaticSwitch(5, 2);
    shader->SetStaticSwitch(1, 1);

    struct S_CASE {
        S_ENGINE_VIEWPORT viewport;
        f32 expected[4];
    };
    const S_CASE cases[] = {{{1920, 1080, 0, 0, 0, 1}, {0.5f, -0.5f, 0.5f, 0.5f}},
                            {{960, 1080, 960, 0, 0, 1}, {0.25f, -0.5f, 0.75f, 0.5f}}};
    ASSERT_TRUE(m_device->PushRenderTargets(&target, 1, true, 0, 0));
    for (const S_CASE& c : cases) {
        m_device->SetViewport(c.viewport);
        const u32* from = m_device->WritePosition();
        ASSERT_TRUE(shader->Activate());
        ASSERT_TRUE(shader->SetPass(0));
        shader->CommitParameters();
        shader->InvalidatePass();
        shader->UnbindResources();
        for (u32 i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(Value<f32>(shader, Shader::kRowClipToTexture, i), c.expected[i]);
        const auto commands = test::Commands(from, m_device->WritePosition());
        u32 resources = 0;
        for (const auto& command : commands)
            if (command.opcode == dl::SetShaderResource) {
                EXPECT_EQ(command.argument, 4u | 5u << 8);
                EXPECT_EQ(test::PointerOf(command),
                          resources == 0 ? static_cast<const void*>(table) : nullptr);
                ++resources;
            }
        EXPECT_EQ(resources, 2u);
    }
    m_device->PopRenderTargets(0);

    // Defaults: distance 2 and one step.
    EXPECT_FLOAT_EQ(Value<f32>(shader, Shader::kRowLocalOcclusion, 0), 4.0f / 1080);
    EXPECT_FLOAT_EQ(Value<f32>(shader, Shader::kRowLocalOcclusion, 1), 1920.0f / 1080);
    EXPECT_EQ(Value<f32>(shader, Shader::kRowLocalOcclusionSteps), 1.0f);
    EXPECT_EQ(shader->m_selectedState[6], 1u);
    EXPECT_EQ(shader->m_samplerTextures[3], &layer->m_record);
    EXPECT_EQ(shader->m_samplerTextures[4], &ambient->m_record);
    const S_MATRIX inverseView = MatrixInverse(shader->m_context->m_builtinCamera.view);
    EXPECT_EQ(std::memcmp(&shader->m_viewToWorld, &inverseView, sizeof(S_MATRIX)), 0);

    shader->SetLocalOcclusionDistance(27);
    shader->SetLocalOcclusionSteps(6);
    ASSERT_TRUE(m_device->PushRenderTargets(&target, 1, true, 0, 0));
    ASSERT_TRUE(shader->Activate());
    ASSERT_TRUE(shader->SetPass(0));
    shader->CommitParameters();
    shader->UnbindResources();
    m_device->PopRenderTargets(0);
    EXPECT_FLOAT_EQ(Value<f32>(shader, Shader::kRowLocalOcclusion, 0), 54.0f / 1080);
    EXPECT_EQ(Value<f32>(shader, Shader::kRowLocalOcclusionSteps), 6.0f);

    table->Release();
    layer->Release();
    ambient->Release();
    target->Release();
}

TEST_F(PhysicallyBased2ShaderTest, DirectOcclusionWriterSetsItsFadeAndMatchingUsesTheWholeRow) {
    auto* shader = Make<wexo::impl_qhgl::CWriteDirectOcclusionShader>(Deferred2Spec(20, true));
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->m_mainParameters->m_paramCount, 9);
    EXPECT_STREQ(shader->m_mainParameters->GetDeclaration(8)->name, "fDOFade");
    EXPECT_EQ(Value<f32>(shader, wexo::impl_qhgl::CWriteDirectOcclusionShader::kRowFade), 1.0f);
    auto a = test::SwitchRow(20, {{19, 1}});
    auto b = test::SwitchRow(20, {});
    EXPECT_FALSE(shader->AcceptsVariation(a.data(), b.data()));
    EXPECT_TRUE(shader->AcceptsVariation(b.data(), b.data()));
}

} // namespace
} // namespace qhgl
