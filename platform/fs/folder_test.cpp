// Folders: creation with and without parents, listing, and missing folders.
#include "platform/fs/folder.h"

#include <gtest/gtest.h>

#include "platform/fs/file.h"
#include "platform/fs/temp_folder_test_support.h"

namespace plat {
namespace {

using testing_support::CTempFolder;

TEST(FolderTest, CreationWithAndWithoutParents) {
    CTempFolder temp;
    EXPECT_EQ(CreateFolder(temp / "a/b/c", false), E_FS_ERROR::PATH_NOT_FOUND);
    EXPECT_FALSE(FolderExists(temp / "a"));
    EXPECT_EQ(CreateFolder(temp / "a\\b\\c\\", true), E_FS_ERROR::OK) << "backslashes and a trailing one";
    EXPECT_TRUE(FolderExists(temp / "a/b/c"));
    EXPECT_EQ(CreateFolder(temp / "a/b/c", true), E_FS_ERROR::OK) << "existing is no failure with parents";
    EXPECT_EQ(CreateFolder(temp / "a/b/c", false), E_FS_ERROR::ALREADY_EXISTS);
    EXPECT_EQ(CreateFolder(temp / "a/./b/../b/d", true), E_FS_ERROR::OK);
    EXPECT_TRUE(FolderExists(temp / "a/b/d"));

    CFile file;
    ASSERT_EQ(file.Open(temp / "a/file", E_FILE_ACCESS::WRITE, E_FILE_CREATE::CREATE_NEW), E_FS_ERROR::OK);
    file.Close();
    EXPECT_EQ(CreateFolder(temp / "a/file", true), E_FS_ERROR::ALREADY_EXISTS) << "a file in the way";
    EXPECT_EQ(CreateFolder(temp / "a/file/under", true), E_FS_ERROR::PATH_NOT_FOUND);
    EXPECT_FALSE(FolderExists(temp / "a/file"));
    EXPECT_EQ(CreateFolder("", true), E_FS_ERROR::INVALID_PARAMETER);
}

TEST(FolderTest, EnumerationListsNamesKindsAndSizesInOrder) {
    CTempFolder temp;
    ASSERT_EQ(CreateFolder(temp / "sub", false), E_FS_ERROR::OK);
    const char* files[][2] = {{"zeta.bin", "12345"}, {"Alpha.txt", ""}, {"sub/inner", "x"}, {"b", "abc"}};
    for (const auto& f : files) {
        CFile file;
        ASSERT_EQ(file.Open(temp / f[0], E_FILE_ACCESS::WRITE, E_FILE_CREATE::CREATE_NEW), E_FS_ERROR::OK);
        size_t written = 0;
        ASSERT_EQ(file.Write(f[1], std::char_traits<char>::length(f[1]), &written), E_FS_ERROR::OK);
    }
    std::vector<S_FOLDER_ENTRY> entries{S_FOLDER_ENTRY{}}; // replaced, not appended to
    ASSERT_EQ(EnumerateFolder(temp.Path(), &entries), E_FS_ERROR::OK);
    ASSERT_EQ(entries.size(), 4u);
    struct S_EXPECTED {
        const char* name;
        bool isFolder;
        uint64_t size;
    };
    const S_EXPECTED expected[] = {
        {"Alpha.txt", false, 0}, {"b", false, 3}, {"sub", true, 0}, {"zeta.bin", false, 5}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].isFolder, expected[i].isFolder);
        EXPECT_EQ(entries[i].size, expected[i].size);
        EXPECT_GT(entries[i].lastWriteTime, kFileTimeOfUnixEpoch);
    }

    ASSERT_EQ(EnumerateFolder(temp / "sub", &entries), E_FS_ERROR::OK);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "inner");
}

TEST(FolderTest, EnumerationFailures) {
    CTempFolder temp;
    std::vector<S_FOLDER_ENTRY> entries{S_FOLDER_ENTRY{}};
    EXPECT_EQ(EnumerateFolder(temp / "missing", &entries), E_FS_ERROR::PATH_NOT_FOUND);
    EXPECT_TRUE(entries.empty());
    CFile file;
    ASSERT_EQ(file.Open(temp / "plain", E_FILE_ACCESS::WRITE, E_FILE_CREATE::CREATE_NEW), E_FS_ERROR::OK);
    EXPECT_EQ(EnumerateFolder(temp / "plain", &entries), E_FS_ERROR::PATH_NOT_FOUND);
    EXPECT_EQ(EnumerateFolder(temp.Path(), nullptr), E_FS_ERROR::INVALID_PARAMETER);
    ASSERT_EQ(CreateFolder(temp / "empty", false), E_FS_ERROR::OK);
    EXPECT_EQ(EnumerateFolder(temp / "empty", &entries), E_FS_ERROR::OK);
    EXPECT_TRUE(entries.empty());
}

} // namespace
} // namespace plat
