// Chunked reads: chunk count, 128-byte units, refusals.
#include "game/data/chunked_archive_reader.h"

#include <gtest/gtest.h>

#include "game/data/file_threads.h"
#include "platform/fs/temp_folder_test_support.h"
#include "testing/gamedata/container_writer.h"
#include "testing/gamedata/link_archive_writer.h"

namespace {

TEST(ChunkedArchiveReaderTest, ChunksComeInUnitsOf128Bytes) {
    plat::testing_support::CTempFolder temp;
    qhgl::test::CLinkArchiveWriter archive(4);
    archive.AddFile(2, qhgl::test::BuildContainer({std::vector<uint8_t>(130, 7), std::vector<uint8_t>(1, 9)}),
                    true);
    ASSERT_TRUE(archive.WriteTo(temp / "LINKDATA.BIN"));
    ASSERT_TRUE(StartFileThreadsAt(temp / "LINKDATA.BIN"));

    ChunkedArchiveReader reader;
    EXPECT_FALSE(reader.Open(3));
    ASSERT_TRUE(reader.Open(2));
    EXPECT_EQ(reader.GetChunkCount(), 2u);
    std::vector<uint8_t> buffer(256, 0xEE);
    EXPECT_EQ(reader.CopyChunk(0, buffer.data(), 255), 0u); // needs 256
    EXPECT_EQ(reader.CopyChunk(0, buffer.data(), 256), 256u);
    EXPECT_EQ(buffer[129], 7);
    EXPECT_EQ(buffer[130], 0);
    EXPECT_EQ(reader.CopyChunk(1, buffer.data(), 256), 128u);
    EXPECT_EQ(reader.GetCopySize(), 128u);
    EXPECT_EQ(reader.GetCopy(), buffer.data());
    EXPECT_EQ(reader.CopyChunk(2, buffer.data(), 256), 0u);
    reader.Close();
    EXPECT_EQ(reader.GetChunkCount(), 0u);
    StopFileThreads();
}

} // namespace
