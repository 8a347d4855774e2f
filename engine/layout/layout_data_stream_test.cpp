// The layout data stream over files written by the layout file codec: opening at a section past others,
// records by index and by offset, items by block key and index, the next section, and the refusals of
// short, cut and malformed files.
#include "engine/layout/layout_data_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "testing/core/test_allocator.h"

namespace qhgl::scl {
namespace {

SScreenLayoutSection MakeSection(u32 id, u16 records, u32 recordSize,
                                 std::vector<SScreenLayoutBlock> blocks = {}) {
    SScreenLayoutSection section;
    section.id = id;
    section.recordCount = records;
    for (u32 i = 0; i < records * recordSize; ++i) {
        section.recordTable.push_back(static_cast<u8>(i + 1));
    }
    section.blocks = std::move(blocks);
    return section;
}

SScreenLayoutBlock MakeBlock(u32 key, std::vector<std::vector<u8>> items) {
    SScreenLayoutBlock block;
    block.key = key;
    block.items = std::move(items);
    return block;
}

// A section 3, then section 0 (records of 6 bytes, names and an empty item), then section 1 (a block of
// key 7 and records of 9 bytes).
std::vector<u8> WriteSample() {
    SScreenLayoutFile file;
    file.sections.push_back(MakeSection(3, 1, 4));
    file.sections.push_back(
        MakeSection(0, 2, 6, {MakeBlock(0, {{'a', 'b', 'c'}, {'d'}}), MakeBlock(2, {{}})}));
    file.sections.push_back(MakeSection(1, 1, 9, {MakeBlock(7, {{9, 9}})}));
    return WriteScreenLayoutFile(file);
}

u32 SectionStart(const std::vector<u8>& bytes, u32 index) {
    u32 at = kScreenLayoutFileHeaderSize;
    for (u32 i = 0; i < index; ++i) {
        u32 size;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        at += size;
    }
    return at;
}

class LayoutDataStreamTest : public ::testing::Test {
protected:
    void SetUp() override { holder = CAllocatorHolder::Create(&holders, &allocator); }
    void TearDown() override {
        holder->Release();
        EXPECT_EQ(allocator.LiveBlocks(), 0);
        EXPECT_EQ(holders.LiveBlocks(), 0);
    }
    bool Open(CLayoutDataStream& stream, const std::vector<u8>& bytes, size_t size, u32 id = 0) {
        input.Open(bytes.data(), 0, size);
        return stream.OpenAtSection(&input, id);
    }
    test::CTestAllocator holders;
    test::CTestAllocator allocator;
    CAllocatorHolder* holder = nullptr;
    CMemoryInputStream input;
};

TEST_F(LayoutDataStreamTest, RecordsAndItemsOfSectionsReadInFileOrder) {
    const std::vector<u8> bytes = WriteSample();
    CLayoutDataStream stream(holder, nullptr);
    ASSERT_TRUE(Open(stream, bytes, bytes.size()));
    EXPECT_EQ(stream.GetCurrentSectionId(), 0u);
    EXPECT_EQ(stream.GetFileHeader().sectionCount, 3u);
    EXPECT_EQ(stream.GetBlockCount(), 2u);

    u8 record[8] = {};
    EXPECT_TRUE(stream.ReadRecord(1, record, 8));
    EXPECT_EQ(record[0], 7);
    EXPECT_EQ(record[5], 12);
    EXPECT_EQ(record[6], 0); // a 6-byte record leaves the rest as the caller zeroed it
    u8 bytesAt[2] = {};
    EXPECT_TRUE(stream.ReadAtOffset(3, bytesAt, 2));
    EXPECT_EQ(bytesAt[0], 4);

    EXPECT_EQ(stream.GetItemLength(0, 0), 3u);
    EXPECT_EQ(stream.GetItemLength(0, 1), 1u);
    EXPECT_EQ(stream.GetItemLength(0, 2), 0xFFFFFFFFu);
    EXPECT_EQ(stream.GetItemLength(0, static_cast<s16>(0x8000)), 0xFFFFFFFFu);
    EXPECT_EQ(stream.GetItemLength(7, 0), 0xFFFFFFFFu);
    char name[4] = {};
    EXPECT_FALSE(stream.ReadItem(name, 0, 0, 2)); // longer than the destination
    EXPECT_TRUE(stream.ReadItem(name, 0, 0, 4));
    EXPECT_STREQ(name, "abc");
    EXPECT_TRUE(stream.ReadItem(name, 0, 1, 4));
    EXPECT_EQ(name[0], 'd');
    EXPECT_TRUE(stream.ReadItem(name, 2, 0, 0)); // an empty item reads nothing

    ASSERT_TRUE(stream.NextSection());
    EXPECT_EQ(stream.GetCurrentSectionId(), 1u);
    EXPECT_EQ(stream.GetItemLength(7, 0), 2u);
    EXPECT_FALSE(stream.ReadRecord(0, record, 8)); // 9-byte records above the limit
    EXPECT_FALSE(stream.NextSection());            // the end of the file
    stream.Reset();
    EXPECT_EQ(stream.GetItemLength(7, 0), 0xFFFFFFFFu);
}

TEST_F(LayoutDataStreamTest, ShortWrongAndMissingHeadersAndSectionsFail) {
    const std::vector<u8> bytes = WriteSample();
    {
        CLayoutDataStream stream(holder, nullptr);
        EXPECT_FALSE(Open(stream, bytes, 40));
    }
    {
        std::vector<u8> wrong = bytes;
        wrong[0] ^= 1;
        CLayoutDataStream stream(holder, nullptr);
        EXPECT_FALSE(Open(stream, wrong, wrong.size()));
    }
    {
        // Section 0 is the second: a section count of 1 never reaches it.
        std::vector<u8> one = bytes;
        one[12] = 1;
        CLayoutDataStream stream(holder, nullptr);
        EXPECT_FALSE(Open(stream, one, one.size()));
        EXPECT_FALSE(stream.ReadRecord(0, nullptr, 0));
    }
    {
        CLayoutDataStream stream(holder, nullptr);
        EXPECT_FALSE(Open(stream, bytes, bytes.size(), 5));
    }
    {
        // A section size of 28 cannot be entered.
        std::vector<u8> empty = bytes;
        const u32 size = kScreenLayoutSectionHeaderSize;
        std::memcpy(empty.data() + SectionStart(bytes, 1) + 4, &size, 4);
        CLayoutDataStream stream(holder, nullptr);
        EXPECT_FALSE(Open(stream, empty, empty.size()));
    }
    {
        // A block count that cannot fit the section is refused before anything is allocated for it.
        std::vector<u8> huge = bytes;
        const u32 blocksAt = SectionStart(bytes, 1) + 28 + 12;
        const u32 count = 0x40000000u;
        std::memcpy(huge.data() + blocksAt + 4, &count, 4);
        CLayoutDataStream stream(holder, nullptr);
        EXPECT_FALSE(Open(stream, huge, huge.size()));
        EXPECT_LT(allocator.LargestRequest(), 4096u);
    }
}

TEST_F(LayoutDataStreamTest, ACutPayloadReadsAsZeroAndOffsetsAreTakenAsRecorded) {
    const std::vector<u8> bytes = WriteSample();
    {
        // Cut inside the second record of section 0: the section is entered, its missing bytes are zero.
        CLayoutDataStream stream(holder, nullptr);
        ASSERT_TRUE(Open(stream, bytes, SectionStart(bytes, 1) + 28 + 8));
        u8 record[6] = {};
        EXPECT_TRUE(stream.ReadRecord(1, record, 6));
        EXPECT_EQ(record[0], 7);
        EXPECT_EQ(record[2], 0);
        // The block headers read as zero: blocks of key 0 without items.
        EXPECT_EQ(stream.GetItemLength(0, 0), 0xFFFFFFFFu);
    }
    {
        // Item 1's offset points at item 0: item 1 reads its own length from item 0's place.
        std::vector<u8> moved = bytes;
        const u32 offsetsAt = SectionStart(bytes, 1) + 28 + 12 + 12;
        const u32 zero = 0;
        std::memcpy(moved.data() + offsetsAt + 4, &zero, 4);
        CLayoutDataStream stream(holder, nullptr);
        ASSERT_TRUE(Open(stream, moved, moved.size()));
        char item[4] = {};
        EXPECT_TRUE(stream.ReadItem(item, 0, 1, 4));
        EXPECT_EQ(item[0], 'a');
        EXPECT_EQ(item[1], 0);
    }
}

TEST_F(LayoutDataStreamTest, SectionsComeFromTheFallbackWhenThePrimaryRefuses) {
    const std::vector<u8> bytes = WriteSample();
    test::CTestAllocator spare;
    CAllocatorHolder* fallback = CAllocatorHolder::Create(&holders, &spare);
    CLayoutDataStream stream(holder, fallback);
    fallback->Release();
    allocator.FailAfter(0);
    ASSERT_TRUE(Open(stream, bytes, bytes.size()));
    EXPECT_EQ(spare.LiveBlocks(), 1);
    ASSERT_TRUE(stream.NextSection());
    EXPECT_EQ(spare.LiveBlocks(), 0);
    stream.Reset();
    EXPECT_EQ(holders.LiveBlocks(), 1); // only the fixture's holder is left
}

} // namespace
} // namespace qhgl::scl
