// Roaming folder: the XDG variable, the home fall-back, refusal of relative paths, creation.
#include "platform/shell/special_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/fs/folder.h"
#include "platform/fs/temp_folder_test_support.h"

namespace plat {
namespace {

TEST(SpecialFolder, RoamingFolderFollowsXdgThenHome) {
    testing_support::CTempFolder temp;
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = savedConfig != nullptr ? savedConfig : "";
    const char* savedHomeValue = std::getenv("HOME");
    const std::string savedHome = savedHomeValue != nullptr ? savedHomeValue : "";

    setenv("XDG_CONFIG_HOME", (temp / "cfg/").c_str(), 1);
    EXPECT_EQ(GetRoamingAppDataFolder(false), temp / "cfg");
    EXPECT_FALSE(FolderExists(temp / "cfg"));
    EXPECT_EQ(GetRoamingAppDataFolder(true), temp / "cfg");
    EXPECT_TRUE(FolderExists(temp / "cfg"));

    setenv("XDG_CONFIG_HOME", "relative/path", 1); // not absolute: ignored
    setenv("HOME", temp.Path().c_str(), 1);
    EXPECT_EQ(GetRoamingAppDataFolder(false), temp / ".config");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    EXPECT_EQ(GetRoamingAppDataFolder(false), "");

    savedConfig != nullptr ? setenv("XDG_CONFIG_HOME", saved.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    savedHomeValue != nullptr ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}

} // namespace
} // namespace plat
