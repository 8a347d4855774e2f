// Parts of the save record: story slots, goal entries, event state, progress flags and events, item
// stock, gimmick and access-point records, bonus arrays, and the manager's backups.
#include "game/data/save_record_ops.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/data/addin_tables.h"
#include "game/data/chara_save_data.h"
#include "game/data/save_data_manager.h"
#include "game/data/save_record.h"
#include "testing/gamedata/addin_table_writer.h"

namespace {

class SaveRecordOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_record = std::make_unique<SaveDataRecord>();
        InitSaveDataRecord(m_record.get());
    }
    uint8_t* Progress() { return m_record->At(save_offset::kProgressBlock); }
    std::unique_ptr<SaveDataRecord> m_record;
};

TEST_F(SaveRecordOpsTest, StorySlotsAnswerOnlyWhenValid) {
    SaveDataRecord* save = m_record.get();
    EXPECT_FALSE(IsStorySlotValid(save, 3)); // new slots: id -1, state 255
    EXPECT_EQ(GetStoryRecord(save, 3), -1);
    save->Set<int16_t>(3 * 12, 17);
    save->Set<uint8_t>(3 * 12 + 8, 63);
    EXPECT_TRUE(IsStorySlotValid(save, 3));
    SetStoryRecord(save, 3, 120);
    SetNextStoryRecord(save, 3, 121);
    EXPECT_EQ(GetStoryRecord(save, 3), 120);
    EXPECT_EQ(GetNextStoryRecord(save, 3), 121);
    save->Set<uint8_t>(3 * 12 + 8, 64);
    EXPECT_EQ(GetStoryRecord(save, 3), -1);
    SetStoryRecord(save, 3, 5); // ignored for an invalid slot
    save->Set<uint8_t>(3 * 12 + 8, 0);
    EXPECT_EQ(GetStoryRecord(save, 3), 120);
    EXPECT_EQ(GetStoryRecord(save, 64), -1);
    EXPECT_EQ(GetRecordIdIfValid(save->At(3 * 12)), 17);
    EXPECT_EQ(GetRecordIdIfValid(nullptr), -1);
    SetRecordId(save->At(0), 9);
    EXPECT_EQ(save->Get<int16_t>(0), 9);
    EXPECT_EQ(GetRecordBody(save->At(0)), save->At(8));

    save->Set<int16_t>(save_offset::kSubGoals + 4 * 32 + 10, 55);
    ResetSaveStoryRecords(save);
    EXPECT_EQ(save->Get<int16_t>(save_offset::kSubGoals + 4 * 32 + 10), 0);
    EXPECT_EQ(save->Get<int16_t>(save_offset::kSubGoals + 4 * 32 + 24), -1);
}

TEST_F(SaveRecordOpsTest, EventStateProgressFlagsAndEvents) {
    uint8_t* block = m_record->At(save_offset::kEventState);
    std::memset(block, 0xAB, kEventStateSize + 6);
    ClearEventStateBlock(block);
    EXPECT_EQ(m_record->Get<uint8_t>(save_offset::kEventFinal), 0);
    EXPECT_EQ(m_record->Get<uint8_t>(save_offset::kEventFinal + 1), 0xAB);
    ClearScenarioSnapshotArea(block);
    EXPECT_EQ(m_record->Get<uint8_t>(save_offset::kEventFinal + 2), 0);
    EXPECT_EQ(m_record->Get<uint8_t>(save_offset::kEventFinal + 3), 0xAB);

    uint8_t* progress = Progress();
    SetSystemSwitch(progress, 36, true);
    SetSystemSwitch(progress, 21, true);
    SetSystemSwitch(progress, 37, true);
    EXPECT_TRUE(TestProgressFlag(progress, 36));
    EXPECT_EQ(m_record->Get<uint32_t>(save_offset::kProgressFlags), 0x200000u);
    EXPECT_EQ(m_record->Get<uint32_t>(save_offset::kProgressFlags + 4), 0x10u);
    EXPECT_FALSE(TestProgressFlag(progress, 37));

    SetEventRunCount(progress, 479, 3);
    SetEventFired(progress, 479, true);
    SetEventRunCount(progress, 480, 3);
    EXPECT_EQ(GetEventRunCount(progress, 479), 3);
    EXPECT_TRUE(IsEventFired(progress, 479));
    EXPECT_EQ(GetEventRunCount(progress, 480), 0);
    progress[100 + 16 * 2 + 4] = 2; // only 1 counts as set
    EXPECT_FALSE(IsEventValid(progress, 2));
    SetAwayBit(progress, 15, true);
    EXPECT_TRUE(TestAwayBit(progress, 15));
    EXPECT_EQ(m_record->Get<uint16_t>(save_offset::kAwaySet), 0x8000);
    EXPECT_EQ(GetScenarioBlockId(progress), 0xFFFF);
}

TEST_F(SaveRecordOpsTest, ItemStockCapsAndCountsWornPieces) {
    uint8_t* stock = m_record->At(save_offset::kItemStock);
    static int s_changes = 0;
    SetBelongingsChangedHook([] { ++s_changes; });
    AddItemStock(stock, E_STOCK_KIND_ITEM, 1649, 60);
    AddItemStock(stock, E_STOCK_KIND_ITEM, 1649, 60);
    EXPECT_EQ(GetItemStock(stock, E_STOCK_KIND_ITEM, 1649, false, nullptr), 99);
    AddItemStock(stock, E_STOCK_KIND_ITEM, 1650, 1); // beyond the table
    AddItemStock(stock, E_STOCK_KIND_ARMOR, 200, 1); // beyond the table
    AddItemStock(stock, 4, 0, 1);                    // no such kind
    EXPECT_EQ(GetItemStock(stock, 4, 0, false, nullptr), 0);
    RemoveItemStock(stock, E_STOCK_KIND_ITEM, 1649, 150);
    EXPECT_EQ(GetItemStock(stock, E_STOCK_KIND_ITEM, 1649, false, nullptr), 0);
    EXPECT_EQ(s_changes, 3);
    SetBelongingsChangedHook(nullptr);

    AddItemStock(stock, E_STOCK_KIND_ARMOR, 7, 2);
    m_record->Set<int16_t>(SaveDataRecord::CharaRecord(0) + 12, 7);
    m_record->Set<int16_t>(SaveDataRecord::CharaRecord(9) + 12, 7);
    EXPECT_EQ(GetItemStock(stock, E_STOCK_KIND_ARMOR, 7, false, m_record.get()), 2);
    EXPECT_EQ(GetItemStock(stock, E_STOCK_KIND_ARMOR, 7, true, m_record.get()), 4);
    // Counters stand in kind order: armour 7 is counter 507.
    EXPECT_EQ(m_record->Get<uint16_t>(save_offset::kItemStock + 2 * 507), 2);
}

TEST_F(SaveRecordOpsTest, GimmickAndAccessPointRecords) {
    int32_t total = 0;
    for (int32_t stage = 0; stage < 200; ++stage) {
        total += GetStageGimmickRecordCount(stage);
    }
    EXPECT_EQ(total, 50688);
    EXPECT_EQ(GetStageGimmickRecordStart(9), 8 * 512);
    EXPECT_EQ(GetStageGimmickRecordStart(200), -1);
    EXPECT_EQ(GetGimmickSaveRecord(m_record.get(), 8, 0), nullptr); // stage 8 has none
    uint8_t* last = GetGimmickSaveRecord(m_record.get(), 191, 127);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last[6], 0xFF); // free
    EXPECT_LT(last, m_record->At(save_offset::kAccessPoints));
    EXPECT_EQ(GetGimmickSaveRecord(m_record.get(), 191, 128), nullptr);

    uint8_t* point = FindAccessPointRecord(m_record.get(), 999, 12, 3);
    ASSERT_NE(point, nullptr); // free
    point[0] = 12;
    point[1] = 3;
    EXPECT_EQ(FindAccessPointRecord(m_record.get(), 999, 12, 3), point);
    EXPECT_EQ(FindAccessPointRecord(m_record.get(), 999, 13, 3), nullptr);
    EXPECT_EQ(GetAccessPointRecord(m_record.get(), 1000), nullptr);
}

TEST(BonusArraysTest, TotalsLockAndUnitBonuses) {
    auto set = std::make_unique<S_BONUS_SET>();
    InitBonusSet(set.get());
    auto arrays = std::make_unique<S_BONUS_ARRAYS>();
    std::memset(arrays.get(), 0, sizeof(S_BONUS_ARRAYS));
    arrays->base[11] = 250;
    arrays->added[11] = 99;
    EXPECT_TRUE(HasBonus(arrays.get(), 11));
    EXPECT_FALSE(HasBonus(arrays.get(), 12));
    EXPECT_EQ(GetBonusTotal(arrays.get(), 11), 3);
    EXPECT_FLOAT_EQ(GetBonusTotalF(arrays.get(), 11), 3.49f);
    EXPECT_EQ(GetBonusTotal(arrays.get(), 300), 0);
    AddCounterArrays(set.get(), arrays.get());
    set->locked = 1;
    AddCounterArrays(set.get(), arrays.get());
    EXPECT_EQ(set->arrays.base[11], 250);

    qhgl::test::CAddInTableWriter writer(P0311_addeffect01::kSize);
    for (int16_t type : {78, 79}) {
        const uint32_t row = writer.AddRow();
        writer.Set<int16_t>(row, 0, type);
        writer.Set<uint8_t>(row, 3, type == 78 ? 1 : 0);
    }
    const std::vector<uint8_t> file = writer.Build();
    CAllBonusFixData* table = CAllBonusFixData::CreateInstance();
    table->Bind(file.data(), static_cast<uint32_t>(file.size()));
    AddUnitBonus(arrays.get(), 78, 5);
    AddUnitBonus(arrays.get(), 78, 5);
    AddUnitBonus(arrays.get(), 79, 5);
    AddUnitBonus(arrays.get(), 79, 7);
    AddUnitBonus(arrays.get(), 80, 7); // no row
    EXPECT_EQ(arrays->added[78], 1000);
    EXPECT_EQ(arrays->added[79], 700);
    EXPECT_EQ(arrays->added[80], 0);
    ClearAddedBonuses(arrays.get());
    EXPECT_EQ(arrays->added[78], 0);
    CAllBonusFixData::DestroyInstance();

    auto snapshot = std::make_unique<UnitStatusSnapshot>();
    ResetUnitStatusSnapshot(snapshot.get());
    snapshot->arrays.base[0] = 1;
    snapshot->arrays.added[0] = 2;
    FinishUnitStatusSnapshot(snapshot.get());
    ClearUnitStatusSnapshot(snapshot.get());
    EXPECT_EQ(snapshot->arrays.base[0], 0);
    EXPECT_EQ(snapshot->arrays.added[0], 2);
    EXPECT_EQ(snapshot->completed, 0);
}

TEST(SaveBackupsTest, TakeRestoreAndRefuseWhileAJobRuns) {
    auto manager = std::make_unique<CSaveDataManager>();
    SaveDataRecord* live = manager->GetSaveData();
    live->Set<uint32_t>(save_offset::kWallet + 20, 4000000); // play seconds beyond the limit
    live->Set<int32_t>(save_offset::kWallet + 76, 500);
    EXPECT_FALSE(manager->TakeSaveBackup(2));
    ASSERT_TRUE(manager->TakeSaveBackup(0));
    EXPECT_EQ(manager->GetSpareRecord(0)->Get<uint32_t>(save_offset::kWallet + 20), 3599999u);
    live->Set<int32_t>(save_offset::kWallet + 76, 900);
    EXPECT_FALSE(manager->RestoreSaveBackup(1)); // not present
    ASSERT_TRUE(manager->RestoreSaveBackup(0));
    EXPECT_EQ(live->Get<int32_t>(save_offset::kWallet + 76), 500);

    ASSERT_TRUE(manager->AllocateStoryWork());
    EXPECT_FALSE(manager->AllocateStoryWork());
    manager->GetStoryWork()[100] = 7;
    EXPECT_FALSE(manager->TakeSaveBackupTagged(3));
    ASSERT_TRUE(manager->TakeSaveBackupTagged(1));
    EXPECT_EQ(manager->GetSpareTag(), 1);
    manager->GetStoryWork()[100] = 8;
    ASSERT_TRUE(manager->RestoreSaveBackup(2));
    EXPECT_EQ(manager->GetStoryWork()[100], 7);
    manager->FreeStoryWork();
    EXPECT_EQ(manager->GetStoryWork(), nullptr);

    EXPECT_TRUE(manager->CopyLiveToSpare());
    EXPECT_TRUE(manager->IsSparePresent(1));
    EXPECT_TRUE(manager->ClearSparePending(1));
    EXPECT_FALSE(manager->IsSparePresent(1));
    EXPECT_FALSE(manager->ClearSparePending(4));

    EXPECT_FALSE(manager->StoreSnapshotToSlot(2)); // no snapshot yet
    ASSERT_TRUE(manager->TakeSaveBackup(3));
    ASSERT_TRUE(manager->StoreSnapshotToSlot(2));
    EXPECT_TRUE(manager->IsSlotValid(2));

    ASSERT_TRUE(manager->BackupCurrent());
    live->Set<int32_t>(save_offset::kWallet + 76, 1);
    ASSERT_TRUE(manager->RestoreCurrent());
    EXPECT_EQ(live->Get<int32_t>(save_offset::kWallet + 76), 500);
    EXPECT_FALSE(manager->RestoreCurrent()); // the buffer went with the first restore

    CSaveDataManager::SetJobRunningQuery([] { return true; });
    EXPECT_FALSE(manager->TakeSaveBackup(0));
    EXPECT_FALSE(manager->RestoreSaveBackup(0));
    EXPECT_FALSE(manager->CopyLiveToSpare());
    CSaveDataManager::SetJobRunningQuery(nullptr);

    EXPECT_TRUE(manager->LoadSaveChapter(2, 0));
    EXPECT_EQ(manager->GetHeader().currentSlot, 2);
    EXPECT_FALSE(manager->LoadSaveChapter(5, 0)); // nothing saved there
    manager->InitNewSaveData();
    EXPECT_FALSE(manager->IsSparePresent(0));
    EXPECT_EQ(live->Get<int32_t>(save_offset::kWallet + 76), 0);
    EXPECT_EQ(manager->GetProgressEntry(101), nullptr);
}

} // namespace

namespace {

TEST_F(SaveRecordOpsTest, FlagsTalkLinesIdTriplesAndJoining) {
    SetGameFlag(m_record.get(), 254, true);
    SetGameFlag(m_record.get(), 255, true);
    EXPECT_TRUE(TestGameFlag(m_record.get(), 254));
    EXPECT_FALSE(TestGameFlag(m_record.get(), 255));
    EXPECT_EQ(m_record->Get<uint32_t>(save_offset::kFlagWords + 28), 0x40000000u);
    const uint8_t systemFlags = 1;
    EXPECT_TRUE(HasSystemFlag(&systemFlags, 37));
    EXPECT_FALSE(HasSystemFlag(&systemFlags, 36));

    MarkTalkLineRead(m_record.get(), {2, 5999});
    EXPECT_TRUE(IsTalkLineRead(m_record.get(), {2, 5999}));
    EXPECT_FALSE(IsTalkLineRead(m_record.get(), {0, 5999}));
    EXPECT_FALSE(IsTalkLineRead(m_record.get(), {1, 0}));
    EXPECT_EQ(m_record->Get<uint8_t>(save_offset::kSeenSpeech2 + 749), 0x80);

    uint8_t* triples = m_record->At(save_offset::kIdTriples);
    m_record->Set<int16_t>(save_offset::kIdTriples, 800);
    m_record->Set<int16_t>(save_offset::kIdTriples + 2, 5);
    m_record->Set<int16_t>(save_offset::kIdTriples + 6, 799);
    DropInvalidRecordIds(triples);
    EXPECT_EQ(m_record->Get<int16_t>(save_offset::kIdTriples), -1);
    EXPECT_EQ(m_record->Get<int16_t>(save_offset::kIdTriples + 2), 0);
    EXPECT_EQ(m_record->Get<int16_t>(save_offset::kIdTriples + 6), 799);

    CPlayableCharaSaveData* chara = GetCharaRecord(m_record.get(), 4);
    chara->m_hp.maximum = 120.0f;
    EXPECT_TRUE(JoinCharacter(m_record.get(), 4, true));
    EXPECT_FALSE(JoinCharacter(m_record.get(), 4, true));
    EXPECT_EQ(chara->m_hp.value, 120.0f);
    EXPECT_EQ(m_record->Get<int8_t>(save_offset::kPartyBlock), 4);
    EXPECT_FALSE(JoinCharacter(m_record.get(), 16, false));
}

} // namespace
