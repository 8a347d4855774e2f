// Bond levels against hand-computed thresholds, band points with their bonus and cap, acquiring and
// releasing entries, entry and panel availability, and learnable bonds.
#include "game/data/band_ops.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/data/addin_tables.h"
#include "game/data/chara_save_data.h"
#include "game/data/save_data_manager.h"
#include "game/data/save_record_ops.h"
#include "testing/gamedata/addin_table_writer.h"

namespace {

using qhgl::test::CAddInTableWriter;

class BandOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Levels 0, 1, 2 begin at 100, 300 and 600; each gives 10 x (level + 1) bond points.
        Make<CAllBandLevelFixData>(P0070_band02::kSize, 3, [](CAddInTableWriter& w, uint32_t row) {
            const int32_t thresholds[] = {100, 300, 600};
            w.Set<int32_t>(row, 0, thresholds[row]);
            w.Set<int16_t>(row, 4, static_cast<int16_t>(row));
            w.Set<int16_t>(row, 6, static_cast<int16_t>(10 * (row + 1)));
        });
        // Entry 0: cost 30, no condition. Entry 1: cost 5, level 1 and condition bit 3. Entry 2: cost
        // 500. Entry 3: grants condition bits 4 and 31 when opened.
        Make<CAllBandFixData>(P0070_band01::kSize, 4, [](CAddInTableWriter& w, uint32_t row) {
            const int16_t costs[] = {30, 5, 500, 1};
            w.Set<int16_t>(row, 0, static_cast<int16_t>(row));
            w.Set<int16_t>(row, 2, costs[row]);
            if (row == 1) {
                w.Set<uint8_t>(row, 6, 1);
                w.Set<int16_t>(row, 8, 1);
                w.Set<uint8_t>(row, 10, 2);
                w.Set<int16_t>(row, 12, 3);
            }
            if (row == 3) {
                w.Set<uint8_t>(row, 6, 2);
                w.Set<int16_t>(row, 8, 4);
                w.Set<uint8_t>(row, 10, 2);
                w.Set<int16_t>(row, 12, 31);
            }
        });
        // Panel 0 lists entries 2, 1 (then the end); panel 10 lists entry 0 and sets game flag 40.
        Make<CAllBandPanelFixData>(P0070_band03::kSize, 2, [](CAddInTableWriter& w, uint32_t row) {
            w.Set<int16_t>(row, 0, static_cast<int16_t>(row == 0 ? 0 : 10));
            if (row == 0) {
                w.Set<int16_t>(row, 2, 2);
                w.Set<int16_t>(row, 4, 1);
                w.Set<int16_t>(row, 6, 500);
                w.Set<int16_t>(row, 8, 0); // after the end: not listed
                w.Set<int16_t>(row, 42, -1);
            } else {
                w.Set<int16_t>(row, 2, 0);
                w.Set<int16_t>(row, 4, -1);
                w.Set<int16_t>(row, 42, 40);
            }
        });
    }
    void TearDown() override {
        DestroyAddInTables();
        CSaveDataManager::DestroyInstance();
    }

    template <typename Table, typename Fill> void Make(uint32_t stride, int rows, Fill fill) {
        CAddInTableWriter writer(stride);
        for (int i = 0; i < rows; ++i) {
            fill(writer, writer.AddRow());
        }
        m_files.push_back(writer.Build());
        Table::CreateInstance()->Bind(m_files.back().data(), static_cast<uint32_t>(m_files.back().size()));
    }
    SaveDataRecord* Live() {
        CSaveDataManager* manager = CSaveDataManager::CreateInstance();
        manager->InitSaveDataInMemory();
        return manager->GetSaveData();
    }
    std::vector<std::vector<uint8_t>> m_files;
};

TEST_F(BandOpsTest, LevelsFromThresholds) {
    struct S_CASE {
        uint32_t experience;
        int32_t level, toNext, span;
    };
    const S_CASE cases[] = {
        {0, -1, 100, 100}, {99, -1, 1, 100}, {100, 0, 200, 200},
        {599, 1, 1, 300},  {600, 2, 0, 0},   {99999999, 2, 0, 0},
    };
    for (const S_CASE& c : cases) {
        S_BOND_RECORD record{};
        record.experience = c.experience;
        EXPECT_EQ(GetBondLevel(&record), c.level) << c.experience;
        EXPECT_EQ(GetBondExpToNext(&record), c.toNext) << c.experience;
        EXPECT_EQ(GetBondLevelSpan(&record), c.span) << c.experience;
    }
    EXPECT_EQ(GetBondLevel(nullptr), -1);
}

TEST_F(BandOpsTest, BandPointsLevelUpRaiseAndCap) {
    S_BOND_RECORD record{};
    EXPECT_EQ(AddBandPoints(&record, 350), 2); // levels 0 and 1 reached
    EXPECT_EQ(record.experience, 350u);
    EXPECT_EQ(record.previousExperience, 0u);
    EXPECT_EQ(record.points, 10 + 20);
    EXPECT_EQ(AddBandPoints(&record, 200000000), 1);
    EXPECT_EQ(record.experience, static_cast<uint32_t>(kBandMaxExperience));
    EXPECT_EQ(record.previousExperience, 350u);
    EXPECT_EQ(AddBandPoints(&record, 10), 0);

    // Character 0 wears a weapon whose bonus raises band experience by 50 %.
    SaveDataRecord* save = Live();
    Make<CAllWeaponFixData>(P0031_weapon01::kSize, 1, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 8, 3);
        w.Set<int16_t>(row, 26, kBandBonusKind);
        w.Set<int16_t>(row, 28, 50);
    });
    GetCharaRecord(save, 0)->m_weapon = 3;
    S_BOND_RECORD raised{};
    AddBandPoints(&raised, 100);
    EXPECT_EQ(raised.experience, 150u);
    AddExperienceWithBonus(&raised, 100); // another bonus kind: not raised
    EXPECT_EQ(raised.experience, 250u);
    EXPECT_EQ(raised.previousExperience, 150u);
}

TEST_F(BandOpsTest, AcquireAndReleasePayTheCost) {
    S_BOND_RECORD record{};
    record.points = 50;
    EXPECT_TRUE(AcquireBand(&record, 0, true));
    EXPECT_EQ(record.points, 20);
    EXPECT_TRUE(IsBandAcquired(&record, 0));
    EXPECT_FALSE(AcquireBand(&record, 0, true)); // already
    EXPECT_FALSE(AcquireBand(&record, 2, true)); // 500 > 20
    EXPECT_TRUE(AcquireBand(&record, 0, false));
    EXPECT_EQ(record.points, 50);
    EXPECT_FALSE(AcquireBand(&record, 0, false));  // not acquired
    EXPECT_FALSE(AcquireBand(&record, 499, true)); // no row
    EXPECT_FALSE(AcquireBand(&record, 500, true));
    EXPECT_FALSE(AcquireBand(&record, -1, true));
    EXPECT_FALSE(IsBandAcquired(&record, 500));
}

TEST_F(BandOpsTest, EntryConditionsPanelsAndLearnableBonds) {
    SaveDataRecord* save = Live();
    S_BOND_RECORD* bond = GetBondRecord(save);
    EXPECT_TRUE(IsBandEntryAvailable(bond, 0));
    EXPECT_FALSE(IsBandEntryAvailable(bond, 1)); // level -1, bit 3 clear
    bond->conditionBits = 1u << 3;
    bond->experience = 299; // level 0
    EXPECT_FALSE(IsBandEntryAvailable(bond, 1));
    bond->experience = 300; // level 1
    EXPECT_TRUE(IsBandEntryAvailable(bond, 1));
    EXPECT_FALSE(IsBandEntryAvailable(bond, 4)); // no row

    struct S_PANEL {
        int32_t panel;
        bool open;
    };
    for (const S_PANEL& c : {S_PANEL{0, true}, S_PANEL{10, false}, S_PANEL{13, false}, S_PANEL{27, false},
                             S_PANEL{49, true}, S_PANEL{50, false}, S_PANEL{-1, false}}) {
        EXPECT_EQ(IsBandPanelOpen(save, c.panel), c.open) << c.panel;
    }
    SetGameFlag(save, 28, true);
    EXPECT_TRUE(IsBandPanelOpen(save, 10));
    EXPECT_FALSE(IsBandPanelOpen(save, 27));
    save->Set<uint8_t>(save_offset::kAllPanels, 1);
    EXPECT_TRUE(IsBandPanelOpen(save, 27));
    EXPECT_FALSE(IsBandPanelOpen(save, 50));

    // Panel 0 lists entry 1 (available, cost 5); flag 9 and points are needed.
    bond->points = 5;
    EXPECT_FALSE(HasLearnableBondSkill(save));
    SetGameFlag(save, 9, true);
    EXPECT_TRUE(HasLearnableBondSkill(save));
    bond->points = 4; // entry 1 unaffordable; entry 0 on panel 10 costs 30
    EXPECT_FALSE(HasLearnableBondSkill(save));
    bond->points = 30;
    bond->acquired[0] = 0x3; // entries 0 and 1 acquired; entry 2 is not available
    bond->conditionBits = 0;
    EXPECT_FALSE(HasLearnableBondSkill(save));

    SaveBandOpened(save, 3);
    EXPECT_EQ(bond->conditionBits, (1u << 4) | (1u << 31));
    SaveBandOpened(save, 500);
    UnlockBand(0);
    EXPECT_TRUE(TestGameFlag(save, 40));
    UnlockBand(1); // kind-1 and kind-2 conditions: bit 3 granted; panel 0 has no flag
    EXPECT_NE(bond->conditionBits & (1u << 3), 0u);
}

} // namespace
