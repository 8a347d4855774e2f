// Shader sets and the "CS1G" reader: the entry-name hash, shadow-map objects by type code, extra-block
// groups and the lists each class receives, slots and name hashes, and the refusals that leave nothing.
#include "engine/gfx/shader/shader_set.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "engine/gfx/shader/cascade_shadow_map.h"
#include "engine/gfx/shader/cube_shadow_map.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_factory.h"
#include "engine/gfx/shader/shadow_map.h"
#include "engine/gfx/shader/warped_shadow_map.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"
#include "testing/shader/shader_binary_writer.h"
#include "testing/shader/shader_set_writer.h"

namespace qhgl {
namespace {

TEST(ShaderSetNameTest, HashAddsTheFirstCharacterOnceMore) {
    EXPECT_EQ(HashShaderSetName("SM", 33), 0x12b6du);
    EXPECT_EQ(HashShaderSetName("STD", 33), 0x202ef0u);
    EXPECT_EQ(HashShaderSetName("NDF", 33), 0x20dafeu);
    // 'S' + 'S' * 31, the rest beyond the maximum length ignored.
    EXPECT_EQ(HashShaderSetName("STD", 1), u32('S') + u32('S') * 31);
    EXPECT_EQ(HashShaderSetName("", 33), 0u);
    // Signed characters: a byte above 127 counts negative.
    EXPECT_EQ(HashShaderSetName("\xff", 33), u32(-1) + u32(-1) * 31);
}

TEST(ShaderSetShadowMapTest, TypeCodesPickTheObjectKind) {
    test::CTestAllocator allocator;
    struct {
        u32 code;
        int kind; // 0 none, 1 general, 2 general LSP, 3 cube, 4 LSP
    } const cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 3}, {4, 0},   {5, 0},
                       {6, 4}, {7, 4}, {8, 4}, {9, 0}, {1000, 0}};
    for (const auto& c : cases) {
        CShadowMap* map = CreateShadowMapForType(c.code, &allocator);
        int kind = 0;
        if (dynamic_cast<CShadowMapGeneralLSP*>(map))
            kind = 2;
        else if (dynamic_cast<CShadowMapCube*>(map))
            kind = 3;
        else if (dynamic_cast<CShadowMapLSP*>(map))
            kind = 4;
        else if (map != nullptr)
            kind = 1;
        EXPECT_EQ(kind, c.kind) << c.code;
        if (map != nullptr)
            map->Release();
    }
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

const S_SHADER_PARAMETER_DECL kWindDecls[] = {{"amp", 1, E_SHADER_PARAMETER_FLOAT4, 0},
                                              {"osciF", 1, E_SHADER_PARAMETER_FLOAT4, 0}};
const S_SHADER_PARAMETER_DECL kWaterDecls[] = {{"wtDRange", 1, E_SHADER_PARAMETER_FLOAT4, 0}};
const S_SHADER_PARAMETER_DECL kOtherDecls[] = {{"misc", 1, E_SHADER_PARAMETER_FLOAT4, 0}};
const S_SHADER_PARAMETER_TABLE kWindTable{nullptr, 0, 2, kWindDecls};
const S_SHADER_PARAMETER_TABLE kWaterTable{nullptr, 0, 1, kWaterDecls};
const S_SHADER_PARAMETER_TABLE kOtherTable{nullptr, 0, 1, kOtherDecls};

// Test classes: the base shader, created through the factory as the built-in classes are.
CShader* CreatePlain(const S_SHADER_SET_CREATION& c) {
    return CShaderDecorator<CShader>::Create(c.device, c.binary, c.extraCount, c.extraBlocks, c.allocator,
                                             true, true, nullptr);
}
CShader* CreateShadowed(const S_SHADER_SET_CREATION& c) {
    return CShaderDecorator<CShader>::CreateFromStreamWithShadowMap(c.device, c.stream, c.shadowMap,
                                                                    c.extraCount, c.extraBlocks, c.allocator,
                                                                    true, nullptr, c.allocator);
}
const S_SHADER_SET_CLASS kTestClasses[] = {
    {0x202ef0, E_SHADER_SET_BLOCKS_OTHER, false, &CreatePlain},  // "STD"
    {0x12b6d, E_SHADER_SET_BLOCKS_OTHER, true, &CreateShadowed}, // "SM"
    {HashShaderSetName("WTR", 33), E_SHADER_SET_BLOCKS_WATER, false, &CreatePlain},
    {HashShaderSetName("WND", 33), E_SHADER_SET_BLOCKS_WIND, false, &CreatePlain},
};

class ShaderSetTest : public test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        m_wind = CShaderParameterBlock::Create(&m_allocator, &kWindTable, 0);
        m_water = CShaderParameterBlock::Create(&m_allocator, &kWaterTable, 0);
        m_other = CShaderParameterBlock::Create(&m_allocator, &kOtherTable, 0);
        ASSERT_TRUE(m_wind && m_water && m_other);
        test::S_S2G_SPEC spec;
        spec.name = "entry";
        spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
            test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "e.vs")};
        m_binary = test::WriteShaderBinary(spec, test::E_S2G_VERSION::V3000);
    }
    void TearDown() override {
        m_wind->Release();
        m_water->Release();
        m_other->Release();
        EXPECT_EQ(m_allocator.LiveBlocks(), 0);
        DeviceTest::TearDown();
    }
    CShaderSet* Load(const std::vector<u8>& bytes, E_SHADER_SET_LOAD* reason, bool builtIn = false) {
        static const u8 kEmpty = 0;
        CMemoryInputStream stream;
        stream.Open(bytes.empty() ? &kEmpty : bytes.data(), 0, bytes.size());
        // Caller order: water, other, wind.
        CShaderParameterBlock* blocks[3] = {m_water, m_other, m_wind};
        if (builtIn)
            return LoadShaderSet(&stream, m_device, &m_allocator, 3, blocks, reason);
        return LoadShaderSetWithClasses(&stream, m_device, &m_allocator, 3, blocks, kTestClasses, 4, reason);
    }
    test::S_SHADER_SET_ENTRY Entry(u32 slot, const char* name) { return {slot, name, m_binary}; }

    test::CTestAllocator m_allocator;
    CShaderParameterBlock* m_wind = nullptr;
    CShaderParameterBlock* m_water = nullptr;
    CShaderParameterBlock* m_other = nullptr;
    std::vector<u8> m_binary;
};

TEST_F(ShaderSetTest, ClassifiesBlocksByTheParametersTheyDeclare) {
    CShaderParameterBlock* blocks[4] = {m_water, m_other, m_wind, nullptr};
    u8 groups[4] = {9, 9, 9, 9};
    ClassifyExtraParameterBlocks(groups, 4, blocks);
    EXPECT_EQ(groups[0], E_SHADER_SET_BLOCKS_WATER);
    EXPECT_EQ(groups[1], E_SHADER_SET_BLOCKS_OTHER);
    EXPECT_EQ(groups[2], E_SHADER_SET_BLOCKS_WIND);
    EXPECT_EQ(groups[3], E_SHADER_SET_BLOCKS_OTHER);
}

TEST_F(ShaderSetTest, LoadsEntriesIntoSlotsWithTheirNameHashesAndShadowMap) {
    test::S_SHADER_SET_DESC desc;
    desc.shadowMapType = 0;
    desc.entries = {Entry(3, "STD-skin"), Entry(0, "SM"), Entry(7, "WTR")};
    E_SHADER_SET_LOAD reason = E_SHADER_SET_LOAD::BadTag;
    CShaderSet* set = Load(test::WriteShaderSet(desc), &reason);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(reason, E_SHADER_SET_LOAD::Ok);
    EXPECT_EQ(set->GetReferenceCount(), 1);
    ASSERT_NE(set->GetShadowMap(), nullptr);
    EXPECT_EQ(set->GetShadowMap()->GetReferenceCount(), 2) << "the set's and the shadowed shader's";
    // The part before '-' selects and names the entry.
    EXPECT_EQ(set->GetNameHash(3), 0x202ef0u);
    EXPECT_EQ(set->GetNameHash(0), 0x12b6du);
    for (u32 slot : {0u, 3u, 7u}) {
        ASSERT_NE(set->GetShader(slot), nullptr) << slot;
        EXPECT_EQ(set->GetShader(slot)->GetReferenceCount(), 1) << "only the set holds it";
    }
    EXPECT_EQ(set->GetShader(1), nullptr);
    // "other" list with flags 0: the other blocks alone; the shadowed class gets the object's block last.
    EXPECT_EQ(set->GetShader(3)->m_extraParameters[0], m_other);
    EXPECT_EQ(set->GetShader(3)->m_extraParameters[1], nullptr);
    EXPECT_EQ(set->GetShader(0)->m_extraParameters[0], m_other);
    EXPECT_EQ(set->GetShader(0)->m_extraParameters[1], set->GetShadowMap()->m_parameters);
    EXPECT_EQ(set->GetShader(7)->m_extraParameters[0], m_water);
    EXPECT_EQ(set->GetShader(7)->m_extraParameters[1], nullptr);
    set->Release();
}

TEST_F(ShaderSetTest, FlagsAppendWindAndWaterBlocksToTheLists) {
    struct {
        u32 flags;
        const char* name;
        std::vector<CShaderParameterBlock*> expected;
    } const cases[] = {
        {1, "WTR", {m_water, m_wind}},          {2, "WTR", {m_water}},
        {2, "WND", {m_wind, m_water}},          {1, "STD", {m_other, m_wind}},
        {3, "STD", {m_other, m_wind, m_water}},
    };
    for (const auto& c : cases) {
        test::S_SHADER_SET_DESC desc;
        desc.flags = c.flags;
        desc.entries = {Entry(0, c.name)};
        E_SHADER_SET_LOAD reason;
        CShaderSet* set = Load(test::WriteShaderSet(desc), &reason);
        ASSERT_NE(set, nullptr) << c.name << c.flags;
        for (size_t i = 0; i < kShaderMaxExtraBlocks; ++i) {
            EXPECT_EQ(set->GetShader(0)->m_extraParameters[i],
                      i < c.expected.size() ? c.expected[i] : nullptr)
                << c.name << " flags " << c.flags << " block " << i;
        }
        set->Release();
    }
}

TEST_F(ShaderSetTest, RefusalsLeaveNothingBehind) {
    test::S_SHADER_SET_DESC good;
    good.shadowMapType = 2;
    good.entries = {Entry(1, "STD"), Entry(2, "SM")};
    const std::vector<u8> bytes = test::WriteShaderSet(good);
    E_SHADER_SET_LOAD reason = E_SHADER_SET_LOAD::Ok;
    for (size_t size = 0; size < bytes.size(); ++size) {
        EXPECT_EQ(Load(std::vector<u8>(bytes.begin(), bytes.begin() + long(size)), &reason), nullptr) << size;
        EXPECT_NE(reason, E_SHADER_SET_LOAD::Ok) << size;
    }
    EXPECT_EQ(m_allocator.LiveBlocks(), 3) << "only the three extra blocks remain";

    auto refused = [&](test::S_SHADER_SET_DESC desc, E_SHADER_SET_LOAD expected, bool builtIn = false) {
        std::vector<u8> file = test::WriteShaderSet(desc);
        EXPECT_EQ(Load(file, &reason, builtIn), nullptr);
        EXPECT_EQ(reason, expected);
    };
    test::S_SHADER_SET_DESC desc = good;
    desc.entries.push_back(Entry(3, "XYZ"));
    refused(desc, E_SHADER_SET_LOAD::UnknownClass);
    desc = good;
    desc.shadowMapType = 5; // no object: the "SM" entry cannot be made
    refused(desc, E_SHADER_SET_LOAD::NoShadowMap);
    desc = good;
    desc.entries[1].slot = CShaderSet::kMaxSlots;
    refused(desc, E_SHADER_SET_LOAD::BadSlot);
    desc = good;
    desc.entries[0].binary[0] = 'X';
    refused(desc, E_SHADER_SET_LOAD::ShaderFailed);
    // The built-in table makes the standard class's entries.
    desc = good;
    desc.entries.resize(1);
    {
        const std::vector<u8> file = test::WriteShaderSet(desc);
        CShaderSet* set = Load(file, &reason, true);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(reason, E_SHADER_SET_LOAD::Ok);
        set->Release();
    }

    std::vector<u8> tag = bytes;
    tag[0] = 'X';
    EXPECT_EQ(Load(tag, &reason), nullptr);
    EXPECT_EQ(reason, E_SHADER_SET_LOAD::BadTag);
    std::vector<u8> version = bytes;
    version[7] = '1';
    EXPECT_EQ(Load(version, &reason), nullptr);
    EXPECT_EQ(reason, E_SHADER_SET_LOAD::BadVersion);
    EXPECT_EQ(m_allocator.LiveBlocks(), 3);
}

TEST_F(ShaderSetTest, RowsOfClassesAboveCreateThroughTheRegisteredCreator) {
    test::S_SHADER_SET_DESC desc;
    desc.entries = {Entry(0, "NDF-skin")};
    const std::vector<u8> file = test::WriteShaderSet(desc);
    E_SHADER_SET_LOAD reason = E_SHADER_SET_LOAD::Ok;
    // Nobody registered the class: the entry fails and its binary is not kept.
    EXPECT_EQ(Load(file, &reason, true), nullptr);
    EXPECT_EQ(reason, E_SHADER_SET_LOAD::ShaderFailed);
    EXPECT_EQ(m_allocator.LiveBlocks(), 3);

    EXPECT_FALSE(RegisterShaderSetClass(0x202ef0, &CreatePlain)) << "the standard row is this library's own";
    EXPECT_FALSE(RegisterShaderSetClass(HashShaderSetName("XYZ", 33), &CreatePlain));
    ASSERT_TRUE(RegisterShaderSetClass(0x20dafe, &CreatePlain));
    CShaderSet* set = Load(file, &reason, true);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(reason, E_SHADER_SET_LOAD::Ok);
    EXPECT_NE(set->GetShader(0), nullptr);
    EXPECT_EQ(set->GetNameHash(0), 0x20dafeu);
    set->Release();

    ASSERT_TRUE(RegisterShaderSetClass(0x20dafe, nullptr));
    EXPECT_EQ(Load(file, &reason, true), nullptr);
    EXPECT_EQ(reason, E_SHADER_SET_LOAD::ShaderFailed);
}

TEST_F(ShaderSetTest, SlotListenerIsToldOnceAndReplacedShadersAreReleased) {
    CShaderSet* set = CreateShaderSet(m_device, &m_allocator);
    ASSERT_NE(set, nullptr);
    CMemoryInputStream stream;
    stream.Open(m_binary.data(), 0, m_binary.size());
    CShader* first = CShaderDecorator<CShader>::CreateFromStream(m_device, &stream, 0, nullptr, &m_allocator,
                                                                 true, nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    struct S_HEARD {
        int calls = 0;
        u32 slot = 0;
        CShader* shader = nullptr;
    } heard;
    set->SetSlotListener(
        [](void* user, u32 slot, CShader* shader) {
            auto* h = static_cast<S_HEARD*>(user);
            ++h->calls;
            h->slot = slot;
            h->shader = shader;
        },
        &heard);
    EXPECT_TRUE(set->SetShader(5, first));
    EXPECT_TRUE(set->SetShader(5, first));
    EXPECT_EQ(heard.calls, 1);
    EXPECT_EQ(heard.slot, 5u);
    EXPECT_EQ(heard.shader, first);
    EXPECT_EQ(first->GetReferenceCount(), 2);
    EXPECT_TRUE(set->SetShader(5, nullptr));
    EXPECT_EQ(first->GetReferenceCount(), 1);
    EXPECT_FALSE(set->SetShader(CShaderSet::kMaxSlots, first));
    first->Release();
    set->Release();
}

} // namespace
} // namespace qhgl
