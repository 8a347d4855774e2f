// Screen-space fog: the camera row with and without reversed depth, layer modes, switch forms and inputs.
#include "engine/gfx/shaders/screen_space_fog_shader.h"

#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

using test::S_S2G_SPEC;
using Fog = CScreenSpaceFogShader;

class ScreenSpaceFogShaderTest : public test::ShaderClassTest {};

S_S2G_SPEC FogSpec(uint32_t rowWords = 10) {
    const auto ps = test::PackedBuffer("cbF", {"uvOffset", "vP2V", "mV2W"}, {8, 16, 64});
    S_S2G_SPEC spec;
    spec.name = "ssfog";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "f.vs", {ps}, {test::CBufferAt("cbF", 2)})};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "f.ps", {ps}, {test::CBufferAt("cbF", 2)})};
    spec.switchRowSize = rowWords * 4;
    spec.switchRows = {test::SwitchRow(rowWords, {}), test::SwitchRow(rowWords, {{1, 1}, {6, 2}})};
    spec.bindingLists = {{0, {{128, 0, 0, 8, "tIn2"}, {129, 0, 1, 8, "tIn1"}}}};
    return spec;
}

TEST_F(ScreenSpaceFogShaderTest, CameraRowSwitchesAndInputs) {
    Fog* fog = Make<Fog>(FogSpec());
    ASSERT_NE(fog, nullptr);
    S_SHADER_CAMERA& camera = fog->m_context->m_builtinCamera;
    camera.nearDistance = 0.1f;
    camera.farDistance = 1000;
    S_TEXTURE one{}, two{};
    fog->SetFogInput1(&one, nullptr);
    fog->SetFogInput2(&two, nullptr);
    fog->SetFogLayerMode(3, 1);
    EXPECT_FALSE(fog->m_flags & kShaderFlagVariationPending);
    fog->SetFogLayerMode(1, 2);
    fog->SetFogSwitch(1, 0x101); // a signed byte: 1
    EXPECT_EQ(Word(fog, 1), 1);
    fog->SetFogSwitch(5, 7);
    EXPECT_EQ(Word(fog, 5), 0) << "word 5 is a layer mode, not a fog switch";
    const auto frame = [&] {
        ASSERT_TRUE(fog->Activate());
        ASSERT_TRUE(fog->SetPass(0));
        fog->CommitParameters();
        fog->InvalidatePass();
        fog->UnbindResources();
    };
    frame();
    EXPECT_EQ(fog->m_selectedState[6], 1u);
    EXPECT_EQ(fog->m_samplerTextures[0], &two);
    EXPECT_EQ(fog->m_samplerTextures[1], &one);
    EXPECT_FLOAT_EQ(Value<f32>(fog, Fog::kRowProjectionToView, 0), 1000 / (0.1f - 1000));
    EXPECT_FLOAT_EQ(Value<f32>(fog, Fog::kRowProjectionToView, 1), 100 / (1000 - 0.1f));
    const u32 reversed = 2;
    std::memcpy(&camera.extra[2], &reversed, 4);
    frame();
    EXPECT_FLOAT_EQ(Value<f32>(fog, Fog::kRowProjectionToView, 0), 0.1f / (1000 - 0.1f));
    EXPECT_FLOAT_EQ(Value<f32>(fog, Fog::kRowProjectionToView, 1), 100 / (0.1f - 1000));

    Fog* shorter = Make<Fog>(FogSpec(9));
    ASSERT_NE(shorter, nullptr);
    shorter->SetFogSwitch(9, 1);
    EXPECT_FALSE(shorter->m_flags & kShaderFlagVariationPending) << "word 9 needs rows of 40 bytes";
}

} // namespace
} // namespace qhgl
