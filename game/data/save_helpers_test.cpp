// The smaller save-record parts: option readers, area state, event pairs, sections, selections, names,
// story work sections, party helpers, battle preparation and the immediate save.
#include "game/data/save_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/data/chara_save_data.h"
#include "game/data/options.h"
#include "game/data/save_data_manager.h"
#include "game/data/save_record_ops.h"
#include "game/data/text_tables.h"

namespace {

class SaveHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_manager = CSaveDataManager::CreateInstance();
        m_manager->InitSaveDataInMemory();
        m_save = m_manager->GetSaveData();
    }
    void TearDown() override {
        CSaveDataManager::DestroyInstance();
        SetSaveWriteRequest(nullptr);
        SetPartyUnitStateQuery(nullptr);
        SetTextLanguage(0);
    }
    CSaveDataManager* m_manager = nullptr;
    SaveDataRecord* m_save = nullptr;
};

TEST_F(SaveHelpersTest, OptionBytesUnderTheirOtherNames) {
    uint8_t* options = GetSaveSystemOptions()->bytes;
    EXPECT_EQ(options, GetGameOptions());
    struct S_CASE {
        uint8_t stored;
        int32_t flag, speed;
    };
    for (const S_CASE& c :
         {S_CASE{0, 0, 0}, S_CASE{1, 1, 1}, S_CASE{4, 1, 4}, S_CASE{5, 1, -1}, S_CASE{0x80, 0, -1}}) {
        options[option_offset::kControl] = c.stored;
        options[option_offset::kCaptions] = c.stored;
        options[option_offset::kCameraSpeed] = c.stored;
        options[option_offset::kActionCameraSpeed] = c.stored;
        EXPECT_EQ(SaveDataControlOption(options), c.flag) << int(c.stored);
        EXPECT_EQ(GetCaptionOption(options), c.flag);
        EXPECT_EQ(GetCameraSpeedOption(options), c.speed);
        EXPECT_EQ(GetActionCameraSpeedOption(options), c.speed);
    }
    for (const uint8_t music : {0, 1, 31, 32}) {
        options[option_offset::kBattleMusic] = music;
        EXPECT_EQ(IsBattleMusicSelected(options), music >= 1 && music <= 31);
    }
    CSaveDataManager::DestroyInstance();
    EXPECT_EQ(GetSaveSystemOptions(), nullptr);
    EXPECT_EQ(SaveDataControlOption(nullptr), 0);
}

TEST_F(SaveHelpersTest, RecordPartsAtTheirBounds) {
    SaveProgressRecord progress(m_save);
    EXPECT_FALSE(progress.IsMovieStarted(37));
    progress.MarkMovieStarted(36);
    EXPECT_FALSE(progress.IsMovieStarted(37));
    progress.MarkMovieStarted(37);
    EXPECT_TRUE(progress.IsMovieStarted(37));

    GetFeatureFlags(m_save)->featureFlagsB = 1u << 8;
    EXPECT_EQ(m_save->Get<uint32_t>(save_offset::kFeatureFlagsB), 0x100u);

    m_save->Set<int8_t>(save_offset::kCurrentArea, 12);
    SetAreaBit(m_save, 99, 15, true);
    SetAreaBit(m_save, 100, 0, true); // outside: nothing
    const SaveAreaState area(m_save);
    EXPECT_EQ(area.GetCurrentArea(), 12);
    EXPECT_TRUE(area.TestAreaBit(99, 15));
    EXPECT_FALSE(area.TestAreaBit(99, 16));
    EXPECT_EQ(area.GetAreaWord(100), 0u);
    EXPECT_EQ(area.GetAreaWord(-1), 0u);

    EXPECT_EQ(GetSlotEntry(m_save, 0), m_save->At(800));
    EXPECT_EQ(GetSlotEntry(m_save, 4), m_save->At(928));
    EXPECT_EQ(GetSlotEntry(m_save, 5), nullptr);
    EXPECT_TRUE(AlwaysTrue(nullptr));

    m_save->Set<uint8_t>(save_offset::kSafeRoomBytes + 199, 1);
    m_save->Set<uint8_t>(save_offset::kSafeRoomBytes + 3, 2);
    EXPECT_TRUE(IsSafeRoomUnlocked(199));
    EXPECT_FALSE(IsSafeRoomUnlocked(3)); // only 1 counts
    EXPECT_FALSE(IsSafeRoomUnlocked(200));

    ProgressRecord* record = GetProgressRecord(m_save);
    AddProgressExperience(record, 50);
    AddProgressExperience(record, -80);
    EXPECT_EQ(record->current, 0);
    AddProgressExperience(record, 2000000000);
    EXPECT_EQ(record->current, 99999999);

    m_save->Set<uint8_t>(save_offset::kTimedEffect, 4);
    m_save->Set<uint8_t>(save_offset::kTimedEffectCount, 1);
    EndTimedEffect(m_save);
    EXPECT_EQ(m_save->Get<uint8_t>(save_offset::kTimedEffect), 4);
    m_save->Set<uint8_t>(save_offset::kTimedEffectCount, 0);
    EndTimedEffect(m_save);
    EXPECT_EQ(m_save->Get<uint8_t>(save_offset::kTimedEffect), 0);

    m_save->Set<uint8_t>(save_offset::kBattleCountdowns + 999, 9);
    PrepareBattleData(m_save);
    EXPECT_EQ(m_save->Get<uint8_t>(save_offset::kBattleCountdowns + 999), 0);
    m_save->Set<uint8_t>(save_offset::kBattleCountdowns, 9);
    PrepareBattleData(m_save); // prepared already
    EXPECT_EQ(m_save->Get<uint8_t>(save_offset::kBattleCountdowns), 9);
}

TEST_F(SaveHelpersTest, ListsSectionsAndSelections) {
    int16_t lists[12];
    std::memset(lists, 0xFF, sizeof lists);
    for (int32_t i = 0; i < 8; ++i) {
        AddEventPair(lists, 1, 10 + i % 7); // six fit, the repeat is kept out
    }
    AddEventPair(lists, 2, 5);
    EXPECT_EQ(lists[0], -1);
    EXPECT_EQ(lists[6], 10);
    EXPECT_EQ(lists[11], 15);

    uint8_t* progress = m_save->At(save_offset::kProgressBlock);
    SetSaveChapterStatusByte(progress, 9, 3);
    SetSaveChapterStatusByte(progress, 10, 3);
    EXPECT_EQ(m_save->Get<uint8_t>(save_offset::kChapterStatus + 9), 3);
    EXPECT_EQ(GetSaveChapterStatusByte(progress, 10), 0);

    uint8_t* system = m_save->At(save_offset::kSystemBlock);
    const int16_t ids[12] = {0, 199, 200, 5, 6, 7, 8, -1, 150, 1, 2, 3};
    std::memcpy(system, ids, sizeof ids);
    SetSaveSections(system, 3);
    EXPECT_TRUE(TestSaveSection(system, 0));
    EXPECT_TRUE(TestSaveSection(system, 199));
    EXPECT_TRUE(TestSaveSection(system, 150));
    EXPECT_FALSE(TestSaveSection(system, 5)); // fourth entry
    SetSaveSections(system, 0);
    EXPECT_FALSE(TestSaveSection(system, 0));
    SetSaveSections(system, 9); // taken as 6
    EXPECT_TRUE(TestSaveSection(system, 7));
    EXPECT_FALSE(TestSaveSection(system, 200));

    uint8_t* selection = m_save->At(save_offset::kSelectionRecord);
    const int16_t entries[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(selection + 4, entries, sizeof entries);
    for (const int32_t current : {0, 2, 4}) {
        std::memcpy(selection, &current, 4);
        ClearSaveSelectionEntries(selection);
        int32_t after;
        std::memcpy(&after, selection, 4);
        EXPECT_EQ(after, current == 2 ? -1 : current);
    }
    int16_t left[6];
    std::memcpy(left, selection + 4, sizeof left);
    EXPECT_EQ(left[0], 1);
    EXPECT_EQ(left[1], -1);
    EXPECT_EQ(left[3], -1);
    EXPECT_EQ(left[4], 5);
}

TEST_F(SaveHelpersTest, CustomNamesBelongToTheirLanguage) {
    uint8_t* names = m_save->At(save_offset::kNameRecord);
    SetTextLanguage(2);
    EXPECT_STREQ(GetCustomNameOrDefault(names), ""); // language 0 record; no message table loaded
    const std::string longest(31, 'a');
    EXPECT_TRUE(SetCustomName(names, longest.c_str()));
    EXPECT_FALSE(SetCustomSubName(names, std::string(32, 'b').c_str())); // 33 bytes with its terminator
    EXPECT_TRUE(SetCustomSubName(names, "Sub"));
    EXPECT_EQ(GetCustomNameOrDefault(names), longest);
    EXPECT_STREQ(GetCustomSubNameOrDefault(names), "Sub");
    SetTextLanguage(1);
    EXPECT_STREQ(GetCustomNameOrDefault(names), "");
    SetTextLanguage(2);
    std::memset(names + 4, 'x', 32); // no terminator: not a name
    EXPECT_STREQ(GetCustomNameOrDefault(names), "");
    EXPECT_FALSE(SetCustomName(names, nullptr));
}

TEST_F(SaveHelpersTest, StoryWorkSectionReset) {
    uint8_t* section = m_save->At(save_offset::kProgressBlock);
    SetStoryChainPosition(section, 12);
    EXPECT_EQ(GetStoryChainPosition(section), 12);
    SetEventRunCount(section, 479, 3);
    SetSystemSwitch(section, 36, true);
    SetScenarioBlockId(section, 7);
    ResetStoryWorkSection(section);
    EXPECT_EQ(GetStoryChainPosition(section), -1);
    EXPECT_EQ(GetEventRunCount(section, 479), 0);
    EXPECT_FALSE(TestProgressFlag(section, 36));
    EXPECT_EQ(GetScenarioBlockId(section), 0xFFFF);
    EXPECT_EQ(m_save->Get<uint32_t>(save_offset::kProgressVersion), kSaveVersion);
    EXPECT_EQ(GetStoryChainPosition(nullptr), -1);
}

TEST_F(SaveHelpersTest, PartyHelpers) {
    uint8_t* block = m_save->At(save_offset::kPartyBlock);
    const int8_t preset2[4] = {3, 4, 5, -1};
    std::memcpy(block + 8, preset2, 4);
    EXPECT_TRUE(MovePartySlot(block, 2, 0, 2));
    const int8_t moved[4] = {4, 5, 3, -1};
    EXPECT_EQ(std::memcmp(block + 8, moved, 4), 0);
    EXPECT_TRUE(MovePartySlot(block, 2, 2, 0));
    EXPECT_EQ(std::memcmp(block + 8, preset2, 4), 0);
    EXPECT_FALSE(MovePartySlot(block, 2, 3, 0)); // empty
    EXPECT_FALSE(MovePartySlot(block, 2, 0, 4));
    block[48] = 2;
    EXPECT_TRUE(MovePartySlot(block, 6, 1, 1)); // the selected line-up
    EXPECT_EQ(std::memcmp(block + 8, preset2, 4), 0);

    SetCharacterSeparated(block, 15, true);
    EXPECT_TRUE(IsCharacterSeparated(block, 15));
    EXPECT_FALSE(IsCharacterSeparated(block, 14));
    EXPECT_FALSE(IsCharacterSeparated(block, 16));

    block[44] = 2;
    block[49] = 1;
    PreparePartyForJail(block);
    EXPECT_EQ(block[48], 0);
    EXPECT_EQ(block[44], 0);
    EXPECT_EQ(block[49], 0);

    StoreSavePartyEntries(m_save); // no unit pool: nothing
    SetPartyUnitStateQuery([](int32_t slot, S_PARTY_UNIT_STATE* state) {
        if (slot != 1) {
            return false;
        }
        *state = {4, 1200.0f, 1500.0f, 20.0f, 30.0f, 5000.0f};
        return true;
    });
    StoreSavePartyEntries(m_save);
    const CPlayableCharaSaveData* record = GetCharaRecord(m_save, 4);
    EXPECT_EQ(record->m_hp.maximum, 999.0f);
    EXPECT_EQ(record->m_hp.value, 999.0f);
    EXPECT_EQ(record->m_sp.value, 20.0f);
    EXPECT_EQ(record->m_third.value, record->m_third.maximumBound);

    EXPECT_TRUE(RefreshCharacterRecord(m_save, 4, true, false));
    EXPECT_FALSE(RefreshCharacterRecord(m_save, 4, true, false));
    EXPECT_TRUE(RefreshCharacterRecord(m_save, 4, false, false));
    EXPECT_FALSE(RefreshCharacterRecord(m_save, 4, false, false));
    EXPECT_FALSE(RefreshCharacterRecord(m_save, 16, true, false));
}

bool g_writeAccepted = false;
bool AcceptWrite(CSaveDataManager*) {
    return g_writeAccepted;
}

TEST_F(SaveHelpersTest, SaveNowAndNewPlayRecords) {
    EXPECT_FALSE(SaveNow(nullptr));
    ASSERT_TRUE(m_manager->StartSaveChapter(3));
    EXPECT_FALSE(SaveNow(m_manager)); // no writer
    EXPECT_FALSE(m_manager->IsSaveDone());
    SetSaveWriteRequest(AcceptWrite);
    g_writeAccepted = true;
    m_save->Set<uint32_t>(save_offset::kWallet + 20, 99);
    EXPECT_TRUE(SaveNow(m_manager));
    EXPECT_TRUE(m_manager->IsSaveDone());
    EXPECT_TRUE(m_manager->IsSlotValid(3));
    EXPECT_EQ(m_manager->GetSlotRecord(3)->Get<uint32_t>(save_offset::kWallet + 20), 99u);
    ASSERT_TRUE(m_manager->StartSaveChapter(0));
    EXPECT_FALSE(SaveNow(m_manager)); // slot 0 is not a save slot
    EXPECT_FALSE(m_manager->IsSaveDone());

    EXPECT_TRUE(StartNewPlayRecord(m_manager, -1, true));
    EXPECT_EQ(m_save->Get<uint32_t>(save_offset::kWallet + 20), 0u);
    EXPECT_EQ(m_manager->GetHeader().lastUsedSlot, -1);
    EXPECT_TRUE(StartNewPlayRecord(m_manager, 9, false));
    EXPECT_EQ(m_manager->GetHeader().currentSlot, 9);
    EXPECT_FALSE(StartNewPlayRecord(m_manager, 10, false));
    EXPECT_FALSE(StartNewPlayRecord(nullptr, -1, false));
}

} // namespace
