// Element-kind tables, parameter-list search and property copies.
#include "engine/framework/property.h"

#include <gtest/gtest.h>

#include "engine/framework/type_info.h"

namespace wexo {
namespace {

TEST(Property, ElementKindTables) {
    const std::uint32_t sizes[16] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 16, 64, 8, 12, 0, 0};
    const std::uint32_t alignments[16] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 16, 16, 4, 4, 0, 0};
    const std::uint32_t components[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4, 16, 2, 3, 0, 0};
    for (std::uint32_t kind = 0; kind < 16; ++kind) {
        const std::uint32_t code = MakePropertyTypeCode(kind, 3, kPropertyOffsetBit);
        EXPECT_EQ(GetPropertyElementSize(code), sizes[kind]) << kind;
        EXPECT_EQ(GetPropertyElementAlignment(code), alignments[kind]) << kind;
        EXPECT_EQ(GetPropertyComponentCount(code), components[kind]) << kind;
        EXPECT_EQ(GetPropertyValueSize(code), 3ull * sizes[kind]) << kind;
    }
    EXPECT_EQ(GetPropertyScriptValueClass(MakePropertyTypeCode(4, 1)), 2u);
    EXPECT_EQ(GetPropertyScriptValueClass(MakePropertyTypeCode(8, 1)), 3u);
    EXPECT_EQ(GetPropertyScriptValueClass(MakePropertyTypeCode(9, 1)), 0u);
    EXPECT_EQ(GetPropertyValueSize(kEmptyPropertyTypeCode), 0u);
}

TEST(Property, ListFindMatchesHashAndKindNotCount) {
    const std::uint32_t a = 7;
    const float b = 2.0f;
    const S_PARAMETER_RECORD records[] = {
        {MakePropertyTypeCode(E_PROPERTY_U32, 1), 0x10, "A", 0, &a},
        {MakePropertyTypeCode(E_PROPERTY_F32, 1), 0x20, "B", 0, &b},
        {MakePropertyTypeCode(E_PROPERTY_U32, 4), 0x20, "B4", 0, &a},
    };
    const CParameterList list{3, records};
    EXPECT_EQ(list.Find(0x10, E_PROPERTY_U32), &records[0]);
    EXPECT_EQ(list.Find(0x20, E_PROPERTY_U32), &records[2]) << "count not compared";
    EXPECT_EQ(list.Find(0x20, E_PROPERTY_F32), &records[1]);
    EXPECT_EQ(list.Find(0x30, E_PROPERTY_U32), nullptr);
    EXPECT_EQ(CParameterList::Find(nullptr, 0x10, E_PROPERTY_U32), nullptr);
}

class CTwoProperties final : public IObjectTypeInfo {
public:
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override {
        static const S_PROPERTY_DESCRIPTOR kDescriptors[] = {
            {MakePropertyTypeCode(E_PROPERTY_U32, 1, kPropertyOffsetBit), 0x10, "Hash", 0},
            {MakePropertyTypeCode(E_PROPERTY_F32, 2, kPropertyOffsetBit), 0x20, "Pair", 4},
            {MakePropertyTypeCode(E_PROPERTY_U8, 0, kPropertyOffsetBit), 0x30, "Bytes", 12},
        };
        std::uint32_t n = 0;
        for (; n < count && first + n < 3; ++n) {
            out[n] = kDescriptors[first + n];
        }
        return n;
    }
    const char* GetKindName() const override { return "Two"; }
    std::uint32_t GetTypeHash() const override { return 0x42; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? kObjectCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject*, const CParameterList*) override {
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject*) override {}
};

TEST(Property, FindPropertyWalksEnumeration) {
    CTwoProperties info;
    S_PROPERTY_DESCRIPTOR d{};
    ASSERT_TRUE(info.FindProperty(0x20, &d));
    EXPECT_STREQ(d.name, "Pair");
    EXPECT_FALSE(info.FindProperty(0x99, &d));
}

TEST(Property, CopyPropertyValuesMatchesWholeTypeCode) {
    CTwoProperties info;
    const std::uint32_t hash = 0xABCD;
    const float pair[2] = {1.5f, 2.5f};
    const float wrongCount[3] = {9, 9, 9};
    const S_PARAMETER_RECORD records[] = {
        {MakePropertyTypeCode(E_PROPERTY_F32, 3, kPropertyOffsetBit), 0x20, "Pair", 0, wrongCount},
        {MakePropertyTypeCode(E_PROPERTY_F32, 2, kPropertyOffsetBit), 0x20, "Pair", 0, pair},
        {MakePropertyTypeCode(E_PROPERTY_U32, 1, kPropertyOffsetBit), 0x10, "Hash", 0, &hash},
    };
    const CParameterList list{3, records};
    std::uint32_t gotHash = 0;
    float gotPair[2] = {0, 0};
    std::uint8_t bytes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    void* destinations[] = {&gotHash, gotPair, bytes};
    const std::uint32_t sizes[] = {4, 8, 4};
    EXPECT_EQ(IObjectTypeInfo::CopyPropertyValues(&info, destinations, sizes, 3, &list), 2u);
    EXPECT_EQ(gotHash, hash);
    EXPECT_EQ(gotPair[0], 1.5f);
    EXPECT_EQ(gotPair[1], 2.5f);
    EXPECT_EQ(bytes[0], 0xEE) << "variable arrays have no fixed size and are skipped";

    // A caller size larger than the record's value never reads past it.
    std::uint32_t wide[4] = {0, 0, 0, 0};
    void* one[] = {wide};
    const std::uint32_t big[] = {16};
    EXPECT_EQ(IObjectTypeInfo::CopyPropertyValues(&info, one, big, 1, &list), 1u);
    EXPECT_EQ(wide[0], hash);
    EXPECT_EQ(wide[1], 0u);
}

} // namespace
} // namespace wexo
