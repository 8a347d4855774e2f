// The standard material shader's material setter (texture configuration chosen for the list, global
// texture parameters) and the shadow-map form (variant texture lists, following the family's current
// shadow map, alpha clip from the device, variation acceptance).
#include "engine/gfx/shader/standard_shader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "engine/core/math/math_types.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/device/texture_set.h"
#include "engine/gfx/shader/cube_shadow_map.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shader_factory.h"
#include "engine/gfx/shader/shadow_map.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"
#include "testing/shader/shader_binary_writer.h"

namespace qhgl {
namespace {

using test::E_S2G_VERSION;

std::vector<uint8_t> Words(std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}
u32 Pair(u16 t, u16 s) {
    return u32(t) | u32(s) << 16;
}

// A texture set in local storage over fake records, kept alive by an extra reference.
struct S_LOCAL_TEXTURES {
    explicit S_LOCAL_TEXTURES(s32 count)
        : storage(CTextureSet::GetObjectSize(count) / 8 + 1), records(size_t(count)) {
        set = new (storage.data()) CTextureSet(nullptr, count);
        for (s32 i = 0; i < count; ++i)
            set->Entries()[i] = &records[size_t(i)];
        set->SetReferenceCount(1);
    }
    ~S_LOCAL_TEXTURES() { set->~CTextureSet(); }
    std::vector<u64> storage;
    std::vector<S_TEXTURE> records;
    CTextureSet* set;
};

test::S_S2G_SPEC BaseSpec() {
    test::S_S2G_SPEC spec = test::MakeSampleShaderSpec();
    spec.features.clear();
    spec.hasDefaults = false;
    spec.defaults.clear();
    spec.stateRecords[0] = {Words({0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0})};
    spec.stateRecords[1].clear();
    spec.entries.clear();
    spec.usedContextParameters |= 0x320; // "nStageNum", "vSpMap", "vSAMap"
    return spec;
}

class StandardShaderTest : public test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
    }
    void TearDown() override {
        for (CShader* shader : m_shaders)
            shader->Release();
        EXPECT_EQ(m_allocator.LiveBlocks(), 0);
        DeviceTest::TearDown();
    }
    template <class T>
    T* Make(const test::S_S2G_SPEC& spec, E_S2G_VERSION version = E_S2G_VERSION::V3000,
            CShadowMap* shadowMap = nullptr) {
        const std::vector<uint8_t> bytes = test::WriteShaderBinary(spec, version);
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        T* shader = shadowMap
                        ? CShaderDecorator<T>::CreateFromStreamWithShadowMap(
                              m_device, &stream, shadowMap, 0, nullptr, &m_allocator, true, nullptr, nullptr)
                        : CShaderDecorator<T>::CreateFromStream(m_device, &stream, 0, nullptr, &m_allocator,
                                                                true, nullptr, nullptr);
        if (shader)
            m_shaders.push_back(shader);
        return shader;
    }
    // The inline value of a global parameter.
    S_VECTOR4 Global(CShader* shader, const char* name) {
        CShaderParameterBlock* global = shader->m_context->GetBlock(E_CONTEXT_BLOCK_GLOBAL);
        S_VECTOR4 v;
        std::memcpy(&v, global->Record(global->FindParameter(name)).value, 16);
        return v;
    }

    test::CTestAllocator m_allocator;
    std::vector<CShader*> m_shaders;
};

TEST_F(StandardShaderTest, SetMaterialChoosesTheTextureConfigurationForTheList) {
    test::S_S2G_SPEC spec = BaseSpec();
    spec.stateRecords[4] = {
        Words({0x000, 1, 0, 0, 0, 0, 0, 0, 0, 0}), Words({0x020, 2, 0, Pair(1, 2), 0, 0, 0, 0, 0, 0}),
        Words({0x102, 1, Pair(0, 4), 0, 0, 0, 0, 0, 0, 0}), Words({0x800, 1, 0, 0, 0, 0, 0, 0, 0, 0})};
    CStandardShader* shader = Make<CStandardShader>(spec);
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->Activate()); // the global block holds what the bound shader reads
    S_LOCAL_TEXTURES textures(4);

    struct S_CASE {
        const char* what;
        S_MATERIAL_TEXTURE_LIST list;
        bool alphaTest;
        u32 record;
        bool exact;
    };
    S_MATERIAL_TEXTURE_LIST plain{1, 1, -1, 0, {{0, 0, 0, 0, 0, 0}}, 0};
    S_MATERIAL_TEXTURE_LIST special{3, 2, 2, 0, {{0, 0, 0, 0, 0, 0}, {1, 1, 1, 2, 0, 0}, {2, 0, 0, 0, 0, 0}},
                                    0};
    S_MATERIAL_TEXTURE_LIST signedBase{1, 1, -1, 0, {{0, 0, 0, 4, 0, 0}}, 0};
    const S_CASE cases[] = {
        {"one stage texture", plain, false, 0, true},
        {"a special map behind two stages", special, false, 1, true},
        {"a signed base texture has no exact record", signedBase, false, 2, false},
        {"alpha testing selects its own record", plain, true, 3, true},
    };
    for (const S_CASE& c : cases) {
        m_device->m_alphaTestEnable = c.alphaTest ? 1 : 0;
        EXPECT_EQ(shader->SetMaterial(c.list, textures.set, 0), c.exact) << c.what;
        EXPECT_EQ(shader->m_selectedState[4], c.record) << c.what;
        EXPECT_EQ((shader->m_flags & kShaderFlagAlphaTest) != 0, c.alphaTest) << c.what;
        EXPECT_EQ(Global(shader, "nStageNum").x, f32(c.list.stageCount)) << c.what;
    }
    m_device->m_alphaTestEnable = 0;

    // The signed base texture's record asks for the scale and bias of its kind and hands the stage codes to
    // the context.
    shader->SetMaterial(signedBase, textures.set, 0);
    const S_VECTOR4 scale = Global(shader, "vSAMap");
    EXPECT_FLOAT_EQ(scale.x, -1.007874f);
    EXPECT_FLOAT_EQ(scale.y, 1.9921875f);
    EXPECT_FLOAT_EQ(scale.w, 2.007874f);
    EXPECT_EQ(shader->m_context->m_materialTextureCodes[1], 4);

    // The setter sends nothing until the next commit, holds the set and applies the index offset.
    EXPECT_EQ(shader->SetMaterial(plain, textures.set, 2), true);
    EXPECT_EQ(shader->m_materialRecord.entries[0].textureIndex, 2);
    EXPECT_EQ(shader->m_samplerTextures[0], kSamplerSlotUnchanged);
    EXPECT_EQ(shader->m_flags & 0x140, 0x140u);
    EXPECT_EQ(textures.set->GetReferenceCount(), 2);
    shader->SetMaterial(plain, nullptr, 0);
    EXPECT_EQ(textures.set->GetReferenceCount(), 1);
    EXPECT_EQ(Global(shader, "nStageNum").x, 0.0f) << "no set, no stage textures";
}

TEST_F(StandardShaderTest, CodedAndSpecialEntriesAreCheckedAgainstTheDescriptions) {
    test::S_S2G_SPEC spec = BaseSpec();
    spec.stateRecords[4] = {Words({0x0a0, 1, 0, 0, 0, 0, 0, 0, 0, 0}), Words({0, 1, 0, 0, 0, 0, 0, 0, 0, 0})};
    // Code 0x81 reads value slot 1 in table T, code 0x83 in table S.
    spec.bindingLists = {{0, {{0x81, 0x83, 1, 1, "texCoded"}}}};
    CStandardShader* shader = Make<CStandardShader>(spec);
    ASSERT_NE(shader, nullptr);
    S_MATERIAL_TEXTURE_LIST list{2, 1, -1, 0, {{0, 0, 0, 0, 0, 0}, {1, 1, 0x81, 0x83, 0, 0}}, 0};
    EXPECT_TRUE(shader->CodedTexturesMatchDescriptions(list));
    list.entries[1].value = 2;
    EXPECT_FALSE(shader->CodedTexturesMatchDescriptions(list));

    ASSERT_TRUE(shader->SelectState4(0));
    list.specialIndex = 1;
    // Only bit 7 of bits 6 to 8: the special entry's value must equal the value slot of table S entry 2.
    shader->m_samplerDescriptions.s[2].valueSlot = 2;
    EXPECT_TRUE(shader->SpecialMapMatches(list));
    shader->m_samplerDescriptions.s[2].valueSlot = 3;
    EXPECT_FALSE(shader->SpecialMapMatches(list));
    ASSERT_TRUE(shader->SelectState4(1));
    EXPECT_FALSE(shader->SpecialMapMatches(list)) << "otherwise the value must be 0";
    list.specialIndex = -1;
    EXPECT_TRUE(shader->SpecialMapMatches(list));
}

test::S_S2G_SPEC ShadowSpec() {
    test::S_S2G_SPEC spec = BaseSpec();
    spec.switchRowSize = 12;
    // Rows: no clip for target kind 0, no clip for kind 2, clip with texture kind 0 for kind 2.
    spec.switchRows = {Words({0, 0, 0}), Words({0, 2, 0}), Words({1, 2, 0})};
    return spec;
}

TEST_F(StandardShaderTest, VariantListsTakeTheBaseAndTheClassFourEntries) {
    test::S_S2G_SPEC spec = ShadowSpec();
    spec.stateRecords[4] = {Words({0, 1, 0, 0, 0, 0, 0, 0, 0, 0}),
                            Words({0x108, 3, 0x40004, 0x40004, 0x40004, 0, 0, 0, 0, 0})};
    CStandardShaderVariant* shader = Make<CStandardShaderVariant>(spec);
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(shader->m_flags & kShaderFlagVariantTextureList);
    shader->m_context->BindShader(shader);
    S_LOCAL_TEXTURES textures(4);
    // A signed base texture, a class-4 entry in place, one of another class and a class-4 entry that reads
    // coordinate set 5 (so the list is reordered).
    const S_MATERIAL_TEXTURE_LIST list{
        4, 4, -1, 0, {{1, 0, 0, 4, 0, 0}, {2, 1, 0, 1, 0, 4}, {3, 0, 0, 1, 0, 3}, {0, 5, 0, 1, 0, 4}}, 0};
    EXPECT_TRUE(shader->SetMaterial(list, textures.set, 0)) << "the variant builds its list at commit";
    shader->m_flags |= kShaderFlagCheckTextureLayout;
    f32 values[16] = {};
    const S_TEXTURE* slots[16] = {};
    EXPECT_EQ(shader->BuildTextureListVariant(list, textures.set, values, slots), 3u);
    EXPECT_EQ(shader->m_selectedState[4], 1u);
    EXPECT_EQ(slots[0], &textures.records[1]);
    EXPECT_EQ(slots[1], &textures.records[2]);
    EXPECT_EQ(slots[2], &textures.records[0]);
    EXPECT_EQ(values[2], 5.0f);
    EXPECT_EQ(Global(shader, "nStageNum").x, 3.0f);
    EXPECT_FLOAT_EQ(Global(shader, "vSAMap").x, -1.007874f);

    const S_MATERIAL_TEXTURE_LIST empty{0, 0, -1, 0, {}, 0};
    EXPECT_EQ(shader->BuildTextureListVariant(empty, textures.set, values, slots), 0u);
    EXPECT_EQ(Global(shader, "nStageNum").x, 0.0f);
    shader->SetMaterial(empty, nullptr, 0);
}

TEST_F(StandardShaderTest, TheShadowFormFollowsTheCurrentShadowMapOfItsFamily) {
    CShadowMap* attached = CreateShadowMapGeneral(&m_allocator, GetShadowMapParameterTable());
    CShadowMap* other = CreateShadowMapGeneral(&m_allocator, GetShadowMapParameterTable());
    ASSERT_NE(attached, nullptr);
    ASSERT_NE(other, nullptr);
    // Maps of one class share the family cell; another class has its own; a map that goes while current
    // empties the cell.
    ASSERT_NE(attached->m_currentCell, nullptr);
    EXPECT_EQ(attached->m_currentCell, other->m_currentCell);
    CShadowMap* cube = CreateShadowMapCube(&m_allocator, GetShadowMapCubeParameterList());
    ASSERT_NE(cube, nullptr);
    EXPECT_NE(cube->m_currentCell, attached->m_currentCell);
    CShadowMap** generalCell = attached->m_currentCell;
    *cube->m_currentCell = cube;
    CShadowMap** cubeCell = cube->m_currentCell;
    cube->Release();
    EXPECT_EQ(*cubeCell, nullptr);
    EXPECT_EQ(*generalCell, nullptr);

    CShadowMap* family = nullptr;
    attached->m_currentCell = other->m_currentCell = &family;
    other->m_targetKind = 2;
    CStandardShaderVariant* shader =
        Make<CStandardShaderVariant>(ShadowSpec(), E_S2G_VERSION::V3000, attached);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(attached->GetReferenceCount(), 2);
    EXPECT_EQ(shader->m_extraParameters[0], attached->m_parameters);

    EXPECT_FALSE(shader->Activate()) << "no shadow map of the family is being rendered";
    EXPECT_EQ(shader->m_context->m_currentShader, nullptr);

    family = other;
    ASSERT_TRUE(shader->Activate());
    EXPECT_EQ(shader->m_context->GetBlock(E_CONTEXT_BLOCK_SHADER_MAIN + 1), other->m_parameters);
    EXPECT_EQ(shader->m_extraParameters[0], attached->m_parameters) << "the slot keeps the attached map";
    EXPECT_TRUE(shader->m_flags & kShaderFlagVariationPending);

    // Blending at target 0 counts as alpha clip and is turned off on the device, with the command recorded.
    m_device->m_blendEnable[0] = 1;
    const u32* from = m_device->WritePosition();
    EXPECT_EQ(shader->GetPassCount(), 2u);
    const std::vector<u32> words(from, m_device->WritePosition());
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(TokenOpcode(words[0]), u32(dl::SetBlendEnable));
    EXPECT_EQ(m_device->m_blendEnable[0], 0);
    // Clip 1 with target kind 2: the third row.
    EXPECT_EQ(shader->m_selectedState[kShaderStateGroupCount], 2u);

    shader->ReplaceShadowMap(other);
    EXPECT_EQ(shader->m_extraParameters[0], other->m_parameters);
    EXPECT_EQ(attached->GetReferenceCount(), 1);
    EXPECT_EQ(other->GetReferenceCount(), 2);
    EXPECT_EQ(shader->m_context->m_currentShader, nullptr);
    shader->SwapShadowMap(attached);
    EXPECT_EQ(shader->m_extraParameters[0], attached->m_parameters);
    shader->SwapShadowMap(other);
    EXPECT_EQ(other->GetReferenceCount(), 2);
    // The shader outlives this scope: the maps go back to their family cell.
    attached->m_currentCell = other->m_currentCell = generalCell;
    attached->Release();
    other->Release();
}

TEST_F(StandardShaderTest, ShadowRowsAcceptByClipTargetAndTextureKind) {
    CShadowMap* map = CreateShadowMapGeneral(&m_allocator, GetShadowMapParameterTable());
    CStandardShaderVariant* shader = Make<CStandardShaderVariant>(ShadowSpec(), E_S2G_VERSION::V3000, map);
    ASSERT_NE(shader, nullptr);
    struct S_CASE {
        s32 row[3];
        s32 request[3];
        bool accepted;
    } const cases[] = {
        {{0, 2, 0}, {0, 2, 3}, true},  // no clip: any texture kind
        {{1, 2, 1}, {5, 2, 1}, true},  // clip values agree in being non-zero
        {{1, 2, 1}, {1, 2, 0}, false}, // clip: texture kinds must match
        {{0, 2, 0}, {1, 2, 0}, false}, {{0, 1, 0}, {0, 2, 0}, false},
    };
    for (const S_CASE& c : cases)
        EXPECT_EQ(shader->AcceptsVariation(c.row, c.request), c.accepted)
            << c.row[0] << c.row[1] << c.row[2] << " " << c.request[0] << c.request[1] << c.request[2];
    map->Release();

    // A binary of the first version is refused by the parameter set-up, and with it the creation.
    CShadowMap* second = CreateShadowMapGeneral(&m_allocator, GetShadowMapParameterTable());
    EXPECT_EQ(Make<CStandardShaderVariant>(ShadowSpec(), E_S2G_VERSION::V1000, second), nullptr);
    EXPECT_EQ(second->GetReferenceCount(), 1);
    second->Release();
}

} // namespace
} // namespace qhgl
