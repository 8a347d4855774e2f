// Path conversion and resolution.
#include "platform/fs/path.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/fs/file.h"
#include "platform/fs/folder.h"
#include "platform/fs/temp_folder_test_support.h"

namespace plat {
namespace {

TEST(PathTest, BackslashesBecomeSlashes) {
    EXPECT_EQ(ToNativePath("data\\zevra_rsc\\a.bin"), "data/zevra_rsc/a.bin");
    EXPECT_EQ(ToNativePath("./data/pd_ww/LINKDATA.BIN"), "./data/pd_ww/LINKDATA.BIN");
    EXPECT_EQ(ToNativePath(""), "");
}

TEST(PathTest, FullPathResolvesLexically) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    const std::string here(cwd);
    struct S_CASE {
        const char* in;
        std::string out;
    };
    const S_CASE cases[] = {
        {"/a/b/../c/./d", "/a/c/d"},
        {"/a//b///c", "/a/b/c"},
        {"/../..", "/"},
        {"/", "/"},
        {"\\x\\y\\", "/x/y/"},
        {"./data/zevra_rsc", here + "/data/zevra_rsc"},
        {"data\\pd_ww\\..\\pd_ww\\LINKDATA.BIN", here + "/data/pd_ww/LINKDATA.BIN"},
        {".", here == "/" ? "/" : here},
        {"", ""},
    };
    for (const S_CASE& c : cases) {
        EXPECT_EQ(FullPath(c.in), c.out) << c.in;
    }
}

TEST(PathTest, ParentAndJoin) {
    EXPECT_EQ(ParentFolderOf("a/b/c.txt"), "a/b");
    EXPECT_EQ(ParentFolderOf("a\\b\\"), "a");
    EXPECT_EQ(ParentFolderOf("/c.txt"), "/");
    EXPECT_EQ(ParentFolderOf("c.txt"), "");
    EXPECT_EQ(JoinPath("a/b/", "/c"), "a/b/c");
    EXPECT_EQ(JoinPath("a\\b", "c\\d"), "a/b/c/d");
    EXPECT_EQ(JoinPath("/", "c"), "/c");
    EXPECT_EQ(JoinPath("", "c"), "c");
}

TEST(PathTest, ResolvingIgnoringCase) {
    testing_support::CTempFolder temp;
    ASSERT_EQ(CreateFolder(temp / "data/pd_ww", true), E_FS_ERROR::OK);
    for (const char* name : {"data/pd_ww/LINKDATA.BIN", "data/pd_ww/linkdata.bin", "data/Mixed.Txt"}) {
        CFile file;
        ASSERT_EQ(file.Open(temp / name, E_FILE_ACCESS::WRITE, E_FILE_CREATE::CREATE_NEW), E_FS_ERROR::OK);
    }
    struct S_CASE {
        std::string in;
        bool found;
        std::string out;
    };
    const S_CASE cases[] = {
        {temp / "data/pd_ww/linkdata.bin", true, temp / "data/pd_ww/linkdata.bin"},   // exact wins
        {temp / "DATA\\PD_WW\\LinkData.bin", true, temp / "data/pd_ww/LINKDATA.BIN"}, // first in byte order
        {temp / "Data/mixed.TXT", true, temp / "data/Mixed.Txt"},
        {temp / "data/./PD_WW/../mixed.txt", true, temp / "data/./pd_ww/../Mixed.Txt"},
        {temp / "data/missing.txt", false, ""},
        {temp / "nodata/mixed.txt", false, ""},
    };
    for (const S_CASE& c : cases) {
        SCOPED_TRACE(c.in);
        std::string resolved = "untouched";
        EXPECT_EQ(ResolvePathIgnoringCase(c.in, &resolved), c.found);
        EXPECT_EQ(resolved, c.found ? c.out : "untouched");
    }
    EXPECT_FALSE(ResolvePathIgnoringCase("", nullptr));
}

} // namespace
} // namespace plat
