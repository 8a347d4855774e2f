// Row readers at their bounds: reward candidates and components, the weapon pattern mapping, item use
// values, skill, condition and stage-connect fields, unit-type tests; and the unit status snapshot and
// character stat bases built from them.
#include "game/data/table_readers.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/data/chara_save_data.h"
#include "game/data/chara_status.h"
#include "testing/gamedata/addin_table_writer.h"
#include "testing/gamedata/container_writer.h"

namespace {

using qhgl::test::CAddInTableWriter;

class TableReadersTest : public ::testing::Test {
protected:
    void TearDown() override {
        DestroyAddInTables();
        DestroyDataTables();
    }
    template <typename Table, typename Fill> Table* Make(uint32_t stride, int rows, Fill fill) {
        CAddInTableWriter writer(stride);
        for (int i = 0; i < rows; ++i) {
            fill(writer, writer.AddRow());
        }
        m_files.push_back(writer.Build());
        Table* table = Table::CreateInstance();
        table->Bind(m_files.back().data(), static_cast<uint32_t>(m_files.back().size()));
        return table;
    }
    std::vector<std::vector<uint8_t>> m_files;
};

TEST_F(TableReadersTest, RewardCandidatesAndComponents) {
    auto* table = Make<CAllRewardFixData>(P0230_reward01::kSize, 1, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 20, 2199);
        for (int i = 0; i < 5; ++i) {
            w.Set<int16_t>(row, 2 * i, static_cast<int16_t>(10 + i));
            w.Set<int16_t>(row, 10 + 2 * i, static_cast<int16_t>(100 * (i + 1)));
            w.Set<int16_t>(row, 48 + 6 * i, static_cast<int16_t>(500 + i));
            w.Set<int16_t>(row, 50 + 6 * i, static_cast<int16_t>(2500 * i));
            w.Set<uint8_t>(row, 52 + 6 * i, static_cast<uint8_t>(i == 4 ? 20 : i));
        }
    });
    const CRewardFixData* reward = table->FindById(E_REWARD_ID{2199});
    ASSERT_NE(reward, nullptr);
    struct S_CASE {
        int32_t index, kind, weight, componentKind, chance, id;
    };
    const S_CASE cases[] = {
        {0, 10, 100, 0, 0, 500},
        {4, 14, 500, 20, 10000, 504},
        {5, -1, 0, -1, 0, 0},
        {-1, -1, 0, -1, 0, 0},
    };
    for (const S_CASE& c : cases) {
        EXPECT_EQ(GetBaseStatByIndex(reward, c.index), c.kind) << c.index;
        EXPECT_EQ(GetRewardEntryWeight(reward, c.index), c.weight) << c.index;
        EXPECT_EQ(GetRewardComponentKind(reward, c.index), c.componentKind) << c.index;
        EXPECT_EQ(GetRewardComponentChance(reward, c.index), c.chance) << c.index;
        EXPECT_EQ(GetRewardComponentId(reward, c.index), c.id) << c.index;
    }
    EXPECT_EQ(GetBaseStatByIndex(nullptr, 0), -1);
}

TEST_F(TableReadersTest, WeaponPatternMapping) {
    // Weapon 0 has pattern key 3; weapon 1 key 9 (no change row).
    auto* weapons = Make<CAllWeaponFixData>(P0031_weapon01::kSize, 2, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 8, static_cast<int16_t>(row));
        w.Set<int16_t>(row, 22, static_cast<int16_t>(row == 0 ? 3 : 9));
    });
    // Key 3: variant 0 -> pattern 549, variant 1 -> 550 (out of range), variant 15 -> 2, others -1.
    Make<CAllWeaponPatternChangeData>(P0300_cgdata_wpc::kSize, 1, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 0, 3);
        for (int v = 0; v < 16; ++v) {
            w.Set<int16_t>(row, 2 + 2 * v, -1);
        }
        w.Set<int16_t>(row, 2, 549);
        w.Set<int16_t>(row, 4, 550);
        w.Set<int16_t>(row, 32, 2);
    });
    // Pattern 549: values 40, 41, 42, then -1; pattern 2: nine values 0..8.
    Make<CAllWeaponPatternData>(20, 2, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 0, static_cast<int16_t>(row == 0 ? 549 : 2));
        for (int i = 0; i < 9; ++i) {
            w.Set<int16_t>(row, 2 + 2 * i, static_cast<int16_t>(row == 0 ? (i < 3 ? 40 + i : -1) : i));
        }
    });
    const CWeaponFixData* weapon = weapons->FindById(E_WEAPON_ID{0});
    struct S_CASE {
        int32_t slot, variant, value;
    };
    const S_CASE cases[] = {
        {0, 0, 40}, {2, 0, 42}, {3, 0, -1},  {9, 0, -1},  {8, 15, 8},
        {0, 1, -1}, {0, 2, -1}, {0, 16, -1}, {0, -1, -1},
    };
    for (const S_CASE& c : cases) {
        EXPECT_EQ(GetWeaponPatternValue(weapon, c.slot, c.variant), c.value) << c.slot << " " << c.variant;
        EXPECT_EQ(GetWeaponModelValue(weapon, c.slot, c.variant), c.value);
    }
    EXPECT_EQ(GetWeaponModelCount(weapon, 0), 3);
    EXPECT_EQ(GetWeaponModelCount(weapon, 15), 9);
    EXPECT_EQ(GetWeaponModelCount(weapon, 1), 0);
    EXPECT_EQ(GetWeaponPatternValue(weapons->FindById(E_WEAPON_ID{1}), 0, 0), -1); // no change row
    EXPECT_EQ(GetWeaponPatternValue(nullptr, 0, 0), -1);
}

TEST_F(TableReadersTest, ItemSkillConditionAndConnectFields) {
    auto* items = Make<CAllItemFixData>(P0030_item01::kSize, 4, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 12, static_cast<int16_t>(row));
        w.Set<uint8_t>(row, 27, static_cast<uint8_t>(row)); // use kinds 0..3
        for (int i = 0; i < 5; ++i) {
            w.Set<int16_t>(row, 28 + 2 * i, static_cast<int16_t>(10 * row + i));
        }
    });
    const auto item = [&](int id) { return items->FindById(static_cast<E_ITEM_ID>(id)); };
    EXPECT_EQ(GetItemEffectIds(item(0), 4), 4);
    EXPECT_EQ(GetItemEffectIds(item(1), 0), -1);
    EXPECT_EQ(GetItemSkillIds(item(1), 2), 12);
    EXPECT_EQ(GetItemParams(item(2), 0), 20);
    EXPECT_EQ(GetItemParams(item(3), 1), 31);
    EXPECT_EQ(GetItemParams(item(3), 5), -1);
    EXPECT_EQ(GetItemParams(item(0), 0), -1);

    auto* skills = Make<CAllSkillFixData>(P0310_skill01::kSize, 2, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 4, static_cast<int16_t>(row));
        w.Set<uint8_t>(row, 30, static_cast<uint8_t>(row));
    });
    EXPECT_FALSE(IsSkillRowMagic(skills->FindById(E_SKILL_ID{0})));
    EXPECT_TRUE(IsSkillRowMagic(skills->FindById(E_SKILL_ID{1})));
    EXPECT_FALSE(IsSkillRowMagic(nullptr));

    auto* conditions =
        Make<CAllConditionData>(P0320_condition01::kSize, 1,
                                [](CAddInTableWriter& w, uint32_t row) { w.Set<uint16_t>(row, 10, 499); });
    EXPECT_EQ(GetLinkedConditionId(conditions->FindById(E_CONDITION_ID{0})), 499);
    EXPECT_EQ(GetLinkedConditionId(nullptr), -1);

    EXPECT_EQ(FindStageConnectRow(1, 2), nullptr); // no table
    Make<CAllStageConnectFixData>(P0510_stgconnect01::kSize, 3, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 0, static_cast<int16_t>(row));
        w.Set<int16_t>(row, 2, static_cast<int16_t>(row == 0 ? 5 : 7));
        w.Set<int16_t>(row, 4, static_cast<int16_t>(row == 2 ? 1 : 2));
    });
    EXPECT_EQ(FindStageConnectRow(7, 2)->GetId(), E_STAGE_CONNECT_ID{1});
    EXPECT_EQ(FindStageConnectRow(7, 1)->GetId(), E_STAGE_CONNECT_ID{2});
    EXPECT_EQ(FindStageConnectRow(5, 1), nullptr);
}

TEST_F(TableReadersTest, UnitTypeAndPlayableTests) {
    Make<CAllUnitTypeFixData>(UnitTypeData::kSize, 2, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 4, static_cast<int16_t>(row));
        w.Set<int16_t>(row, 6, 369);
        w.Set<int16_t>(row, 8, static_cast<int16_t>(row));
        w.Set<int16_t>(row, 10, static_cast<int16_t>(row == 0 ? 5 : 1));
        w.Set<uint16_t>(row, 16, static_cast<uint16_t>(row == 0 ? 4 : 8));
    });
    EXPECT_TRUE(IsUnitDataOfCategory(369, 0, 5));
    EXPECT_FALSE(IsUnitDataOfCategory(369, 0, 1));
    EXPECT_TRUE(IsUnitDataOfCategory(369, 1, 1));
    EXPECT_FALSE(IsUnitDataOfCategory(369, 2, 1)); // no pair
    EXPECT_FALSE(IsUnitDataOfCategory(369, 0, 6));
    EXPECT_TRUE(IsUnitTypeKind4(369, 0));
    EXPECT_FALSE(IsUnitTypeKind4(369, 1));
    EXPECT_FALSE(IsUnitTypeKind4(370, 0));

    Make<CAllPlayableCharacterFixData>(PlayableCharacterData::kSize, 2,
                                       [](CAddInTableWriter& w, uint32_t row) {
                                           w.Set<int16_t>(row, 0, static_cast<int16_t>(row));
                                           w.Set<int16_t>(row, 2, static_cast<int16_t>(row == 0 ? 369 : 12));
                                           w.Set<uint8_t>(row, 4, static_cast<uint8_t>(row == 0 ? 0x3 : 0x2));
                                       });
    EXPECT_TRUE(IsPlayableCharaFlagged(369));
    EXPECT_FALSE(IsPlayableCharaFlagged(12)); // flag 0x01 clear
    EXPECT_FALSE(IsPlayableCharaFlagged(13));
    EXPECT_FALSE(IsPlayableCharaFlagged(370));
}

TEST_F(TableReadersTest, StatusSnapshotAndStatBases) {
    Make<CAllWeaponFixData>(P0031_weapon01::kSize, 1, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 8, 499);
        w.Set<int16_t>(row, 26, 299);
        w.Set<int16_t>(row, 28, 7);
    });
    Make<CAllArmorFixData>(P0032_armor01::kSize, 1, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 8, 0);
        w.Set<int16_t>(row, 14, 299);
        w.Set<int16_t>(row, 16, -2);
    });
    Make<CAllAccessoryFixData>(P0033_accessory01::kSize, 1, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 8, 179);
        w.Set<int16_t>(row, 10, 300); // not a bonus kind
        w.Set<int16_t>(row, 12, 9);
    });
    CPlayableCharaSaveData record{};
    record.m_weapon = 499;
    record.m_armor = 0;
    record.m_accessory = 179;
    UnitStatusSnapshot snapshot{};
    snapshot.arrays.added[5] = 100;
    const S_BONUS_ARRAYS* arrays = BuildUnitStatusSnapshot(&record, &snapshot);
    ASSERT_EQ(arrays, &snapshot.arrays);
    EXPECT_EQ(GetBonusTotal(arrays, 299), 5);
    EXPECT_FALSE(HasBonus(arrays, 5)); // reset first
    EXPECT_EQ(snapshot.completed, 1);
    record.m_weapon = 500; // not a weapon id
    BuildUnitStatusSnapshot(&record, &snapshot);
    EXPECT_EQ(GetBonusTotal(arrays, 299), -2);
    EXPECT_EQ(BuildUnitStatusSnapshot(nullptr, &snapshot), nullptr);

    CreateDataTables();
    qhgl::test::CRecordStream strength;
    for (int column = 0; column <= 100; ++column) {
        strength.Put<int16_t>(static_cast<int16_t>(column == 3 ? 42 : 1));
    }
    strength.Put<uint8_t>(7).Put<uint8_t>(0);
    ASSERT_TRUE(CAllGrowStrengthFixData::GetInstance()->LoadFromMemory(
        strength.Bytes().data(), static_cast<uint32_t>(strength.Size())));
    record.m_characterIndex = 3;
    record.m_level = 7;
    EXPECT_EQ(GetCharaStrengthBase(&record), 42);
    EXPECT_EQ(GetCharaVitalityBase(&record), 0); // no table
    EXPECT_EQ(GetCharaHpBase(&record), record.CalcBaseMaxHP());
    EXPECT_EQ(GetCharaStatBase(&record, 7), 0);
    record.m_characterIndex = 16;
    EXPECT_EQ(GetCharaStrengthBase(&record), 0);
}

} // namespace
