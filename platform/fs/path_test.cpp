// Path conversion and resolution.
#include "platform/fs/path.h"

#include <gtest/gtest.h>

#include <unistd.h>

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

} // namespace
} // namespace plat
