// Physically based shader family: ambient constants and maps, static-switch matching and the deferred
// shading pass's inputs, inverses and material table in one recorded frame.
#include "engine/gfx/shaders/physically_based_shader.h"

#include <cmath>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/gbuffer_layout.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

using test::S_S2G_SPEC;

class CTestAmbientParameters final : public CAmbientParameterObject {
public:
    void DeleteThis() override { deleted = true; }
    bool deleted = false;
};

// Deferred shading: the input at register 0, G-buffer layers 0 to 3 at 1 to 4, the extra ambient texture
// at 5 and five ambient maps from 6; the material table at slot 3.
S_S2G_SPEC DeferredSpec(bool multiMap = true, uint32_t rowWords = 2) {
    const auto ps = test::PackedBuffer(
        "cbDeferred",
        {"vAmbParam", "vAmbOccRat", "vAmbSpcWgt", "nAmbSpcNum", "vAmbDifScl", "vAmbSpcScl", "mP2W", "mV2W"},
        {16, 16, 32, 4, 16, 16, 64, 64});
    S_S2G_SPEC spec;
    spec.name = "deferred";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "d.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "d.ps", {ps}, {test::CBufferAt("cbDeferred", 2)})};
    spec.switchRowSize = rowWords * 4;
    spec.switchRows = {test::SwitchRow(rowWords, {}), test::SwitchRow(rowWords, {{0, 1}})};
    spec.bindingLists = {{0,
                          {{8, 0, 0, 8, "tIn"},
                           {128, 0, 1, 8, "tG0"},
                           {129, 0, 2, 8, "tG1"},
                           {130, 0, 3, 8, "tG2"},
                           {131, 0, 4, 8, "tG3"},
                           {26, 0, 5, 8, "tExtra"},
                           {27, 0, 6, 8, "tAmb"}}}};
    if (multiMap)
        spec.features.push_back({"MultiAmbientSpecularMap", 0, {{"Count", 5}, {"Branch", 1}}});
    spec.features.push_back({"GBufferLayout", 0, {{"MaterialTableSlot", 3}}});
    return spec;
}

class PhysicallyBasedShaderTest : public test::ShaderClassTest {
protected:
    CPhysicallyBasedDeferredShadingShader* MakeDeferred(const S_S2G_SPEC& spec = DeferredSpec()) {
        return Make<CPhysicallyBasedDeferredShadingShader>(spec);
    }
    CTexture* Texture(u32 width, u32 mips) {
        CTexture* t = m_device->CreateEmptyTexture2D(width, width, mips, 1, 0);
        if (t)
            m_textures.push_back(t);
        return t;
    }
    void TearDown() override {
        for (CShader* shader : m_shaders)
            shader->Release();
        m_shaders.clear();
        for (CTexture* t : m_textures)
            t->Release();
        test::ShaderClassTest::TearDown();
    }
    std::vector<CTexture*> m_textures;
};

using Base = CPhysicallyBasedShaderBase<CShader>;

TEST_F(PhysicallyBasedShaderTest, CreationReadsTheFeatureRecordsAndBindsTheWeightsAndMatrices) {
    auto* shader = MakeDeferred();
    ASSERT_NE(shader, nullptr);
    const CShaderParameterBlock* block = shader->m_mainParameters;
    ASSERT_EQ(block->m_paramCount, 8);
    const char* names[] = {"vAmbParam",  "vAmbOccRat", "vAmbSpcWgt", "nAmbSpcNum",
                           "vAmbDifScl", "vAmbSpcScl", "mP2W",       "mV2W"};
    for (s32 i = 0; i < 8; ++i)
        EXPECT_STREQ(block->GetDeclaration(i)->name, names[i]);
    EXPECT_EQ(shader->m_mapCount, 5);
    EXPECT_EQ(shader->m_weightRegisters, 2);
    EXPECT_TRUE(shader->m_branch);
    EXPECT_EQ(shader->m_materialTableSlot, 3);
    EXPECT_EQ(CShaderParameterBlock::StoragePointer(block->Record(Base::kRowSpecularWeights)),
              shader->m_weights);
    EXPECT_EQ(CShaderParameterBlock::StoragePointer(block->Record(6)), &shader->m_projectionToWorld);
    EXPECT_EQ(CShaderParameterBlock::StoragePointer(block->Record(7)), &shader->m_viewToWorld);
}

TEST_F(PhysicallyBasedShaderTest, AmbientMapZeroSetsMipAndTexelSizeOnlyWhenItsRecordChanges) {
    auto* shader = MakeDeferred();
    ASSERT_NE(shader, nullptr);
    CTexture* map = Texture(512, 10);
    ASSERT_NE(map, nullptr);
    shader->SetTexture(kTextureKindAmbientSpecular, &map->m_record, map);
    EXPECT_EQ(shader->m_ambient[2], 9.0f);
    EXPECT_EQ(shader->m_ambient[3], 1.0f / 512);
    EXPECT_EQ(shader->m_weights[0], 1.0f);
    EXPECT_EQ(map->GetReferenceCount(), 2);
    shader->m_ambient[2] = 77;
    EXPECT_FALSE(shader->SetAmbientSpecularMap(0, &map->m_record, map, 1.0f)) << "the weight did not change";
    EXPECT_EQ(shader->m_ambient[2], 77.0f) << "the same record is not measured again";
    EXPECT_TRUE(shader->SetAmbientSpecularMap(0, nullptr, nullptr, 0.5f));
    EXPECT_EQ(shader->m_ambient[2], 0.0f);
    EXPECT_EQ(shader->m_ambient[3], 0.0f);
    EXPECT_EQ(map->GetReferenceCount(), 1);
    EXPECT_FALSE(shader->SetAmbientSpecularMap(8, nullptr, nullptr, 2.0f)) << "no map 8";

    // The extra texture turns ambient x on; kind 6 names map 0 when set by usage.
    shader->SetTexture(kTextureKindAmbientExtra, &map->m_record, map);
    EXPECT_EQ(shader->m_ambient[0], 1.0f);
    shader->SetTexture(kTextureKindAmbientAlias, &map->m_record, map);
    EXPECT_EQ(shader->m_mapRecords[0], nullptr) << "kind 6 is map 0 only through SetTextureFromUsage";
    shader->SetTextureFromUsage(kTextureKindAmbientAlias, &map->m_record, map);
    EXPECT_EQ(shader->m_mapRecords[0], &map->m_record);
    shader->SetTexture(kTextureKindAmbientExtra, nullptr, nullptr);
    EXPECT_EQ(shader->m_ambient[0], 0.0f);
}

TEST_F(PhysicallyBasedShaderTest, ActivateWritesAmbientRowsCountsBoundMapsAndWidensTheWeightRange) {
    auto* shader = MakeDeferred();
    ASSERT_NE(shader, nullptr);
    CShaderParameterBlock* block = shader->m_mainParameters;
    CTexture* map = Texture(64, 7);
    ASSERT_NE(map, nullptr);

    // Maps 0, 1 and 3 bound, 2 and 4 empty: the programs branch over the first four.
    for (u32 i : {0u, 1u, 3u})
        shader->SetAmbientSpecularMap(i, &map->m_record, map, 0.25f * f32(i + 1));
    ASSERT_TRUE(shader->Activate());
    EXPECT_EQ(Value<s32>(shader, Base::kRowSpecularCount), 4);
    const S_SHADER_PARAMETER& weights = block->Record(Base::kRowSpecularWeights);
    EXPECT_EQ(weights.dirtyFirst, 0u);
    EXPECT_EQ(weights.dirtyCount, 2u);
    EXPECT_FALSE(shader->m_weightsChanged);
    shader->UnbindResources();

    // Without an ambient parameter object: unscaled ambient vector and neutral ratios and scales.
    EXPECT_EQ(Value<f32>(shader, Base::kRowAmbientParam, 1), 1.0f);
    EXPECT_EQ(Value<f32>(shader, Base::kRowAmbientParam, 2), 6.0f);
    EXPECT_EQ(Value<f32>(shader, Base::kRowOcclusionRatio, 0), 1.0f);
    EXPECT_EQ(Value<f32>(shader, Base::kRowOcclusionRatio, 1), 0.0f);
    EXPECT_EQ(Value<f32>(shader, Base::kRowDiffuseScale, 3), 1.0f);

    // The same weight again marks nothing; an ambient parameter object scales and blends.
    block->m_dirtyMask = 0;
    shader->SetAmbientSpecularMap(1, &map->m_record, map, 0.5f);
    CTestAmbientParameters ambient;
    ambient.SetReferenceCount(1);
    ambient.m_scale[0] = 2;
    ambient.m_scale[1] = 3;
    ambient.m_blend[0] = 0.25f;
    ambient.m_blend[1] = 0.75f;
    ambient.m_specularScale[2] = 5;
    shader->SetAmbientParameterObject(&ambient);
    for (u32 i : {0u, 1u, 3u})
        shader->SetAmbientSpecularMap(i, nullptr, nullptr, 0.25f * f32(i + 1));
    ASSERT_TRUE(shader->Activate());
    EXPECT_EQ(block->m_dirtyMask & CShaderParameterBlock::Bit(Base::kRowSpecularWeights), 0u);
    EXPECT_EQ(Value<s32>(shader, Base::kRowSpecularCount), 0) << "no map bound";
    EXPECT_EQ(Value<f32>(shader, Base::kRowAmbientParam, 1), 3.0f);
    const f32 ratios[4] = {0.25f, 0.75f, 0.75f, 0.25f};
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(Value<f32>(shader, Base::kRowOcclusionRatio, i), ratios[i]);
    EXPECT_EQ(Value<f32>(shader, Base::kRowSpecularScale, 2), 5.0f);
    shader->UnbindResources();
    shader->SetAmbientParameterObject(nullptr);
    EXPECT_EQ(ambient.GetReferenceCount(), 1);
}

TEST_F(PhysicallyBasedShaderTest, WithoutTheMultiMapRecordOneWeightRegisterAndNoCountRow) {
    auto* shader = MakeDeferred(DeferredSpec(false));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->m_mapCount, 1);
    EXPECT_EQ(shader->m_weightRegisters, 1);
    EXPECT_FALSE(shader->m_branch);
    shader->SetAmbientSpecularMap(0, nullptr, nullptr, 0.5f);
    shader->m_mainParameters->SetInt(Base::kRowSpecularCount, 99);
    ASSERT_TRUE(shader->Activate());
    const S_SHADER_PARAMETER& weights = shader->m_mainParameters->Record(Base::kRowSpecularWeights);
    EXPECT_EQ(weights.dirtyFirst, 0u);
    EXPECT_EQ(weights.dirtyCount, 1u);
    EXPECT_EQ(Value<s32>(shader, Base::kRowSpecularCount), 99) << "the count row is not written";
    shader->UnbindResources();
}

TEST_F(PhysicallyBasedShaderTest, OneFrameBindsInputsInversesAndTheMaterialTable) {
    auto* shader = MakeDeferred();
    ASSERT_NE(shader, nullptr);
    CTexture* layers[5] = {Texture(8, 1), Texture(8, 1), Texture(8, 1), Texture(8, 1), Texture(8, 1)};
    CTexture* extra = Texture(4, 1);
    CGPUBuffer* table = m_device->CreateTypedBuffer(nullptr, 64, kMaterialTableFormat, 0, 0x08, false);
    ASSERT_NE(table, nullptr);
    shader->SetMaterialTable(table);
    table->Release();

    shader->SetGBufferTextures(layers, 5);
    shader->SetGBufferTextures(layers, 4);
    EXPECT_EQ(shader->m_inputRecords[5], nullptr) << "layers past the count are cleared";
    EXPECT_EQ(layers[4]->GetReferenceCount(), 1);
    shader->SetInputTexture(layers[0]);
    shader->SetTexture(kTextureKindAmbientExtra, &extra->m_record, extra);
    shader->SetFirstSwitch(true);
    EXPECT_TRUE(shader->m_flags & kShaderFlagVariationPending);

    const u32* from = m_device->WritePosition();
    ASSERT_TRUE(shader->Activate());
    ASSERT_TRUE(shader->SetPass(0));
    shader->CommitParameters();
    shader->InvalidatePass();
    shader->UnbindResources();
    const auto commands = test::Commands(from, m_device->WritePosition());

    EXPECT_EQ(shader->m_selectedState[6], 1u) << "the row with the first switch on";
    EXPECT_EQ(shader->m_samplerTextures[0], &layers[0]->m_record);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(shader->m_samplerTextures[1 + i], &layers[i]->m_record);
    EXPECT_EQ(shader->m_samplerTextures[5], &extra->m_record);
    EXPECT_EQ(shader->m_samplerTextures[6], nullptr) << "ambient map 0 is unset";
    const S_SHADER_CAMERA& camera = shader->m_context->m_builtinCamera;
    const S_MATRIX inverse = MatrixInverse(camera.viewProjection);
    for (u32 r = 0; r < 4; ++r)
        EXPECT_FLOAT_EQ(shader->m_projectionToWorld[r].x, inverse[r].x);
    EXPECT_EQ(shader->m_mainParameters->m_dirtyMask, 0u);

    std::vector<const void*> resources;
    for (const auto& c : commands)
        if (c.opcode == dl::SetShaderResource) {
            EXPECT_EQ(c.argument, 4u | 3u << 8) << "pixel stage, slot 3";
            resources.push_back(test::PointerOf(c));
        }
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(resources[0], table);
    EXPECT_EQ(resources[1], nullptr);
}

// Standard shader rows of `rowWords` words; row 1 differs from row 0 only in words 4 and 5.
TEST_F(PhysicallyBasedShaderTest, StandardShaderMatchesOnlyTheWordsItsRowsHold) {
    for (const uint32_t rowWords : {4u, 6u}) {
        S_S2G_SPEC spec = DeferredSpec(false, rowWords);
        spec.features.clear();
        spec.switchRows = {test::SwitchRow(rowWords, {{1, 2}}),
                           test::SwitchRow(rowWords, {{1, 2}, {4, 1}, {5, 1}})};
        if (rowWords < 6)
            spec.switchRows[1] = test::SwitchRow(rowWords, {{1, 2}});
        auto* shader = Make<CPhysicallyBasedStandardShader>(spec);
        ASSERT_NE(shader, nullptr);
        const auto row0 = test::SwitchRow(rowWords, {{1, 2}});
        auto wide = test::SwitchRow(6, {{1, 2}, {5, 7}});
        EXPECT_EQ(shader->AcceptsVariation(row0.data(), wide.data()), rowWords < 6) << rowWords;

        shader->m_flags &= ~kShaderFlagVariationPending;
        shader->SetStaticSwitch4(1);
        shader->SetStaticSwitch5(3);
        EXPECT_EQ((shader->m_flags & kShaderFlagVariationPending) != 0, rowWords == 6) << rowWords;
        shader->m_flags &= ~kShaderFlagVariationPending;
        shader->SetStaticSwitch0(-1);
        EXPECT_EQ(Word(shader, 0), -1);
        EXPECT_TRUE(shader->m_flags & kShaderFlagVariationPending);
        shader->m_flags &= ~kShaderFlagVariationPending;
        shader->SetStaticSwitch0(-1);
        EXPECT_FALSE(shader->m_flags & kShaderFlagVariationPending);
    }
}

TEST_F(PhysicallyBasedShaderTest, DeferredShadingMatchesAnyRowWhenRowsAreShorterThanAWord) {
    S_S2G_SPEC spec = DeferredSpec();
    spec.switchRowSize = 3;
    spec.switchRows = {std::vector<uint8_t>(3, 0), std::vector<uint8_t>(3, 9)};
    auto* shader = MakeDeferred(spec);
    ASSERT_NE(shader, nullptr);
    const u32 a = 0, b = 0xFFFFFFFF;
    EXPECT_TRUE(shader->AcceptsVariation(&a, &b));
    shader->m_flags &= ~kShaderFlagVariationPending;
    shader->SetFirstSwitch(true);
    EXPECT_FALSE(shader->m_flags & kShaderFlagVariationPending);
}

} // namespace
} // namespace qhgl
