// Growth values and derived character values against hand-computed rows.
#include "game/data/chara_save_data.h"

#include <gtest/gtest.h>

#include "game/data/save_data_manager.h"
#include "testing/gamedata/container_writer.h"

namespace {

using qhgl::test::CRecordStream;

class GrowthTest : public ::testing::Test {
protected:
    void SetUp() override { CreateDataTables(); }
    void TearDown() override { DestroyDataTables(); }

    template <typename Table> void Load(const CRecordStream& stream) {
        std::vector<uint8_t> bytes = stream.Bytes();
        ASSERT_TRUE(Table::GetInstance()->LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())));
    }
    // A stat row: column 7 holds `value`, the others 50.
    static void PutStatRow(CRecordStream& stream, uint8_t level, int16_t value) {
        for (int column = 0; column <= 100; ++column) {
            stream.Put<int16_t>(column == 7 ? value : 50);
        }
        stream.Put<uint8_t>(level).Put<uint8_t>(0);
    }
    // Experience thresholds: 0, 100, 300, ... (level L: 100 x L x (L - 1) / 2) in every column,
    // rows 1..levels.
    static void PutExpRows(CRecordStream& stream, int levels, int missing = 0) {
        for (int level = 1; level <= levels; ++level) {
            if (level == missing) {
                continue;
            }
            stream.Repeat<uint32_t>(static_cast<uint32_t>(50 * level * (level - 1)), 117);
            stream.Put<uint8_t>(static_cast<uint8_t>(level)).Repeat<uint8_t>(0, 3);
        }
    }
};

TEST_F(GrowthTest, UmbraneStatsClampGrowthPointsAndSum) {
    CRecordStream strength;
    PutStatRow(strength, 10, 120);
    PutStatRow(strength, 11, 60);
    PutStatRow(strength, 12, -3);
    Load<CAllGrowStrengthFixData>(strength);

    CUmbraneSaveData record{};
    record.m_umbraneId = 7;
    int16_t stat = -1;
    struct S_CASE {
        uint16_t level;
        int16_t points;
        uint16_t bonus;
        int16_t expected;
    };
    const S_CASE cases[] = {
        {10, 0, 0, 99},                                     // growth 120 counts as 99
        {11, -5, 0, 60},                                    // points -5 count as 0
        {11, 30, 20, 99},   {11, 10, 5, 75}, {12, 0, 7, 7}, // negative growth counts as 0
        {11, 0, 0xFFC0, 0},                                 // a bonus making the sum negative gives 0
        {13, 150, 0, 99}, // no row for the level: growth 0, points clamp to 99
    };
    for (const S_CASE& c : cases) {
        record.m_level = c.level;
        record.m_points[E_UMBRANE_STAT_STRENGTH] = c.points;
        record.m_bonuses[E_UMBRANE_STAT_STRENGTH] = c.bonus;
        EXPECT_EQ(*CalcStrengthStat(&record, &stat), c.expected)
            << c.level << " " << c.points << " " << c.bonus;
    }
    record.m_umbraneId = 101;
    record.m_level = 11;
    record.m_points[E_UMBRANE_STAT_STRENGTH] = 3;
    record.m_bonuses[E_UMBRANE_STAT_STRENGTH] = 0;
    EXPECT_EQ(*CalcStrengthStat(&record, &stat), 3); // kind 101 has no column
    EXPECT_EQ(*CalcLuckStat(&record, &stat), 0);     // no luck table loaded

    int32_t value = -1;
    EXPECT_EQ(*GetGrowStrengthValue(&value, 7, 11), 60);
    EXPECT_EQ(*GetGrowStrengthValue(&value, 7, 0), 0);
    EXPECT_EQ(*GetGrowStrengthValue(&value, 101, 11), 0);
    EXPECT_EQ(GetGrowStatValue(CAllGrowStrengthFixData::GetInstance()->FindById(10u), 101), 0);
}

TEST_F(GrowthTest, BaseMaximumHpAddsBonusAndGrowthUpTo999) {
    CRecordStream hp;
    for (int level = 1; level <= 2; ++level) {
        for (int column = 0; column < 16; ++column) {
            hp.Put<int16_t>(static_cast<int16_t>(level == 1 ? 150 : 300));
        }
        hp.Put<uint8_t>(static_cast<uint8_t>(level)).Put<uint8_t>(0);
    }
    Load<CAllGrowHPFixData>(hp);
    CPlayableCharaSaveData record{};
    record.m_characterIndex = 3;
    struct S_CASE {
        int16_t character;
        uint16_t level;
        int16_t bonus;
        int32_t expected;
    };
    const S_CASE cases[] = {
        {3, 1, 900, 999}, {3, 2, 500, 800}, {16, 1, 40, 40},
        {3, 0, 40, 40},   {3, 100, 40, 40}, {3, 1, -200, -50},
    };
    for (const S_CASE& c : cases) {
        record.m_characterIndex = c.character;
        record.m_level = c.level;
        record.m_maxHpBonus = c.bonus;
        EXPECT_EQ(record.CalcBaseMaxHP(), c.expected) << c.character << " " << c.level << " " << c.bonus;
    }
    EXPECT_EQ(record.CalcBaseMaxSP(), 0); // no SP table loaded
}

TEST_F(GrowthTest, LevelFromExperienceFollowsTheThresholds) {
    CRecordStream exp;
    PutExpRows(exp, 99);
    Load<CAllGrowExpFixData>(exp);
    int16_t level = 0;
    struct S_CASE {
        uint32_t experience;
        int16_t expected;
    };
    // Thresholds: level 1 at 0, 2 at 100, 3 at 300, 4 at 600.
    const S_CASE cases[] = {{0, 1},   {99, 1},  {100, 2},     {299, 2},       {300, 3},
                            {599, 3}, {600, 4}, {485100, 99}, {99999999, 99}, {100000000, 1}};
    for (const S_CASE& c : cases) {
        EXPECT_EQ(*CalcUmbraneLevelFromExp(&level, 5, c.experience), c.expected) << c.experience;
        EXPECT_EQ(*CalcCharacterLevelFromExp(&level, 15, c.experience), c.expected) << c.experience;
    }
    EXPECT_EQ(*CalcUmbraneLevelFromExp(&level, 101, 300), 1);
    EXPECT_EQ(GetCharacterLevelExp(2, 4), 600);
    EXPECT_EQ(GetCharacterLevelExp(16, 4), 0);
    int32_t value = 0;
    EXPECT_EQ(*GetGrowExpValue(&value, 100, 3), 300);
    EXPECT_EQ(*GetGrowExpValue(&value, 101, 3), 0);

    // A table without the row of level 3: every experience reaching it gives level 1.
    CAllGrowExpFixData::GetInstance()->Clear();
    CRecordStream gap;
    PutExpRows(gap, 99, 3);
    Load<CAllGrowExpFixData>(gap);
    EXPECT_EQ(*CalcUmbraneLevelFromExp(&level, 5, 150), 1);
    EXPECT_EQ(*CalcUmbraneLevelFromExp(&level, 5, 50), 1);
}

TEST_F(GrowthTest, CharacterGaugesEquipmentAndExperience) {
    CRecordStream hp;
    for (int level = 1; level <= 99; ++level) {
        hp.Repeat<int16_t>(static_cast<int16_t>(400 + level), 16)
            .Put<uint8_t>(static_cast<uint8_t>(level))
            .Put<uint8_t>(0);
    }
    Load<CAllGrowHPFixData>(hp);
    CRecordStream exp;
    PutExpRows(exp, 99);
    Load<CAllGrowExpFixData>(exp);

    auto record = std::make_unique<SaveDataRecord>();
    InitSaveDataRecord(record.get());
    CPlayableCharaSaveData* chara = GetCharaRecord(record.get(), 2);
    chara->m_hp.minimumBound = 10.0f;
    chara->m_hp.maximumBound = 500.0f;
    EXPECT_EQ(SetClampedGaugeValue(chara, 2000.0f), 500.0f);
    EXPECT_EQ(SetClampedGaugeValue(chara, -5.0f), 10.0f);
    SetRecordMaxHp(chara, 1500.0f);
    EXPECT_EQ(chara->m_hp.maximum, 999.0f);
    SetRecordMaxGauge3(chara, 1500.0f);
    EXPECT_EQ(chara->m_third.maximum, 1000.0f);
    RestoreCharaSaveData(chara, true);
    EXPECT_EQ(chara->m_hp.value, 999.0f);
    EXPECT_EQ(chara->m_third.value, 1000.0f);
    EXPECT_EQ(chara->m_flags & 0x8, 0x8);
    SetStateValue(chara, 0x12345);
    EXPECT_EQ(chara->m_umbraneIndex, 0x2345);

    // Level 1: base 401, room 598.
    EXPECT_TRUE(CanRaiseCharaMaxHp(chara, 598));
    EXPECT_FALSE(CanRaiseCharaMaxHp(chara, 599));
    EXPECT_TRUE(RaiseCharaMaxHpBonus(chara, 1000));
    EXPECT_EQ(chara->m_maxHpRaise, 598);
    EXPECT_FALSE(RaiseCharaMaxHpBonus(chara, 1));

    EXPECT_TRUE(AddCharaExperience(chara, 300));
    EXPECT_EQ(chara->m_level, 3);
    EXPECT_FALSE(AddCharaExperience(chara, 1));
    AddCharaExperience(chara, 200000000);
    EXPECT_EQ(chara->m_experience, 99999999u);

    SetEquipArmor(chara, 199);
    SetEquipArmor(chara, 200);
    EXPECT_EQ(chara->m_armor, 199);
    ClearEquippedArmor(chara);
    EXPECT_EQ(record->Get<int16_t>(SaveDataRecord::CharaRecord(2) + 12), -1);
    const uint8_t equipment[12] = {1, 0, 2, 0, 3, 0, 4, 0, 9, 9, 9, 9};
    StoreEquipment(chara, equipment);
    EXPECT_EQ(chara->m_accessory, 4);
}

TEST_F(GrowthTest, UmbraneSkillsExperienceAndStatRoom) {
    CRecordStream strength;
    PutStatRow(strength, 1, 40);
    Load<CAllGrowStrengthFixData>(strength);
    CRecordStream exp;
    PutExpRows(exp, 99);
    Load<CAllGrowExpFixData>(exp);

    CUmbraneSaveData record{};
    record.InitForUmbrane(7, false);
    EXPECT_EQ(record.m_level, 1); // no kind table: level 1
    EXPECT_EQ(record.GetSkill(7), -1);
    EXPECT_EQ(record.GetSkill(8), -1);
    record.SetSkill(650, 3);
    EXPECT_TRUE(UmbraneKnowsSkill(&record, 650));
    EXPECT_FALSE(UmbraneKnowsSkill(&record, 700));

    record.SetExperience(100);
    EXPECT_EQ(record.m_level, 2);
    record.AddExperience(200);
    EXPECT_EQ(record.m_previousExperience, 100);
    EXPECT_EQ(record.m_level, 3);
    record.m_level = 1;

    // Growth 40 at level 1, points 10: room 49.
    record.m_points[E_UMBRANE_STAT_STRENGTH] = 10;
    EXPECT_EQ(record.GetStatRoom(E_UMBRANE_STAT_STRENGTH), 49);
    EXPECT_TRUE(record.CanAddStat(E_UMBRANE_STAT_STRENGTH, 49));
    EXPECT_FALSE(record.CanAddStat(E_UMBRANE_STAT_STRENGTH, 50));
    EXPECT_TRUE(record.AddStat(E_UMBRANE_STAT_STRENGTH, 60));
    EXPECT_EQ(record.m_bonuses[E_UMBRANE_STAT_STRENGTH], 49);
    EXPECT_EQ(record.GetStatRoom(E_UMBRANE_STAT_STRENGTH), 0);
    EXPECT_FALSE(record.AddStat(E_UMBRANE_STAT_STRENGTH, 1));

    record.AddStrengthTotal(70000);
    EXPECT_EQ(record.m_strengthenTotal, 65534);
    CUmbraneSaveData roster{};
    roster.m_umbraneId = 7;
    record.MergeRaiseTotal(&roster);
    EXPECT_EQ(roster.m_strengthenTotal, 65534);
    record.m_registered = 1;
    record.ResetKeepRegistered();
    EXPECT_EQ(record.m_registered, 1);
    EXPECT_EQ(record.m_strengthenTotal, 0);
    EXPECT_EQ(record.m_umbraneId, 7);
}

TEST(SaveRecordViewsTest, ManagerAccessorsLeadIntoTheLiveRecord) {
    EXPECT_EQ(CSaveDataManager::GetUmbraneRecord(0), nullptr);
    EXPECT_EQ(CSaveDataManager::GetFlagBits(), nullptr);
    CSaveDataManager* manager = CSaveDataManager::CreateInstance();
    ASSERT_NE(manager, nullptr);
    CUmbraneSaveData* umbrane = CSaveDataManager::GetUmbraneRecord(100);
    ASSERT_NE(umbrane, nullptr);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(umbrane),
              manager->GetSaveData()->At(save_offset::kUmbraneHeld + 100 * 72));
    EXPECT_EQ(CSaveDataManager::GetUmbraneRecord(101), nullptr);
    umbrane->m_experience = 1234;
    int32_t exp = 0;
    EXPECT_EQ(*umbrane->GetExp(&exp), 1234);
    uint16_t levelSlot = 0;
    EXPECT_EQ(*umbrane->GetLevel(&levelSlot), 1);
    umbrane->m_points[E_UMBRANE_STAT_AGILITY] = 140;
    int16_t points = 0;
    EXPECT_EQ(*umbrane->GetAgilityPoints(&points), 99);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(CSaveDataManager::GetFlagBits(1)),
              manager->GetSaveData()->At(save_offset::kFlagWords + 32));
    EXPECT_EQ(CSaveDataManager::GetFlagBits(64), nullptr);
    CPlayableCharaSaveData* chara = GetCharaRecord(manager->GetSaveData(), 15);
    ASSERT_NE(chara, nullptr);
    EXPECT_EQ(chara->m_characterIndex, 15);
    EXPECT_EQ(chara->m_hp.maximumBound, 999.0f);
    EXPECT_EQ(GetCharaRecord(manager->GetSaveData(), 16), nullptr);
    // Registration and unlocking reach the roster copy; the carried umbrane gives its level.
    umbrane->SetRegistered(1);
    SetUmbraneUnlocked(umbrane, 1);
    const CUmbraneSaveData* rosterCopy = reinterpret_cast<CUmbraneSaveData*>(manager->GetProgressEntry(100));
    EXPECT_EQ(rosterCopy->m_registered, 1);
    EXPECT_EQ(rosterCopy->m_unlocked, 1);
    umbrane->m_level = 12;
    chara->m_umbraneIndex = 100;
    EXPECT_EQ(GetEquippedUmbraneLevel(chara), 12);
    chara->m_umbraneIndex = -1;
    EXPECT_EQ(GetEquippedUmbraneLevel(chara), 1);
    SetSmallCount(chara, 8);
    SetSmallCount(chara, 7);
    EXPECT_EQ(chara->m_skillGuideCounter, 7);
    CSaveDataManager::DestroyInstance();
}

} // namespace
