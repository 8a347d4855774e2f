// The game's store-client layer: neutral answers without a client, the big-screen test, the account id,
// and the achievement store's flags and wait rule.
#include "app/platform/store_client.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/game/main_game.h"
#include "app/platform/app_test_support.h"
#include "platform/store/store_client.h"

namespace {

class StoreLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSteamAchievementsForTest();
        CMain::GetInstance().ResetForTest();
    }
    void TearDown() override {
        ShutdownSteam();
        plat::store::SetStoreOptions(plat::store::S_STORE_OPTIONS{});
        ResetSteamAchievementsForTest();
        CMain::GetInstance().ResetForTest();
        unsetenv("QH_STORE_USER");
        unsetenv("QH_STORE_LANGUAGE");
    }
    app_testing::CTempRoamingFolder m_roaming;
};

TEST_F(StoreLayerTest, WrappersAnswerNeutrallyWithoutAClient) {
    EXPECT_EQ(GetSteamAccountId(), 0u);
    EXPECT_FALSE(IsSteamLoggedOn());
    EXPECT_FALSE(IsSteamOverlayEnabled());
    EXPECT_FALSE(ShowSteamTextInput(16));
    EXPECT_EQ(GetSteamTextInputLength(), 0u);
    EXPECT_EQ(GetSteamServerTime(), 0u);
    EXPECT_EQ(GetSteamUserStats(), nullptr);
    EXPECT_FALSE(RequestAchievementStats());
    EXPECT_TRUE(IsAchievementStoreReady());
    CMain::GetInstance().SelectLanguage();
    EXPECT_EQ(CMain::GetInstance().GetLanguageIndex(), 0);
}

TEST_F(StoreLayerTest, BigScreenNeedsExactlyOne) {
    struct S_CASE {
        const char* value;
        bool expected;
    } cases[] = {{"1", true}, {"10", false}, {"0", false}, {" 1", false}, {"", false}, {nullptr, false}};
    for (const S_CASE& c : cases) {
        c.value != nullptr ? setenv("SteamTenfoot", c.value, 1) : unsetenv("SteamTenfoot");
        EXPECT_EQ(IsSteamBigPicture(), c.expected) << (c.value != nullptr ? c.value : "(unset)");
    }
    unsetenv("SteamTenfoot");
}

TEST_F(StoreLayerTest, LanguageAndAccountComeFromTheClient) {
    struct S_CASE {
        const char* language;
        int32_t index;
    } cases[] = {{"english", 0}, {"japanese", 4}, {"tchinese", 7}, {"English", 0}, {"klingon", 0}};
    setenv("QH_STORE_USER", "76561197960265738", 1); // low word 10
    for (const S_CASE& c : cases) {
        setenv("QH_STORE_LANGUAGE", c.language, 1);
        ASSERT_TRUE(InitSteam());
        CMain::GetInstance().SelectLanguage();
        EXPECT_EQ(CMain::GetInstance().GetLanguageIndex(), c.index) << c.language;
        EXPECT_EQ(GetSteamAccountId(), 10u);
        ShutdownSteam();
    }
    setenv("QH_STORE_USER", "none", 1);
    ASSERT_TRUE(InitSteam());
    EXPECT_EQ(GetSteamAccountId(), 0u);
}

TEST_F(StoreLayerTest, AchievementsUnlockAfterStatisticsAndRowZeroFollowsTheOthers) {
    ASSERT_TRUE(InitSteam());
    UnlockAchievement(5); // before statistics: dropped
    EXPECT_TRUE(IsAchievementStoreIdle());
    ASSERT_TRUE(RequestAchievementStats());
    EXPECT_FALSE(IsAchievementStoreReady());
    RunSteamCallbacks();
    EXPECT_TRUE(IsAchievementStoreReady());
    EXPECT_TRUE(GetSteamAchievements().IsStatsReceived());
    UnlockAchievement(47);
    UnlockAchievement(-1);
    EXPECT_TRUE(IsAchievementStoreIdle());
    for (int64_t row = 1; row < kAchievementCount; ++row) {
        UnlockAchievement(row);
        RunSteamCallbacks(); // stored; a new request reads the rows again
    }
    RunSteamCallbacks(); // the delivery that sees every other row stores row 0
    RunSteamCallbacks();
    RunSteamCallbacks();
    EXPECT_TRUE(GetSteamAchievements().IsRowAchieved(0));
    EXPECT_TRUE(GetSteamAchievements().IsAllUnlocked());
    EXPECT_TRUE(IsAchievementStoreIdle());
    EXPECT_EQ(plat::store::GetAchievedNames().size(), kAchievementCount);
    EXPECT_STREQ(GetAchievementApiName(31), "NEW_ACHIEVEMENT_1_31");
    EXPECT_STREQ(GetAchievementApiName(46), "NEW_ACHIEVEMENT_2_14");
}

TEST_F(StoreLayerTest, PendingRequestReleasesEveryThirtySixHundredPolls) {
    plat::store::S_STORE_OPTIONS options = plat::store::DefaultStoreOptions();
    options.statsAnswer = plat::store::E_STATS_ANSWER::NEVER;
    plat::store::SetStoreOptions(options);
    ASSERT_TRUE(plat::store::SteamAPI_Init());
    ASSERT_TRUE(RequestAchievementStats());
    for (int round = 0; round < 2; ++round) {
        for (int i = 1; i < 3600; ++i) {
            ASSERT_FALSE(IsAchievementStoreReady()) << i;
        }
        EXPECT_TRUE(IsAchievementStoreReady());
    }
}

TEST_F(StoreLayerTest, DeliveriesForAnotherGameOrFailedEndThePendingState) {
    for (auto answer : {plat::store::E_STATS_ANSWER::WRONG_GAME, plat::store::E_STATS_ANSWER::FAILURE}) {
        ResetSteamAchievementsForTest();
        plat::store::S_STORE_OPTIONS options = plat::store::DefaultStoreOptions();
        options.statsAnswer = answer;
        plat::store::SetStoreOptions(options);
        ASSERT_TRUE(plat::store::SteamAPI_Init());
        GetSteamAchievements().RegisterCallbacks();
        ASSERT_TRUE(RequestAchievementStats());
        RunSteamCallbacks();
        EXPECT_FALSE(GetSteamAchievements().IsRequestPending());
        EXPECT_FALSE(GetSteamAchievements().IsStatsReceived());
    }
}

TEST_F(StoreLayerTest, OverlayAndSystemEventsReachTheMainGameObject) {
    ASSERT_TRUE(InitSteam());
    plat::store::PostOverlayActivated(true);
    RunSteamCallbacks();
    EXPECT_TRUE(CMain::GetInstance().IsOverlayActive());
    CMain::GetInstance().OnSystemEvent(305);
    EXPECT_TRUE(CMain::GetInstance().IsSuspended());
    CMain::GetInstance().OnSystemEvent(306);
    EXPECT_FALSE(CMain::GetInstance().IsSuspended());
    CMain::GetInstance().OnSystemEvent(321);
    EXPECT_FALSE(CMain::GetInstance().IsQuitRequested());
    CMain::GetInstance().OnSystemEvent(257);
    EXPECT_TRUE(CMain::GetInstance().IsQuitRequested());
}

} // namespace
