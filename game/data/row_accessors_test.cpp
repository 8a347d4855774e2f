// Row lookups and accessors at their bounds, line-up members, unit types and the small data helpers.
#include "game/data/row_accessors.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/data/data_helpers.h"
#include "game/data/save_record.h"
#include "testing/gamedata/addin_table_writer.h"

namespace {

using qhgl::test::CAddInTableWriter;

// Binds rows built by `fill` into the table singleton; the file stays alive in the fixture.
class RowAccessorsTest : public ::testing::Test {
protected:
    void TearDown() override { DestroyAddInTables(); }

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

TEST_F(RowAccessorsTest, ClampedFieldsAndLookups) {
    const int16_t attacks[] = {-3, 12000, 50};
    Make<CAllWeaponFixData>(P0031_weapon01::kSize, 3, [&](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 8, static_cast<int16_t>(row));
        w.Set<int16_t>(row, 10, attacks[row]);
    });
    int16_t value = 0;
    const CAllWeaponFixData* weapons = CAllWeaponFixData::GetInstance();
    EXPECT_EQ(*GetRowShort10Clamped(weapons->FindById(E_WEAPON_ID{0}), &value), 0);
    EXPECT_EQ(*GetRowShort10Clamped(weapons->FindById(E_WEAPON_ID{1}), &value), 9999);
    EXPECT_EQ(*GetRowShort10Clamped(weapons->FindById(E_WEAPON_ID{2}), &value), 50);

    const int16_t levels[] = {0, 150};
    Make<CAllUmbraneFixData>(UmbraneData::kSize, 2, [&](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 0, static_cast<int16_t>(row));
        w.Set<int16_t>(row, 10, levels[row]);
        w.Set<int16_t>(row, 12, levels[1 - row]);
    });
    const CAllUmbraneFixData* umbranes = CAllUmbraneFixData::GetInstance();
    EXPECT_EQ(*GetRowLevelClamped(umbranes->FindById(E_UMBRANE_ID{0}), &value), 1);
    EXPECT_EQ(*GetRowLevelClamped(umbranes->FindById(E_UMBRANE_ID{1}), &value), 99);
    EXPECT_EQ(*GetRowSecondLevelClamped(umbranes->FindById(E_UMBRANE_ID{0}), &value), 99);

    Make<CAllItemFixData>(P0030_item01::kSize, 2, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 12, static_cast<int16_t>(row == 0 ? 0 : 1649));
    });
    EXPECT_NE(GetItemFixData(1649), nullptr);
    EXPECT_EQ(GetItemFixData(1650), nullptr);
    EXPECT_EQ(GetItemFixData(-1), nullptr);
    EXPECT_EQ(GetItemFixData(5), nullptr);
    EXPECT_EQ(GetBandFixData(0), nullptr); // no table

    Make<CAllSkillFixData>(P0310_skill01::kSize, 2, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 4, static_cast<int16_t>(row));
        w.Set<int32_t>(row, 0, 250);
        w.Set<uint8_t>(row, 28, static_cast<uint8_t>(row));
    });
    EXPECT_EQ(GetSkillRateValue(CAllSkillFixData::GetInstance()->FindById(E_SKILL_ID{1})), 2.5f);
    EXPECT_EQ(GetSkillRateValue(CAllSkillFixData::GetInstance()->FindById(E_SKILL_ID{0})), 0.0f);
}

TEST_F(RowAccessorsTest, IndexedElementsAndTheirOutOfRangeValues) {
    Make<CAllPrivilegeFixData>(privilegedata::kSize, 1, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int8_t>(row, 50, 3);
        w.Set<uint8_t>(row, 52, 6);
        w.Set<uint8_t>(row, 53, 7);
        w.Set<int16_t>(row, 2 + 4 * 11, 111);
        w.Set<int16_t>(row, 4 + 4 * 11, 222);
    });
    const CPrivilegeFixData* privilege = CAllPrivilegeFixData::GetInstance()->FindById(E_PRIVILEGE_ID{3});
    ASSERT_NE(privilege, nullptr);
    EXPECT_EQ(GetPrivilegeSlotKind(privilege, 0), 6);
    EXPECT_EQ(GetPrivilegeSlotKind(privilege, 1), 255);
    EXPECT_EQ(GetPrivilegeSlotKind(privilege, 12), 255);
    EXPECT_EQ(GetPrivilegeSlotFirst(privilege, 11), 111);
    EXPECT_EQ(GetPrivilegeSlotSecond(privilege, 11), 222);
    EXPECT_EQ(GetPrivilegeSlotFirst(privilege, 12), -1);

    Make<CAllConditionData>(P0320_condition01::kSize, 1, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<uint16_t>(row, 8 + 2 * 9, 0xFFFF);
    });
    const CConditionData* condition = CAllConditionData::GetInstance()->FindById(E_CONDITION_ID{0});
    EXPECT_EQ(GetConditionValue(condition, 9), 65535);
    EXPECT_EQ(GetConditionValue(condition, 10), -1);
    EXPECT_EQ(GetRewardSlotValue(nullptr, 0), 0);
    EXPECT_EQ(GetGayaGroupStageId(nullptr, 0), -1);

    SaveDataRecord* record = new SaveDataRecord;
    InitSaveDataRecord(record);
    record->Set<int16_t>(save_offset::kShopSelection + 30, 999);
    EXPECT_EQ(GetSavedPick(record, 15), 999);
    EXPECT_EQ(GetSavedPick(record, 0), -1);
    EXPECT_EQ(GetSavedPick(record, 16), -1);
    delete record;
}

TEST_F(RowAccessorsTest, LineupMembersAndUnitKeys) {
    Make<CAllUnitTypeFixData>(UnitTypeData::kSize, 2, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<uint32_t>(row, 0, row == 0 ? 0x1004u : 0u);
        w.Set<int16_t>(row, 4, static_cast<int16_t>(100 + row));
        w.Set<int16_t>(row, 6, 12);
        w.Set<int16_t>(row, 8, static_cast<int16_t>(row));
        w.Set<int16_t>(row, 10, static_cast<int16_t>(row == 0 ? 5 : 2));
    });
    S_UNIT_KEY key{};
    EXPECT_EQ(MakeUnitKey(&key, 12, 1), 101);
    EXPECT_EQ(key.unitType, 101);
    EXPECT_EQ(MakeUnitKey(&key, 12, 7), -1);
    EXPECT_EQ(key.character, 12);
    EXPECT_EQ(key.unitType, -1);
    EXPECT_TRUE(IsMobUnitType(100));
    EXPECT_TRUE(IsMustDefeatUnitType(100));
    EXPECT_TRUE(IsCautionUnitType(100));
    EXPECT_TRUE(IsUnitTypeKind2(101));
    EXPECT_EQ(GetUnitTypeCategory(699), -1);

    Make<CAllBattleCommonGroupFixData>(
        P0205_battle_common_group::kSize, 1, [](CAddInTableWriter& w, uint32_t row) {
            w.Set<int16_t>(row, 2, 20);
            w.Set<int16_t>(row, 4, 40);
            w.Set<int16_t>(row, 6, 12); // member 0: character 12, variant 0, bytes -2, 3
            w.Set<int8_t>(row, 10, -2);
            w.Set<int8_t>(row, 11, 3);
            w.Set<int16_t>(row, 12, 370); // member 1: character 370
        });
    const ILineupGroup* group =
        CAllBattleCommonGroupFixData::GetInstance()->FindById(E_BATTLE_COMMON_GROUP_ID{0});
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetGroupValueA(), 20);
    EXPECT_EQ(group->GetGroupValueB(), 40);
    EXPECT_EQ(group->GetBelong(5), nullptr);
    const ILineupBelong* first = group->GetBelong(0);
    EXPECT_TRUE(first->IsValid());
    EXPECT_EQ(first->GetBelongValueA(), -2);
    EXPECT_EQ(first->GetBelongValueB(), 3);
    EXPECT_EQ(first->GetBelongValueC(), -1);
    EXPECT_EQ(first->GetUnitKey().unitType, 100);
    EXPECT_FALSE(group->GetBelong(1)->IsValid());
    EXPECT_EQ(group->GetBelong(1)->GetUnitKey().character, -1);
}

TEST_F(RowAccessorsTest, RequestTermsAndTiedRewards) {
    struct S_TERM {
        int16_t id;
        int8_t type;
        int16_t at4;
        int16_t at6;
    };
    const S_TERM terms[] = {{0, 10, 0, 3}, {1, 1, 0, 3}, {2, 8, 5, 0}, {3, 0, 0, 0}};
    Make<CAllRequestTermsFixData>(P0100_request02::kSize, 4, [&](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 0, terms[row].id);
        w.Set<int16_t>(row, 4, terms[row].at4);
        w.Set<int16_t>(row, 6, terms[row].at6);
        w.Set<int8_t>(row, 18, 0);
        w.Set<int8_t>(row, 19, terms[row].type);
    });
    // Type 10 is met below its amount, which is 1 for every type but 1..5 and 8; type 1 at or above
    // its amount at offset 6; type 8 reads offset 4.
    EXPECT_TRUE(IsRequestTermMet({0, 0}));
    EXPECT_FALSE(IsRequestTermMet({0, 1}));
    EXPECT_TRUE(IsRequestTermMet({1, 3}));
    EXPECT_FALSE(IsRequestTermMet({1, 2}));
    EXPECT_FALSE(IsRequestTermMet({2, 4}));
    EXPECT_TRUE(IsRequestTermMet({2, 5}));
    EXPECT_TRUE(IsRequestTermMet({3, 1})); // other types need 1
    EXPECT_TRUE(IsRequestTermMet({200, 0}));
    EXPECT_TRUE(IsRequestTermMet({150, 0})); // no row

    Make<CAllRewardFixData>(P0230_reward01::kSize, 2, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 20, static_cast<int16_t>(row));
        w.Set<int16_t>(row, 24 + 4 * 2, static_cast<int16_t>(row == 0 ? 15 : 3)); // slot 2 kind
    });
    Make<CAllRequestFixData>(P0100_request01::kSize, 3, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int8_t>(row, 30, static_cast<int8_t>(row));
        w.Set<int16_t>(row, 6, static_cast<int16_t>(row == 2 ? 1 : 0));
        w.Set<int16_t>(row, 14, static_cast<int16_t>(row == 0 ? 0 : 9));
    });
    EXPECT_TRUE(IsRequestRewardTied(0));  // kind 15, r == s
    EXPECT_FALSE(IsRequestRewardTied(1)); // kind 15, r != s
    EXPECT_FALSE(IsRequestRewardTied(2)); // reward 1 has no qualifying slot
    EXPECT_FALSE(IsRequestRewardTied(100));
}

TEST(DataHelpersTest, FlagBitsPiecesAndFixedArray) {
    uint16_t half[2] = {0, 0};
    SetFlagBit16(half, 16, true);
    EXPECT_EQ(half[1], 0);
    SetFlagBit16(half, 15, true);
    EXPECT_EQ(half[0], 0x8000);
    uint32_t words[2] = {0, 0};
    SetFlagBit37(words, 37, true);
    EXPECT_EQ(words[1], 0u);
    SetFlagBit37(words, 36, true);
    EXPECT_EQ(words[1], 0x10u);
    SetFlagBit37(words, 36, false);
    EXPECT_EQ(words[1], 0u);

    uint8_t buffer[16];
    S_SAVE_PIECE_A a{{1, 2}, {3, 4, 5, 6, 7}, {8, 9}};
    CArchive writer;
    writer.Open(E_ARCHIVE_MODE_WRITE, 16, buffer);
    SerializePieceA(&a, &writer);
    EXPECT_EQ(writer.GetPosition(), 16u);
    S_SAVE_PIECE_A back{};
    CArchive reader;
    reader.Open(E_ARCHIVE_MODE_READ, 16, buffer);
    SerializePieceA(&back, &reader);
    EXPECT_EQ(back.values[4], 7);
    EXPECT_EQ(back.bytes[1], 9);
    S_SAVE_PIECE_E e{{-1, -1, -1}, {255, 0}};
    writer.Open(E_ARCHIVE_MODE_WRITE, 8, buffer);
    SerializePieceE(&e, &writer);
    EXPECT_EQ(writer.GetPosition(), 8u);
    EXPECT_EQ(buffer[6], 255);

    CFixedArray array;
    EXPECT_FALSE(array.Init(0, nullptr, nullptr));
    ASSERT_TRUE(array.Init(4, &array, nullptr));
    EXPECT_TRUE(array.IsOwner());
    EXPECT_EQ(array.GetData()[3], nullptr);
    void* own[2] = {&array, &array};
    ASSERT_TRUE(array.Init(2, nullptr, own));
    EXPECT_FALSE(array.IsOwner());
    EXPECT_EQ(own[0], nullptr); // zero-filled
}

} // namespace

namespace {

TEST_F(RowAccessorsTest, ShortArraysCodesStagesPanelsAndGuides) {
    Make<CAllWeaponPatternData>(P0300_cgdata_wpp::kSize, 1, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 2 + 2 * 8, 77);
    });
    const CWeaponPatternData* pattern =
        CAllWeaponPatternData::GetInstance()->FindById(E_WEAPON_PATTERN_ID{0});
    EXPECT_EQ(GetRowShortByIndex(pattern, 8), 77);
    EXPECT_EQ(GetRowShortByIndex(pattern, 9), -1);

    Make<CAllUnitParamFixData>(P0010_unit_param::kSize, 1, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int8_t>(row, 28, 1);
        w.Set<int8_t>(row, 29, 2);
        w.Set<int8_t>(row, 42, 4);
    });
    const CUnitParamFixData* param = CAllUnitParamFixData::GetInstance()->FindById(E_UNIT_PARAM_ID{0});
    EXPECT_TRUE(RowAttributeCodeIs1(param, 0));
    EXPECT_TRUE(IsEntryStateTwo(param, 1));
    EXPECT_TRUE(RowAttributeCodeIs4(param, 14));
    EXPECT_FALSE(RowAttributeCodeIs4(param, 15));

    Make<CAllBtlSnFixData>(P0201_chapter01::kSize, 1, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 4 + 2 * 15, 150);
        w.Set<int16_t>(row, 4 + 2 * 2, 20);
        w.Set<int8_t>(row, 42, 2);
    });
    const CBtlSnFixData* chapter = CAllBtlSnFixData::GetInstance()->FindById(E_GAME_CHAPTER_ID{0});
    EXPECT_EQ(GetStoryRowStage(chapter, 15), 150);
    EXPECT_EQ(GetStoryRowStage(chapter, -1), 20);
    EXPECT_EQ(GetStoryRowStage(chapter, 16), -1);

    Make<CAllBandPanelFixData>(P0070_band03::kSize, 1, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 2 + 2 * 19, -5);
    });
    const CBandPanelFixData* panel = CAllBandPanelFixData::GetInstance()->FindById(E_BAND_PANEL_ID{0});
    EXPECT_EQ(GetBandPanelId(panel, 19), -5);
    EXPECT_EQ(GetBandPanelId(panel, 20), -1);

    Make<CAllCommandGuideFixData>(P0660_commandguide::kSize, 1, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<uint8_t>(row, 2, 31);
        w.Set<uint8_t>(row, 3, 255);
        w.Set<uint8_t>(row, 4, 255);
    });
    const CCommandGuideFixData* guide =
        CAllCommandGuideFixData::GetInstance()->FindById(E_COMMAND_GUIDE_ID{0});
    EXPECT_TRUE(CommandGuideHasSlot(guide, 31));
    EXPECT_FALSE(CommandGuideHasSlot(guide, 0));

    Make<CAllPlayableCharacterFixData>(PlayableCharacterData::kSize, 2,
                                       [](CAddInTableWriter& w, uint32_t row) {
                                           w.Set<int16_t>(row, 0, static_cast<int16_t>(row));
                                           w.Set<uint8_t>(row, 4, row == 0 ? 0x3 : 0x2);
                                       });
    EXPECT_TRUE(IsLeadCharacter(0));
    EXPECT_FALSE(IsLeadCharacter(1));
    EXPECT_FALSE(IsLeadCharacter(16));
}

} // namespace
