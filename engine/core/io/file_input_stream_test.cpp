// File input stream over the engine file system.
#include "engine/core/io/file_input_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/io/io_test_support.h"
#include "engine/core/system.h"

namespace qhgl {
namespace {

using io_testing::CTempFolder;
using io_testing::PatternBytes;

TEST(FileInputStream, ReadsWholeFilesAndSkipsWithinThem) {
    CTempFolder folder;
    const std::string bytes = PatternBytes(3000);
    const std::string path = folder.Write("data.bin", bytes);
    CFileSystem files;
    ASSERT_TRUE(files.Initialize());

    CFileInputStream stream(&files);
    EXPECT_EQ(stream.GetSize(), 0u);
    uint8_t byte = 0;
    EXPECT_EQ(stream.ReadByte(&byte), 0u);
    ASSERT_TRUE(stream.Open(path.c_str()));
    ASSERT_EQ(stream.GetSize(), 3000u);

    // A whole-file read returns exactly the size.
    std::vector<char> all(3000);
    EXPECT_EQ(stream.Read(all.data(), stream.GetSize()), 3000u);
    EXPECT_EQ(std::memcmp(all.data(), bytes.data(), 3000), 0);
    EXPECT_EQ(stream.Read(all.data(), 0, 10), 0u);

    // Opening again starts over at the given byte; Skip stops at the end.
    ASSERT_TRUE(stream.Open(path.c_str(), 1000, kFileOpenModeRead, 0));
    EXPECT_EQ(files.GetOpenHandleCount(), 1u);
    EXPECT_EQ(stream.ReadByte(&byte), 1u);
    EXPECT_EQ(byte, static_cast<uint8_t>(bytes[1000]));
    EXPECT_EQ(stream.Skip(999), 999u);
    EXPECT_EQ(stream.Read(all.data(), 5, 2), 2u);
    EXPECT_EQ(all[5], bytes[2000]);
    EXPECT_EQ(stream.Skip(5000), 998u);
    EXPECT_EQ(stream.Skip(1), 0u);

    stream.Close();
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(files.GetOpenHandleCount(), 0u);
    const std::string missing = folder.Path() + "/missing.bin";
    EXPECT_FALSE(stream.Open(missing.c_str()));
    // An offset beyond any file position is refused and leaves nothing open.
    EXPECT_TRUE(stream.Open(path.c_str(), 3000));
    EXPECT_FALSE(stream.Open(path.c_str(), UINT64_MAX));
    EXPECT_EQ(files.GetOpenHandleCount(), 0u);
}

TEST(FileInputStream, UsesTheSystemFileSystemAndClosesOnDestruction) {
    CTempFolder folder;
    const std::string path = folder.Write("x.bin", "abc");
    CFileInputStream orphan;
    EXPECT_FALSE(orphan.Open(path.c_str())); // no system object

    CSystem* system = AcquireSystem(nullptr, nullptr);
    ASSERT_NE(system, nullptr);
    CFileSystem files;
    ASSERT_TRUE(files.Initialize());
    EXPECT_FALSE(orphan.Open(path.c_str())); // a system without a file system
    system->SetFileSystem(&files);
    {
        CFileInputStream stream;
        ASSERT_TRUE(stream.Open(path.c_str()));
        char text[3];
        EXPECT_EQ(stream.Read(text, 0, 3), 3u);
        EXPECT_EQ(std::memcmp(text, "abc", 3), 0);
        EXPECT_EQ(files.GetOpenHandleCount(), 1u);
    }
    EXPECT_EQ(files.GetOpenHandleCount(), 0u);
    system->SetFileSystem(nullptr);
    EXPECT_EQ(system->Release(), 0);
}

} // namespace
} // namespace qhgl
