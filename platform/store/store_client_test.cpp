// Local store client: start-up options, interfaces by version, callbacks only inside the run, and
// achievements that persist across starts.
#include "platform/store/store_client.h"

#include <gtest/gtest.h>

#include "platform/fs/temp_folder_test_support.h"

namespace plat::store {
namespace {

class StoreClientTest : public ::testing::Test {
protected:
    void TearDown() override {
        SteamAPI_Shutdown();
        SetStoreOptions(S_STORE_OPTIONS{});
    }
};

TEST_F(StoreClientTest, InterfacesFollowStartUpUserAndVersion) {
    S_STORE_OPTIONS options;
    options.initSucceeds = false;
    SetStoreOptions(options);
    EXPECT_FALSE(SteamAPI_Init());
    EXPECT_EQ(SteamApps("STEAMAPPS_INTERFACE_VERSION008"), nullptr);

    options.initSucceeds = true;
    options.hasUser = false;
    options.language = "japanese";
    SetStoreOptions(options);
    ASSERT_TRUE(SteamAPI_Init());
    EXPECT_EQ(SteamUser("SteamUser021"), nullptr);
    EXPECT_EQ(SteamUserStats("STEAMUSERSTATS_INTERFACE_VERSION012"), nullptr);
    ASSERT_NE(SteamApps("STEAMAPPS_INTERFACE_VERSION008"), nullptr);
    EXPECT_STREQ(SteamApps("STEAMAPPS_INTERFACE_VERSION008")->GetCurrentGameLanguage(), "japanese");
    EXPECT_EQ(SteamApps("STEAMAPPS_INTERFACE_VERSION007"), nullptr);
    ASSERT_NE(SteamUtils("SteamUtils010"), nullptr);
    EXPECT_FALSE(SteamUtils("SteamUtils010")->ShowGamepadTextInput(0, 0, "", 16, ""));

    options.hasUser = true;
    options.steamId = 0x0110000100000abcull;
    SetStoreOptions(options);
    ASSERT_TRUE(SteamAPI_Init());
    ASSERT_NE(SteamUser("SteamUser021"), nullptr);
    EXPECT_EQ(SteamUser("SteamUser021")->GetSteamID() & 0xFFFFFFFFu, 0xabcu);
}

TEST_F(StoreClientTest, AchievementsAreStoredThroughCallbacksAndPersist) {
    testing_support::CTempFolder folder;
    S_STORE_OPTIONS options;
    options.achievementFile = folder / "achievements.txt";
    options.achievementNames = {"A", "B"};
    SetStoreOptions(options);
    ASSERT_TRUE(SteamAPI_Init());
    std::vector<int32_t> seen;
    const int32_t registration =
        SteamAPI_RegisterCallback(kCallbackUserStatsReceived, [&](int32_t id, const void* p) {
            seen.push_back(id);
            EXPECT_EQ(static_cast<const S_USER_STATS_RECEIVED*>(p)->result, kResultOk);
        });
    const int32_t stored =
        SteamAPI_RegisterCallback(kCallbackUserAchievementStored, [&](int32_t id, const void* p) {
            seen.push_back(id);
            EXPECT_STREQ(static_cast<const S_USER_ACHIEVEMENT_STORED*>(p)->achievementName, "B");
        });
    ISteamUserStats* stats = SteamUserStats("STEAMUSERSTATS_INTERFACE_VERSION012");
    ASSERT_NE(stats, nullptr);
    EXPECT_TRUE(stats->RequestCurrentStats());
    EXPECT_TRUE(seen.empty()); // only inside the run
    SteamAPI_RunCallbacks();
    EXPECT_EQ(seen, std::vector<int32_t>{kCallbackUserStatsReceived});
    EXPECT_FALSE(stats->SetAchievement("unknown"));
    EXPECT_TRUE(stats->SetAchievement("B"));
    EXPECT_TRUE(stats->StoreStats());
    SteamAPI_RunCallbacks();
    EXPECT_EQ(seen.back(), kCallbackUserAchievementStored);
    SteamAPI_UnregisterCallback(registration);
    SteamAPI_UnregisterCallback(stored);

    SteamAPI_Shutdown();
    ASSERT_TRUE(SteamAPI_Init());
    bool achieved = false;
    ASSERT_TRUE(SteamUserStats("STEAMUSERSTATS_INTERFACE_VERSION012")->GetAchievement("B", &achieved));
    EXPECT_TRUE(achieved);
    ASSERT_TRUE(SteamUserStats("STEAMUSERSTATS_INTERFACE_VERSION012")->GetAchievement("A", &achieved));
    EXPECT_FALSE(achieved);
}

} // namespace
} // namespace plat::store
