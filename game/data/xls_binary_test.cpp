// Table entry rows: binding, rows at their bounds, refused entries.
#include "game/data/xls_binary.h"

#include <gtest/gtest.h>

#include "testing/gamedata/container_writer.h"

namespace {

TEST(XlsBinaryTest, RowsInsideTheEntryOnly) {
    qhgl::test::CRecordStream entry;
    entry.Put<uint32_t>(3).Put<uint32_t>(4).Put<uint32_t>(10).Put<uint32_t>(20).Put<uint32_t>(30);
    std::vector<uint8_t> bytes = entry.Bytes();
    CXLSBinary rows;
    ASSERT_TRUE(rows.Bind(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(rows.GetRowCount(), 3u);
    EXPECT_EQ(rows.GetSize(), 12u);
    EXPECT_EQ(rows.GetRow(2)[0], 30);
    EXPECT_EQ(rows.GetRow(3), nullptr);
    EXPECT_FALSE(rows.Bind(bytes.data(), static_cast<uint32_t>(bytes.size() - 1)));
    EXPECT_EQ(rows.GetData(), nullptr);
    EXPECT_FALSE(rows.Bind(bytes.data(), 7));
    bytes[0] = 0xFF;
    bytes[3] = 0xFF; // a count whose rows cannot fit
    EXPECT_FALSE(rows.Bind(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

TEST(XlsBinaryTest, RowsOfZeroBytesAreRefused) {
    qhgl::test::CRecordStream entry;
    entry.Put<uint32_t>(0xFFFFFFFFu).Put<uint32_t>(0);
    const std::vector<uint8_t> bytes = entry.Bytes();
    CXLSBinary rows;
    EXPECT_FALSE(rows.Bind(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(rows.GetRowCount(), 0u);

    qhgl::test::CRecordStream empty;
    empty.Put<uint32_t>(0).Put<uint32_t>(0);
    const std::vector<uint8_t> none = empty.Bytes();
    EXPECT_TRUE(rows.Bind(none.data(), static_cast<uint32_t>(none.size())));
    EXPECT_EQ(rows.GetRowCount(), 0u);
}

} // namespace
