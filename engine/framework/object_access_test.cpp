// Property lookup by name hash, parameter stores, parameter streams, CSV text and folder helpers.
#include "engine/framework/object_access.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/io/memory_input_stream.h"
#include "engine/framework/csv_document.h"
#include "engine/framework/engine.h"
#include "engine/framework/resource_information.h"
#include "testing/core/test_allocator.h"

namespace wexo {
namespace {

// Contents: an s32 at 0 and two f32 at 4.
class CBlockTypeInfo final : public IObjectTypeInfo {
public:
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override {
        static const S_PROPERTY_DESCRIPTOR kDescriptors[] = {
            {MakePropertyTypeCode(E_PROPERTY_S32, 1, kPropertyOffsetBit), 0x30, "Int", 0},
            {MakePropertyTypeCode(E_PROPERTY_F32, 2, kPropertyOffsetBit), 0x10, "Pair", 4},
        };
        std::uint32_t n = 0;
        for (; n < count && first + n < 2; ++n) {
            out[n] = kDescriptors[first + n];
        }
        return n;
    }
    const char* GetKindName() const override { return "Block"; }
    std::uint32_t GetTypeHash() const override { return 0x424C4F43; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? kObjectCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = block;
        object->PresetBuildSteps(0xFF);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject*) override {}
    std::uint8_t block[12] = {};
};

TEST(ObjectAccess, LookupAndStores) {
    qhgl::test::CTestAllocator heap;
    CBlockTypeInfo info;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    const std::uint32_t extra = 5;
    const S_PARAMETER_RECORD record{MakePropertyTypeCode(E_PROPERTY_S32, 1), 0x20, "Extra", 0, &extra};
    const CParameterList list{1, &record};
    CObject* object = engine.CreateObject(nullptr, &info, &list);
    ASSERT_NE(object, nullptr);
    const S_PROPERTY_DESCRIPTOR* out = nullptr;
    ASSERT_NE(FindEntryByNameHash(object, &out, 0x10), nullptr);
    EXPECT_STREQ(out->name, "Pair");
    EXPECT_EQ(FrameworkPropertyLookup(object, 0x99), nullptr);

    ParameterStore(object, FrameworkPropertyLookup(object, 0x30), 2.9999999, 0);
    ParameterStore(object, FrameworkPropertyLookup(object, 0x10), 1.5, 1);
    ParameterStore(object, FrameworkPropertyLookup(object, 0x10), 7.0, 2); // past the count: ignored
    std::int32_t i = 0;
    float pair[2] = {};
    std::memcpy(&i, info.block, 4);
    std::memcpy(pair, info.block + 4, 8);
    EXPECT_EQ(i, 3) << "floor(value + 0.000011920929)";
    EXPECT_EQ(pair[1], 1.5f);
    EXPECT_EQ(info.block[11], 0x3F) << "only element 1 written";
    // Undeclared creation values live in the object's own block.
    const S_PROPERTY_DESCRIPTOR* stored = FrameworkPropertyLookup(object, 0x20);
    ASSERT_NE(stored, nullptr);
    ParameterStore(object, stored, -0.5, 0);
    std::int32_t extraNow = 0;
    std::memcpy(&extraNow, GetPropertyAddress(object, stored), 4);
    EXPECT_EQ(extraNow, -1);

    // 16-bit element reads: from the contents, element i at 2i bytes whatever the property's own element
    // size, and from the object's own block.
    std::uint16_t word = 0xAAAA;
    const S_PROPERTY_DESCRIPTOR* pairDescriptor = FrameworkPropertyLookup(object, 0x10);
    EXPECT_EQ(object->ReadPropertyU16(&word, &pairDescriptor, 3), &word);
    EXPECT_EQ(word, 0x3FC0) << "high half of the second float, 1.5f";
    const std::uint8_t elements[4] = {0x34, 0x12, 0x78, 0x56};
    std::memcpy(info.block, elements, 4);
    object->ReadPropertyU16(&word, &out, 0); // "Pair" starts at byte 4
    EXPECT_EQ(word, 0u);
    const S_PROPERTY_DESCRIPTOR* intDescriptor = FrameworkPropertyLookup(object, 0x30);
    object->ReadPropertyU16(&word, &intDescriptor, 0);
    EXPECT_EQ(word, 0x1234);
    object->ReadPropertyU16(&word, &intDescriptor, 1);
    EXPECT_EQ(word, 0x5678);
    object->ReadPropertyU16(&word, &stored, 0);
    EXPECT_EQ(word, 0xFFFF) << "-1 in the object's own block";
    const S_PROPERTY_DESCRIPTOR* none = nullptr;
    object->ReadPropertyU16(&word, &none, 0);
    EXPECT_EQ(word, 0u);
    object->Release(nullptr, &engine);
}

TEST(ObjectAccess, ParameterStream) {
    const std::uint8_t code[] = {1, 2, 3, 4, 5};
    const S_PARAMETER_RECORD record{MakePropertyTypeCode(E_PROPERTY_U8, 5), 0x1, "ByteCode", 0, code};
    CMemoryParameterStream stream(&record);
    std::uint8_t out[8] = {};
    EXPECT_EQ(stream.Skip(1), 1u);
    EXPECT_EQ(stream.Read(out, 0, 8), 4u);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(stream.Read(out, 0, 1), 0u);
    stream.Close();
    EXPECT_EQ(stream.Skip(1), 0u);
}

TEST(Csv, DocumentCursorAndTokens) {
    const char* text = "a,bb,c\r\nd\n,e,f,g";
    CCsvDocument document(text);
    EXPECT_EQ(document.GetLineCount(), 3u);
    EXPECT_EQ(document.GetMaxCellCount(), 4u);
    CCsvCursor cursor(document);
    std::string cells;
    do {
        cells += std::to_string(cursor.GetLine()) + ":" + std::to_string(cursor.GetColumn()) + "=" +
                 std::string(cursor.GetCell(), cursor.GetCellLength()) + " ";
    } while (cursor.Next());
    EXPECT_EQ(cells, "0:0=a 0:1=bb 0:2=c 1:0=d 2:0= 2:1=e 2:2=f 2:3=g ");
    char token[4];
    const char* next = ReadCommaSeparatedToken("alpha,b", token, sizeof(token));
    EXPECT_STREQ(token, "alp") << "cut to the capacity";
    EXPECT_STREQ(next, "b");
    next = ReadCommaSeparatedToken(next, token, sizeof(token));
    EXPECT_STREQ(token, "b");
    EXPECT_EQ(*next, '\0');
    EXPECT_EQ(CCsvDocument("").GetLineCount(), 1u);
}

// The document's counts are what a cursor walk meets, for every kind of line break.
TEST(Csv, DocumentCountsAgreeWithTheCursor) {
    struct S_CASE {
        const char* text;
        std::uint32_t lines;
        std::uint32_t cells;
    };
    const S_CASE cases[] = {
        {"a,b\rc", 2, 2},       {"a,b\r\nc,d", 2, 2}, {"a\n\rb,c,d", 3, 3},
        {"a,b,c\r\r\nd", 3, 3}, {"x\ry\rz", 3, 1},    {"a,b,c", 1, 3},
    };
    for (const S_CASE& c : cases) {
        const CCsvDocument document(c.text);
        EXPECT_EQ(document.GetLineCount(), c.lines) << c.text;
        EXPECT_EQ(document.GetMaxCellCount(), c.cells) << c.text;
        CCsvCursor cursor(document);
        std::uint32_t lines = 0;
        std::uint32_t cells = 0;
        do {
            lines = cursor.GetLine() + 1 > lines ? cursor.GetLine() + 1 : lines;
            cells = cursor.GetColumn() + 1 > cells ? cursor.GetColumn() + 1 : cells;
        } while (cursor.Next());
        EXPECT_EQ(lines, c.lines) << c.text;
        EXPECT_EQ(cells, c.cells) << c.text;
    }
}

TEST(ResourceInformation, FolderHelpers) {
    EXPECT_EQ(GetPathFolderLength("./data/zevra_rsc/system.rdb"), 17u);
    EXPECT_EQ(GetPathFolderLength("data\\x.rdb"), 5u);
    EXPECT_EQ(GetPathFolderLength("x.rdb"), 0u);
    const S_RESOURCE_DATABASE_HEADER header{kDatabaseTag, kFormatVersion, 32, 10, 0, 0};
    EXPECT_EQ(GetDatabaseDataAreaSize("abc/x", header), 8u + 8u)
        << "folder 4 + terminator, rounded, + extension";
    EXPECT_EQ(GetDatabaseDataAreaSize("x", header), 4u + 8u);
    const std::uint8_t bytes[56] = {'I', 'D', 'R', 'N'};
    qhgl::CMemoryInputStream stream;
    stream.Open(bytes, 0, 40);
    S_RESOURCE_INFORMATION_HEADER out{};
    std::uint64_t read = 0;
    EXPECT_FALSE(ReadResourceInformationHeader(&out, &stream, &read));
    EXPECT_EQ(read, 40u);
}

} // namespace
} // namespace wexo
