// Refractive and texture-switch shaders: the refractive constants against hand values, the extra-data scale
// of the refraction texture, the texture-switch requests and the variation tests.
#include "engine/gfx/shaders/refractive_shaders.h"

#include <cstring>

#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shader_inputs.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

TEST(RefractiveConstants, PerChannelAndSingleIndex) {
    S_VECTOR4 fresnel, reciprocal;
    ComputeRefractiveConstants({1.4f, 1.4f, 1.4f, 1.0f}, &fresnel, &reciprocal);
    EXPECT_NEAR(fresnel.x, 0.1667f, 1e-4f);
    EXPECT_NEAR(fresnel.w, 0.7143f, 1e-4f);
    EXPECT_NEAR(reciprocal.x, 0.7143f, 1e-4f);
    EXPECT_NEAR(reciprocal.w, 0.7143f, 1e-4f);
    ComputeRefractiveConstants({1.5f, 1.5f, 1.5f, 2.0f}, &fresnel, &reciprocal);
    EXPECT_FLOAT_EQ(fresnel.x, 1.0f / 3);
    EXPECT_FLOAT_EQ(fresnel.w, 0.5f);
    EXPECT_FLOAT_EQ(reciprocal.x, 1.0f / 1.5f) << "from xyz even with a single index";
    EXPECT_FLOAT_EQ(reciprocal.w, 0.5f);
}

test::S_S2G_SPEC Binary(u32 words) {
    test::S_S2G_SPEC spec;
    spec.name = "refractive";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "r.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "r.ps")};
    spec.switchRowSize = 4 * words;
    spec.switchRows = {test::SwitchRow(words, {}), test::SwitchRow(words, {{1, 1}, {2, 1}, {3, 1}, {6, 1}})};
    return spec;
}

class RefractiveShaderTest : public test::ShaderClassTest {};

TEST_F(RefractiveShaderTest, DefaultsTextureKindsAndVariationTests) {
    auto* shader = Make<CRefractiveShader>(Binary(4));
    ASSERT_NE(shader, nullptr);
    f32 index[4];
    std::memcpy(index, shader->m_mainParameters->Record(CRefractiveShader::kIndex).value, 16);
    EXPECT_FLOAT_EQ(index[0], 1.4f);
    EXPECT_EQ(index[3], 1.0f);
    EXPECT_EQ(shader->m_extraScale, 1.0f);

    S_TEXTURE texture{};
    shader->SetTexture(5, &texture, nullptr);
    EXPECT_EQ(shader->m_texture, nullptr) << "only kind 6";
    shader->SetTexture(6, &texture, nullptr);
    EXPECT_EQ(shader->m_texture, &texture);
    EXPECT_EQ(shader->m_extraScale, 1.0f) << "no extra-data block";
    EXPECT_EQ(RequestedSwitchWord(shader, 3), 0);

    const s32 r[4] = {0, 0, 5, 1}, q[4] = {0, 0, 1, 7}, other[4] = {0, 1, 1, 1};
    EXPECT_TRUE(shader->AcceptsVariation(r, q)) << "words 2 and 3 compare by zero-ness";
    EXPECT_FALSE(shader->AcceptsVariation(other, q));
}

TEST_F(RefractiveShaderTest, TheTextureSwitchUpdateFollowsTheMaterialEntry) {
    auto* shader = Make<CMaterialTextureSwitchShader>(Binary(3));
    ASSERT_NE(shader, nullptr);
    shader->m_materialRecord.specialIndex = 0;
    shader->m_materialRecord.entries[0].value = 1;
    shader->m_materialRecord.entries[0].codeS = 2;
    EXPECT_FALSE(UpdateMaterialTextureSwitches(shader, shader->m_options, 1, 2)) << "option bit 0x2000 off";
    shader->m_options.flags = 0x2000;
    EXPECT_TRUE(UpdateMaterialTextureSwitches(shader, shader->m_options, 1, 2));
    EXPECT_EQ(RequestedSwitchWord(shader, 1), 1);
    EXPECT_EQ(RequestedSwitchWord(shader, 2), 1);
    EXPECT_NE(shader->m_flags & kShaderFlagVariationPending, 0u);

    // A row with the texture serves a request without it; the mode compares by zero-ness.
    const s32 row[3] = {0, 1, 3}, request[3] = {0, 0, 1}, wrongMode[3] = {0, 0, 0};
    EXPECT_TRUE(shader->AcceptsVariation(row, request));
    EXPECT_FALSE(shader->AcceptsVariation(request, row));
    EXPECT_FALSE(shader->AcceptsVariation(row, wrongMode));
}

} // namespace
} // namespace qhgl
