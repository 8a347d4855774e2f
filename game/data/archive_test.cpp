// Serialiser: both byte orders, round trips, the closed state and transfers past the end of the range.
#include "game/data/archive.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ArchiveTest, WritesAndReadsBackInBothByteOrders) {
    for (const int32_t write : {E_ARCHIVE_MODE_WRITE, E_ARCHIVE_MODE_WRITE_REVERSED}) {
        uint8_t buffer[16];
        std::memset(buffer, 0xCC, sizeof buffer);
        CArchive archive;
        ASSERT_TRUE(archive.Open(write, 12, buffer));
        EXPECT_EQ(buffer[11], 0); // write modes clear the range
        EXPECT_EQ(buffer[12], 0xCC);
        uint8_t b = 0x11;
        uint16_t h = 0x2233;
        uint32_t w = 0x44556677;
        EXPECT_EQ(archive.Transfer8(&b), 1u);
        EXPECT_EQ(archive.Transfer16(&h), 2u);
        EXPECT_EQ(archive.Transfer32(&w), 4u);
        EXPECT_EQ(ArchiveTransferTag(&archive), 4u);
        EXPECT_EQ(archive.GetPosition(), 11u);
        const bool reversed = write == E_ARCHIVE_MODE_WRITE_REVERSED;
        EXPECT_EQ(buffer[1], reversed ? 0x22 : 0x33);
        EXPECT_EQ(buffer[3], reversed ? 0x44 : 0x77);
        EXPECT_EQ(std::memcmp(buffer + 7, reversed ? "GATS" : "STAG", 4), 0);

        CArchive reader;
        ASSERT_TRUE(reader.Open(write + 1, 12, buffer));
        uint8_t b2 = 0;
        uint16_t h2 = 0;
        uint32_t w2 = 0;
        reader.Transfer8(&b2);
        reader.Transfer16(&h2);
        reader.Transfer32(&w2);
        EXPECT_EQ(b2, b);
        EXPECT_EQ(h2, h);
        EXPECT_EQ(w2, w);
        EXPECT_EQ(reader.GetVersion(), kArchiveVersionCurrent);
        EXPECT_FALSE(reader.IsOverrun());
    }
}

TEST(ArchiveTest, TransfersPastTheRangeMoveNothing) {
    uint8_t buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    CArchive reader;
    ASSERT_TRUE(reader.Open(E_ARCHIVE_MODE_READ, 6, buffer));
    uint32_t w = 0;
    EXPECT_EQ(reader.Transfer32(&w), 4u);
    w = 0xFFFFFFFF;
    EXPECT_EQ(reader.Transfer32(&w), 0u); // only 2 bytes left
    EXPECT_EQ(w, 0u);
    EXPECT_TRUE(reader.IsOverrun());
    uint16_t h = 0;
    EXPECT_EQ(reader.Transfer16(&h), 2u); // the cursor did not move
    EXPECT_EQ(h, 0x0605);
    uint8_t bytes[4] = {9, 9, 9, 9};
    EXPECT_EQ(ArchiveTransferBytes(&reader, bytes, 1), 0u);
    EXPECT_EQ(bytes[0], 0);

    CArchive writer;
    ASSERT_TRUE(writer.Open(E_ARCHIVE_MODE_WRITE, 2, buffer));
    w = 0xAABBCCDD;
    EXPECT_EQ(writer.Transfer32(&w), 0u);
    EXPECT_EQ(buffer[2], 3); // nothing written past the range

    writer.Close();
    EXPECT_EQ(writer.GetMode(), E_ARCHIVE_MODE_CLOSED);
    EXPECT_EQ(writer.GetSize(), 0u);
    EXPECT_EQ(writer.Transfer32(&w), 0u);
    EXPECT_FALSE(writer.Open(E_ARCHIVE_MODE_CLOSED, 2, buffer));
    EXPECT_FALSE(writer.Open(E_ARCHIVE_MODE_READ, 2, nullptr));
}

} // namespace
