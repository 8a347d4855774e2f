// Achievement tracker: request bounds, collection once, unlocks one per frame lowest first, events.
#include "app/platform/achievement_tracker.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/platform/app_test_support.h"
#include "app/platform/store_client.h"
#include "game/data/addin_tables.h"
#include "game/data/band_ops.h"
#include "game/data/party_block.h"
#include "game/data/save_data_manager.h"
#include "game/data/save_fields.h"
#include "platform/store/store_client.h"
#include "testing/gamedata/addin_table_writer.h"

namespace {

class AchievementTrackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSteamAchievementsForTest();
        CreateAchievementTracker();
        m_tracker = GetAchievementTracker();
    }
    void TearDown() override {
        DestroyAchievementTracker();
        ShutdownSteam();
        ResetSteamAchievementsForTest();
    }
    app_testing::CTempRoamingFolder m_roaming;
    CAchievementTracker* m_tracker = nullptr;
};

TEST_F(AchievementTrackerTest, RequestsOutsideOneToFortySixAreIgnored) {
    m_tracker->Request(0);
    m_tracker->Request(47);
    EXPECT_EQ(m_tracker->GetRequestedWords()[0], 0u);
    EXPECT_EQ(m_tracker->GetRequestedWords()[1], 0u);
    m_tracker->Request(46);
    EXPECT_EQ(m_tracker->GetRequestedWords()[1], 1u << 14);
}

TEST_F(AchievementTrackerTest, EventsRequestTheirRows) {
    OnStoryProgressAchievement(50);
    OnStoryProgressAchievement(366);
    OnStoryProgressAchievement(1050); // ignored above 999
    OnEventValueAchievement(28);
    OnRuleValueAchievement(114);
    OnMenuValueAchievement(16);
    OnMenuValueAchievement(17);
    OnRuleRangeAchievement(601);
    OnBattleFinished();
    for (uint32_t row : {1u, 11u, 9u, 10u, 13u, 44u, 26u}) {
        EXPECT_TRUE(m_tracker->IsRequested(row)) << row;
    }
    EXPECT_FALSE(m_tracker->IsRequested(27)); // needs the boss flags of the save record
}

TEST_F(AchievementTrackerTest, PendingRowsReachTheStoreOncePerFrameLowestFirst) {
    ASSERT_TRUE(InitSteam());
    ASSERT_TRUE(RequestAchievementStats());
    RunSteamCallbacks();
    ASSERT_TRUE(GetSteamAchievements().IsStatsReceived());
    OnShopAchievement(); // row 43
    OnMenuAchievement(); // row 20
    UpdateAchievementTracker();
    EXPECT_TRUE(m_tracker->IsDone(43));
    EXPECT_FALSE(m_tracker->IsPending(20)); // handed to the store this frame
    EXPECT_TRUE(m_tracker->IsPending(43));
    EXPECT_FALSE(IsAchievementStoreIdle());
    UpdateAchievementTracker(); // the store is still busy with row 20
    EXPECT_TRUE(m_tracker->IsPending(43));
    RunSteamCallbacks(); // row 20 stored; the store asks for the statistics again
    UpdateAchievementTracker();
    EXPECT_TRUE(m_tracker->IsPending(43)); // not ready while that request is out
    RunSteamCallbacks();
    UpdateAchievementTracker();
    EXPECT_FALSE(m_tracker->IsPending(43));
    // A row already done is never handed over again.
    OnMenuAchievement();
    UpdateAchievementTracker();
    EXPECT_FALSE(m_tracker->IsPending(20));
    RunSteamCallbacks();
    RunSteamCallbacks();
    EXPECT_TRUE(GetSteamAchievements().IsRowAchieved(20));
    EXPECT_TRUE(GetSteamAchievements().IsRowAchieved(43));
}

int32_t TwoForCounterA(int32_t table, int32_t entry) {
    return table == 5 && (entry == 90 || entry == 92 || entry == 98) ? 2 : 0;
}

TEST_F(AchievementTrackerTest, CountersAndSaveConditionsReadTheLiveRecord) {
    // Without a live record nothing is counted.
    OnCounterA();
    EXPECT_FALSE(m_tracker->IsRequested(14));
    ASSERT_NE(CSaveDataManager::CreateInstance(), nullptr);
    SaveDataRecord* save = CSaveDataManager::GetInstance()->GetSaveData();
    ASSERT_NE(save, nullptr);
    SetGameParameterQuery(&TwoForCounterA);
    OnCounterA();
    EXPECT_FALSE(m_tracker->IsRequested(14));
    OnCounterA();
    EXPECT_TRUE(m_tracker->IsRequested(14));
    EXPECT_EQ(GetAchievementCounter(save, 0), 2);
    // A threshold that is not loaded (0) is never reached.
    OnCounterB();
    OnCounterB();
    EXPECT_FALSE(m_tracker->IsRequested(15));
    // Counter C counts only for a flagged object with the flag argument.
    const uint8_t flagged = 0x02;
    const uint8_t plain = 0x00;
    OnEnemyKnockout(0, 0, &flagged, true);
    OnEnemyKnockout(0, 0, &plain, true);
    OnEnemyKnockout(0, 0, &flagged, false);
    EXPECT_EQ(GetAchievementCounter(save, 2), 1);
    OnEnemyKnockout(161, 0, &flagged, true);
    EXPECT_TRUE(m_tracker->IsRequested(16));
    EXPECT_TRUE(m_tracker->IsRequested(18));
    OnEnemyKnockout(161, 0, nullptr, true);

    SetRequestCompleted(save, 0, true);
    OnRequestReported();
    EXPECT_TRUE(m_tracker->IsRequested(38));
    EXPECT_FALSE(m_tracker->IsRequested(25));
    SetCollectionFlag(save, 3, true);
    SetCollectionFlag(save, 7, true);
    OnCollectionChanged();
    EXPECT_TRUE(m_tracker->IsRequested(41));
    EXPECT_TRUE(m_tracker->IsRequested(42));

    SetGameParameterQuery(nullptr);
    CSaveDataManager::DestroyInstance();
}

int32_t LevelThresholdFive(int32_t table, int32_t entry) {
    return table == 5 && entry == 95 ? 5 : 0;
}

// Rows 19, 21 and 24 are earned when every umbrane record, band or character meets its condition, and
// not while one of them does not.
TEST_F(AchievementTrackerTest, AllRecordsConditionsNeedEveryRecord) {
    ASSERT_NE(CSaveDataManager::CreateInstance(), nullptr);
    SaveDataRecord* save = CSaveDataManager::GetInstance()->GetSaveData();

    // Umbrane records 0..76 registered, except one at first.
    for (uint32_t n = 0; n < 77; ++n) {
        save->Set<uint8_t>(SaveDataRecord::UmbraneRecord(n) + umbrane_offset::kRegistered, n == 76 ? 0 : 1);
    }
    OnUmbraneRegistered();
    EXPECT_FALSE(m_tracker->IsRequested(19));
    save->Set<uint8_t>(SaveDataRecord::UmbraneRecord(76) + umbrane_offset::kRegistered, 1);
    OnUmbraneRegistered();
    EXPECT_TRUE(m_tracker->IsRequested(19));

    // Fifty band panels, panel p listing bands 2p and 2p + 1 and then an id past the last band.
    std::vector<uint8_t> file;
    {
        qhgl::test::CAddInTableWriter writer(P0070_band03::kSize);
        for (int16_t panel = 0; panel < 50; ++panel) {
            const uint32_t row = writer.AddRow();
            writer.Set<int16_t>(row, 0, panel);
            writer.Set<int16_t>(row, 2, static_cast<int16_t>(2 * panel));
            writer.Set<int16_t>(row, 4, static_cast<int16_t>(2 * panel + 1));
            writer.Set<int16_t>(row, 6, panel % 2 == 0 ? 500 : -1);
        }
        file = writer.Build();
    }
    OnBandPanelsChecked();
    EXPECT_FALSE(m_tracker->IsRequested(21)); // no table
    CAllBandPanelFixData::CreateInstance()->Bind(file.data(), static_cast<uint32_t>(file.size()));
    S_BOND_RECORD* bond = GetBondRecord(save);
    for (int32_t band = 0; band < 100; ++band) {
        bond->acquired[band / 32] |= band != 57 ? 1u << (band % 32) : 0u;
    }
    OnBandPanelsChecked();
    EXPECT_FALSE(m_tracker->IsRequested(21));
    bond->acquired[57 / 32] |= 1u << (57 % 32);
    OnBandPanelsChecked();
    EXPECT_TRUE(m_tracker->IsRequested(21));

    // Characters 0..9 at the level entry or above; 10..15 do not count.
    for (uint32_t character = 0; character < 16; ++character) {
        save->Set<uint16_t>(SaveDataRecord::CharaRecord(character) + chara_offset::kLevel,
                            character < 10 ? 5 : 1);
    }
    save->Set<uint16_t>(SaveDataRecord::CharaRecord(9) + chara_offset::kLevel, 4);
    OnCharacterLevelChanged();
    EXPECT_FALSE(m_tracker->IsRequested(24)); // no parameters yet: no threshold
    SetGameParameterQuery(&LevelThresholdFive);
    OnCharacterLevelChanged();
    EXPECT_FALSE(m_tracker->IsRequested(24));
    save->Set<uint16_t>(SaveDataRecord::CharaRecord(9) + chara_offset::kLevel, 5);
    OnCharacterLevelChanged();
    EXPECT_TRUE(m_tracker->IsRequested(24));

    SetGameParameterQuery(nullptr);
    DestroyAddInTables();
    CSaveDataManager::DestroyInstance();
}

} // namespace
