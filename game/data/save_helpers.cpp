// Smaller parts of the live save record and their operations.
#include "game/data/save_helpers.h"

#include <atomic>
#include <cstring>

#include "game/data/chara_save_data.h"
#include "game/data/options.h"
#include "game/data/save_data_manager.h"
#include "game/data/save_fields.h"
#include "game/data/save_record_ops.h"
#include "game/data/text_tables.h"

namespace {

std::atomic<PartyUnitStateQuery> g_partyUnitQuery{nullptr};
std::atomic<SaveWriteRequest> g_saveWriteRequest{nullptr};

constexpr int32_t kMaxProgress = 99999999;
constexpr uint32_t kChapterStatus = save_offset::kChapterStatus - save_offset::kProgressBlock;
constexpr uint32_t kSectionBits = 24;
constexpr uint32_t kChainPosition = 84;
constexpr uint32_t kScenarioFlags = 88;
constexpr uint32_t kScenarioVersion = 96;
constexpr uint32_t kScenarioEntries = 100;
constexpr uint32_t kScenarioEntriesSize = 480 * 16;
constexpr uint32_t kScenarioAway = 7782;
constexpr uint32_t kScenarioDataId = 7784;
constexpr uint32_t kNameField = 32;

template <typename T> T Load(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

template <typename T> void Store(uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof(T));
}

int32_t Speed(const uint8_t* options, uint32_t at) {
    if (options == nullptr) {
        return -1;
    }
    const uint8_t value = options[at];
    return value >= 5 ? -1 : value;
}

SaveDataRecord* LiveRecord() {
    CSaveDataManager* manager = CSaveDataManager::GetInstance();
    return manager != nullptr ? manager->GetSaveData() : nullptr;
}

int8_t* LineUp(uint8_t* block, int32_t preset) {
    if (preset < 0 || preset > 5) {
        preset = block[48] <= 5 ? block[48] : 0;
    }
    return reinterpret_cast<int8_t*>(block + 4 * preset);
}

const char* Name(const uint8_t* names, uint32_t field, int32_t defaultRow) {
    if (names == nullptr || names[0] != static_cast<uint8_t>(GetTextLanguage())) {
        return GetSystemMessageText(defaultRow);
    }
    const char* text = reinterpret_cast<const char*>(names + 4 + field);
    // A field without a terminator (a damaged record) is not a name.
    return std::memchr(text, 0, kNameField) != nullptr ? text : GetSystemMessageText(defaultRow);
}

bool SetName(uint8_t* names, uint32_t field, const char* text) {
    if (names == nullptr || text == nullptr) {
        return false;
    }
    const void* end = std::memchr(text, 0, kNameField);
    if (end == nullptr) {
        return false;
    }
    const size_t length = static_cast<const char*>(end) - text;
    std::memset(names + 4 + field, 0, kNameField);
    std::memcpy(names + 4 + field, text, length);
    names[0] = static_cast<uint8_t>(GetTextLanguage());
    return true;
}

float Clamp(float value, float low, float high) {
    return value < low ? low : value > high ? high : value;
}

} // namespace

SaveSystemOptions* GetSaveSystemOptions() {
    return reinterpret_cast<SaveSystemOptions*>(GetGameOptions());
}

int32_t SaveDataControlOption(const uint8_t* options) {
    return options != nullptr ? ReadOptionFlag(options + option_offset::kControl) : 0;
}

int32_t GetCaptionOption(const uint8_t* options) {
    return options != nullptr ? ReadOptionFlag(options + option_offset::kCaptions) : 0;
}

int32_t GetCameraSpeedOption(const uint8_t* options) {
    return Speed(options, option_offset::kCameraSpeed);
}

int32_t GetActionCameraSpeedOption(const uint8_t* options) {
    return Speed(options, option_offset::kActionCameraSpeed);
}

bool IsBattleMusicSelected(const uint8_t* options) {
    return options != nullptr && options[option_offset::kBattleMusic] >= 1 &&
           options[option_offset::kBattleMusic] <= 31;
}

void SaveProgressRecord::MarkMovieStarted(int32_t movie) {
    if (m_save != nullptr && movie == 37) {
        *m_save->At(save_offset::kSystemFlagWord) |= 0x1;
    }
}

bool SaveProgressRecord::IsMovieStarted(int32_t movie) const {
    return m_save != nullptr && HasSystemFlag(m_save->At(save_offset::kSystemFlagWord), movie);
}

S_FEATURE_FLAGS* GetFeatureFlags(SaveDataRecord* save) {
    return save != nullptr ? reinterpret_cast<S_FEATURE_FLAGS*>(save->At(save_offset::kFeatureFlagsA))
                           : nullptr;
}

int32_t SaveAreaState::GetCurrentArea() const {
    return m_save != nullptr ? m_save->Get<int8_t>(save_offset::kCurrentArea) : -1;
}

uint32_t SaveAreaState::GetAreaWord(int32_t area) const {
    return m_save != nullptr && area >= 0 && area < 100
               ? m_save->Get<uint16_t>(save_offset::kAreaWords + 2 * static_cast<uint32_t>(area))
               : 0;
}

bool SaveAreaState::TestAreaBit(int32_t area, int32_t bit) const {
    return bit >= 0 && bit < 16 && (GetAreaWord(area) >> bit & 1u) != 0;
}

void SetAreaBit(SaveDataRecord* save, int32_t area, int32_t bit, bool on) {
    if (save == nullptr || area < 0 || area >= 100 || bit < 0 || bit >= 16) {
        return;
    }
    const uint32_t at = save_offset::kAreaWords + 2 * static_cast<uint32_t>(area);
    const uint16_t mask = static_cast<uint16_t>(1u << bit);
    const uint16_t word = save->Get<uint16_t>(at);
    save->Set<uint16_t>(at, on ? word | mask : word & ~mask);
}

bool AlwaysTrue(const void* /*record*/) {
    return true;
}

uint8_t* GetSlotEntry(SaveDataRecord* save, int32_t index) {
    return save != nullptr && index >= 0 && index < static_cast<int32_t>(kSubGoalCount)
               ? save->At(save_offset::kSubGoals + kGoalEntrySize * static_cast<uint32_t>(index))
               : nullptr;
}

bool IsSafeRoomUnlocked(int32_t room) {
    const SaveDataRecord* save = LiveRecord();
    return save != nullptr && room >= 0 && room < 200 &&
           save->Get<uint8_t>(save_offset::kSafeRoomBytes + static_cast<uint32_t>(room)) == 1;
}

void AddEventPair(int16_t* lists, int32_t list, int32_t id) {
    if (lists == nullptr || list < 0 || list > 1) {
        return;
    }
    int16_t* slots = lists + 6 * list;
    for (int32_t i = 0; i < 6; ++i) {
        if (slots[i] == id) {
            return;
        }
    }
    for (int32_t i = 0; i < 6; ++i) {
        if (slots[i] == -1) {
            slots[i] = static_cast<int16_t>(id);
            return;
        }
    }
}

void SetSaveChapterStatusByte(uint8_t* progress, int32_t index, int32_t value) {
    if (progress != nullptr && index >= 0 && index < 10) {
        progress[kChapterStatus + static_cast<uint32_t>(index)] = static_cast<uint8_t>(value);
    }
}

int32_t GetSaveChapterStatusByte(const uint8_t* progress, int32_t index) {
    return progress != nullptr && index >= 0 && index < 10
               ? progress[kChapterStatus + static_cast<uint32_t>(index)]
               : 0;
}

void SetSaveSections(uint8_t* system, int32_t count) {
    if (system == nullptr) {
        return;
    }
    std::memset(system + kSectionBits, 0, 28);
    const int32_t n = count < 0 ? 0 : count > 6 ? 6 : count;
    for (int32_t list = 0; list < 2; ++list) {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t id = Load<int16_t>(system + 12 * list + 2 * i);
            if (id >= 0 && id < 200) {
                system[kSectionBits + id / 8] |= static_cast<uint8_t>(1u << (id % 8));
            }
        }
    }
}

bool TestSaveSection(const uint8_t* system, int32_t section) {
    return system != nullptr && section >= 0 && section < 200 &&
           (system[kSectionBits + section / 8] >> (section % 8) & 1u) != 0;
}

ProgressRecord* GetProgressRecord(SaveDataRecord* save) {
    return save != nullptr ? reinterpret_cast<ProgressRecord*>(
                                 save->At(save_offset::kWallet + wallet_offset::kProgressCurrent))
                           : nullptr;
}

void AddProgressExperience(ProgressRecord* record, int32_t amount) {
    if (record != nullptr) {
        const int64_t sum = static_cast<int64_t>(record->current) + amount;
        record->current = static_cast<int32_t>(sum < 0 ? 0 : sum > kMaxProgress ? kMaxProgress : sum);
    }
}

void EndTimedEffect(SaveDataRecord* save) {
    if (save != nullptr && save->Get<uint8_t>(save_offset::kTimedEffectCount) == 0) {
        save->Set<uint8_t>(save_offset::kTimedEffect, 0);
    }
}

void PrepareBattleData(SaveDataRecord* save) {
    if (save != nullptr && save->Get<uint8_t>(save_offset::kBattlePrepared) == 0) {
        std::memset(save->At(save_offset::kBattleCountdowns), 0, 1000);
        save->Set<uint8_t>(save_offset::kBattlePrepared, 1);
    }
}

void ClearSaveSelectionEntries(uint8_t* selection) {
    if (selection == nullptr) {
        return;
    }
    const int32_t current = Load<int32_t>(selection);
    if (current >= 1 && current <= 3) {
        Store<int32_t>(selection, -1);
    }
    for (int32_t i = 1; i <= 3; ++i) {
        Store<int16_t>(selection + 4 + 2 * i, -1);
    }
}

const char* GetCustomNameOrDefault(const uint8_t* names) {
    return Name(names, 0, kDefaultNameRow);
}

const char* GetCustomSubNameOrDefault(const uint8_t* names) {
    return Name(names, kNameField, kDefaultSubNameRow);
}

bool SetCustomName(uint8_t* names, const char* text) {
    return SetName(names, 0, text);
}

bool SetCustomSubName(uint8_t* names, const char* text) {
    return SetName(names, kNameField, text);
}

int32_t GetStoryChainPosition(const uint8_t* section) {
    return section != nullptr ? Load<int32_t>(section + kChainPosition) : -1;
}

void SetStoryChainPosition(uint8_t* section, int32_t position) {
    if (section != nullptr) {
        Store<int32_t>(section + kChainPosition, position);
    }
}

void ResetStoryWorkSection(uint8_t* section) {
    if (section == nullptr) {
        return;
    }
    Store<int32_t>(section + kChainPosition, -1);
    std::memset(section + kScenarioFlags, 0, 8);
    Store<uint32_t>(section + kScenarioVersion, kSaveVersion);
    std::memset(section + kScenarioEntries, 0, kScenarioEntriesSize);
    Store<uint16_t>(section + kScenarioAway, 0);
    Store<uint16_t>(section + kScenarioDataId, 0xFFFF);
}

bool MovePartySlot(uint8_t* block, int32_t preset, int32_t from, int32_t to) {
    if (block == nullptr || from < 0 || from > 3 || to < 0 || to > 3) {
        return false;
    }
    int8_t* members = LineUp(block, preset);
    const int8_t moved = members[from];
    if (moved < 0 || moved > 15) {
        return false;
    }
    const int32_t step = to > from ? 1 : -1;
    for (int32_t i = from; i != to; i += step) {
        members[i] = members[i + step];
    }
    members[to] = moved;
    return true;
}

bool IsCharacterSeparated(const uint8_t* block, int32_t character) {
    return block != nullptr && character >= 0 && character < 16 &&
           (Load<uint16_t>(block + 56) >> character & 1u) != 0;
}

void SetCharacterSeparated(uint8_t* block, int32_t character, bool on) {
    if (block == nullptr || character < 0 || character >= 16) {
        return;
    }
    const uint16_t mask = static_cast<uint16_t>(1u << character);
    const uint16_t bits = Load<uint16_t>(block + 56);
    Store<uint16_t>(block + 56, on ? bits | mask : bits & ~mask);
}

void PreparePartyForJail(uint8_t* block) {
    if (block != nullptr) {
        block[48] = 0;
        block[44] = 0;
        block[45] = 0;
        block[49] = 0;
    }
}

void SetPartyUnitStateQuery(PartyUnitStateQuery query) {
    g_partyUnitQuery.store(query, std::memory_order_release);
}

void StoreSavePartyEntries(SaveDataRecord* save) {
    const PartyUnitStateQuery query = g_partyUnitQuery.load(std::memory_order_acquire);
    if (save == nullptr || query == nullptr) {
        return;
    }
    for (int32_t slot = 0; slot < 4; ++slot) {
        S_PARTY_UNIT_STATE state{};
        if (!query(slot, &state)) {
            continue;
        }
        CPlayableCharaSaveData* record = GetCharaRecord(save, static_cast<uint32_t>(state.character));
        if (record == nullptr) {
            continue;
        }
        record->m_hp.maximum = Clamp(state.maxHp, 0.0f, 999.0f);
        record->m_hp.value = Clamp(state.hp, 0.0f, record->m_hp.maximum);
        record->m_sp.maximum = Clamp(state.maxSp, 0.0f, 999.0f);
        record->m_sp.value = Clamp(state.sp, 0.0f, record->m_sp.maximum);
        record->m_third.value =
            Clamp(state.gauge, record->m_third.minimumBound, record->m_third.maximumBound);
    }
}

bool RefreshCharacterRecord(SaveDataRecord* save, int32_t character, bool on, bool eventGate) {
    if (on) {
        return JoinCharacter(save, character, false, eventGate);
    }
    CPlayableCharaSaveData* record = GetCharaRecord(save, static_cast<uint32_t>(character));
    if (record == nullptr || (record->m_flags & 0x1) == 0) {
        return false;
    }
    record->m_flags &= static_cast<uint8_t>(~0x1u);
    return true;
}

void SetSaveWriteRequest(SaveWriteRequest request) {
    g_saveWriteRequest.store(request, std::memory_order_release);
}

bool SaveNow(CSaveDataManager* manager) {
    if (manager == nullptr) {
        return false;
    }
    const int32_t slot = manager->GetHeader().currentSlot;
    const SaveWriteRequest request = g_saveWriteRequest.load(std::memory_order_acquire);
    const bool done = manager->StoreLiveToSlot(slot) && request != nullptr && request(manager);
    manager->SetSaveDone(done);
    return done;
}

bool StartNewPlayRecord(CSaveDataManager* manager, int32_t slot, bool flag) {
    if (manager == nullptr || slot < -1 || slot >= static_cast<int32_t>(kSaveSlotCount)) {
        return false;
    }
    if (slot >= 0 && !manager->StartSaveChapter(slot)) {
        return false;
    }
    SaveDataRecord* live = manager->GetSaveData();
    live->Set<uint32_t>(save_offset::kWallet + wallet_offset::kPlaySeconds, 0);
    live->Set<uint32_t>(save_offset::kWallet + wallet_offset::kPlayFrames, 0);
    if (flag) {
        manager->ForgetLastUsedSlot();
    }
    return true;
}
