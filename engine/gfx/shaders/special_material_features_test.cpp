// Special material feature modules: constant indices along a chain, defaults, the decal texture slots and
// the ramp module's required key and texture placement.
#include "engine/gfx/shaders/special_material_features.h"

#include <cstring>

#include "engine/gfx/device/texture.h"

#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

test::S_S2G_SPEC Binary(std::vector<test::S_S2G_FEATURE> features) {
    test::S_S2G_SPEC spec;
    spec.name = "material features";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "f.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "f.ps")};
    spec.bindingLists = {{0, {{135, 0, 2, 8, "tRamp"}, {7, 0, 3, 8, "tOther"}}}};
    spec.features = std::move(features);
    return spec;
}

class SpecialMaterialFeaturesTest : public test::ShaderClassTest {
protected:
    void SetUp() override {
        test::ShaderClassTest::SetUp();
        RegisterSpecialMaterialFeatures();
    }
};

TEST_F(SpecialMaterialFeaturesTest, ChainIndicesDefaultsAndDecalSlots) {
    CShader* shader = Make<CShader>(Binary({{"TearsDrop", 0, {}}, {"Rg", 0, {}}, {"HM2Decal", 0, {}}}));
    ASSERT_NE(shader, nullptr);
    auto* tears = static_cast<CTearsDropFeature*>(shader->FindFeature("TearsDrop"));
    auto* rg = static_cast<CRgFeature*>(shader->FindFeature("Rg"));
    auto* decal = static_cast<CHM2DecalFeature*>(shader->FindFeature("HM2Decal"));
    ASSERT_NE(tears, nullptr);
    ASSERT_NE(rg, nullptr);
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(rg->m_table.firstIndex, tears->m_table.firstIndex + 2);
    EXPECT_EQ(decal->m_table.firstIndex, rg->m_table.firstIndex + 6);
    f32 scale;
    std::memcpy(&scale, shader->m_mainParameters->Record(s32(rg->m_table.firstIndex + 2)).value, 4);
    EXPECT_EQ(scale, 10.0f);

    // Writing the defaults again leaves the dirty mask as it was.
    shader->m_mainParameters->m_dirtyMask = 0;
    rg->SetDefaults(shader);
    EXPECT_EQ(shader->m_mainParameters->m_dirtyMask, 0u);

    S_TEXTURE record{};
    decal->SetTexture(131, &record, nullptr);
    EXPECT_EQ(decal->m_textures[1].record, &record);
    decal->SetTexture(133, nullptr, nullptr);
    EXPECT_EQ(decal->m_textures[1].record, &record) << "other kinds are ignored";
}

TEST_F(SpecialMaterialFeaturesTest, TheRampModuleNeedsItsKeyAndPlacesItsTexture) {
    EXPECT_EQ(Make<CShader>(Binary({{"OPRamp", 0, {}}})), nullptr) << "no \"AdditionalMask\"";
    CShader* shader = Make<CShader>(Binary({{"OPRamp", 0, {{"AdditionalMask", 5}}}}));
    ASSERT_NE(shader, nullptr);
    auto* ramp = static_cast<COPRampFeature*>(shader->FindFeature("OPRamp"));
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ramp->m_additionalMask, 5);
    const S_TEXTURE* before = shader->m_samplerTextures[2];
    ramp->UpdateConstants(shader);
    EXPECT_EQ(shader->m_samplerTextures[2], before) << "no ramp texture: the table is not touched";
    S_TEXTURE rampTexture{}, other{};
    ramp->SetTexture(135, &rampTexture, nullptr);
    ramp->SetTexture(7, &other, nullptr);
    EXPECT_EQ(shader->m_samplerTextures[3], &other);
    ramp->UpdateConstants(shader);
    EXPECT_EQ(shader->m_samplerTextures[2], &rampTexture);
}

} // namespace
} // namespace qhgl
