// Landscape terrain shaders: detail-layer clamps, tessellation and grid-line values against hand values,
// the per-stage texture binds, and variations matched byte for byte.
#include "engine/gfx/shaders/landscape_shaders.h"

#include <cmath>
#include <cstring>

#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

test::S_S2G_SPEC LandscapeSpec() {
    test::S_S2G_SPEC spec;
    spec.name = "landscape";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "l.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "l.ps")};
    spec.switchRowSize = 36;
    spec.switchRows = {test::SwitchRow(9, {}), test::SwitchRow(9, {{4, 1}})};
    // Kinds 128 and 129 have registers 6 and 7; the tool texture (131) has none.
    spec.bindingLists = {{0, {{128, 0, 6, 8, "tLayer0"}, {129, 0, 7, 8, "tLayer1"}}}};
    return spec;
}

class LandscapeTest : public test::ShaderClassTest {};

TEST_F(LandscapeTest, DefaultsAndSetterClamps) {
    auto* shader = Make<CLandscapeShader>(LandscapeSpec());
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(Value<f32>(shader, kLandscapeHeightMapInfo, 0), 4096.0f);
    EXPECT_FLOAT_EQ(Value<f32>(shader, kLandscapeTessCull, 1), -0.258819f);
    EXPECT_EQ(Value<f32>(shader, kLandscapeTessFactor), 15.0f);
    EXPECT_FLOAT_EQ(Value<f32>(shader, kLandscapeTessDistance, 1), 0.0005f);
    EXPECT_FLOAT_EQ(Value<f32>(shader, kLandscapeTessDistance, 2), 2.0f);
    EXPECT_EQ(shader->detailBlendSharpness[254], 0.7f);

    shader->SetDetailLayer(255, 9, 0, 0, 0, 0, 0);
    EXPECT_EQ(shader->detailTextureIndex[254], 0) << "out of range: nothing changes";
    shader->SetDetailLayer(0, 3, 1.5f, 0.005f, 2.0f, 1.0f, 0.0f);
    EXPECT_EQ(shader->detailTextureIndex[0], 3);
    EXPECT_FLOAT_EQ(shader->detailBlendSharpness[0], 0.99f);
    EXPECT_FLOAT_EQ(shader->detailScaleU[0], 1.0f);
    EXPECT_FLOAT_EQ(shader->detailScaleV[0], 200.0f);

    shader->SetTessellation(100.0f, 0.0f, -1.0f, 0.0f, 1.0f);
    EXPECT_EQ(Value<f32>(shader, kLandscapeTessFactor), 64.0f);
    EXPECT_EQ(Value<f32>(shader, kLandscapeTessCull, 0), 0.0f);
    EXPECT_FLOAT_EQ(Value<f32>(shader, kLandscapeTessDistance, 2), 1.0f / 1.1920929e-5f);
    const u8 colours[4][3] = {{255, 0, 128}, {}, {}, {}};
    shader->SetGridLineColours(colours);
    EXPECT_FLOAT_EQ(Value<f32>(shader, kLandscapeGridLineColour0, 2), 128.0f / 255.0f);
    shader->SetGridLineInterval(0.5f, 2.0f, -3.0f, 4.0f);
    EXPECT_EQ(Value<f32>(shader, kLandscapeGridLineInterval, 0), 1.0f);
    EXPECT_EQ(Value<f32>(shader, kLandscapeGridLineInterval, 2), 1.0f);
    shader->SetToolFlag0(true);
    const bool middle[4] = {false, true, false, true};
    shader->SetToolFlags1To4(middle);
    shader->SetToolFlag6(true);
    shader->SetToolFlag0(false);
    EXPECT_EQ(Value<s32>(shader, kLandscapeToolEnable), 0x04 | 0x10 | 0x40);
}

TEST_F(LandscapeTest, TexturesBindPerStageAndVariationsMatchWhole) {
    auto* shader = Make<CLandscapeShader>(LandscapeSpec());
    ASSERT_NE(shader, nullptr);
    CTexture* layer1 = m_device->CreateEmptyTexture2D(4, 4, 1, 1, 0);
    CTexture* tool = m_device->CreateEmptyTexture2D(4, 4, 1, 1, 0);
    CTexture* const layers[5] = {nullptr, layer1, nullptr, nullptr, nullptr};
    CTexture* const groups[3] = {};
    shader->SetLayerTextures(layers, groups);
    shader->SetAuxiliaryTextures(nullptr, nullptr, tool);
    ASSERT_TRUE(shader->Activate());
    ASSERT_TRUE(shader->SetPass(0));
    const u32* from = m_device->WritePosition();
    shader->CommitParameters();
    std::vector<u32> binds; // stage | slot << 8
    for (const auto& c : test::Commands(from, m_device->WritePosition()))
        if (c.opcode == dl::SetTextureAndSampler && (c.argument & 0xFF) != E_STAGE_PIXEL)
            binds.push_back(c.argument);
    // No layer texture 0: nothing for kind 128; layer 1 at register 7 for the vertex and domain stages.
    EXPECT_EQ(binds, (std::vector<u32>{0u | 7u << 8, 2u | 7u << 8}));
    EXPECT_EQ(shader->m_samplerTextures[1], &layer1->m_record) << "layer 1 at base 0 + 1";

    const s32 row[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    s32 other[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_TRUE(shader->AcceptsVariation(row, other));
    other[8] = 1;
    EXPECT_FALSE(shader->AcceptsVariation(row, other));

    EXPECT_EQ(layer1->GetReferenceCount(), 2);
    shader->ClearLandscapeTextures();
    EXPECT_EQ(layer1->GetReferenceCount(), 1);
    EXPECT_EQ(tool->GetReferenceCount(), 1);
    layer1->Release();
    tool->Release();
}

TEST_F(LandscapeTest, ThePhysicallyBasedFormsAddTheirAmbientConstants) {
    auto* first = Make<CPhysicallyBasedLandscapeShader>(LandscapeSpec());
    auto* second = Make<CPhysicallyBased2LandscapeShader>(LandscapeSpec());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->m_mainParameters->FindParameter("vAmbSpcScl"), 28);
    EXPECT_EQ(second->m_mainParameters->FindParameter("fAmbMapsDORate"), 25);
}

} // namespace
} // namespace qhgl
