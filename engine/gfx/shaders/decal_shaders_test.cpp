// Deferred decal and screen map shaders: texture groups and the fourth-texture switch, the screen-size
// row, the screen map's layer rule, lists and pixel resource.
#include "engine/gfx/shaders/decal_shaders.h"

#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

using test::S_S2G_SPEC;
using Decal = CPhysicallyBasedDeferredDecalShader;
using Screen = CPhysicallyBased2ScreenMapShader;

S_S2G_SPEC DecalSpec() {
    const auto ps = test::PackedBuffer("cbD", {"mP2W"}, {64});
    S_S2G_SPEC spec;
    spec.name = "decal";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "d.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "d.ps", {ps}, {test::CBufferAt("cbD", 2)})};
    spec.switchRowSize = 48;
    spec.switchRows = {test::SwitchRow(12, {}), test::SwitchRow(12, {{8, 1}})};
    spec.bindingLists = {{0, {{134, 0, 4, 8, "tA"}, {135, 0, 8, 8, "tB"}, {65, 0, 12, 8, "tMap"}}}};
    return spec;
}

class DecalShaderTest : public test::ShaderClassTest {
protected:
    void Frame(CShader* shader) {
        ASSERT_TRUE(shader->Activate());
        ASSERT_TRUE(shader->SetPass(0));
        shader->CommitParameters();
        shader->InvalidatePass();
        shader->UnbindResources();
    }
};

TEST_F(DecalShaderTest, GroupsBindFourTexturesOrThreeWithWordEight) {
    Decal* shader = Make<Decal>(DecalSpec());
    ASSERT_NE(shader, nullptr);
    S_TEXTURE textures[8] = {};
    S_DECAL_SETTINGS s{};
    s.fade = 0.5f;
    s.emissiveScale = 2;
    for (u32 i = 0; i < 8; ++i)
        s.textures[i] = {&textures[i], nullptr};
    shader->SetDecalParameters(s);
    S_TEXTURE ignored{};
    shader->SetFeatureTexture(134, &ignored, nullptr);
    EXPECT_EQ(shader->m_records[0], &textures[0]) << "group kinds come only from the settings";
    Frame(shader);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(shader->m_samplerTextures[4 + i], &textures[i]);
        EXPECT_EQ(shader->m_samplerTextures[8 + i], &textures[4 + i]);
    }
    EXPECT_EQ(Value<f32>(shader, Decal::kRowFade), 0.5f);
    EXPECT_EQ(Value<f32>(shader, Decal::kRowEmissiveScale), 2.0f);
    // No input texture: the screen size gives the reciprocal size.
    EXPECT_FLOAT_EQ(Value<f32>(shader, Decal::kRowRecipScreenSize, 0),
                    1.0f / f32(m_device->CommittedParams().width));

    S_TEXTURE input{};
    input.width = 0;
    input.height = 50;
    shader->SetInputTextureRecord(&input, nullptr);
    shader->SetFlagSwitch(32, 1); // word 8
    Frame(shader);
    EXPECT_EQ(shader->m_selectedState[6], 1u);
    EXPECT_EQ(shader->m_samplerTextures[6], &textures[2]);
    EXPECT_EQ(shader->m_samplerTextures[7], kSamplerSlotUnchanged) << "the fourth slot is not bound";
    EXPECT_FLOAT_EQ(Value<f32>(shader, Decal::kRowRecipScreenSize, 1),
                    1.0f / f32(m_device->CommittedParams().height))
        << "an input of width 0 falls back to the screen size";
}

TEST_F(DecalShaderTest, ScreenMapLayersListsAndPixelResource) {
    Screen* shader = Make<Screen>(DecalSpec());
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->m_mainParameters->m_paramCount, 19);
    EXPECT_EQ(CShaderParameterBlock::StorageBytes(shader->m_mainParameters->Record(Screen::kRowCellColours)),
              2048u);
    EXPECT_EQ(CShaderParameterBlock::StorageBytes(shader->m_mainParameters->Record(Screen::kRowFlags)), 512u);
    struct S_CASE {
        u32 mask;
        f32 cells;
        f32 expected;
    };
    for (const S_CASE c : {S_CASE{0b1010, 4, 2}, S_CASE{0b1010, 1, 1}, S_CASE{0, 4, 0}, S_CASE{1, 4, 0}}) {
        S_SCREEN_MAP_SETTINGS s{};
        s.cell[3] = c.cells;
        s.layerViewMask = c.mask;
        shader->SetScreenMapParameters(s);
        EXPECT_EQ(shader->m_field[3], c.expected) << c.mask << " " << c.cells;
    }

    S_TEXTURE map{};
    shader->SetFeatureTexture(135, &map, nullptr);
    CGPUBuffer* resource = m_device->CreateTypedBuffer(nullptr, 16, 24, 0, 0x08, false);
    ASSERT_NE(resource, nullptr);
    shader->SetPixelResource(resource);
    resource->Release();
    s32 flags[Screen::kListSize] = {};
    flags[127] = 9;
    shader->SetFlags(flags);
    const u32* from = m_device->WritePosition();
    Frame(shader);
    EXPECT_EQ(shader->m_samplerTextures[12], &map);
    std::vector<std::pair<u32, const void*>> bound;
    for (const auto& c : test::Commands(from, m_device->WritePosition()))
        if (c.opcode == dl::SetShaderResource)
            bound.push_back({c.argument, test::PointerOf(c)});
    const u32 slot15 = 4u | 15u << 8;
    ASSERT_GE(bound.size(), 2u);
    EXPECT_EQ(bound.front(), (std::pair<u32, const void*>{slot15, resource}));
    EXPECT_EQ(bound.back(), (std::pair<u32, const void*>{slot15, nullptr}));
    EXPECT_EQ(shader->m_flagList[127], 9);
}

} // namespace
} // namespace qhgl
