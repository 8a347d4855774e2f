// Blend-map terrain shaders: the uploaded defaults, the setters' clamps and vectors, the domain-stage
// texture binds of the variation that samples there, and variation matching on the first three words.
#include "engine/gfx/shaders/blend_map_shaders.h"

#include <cstring>

#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

test::S_S2G_SPEC TerrainSpec() {
    test::S_S2G_SPEC spec;
    spec.name = "blend map";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "t.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "t.ps")};
    spec.switchRowSize = 16;
    spec.switchRows = {test::SwitchRow(4, {}), test::SwitchRow(4, {{1, 1}})};
    // Textures 0 and 3 have domain-stage registers; texture 6 has none.
    spec.bindingLists = {{0, {{128, 0, 4, 8, "tTerrain0"}, {131, 0, 5, 8, "tTerrain3"}}}};
    return spec;
}

class BlendMapTest : public test::ShaderClassTest {};

TEST_F(BlendMapTest, DefaultsAndSetters) {
    auto* shader = Make<CBlendMapShader>(TerrainSpec());
    ASSERT_NE(shader, nullptr);
    CShaderParameterBlock* block = shader->m_mainParameters;
    const auto* ids =
        static_cast<const s32*>(CShaderParameterBlock::StoragePointer(block->Record(kBlendMapDiffuseId)));
    ASSERT_NE(ids, nullptr);
    for (u32 i = 0; i < kBlendMapPaletteSize; ++i)
        EXPECT_EQ(ids[i], -1) << i;
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(Value<f32>(shader, kBlendMapTextureScale, i), 1.0f);
    EXPECT_EQ(Value<f32>(shader, kBlendMapDeformMax), 100.0f);
    EXPECT_FLOAT_EQ(Value<f32>(shader, kBlendMapTessMaxDistance, 1), 1.0f / 5000.0f);
    EXPECT_TRUE(shader->m_flags & kShaderFlagRefreshOnVariation);

    shader->SetTessFactor(100.0f);
    EXPECT_EQ(shader->tessFactor, 64.0f);
    shader->SetTessFactor(0.5f);
    EXPECT_EQ(shader->tessFactor, 1.0f);
    shader->SetPaletteBlendChannel(3, 2);
    const auto* channels =
        static_cast<const f32*>(CShaderParameterBlock::StoragePointer(block->Record(kBlendMapChannel)));
    EXPECT_EQ(channels[12 + 2], 1.0f);
    EXPECT_EQ(channels[12 + 0] + channels[12 + 1] + channels[12 + 3], 0.0f);
    shader->SetPaletteFlags(1, 0x5, true);
    shader->SetPaletteFlags(1, 0x1, false);
    EXPECT_EQ(shader->paletteFlags[1], 0x4u);
    shader->SetDeformRange(3.0f, 4.0f, 0.25f, 7.0f);
    EXPECT_EQ(Value<f32>(shader, kBlendMapDeformRangeX, 1), 1.0f) << "the range is at least 1";
    EXPECT_EQ(Value<f32>(shader, kBlendMapDeformRangeZ, 0), 4.0f);
}

TEST_F(BlendMapTest, TheDomainStageSamplesTexturesOnlyInItsVariation) {
    auto* shader = Make<CBlendMapShader>(TerrainSpec());
    ASSERT_NE(shader, nullptr);
    std::vector<CTexture*> textures;
    for (int i = 0; i < 2; ++i)
        textures.push_back(m_device->CreateEmptyTexture2D(4, 4, 1, 1, 0));
    shader->SetTerrainTexture0(textures[0]);
    shader->SetTerrainTexture6(textures[1]);
    EXPECT_EQ(textures[0]->GetReferenceCount(), 2);
    ASSERT_TRUE(shader->Activate());
    ASSERT_TRUE(shader->SetPass(0));
    auto domainBinds = [&] {
        const u32* from = m_device->WritePosition();
        shader->CommitParameters();
        std::vector<u32> slots;
        for (const auto& c : test::Commands(from, m_device->WritePosition()))
            if (c.opcode == dl::SetTextureAndSampler && (c.argument & 0xFF) == E_STAGE_DOMAIN)
                slots.push_back(c.argument >> 8);
        return slots;
    };
    EXPECT_TRUE(domainBinds().empty());
    shader->SetStaticSwitch1(1);
    // Texture 0 at the register of kind 128; texture 3 is empty and texture 6 has no domain register.
    EXPECT_EQ(domainBinds(), (std::vector<u32>{4}));

    const s32 a[4] = {1, 2, 3, 4}, b[4] = {1, 2, 3, 9}, c[4] = {1, 2, 4, 4};
    EXPECT_TRUE(shader->AcceptsVariation(a, b)) << "word 3 does not count";
    EXPECT_FALSE(shader->AcceptsVariation(a, c));
    shader->SetTerrainTexture0(nullptr);
    EXPECT_EQ(textures[0]->GetReferenceCount(), 1);
    shader->UnbindResources();
    m_shaders.clear();
    shader->Release();
    for (CTexture* t : textures)
        t->Release();
}

TEST_F(BlendMapTest, ThePhysicallyBasedFormsAddTheirAmbientConstants) {
    auto* first = Make<CPBBlendMapShader>(TerrainSpec());
    auto* second = Make<CPB2BlendMapShader>(TerrainSpec());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->m_mainParameters->FindParameter("vAmbSpcScl"), 26);
    EXPECT_EQ(second->m_mainParameters->FindParameter("fAmbMapsDORate"), 23);
}

} // namespace
} // namespace qhgl
