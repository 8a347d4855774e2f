// Small material shader kinds: the pulse value, the eye range row, the colour-table index reset and the
// hair defaults.
#include "engine/gfx/shaders/small_material_shaders.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/gfx/shaders/shader_inputs.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

TEST(SmallMaterials, PulseValue) {
    EXPECT_EQ(PulseValue(12.25f, 3, {0.5f, 2.0f, 0, 0}, 0), 0.5f) << "n = 0";
    // f = 0.25, n = 2: 0.5 + 2 sin(pi / 2) = 2.5.
    EXPECT_FLOAT_EQ(PulseValue(0.25f, 1, {0.5f, 2.0f, 0, 0}, 2), 2.5f);
}

test::S_S2G_SPEC Binary(u32 words) {
    test::S_S2G_SPEC spec;
    spec.name = "material";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "m.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "m.ps")};
    if (words > 0) {
        spec.switchRowSize = 4 * words;
        spec.switchRows = {test::SwitchRow(words, {}), test::SwitchRow(words, {{0, 3}, {1, 1}})};
    }
    return spec;
}

class SmallMaterialTest : public test::ShaderClassTest {
protected:
    static f32 X(const CShader* shader, s32 n) {
        f32 v;
        std::memcpy(&v, shader->m_mainParameters->Record(n).value, 4);
        return v;
    }
};

TEST_F(SmallMaterialTest, EyeRangeRowAndHairDefaults) {
    auto* eye = Make<CEyeExtShader>(Binary(0));
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(X(eye, CEyeShader::kParam2), FLT_MAX);
    EXPECT_EQ(X(eye, CEyeExtShader::kParam3), 1.0f);
    const f32 p1[4] = {4.5f, 0, 0, 0};
    eye->m_mainParameters->SetVector4(CEyeShader::kParam1, p1);
    eye->CommitParameters();
    EXPECT_EQ(X(eye, CEyeShader::kParam2), 4.5f);
    const f32 zero[4] = {};
    eye->m_mainParameters->SetVector4(CEyeShader::kParam1, zero);
    eye->CommitParameters();
    EXPECT_EQ(X(eye, CEyeShader::kParam2), FLT_MAX);

    auto* hair = Make<CHairShader>(Binary(1));
    ASSERT_NE(hair, nullptr);
    f32 param[2];
    std::memcpy(param, hair->m_mainParameters->Record(CHairShader::kParam).value, 8);
    EXPECT_GT(param[0], 0.1f);
    EXPECT_LT(param[0] - 0.1f, 1e-7f);
    EXPECT_EQ(param[1], std::nextafter(0.7f, 1.0f));
}

TEST_F(SmallMaterialTest, ColourTableIndexFollowsTheKind129Entry) {
    auto* shader = Make<CColorTableShader>(Binary(2));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->m_table[3][2], 1.0f);
    shader->m_options.flags = 0x2000;
    shader->m_mainParameters->SetInt(CColorTableShader::kIndex, 3);
    shader->m_materialRecord.totalCount = 2;
    shader->m_materialRecord.entries[1].codeT = 129;
    shader->m_materialRecord.entries[0].codeT = 130;
    shader->CommitParameters();
    s32 row[2];
    std::memcpy(row, shader->m_currentVariation, sizeof row);
    EXPECT_EQ(row[0], 3);
    EXPECT_EQ(row[1], 1);
    shader->m_materialRecord.entries[1].codeT = 0;
    shader->m_materialRecord.entries[0].codeT = 0;
    shader->CommitParameters();
    s32 index;
    std::memcpy(&index, shader->m_mainParameters->Record(CColorTableShader::kIndex).value, 4);
    EXPECT_EQ(index, 0) << "no kind-129 entry resets the index";
    std::memcpy(row, shader->m_currentVariation, sizeof row);
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[1], 0);
}

} // namespace
} // namespace qhgl
