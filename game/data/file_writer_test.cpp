// Replacing writes: the old file survives every failed or interrupted write; the "FileWriter" thread
// serves queued writes in order.
#include "game/data/file_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/fs/temp_folder_test_support.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FileWriterTest, ReplacingWriteKeepsTheOldFileUntilTheNewOneIsComplete) {
    plat::testing_support::CTempFolder temp;
    const std::string path = temp / "SAVEDATA.BIN";
    ASSERT_EQ(WriteFileReplacing(path, "old", 3), plat::E_FS_ERROR::OK);
    EXPECT_EQ(ReadAll(path), "old");

    // A write killed before its rename leaves only a stale temporary file beside the old one.
    { std::ofstream(path + ".tmp") << "half"; }
    EXPECT_EQ(ReadAll(path), "old");
    ASSERT_EQ(WriteFileReplacing(path, "newer", 5), plat::E_FS_ERROR::OK);
    EXPECT_EQ(ReadAll(path), "newer");
    EXPECT_FALSE(std::ifstream(path + ".tmp").good());

    // A failing write (its folder is missing) changes nothing.
    EXPECT_NE(WriteFileReplacing(temp / "missing/SAVEDATA.BIN", "x", 1), plat::E_FS_ERROR::OK);
    EXPECT_EQ(ReadAll(path), "newer");
}

TEST(FileWriterTest, WriterThreadServesQueuedWrites) {
    plat::testing_support::CTempFolder temp;
    CFileWriter writer;
    EXPECT_EQ(writer.PostWrite(temp / "a", "1", 1), 0u); // no thread
    ASSERT_TRUE(writer.StartThread());
    const uint32_t first = writer.PostWrite(temp / "a", "first", 5);
    const uint32_t second = writer.PostWrite(temp / "a", "second", 6);
    const uint32_t failing = writer.PostWrite(temp / "missing/a", "x", 1);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(writer.Wait(second), E_FILE_WRITE_STATE::DONE);
    EXPECT_EQ(writer.Wait(first), E_FILE_WRITE_STATE::DONE);
    EXPECT_EQ(writer.Wait(failing), E_FILE_WRITE_STATE::FAILED);
    EXPECT_EQ(writer.GetState(9999), E_FILE_WRITE_STATE::NONE);
    writer.StopThread();
    EXPECT_EQ(ReadAll(temp / "a"), "second");
}

} // namespace
