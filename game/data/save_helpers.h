// Smaller parts of the live save record and their operations: the option block's other names, feature
// flags, area state, names, story work sections, selections, party helpers and the save-now request.
#pragma once

#include <cstdint>

#include "game/data/save_record.h"

class CSaveDataManager;
class CPlayableCharaSaveData;

// The live save record as the other systems name it.
using CSaveSlotRecord = SaveDataRecord;

// The option block under the names its readers give it (the same 96 bytes).
struct SaveSystemOptions {
    uint8_t bytes[kOptionBlockSize];
};
using SaveSettingsRecord = SaveSystemOptions;
// The running manager's option block; null without a manager.
SaveSystemOptions* GetSaveSystemOptions();
// 0/1 option bytes (1 above 1, 0 when negative): control option (byte 38), captions (byte 19).
int32_t SaveDataControlOption(const uint8_t* options);
int32_t GetCaptionOption(const uint8_t* options);
// Camera speed (byte 28) and camera speed in action state 95 (byte 30): 0..4, -1 from 5.
int32_t GetCameraSpeedOption(const uint8_t* options);
int32_t GetActionCameraSpeedOption(const uint8_t* options);
// The battle-music selection byte (55) is 1..31.
bool IsBattleMusicSelected(const uint8_t* options);

// Movie bytes of the save's system record (abs 1968): bit 0 is set when movie 37 starts.
class SaveProgressRecord {
public:
    explicit SaveProgressRecord(SaveDataRecord* save) : m_save(save) {}
    void MarkMovieStarted(int32_t movie);
    bool IsMovieStarted(int32_t movie) const;

private:
    SaveDataRecord* m_save;
};

// Two 32-bit feature flag words at abs 470548.
struct S_FEATURE_FLAGS {
    uint32_t featureFlagsA; // 1 baton touch, 2 skill suggestion, 3 harisen recover, 5 gimmick suggestion, ...
    uint32_t featureFlagsB; // 6 skill support, 8 auto recover
};
S_FEATURE_FLAGS* GetFeatureFlags(SaveDataRecord* save);

// The current area index (s8, abs 468148) and one 16-bit flag word per area 0..99 (abs 470556).
class SaveAreaState {
public:
    explicit SaveAreaState(const SaveDataRecord* save) : m_save(save) {}
    int32_t GetCurrentArea() const;
    // 0 for areas outside 0..99 or without a record.
    uint32_t GetAreaWord(int32_t area) const;
    bool TestAreaBit(int32_t area, int32_t bit) const;

private:
    const SaveDataRecord* m_save;
};
void SetAreaBit(SaveDataRecord* save, int32_t area, int32_t bit, bool on);

// An empty stub on which the reward steps call their usability test.
bool AlwaysTrue(const void* record);
// Sub-goal record 0..4 (32 bytes at abs 800 + 32 i); null outside.
uint8_t* GetSlotEntry(SaveDataRecord* save, int32_t index);
// The live record's safe-room byte of a room below 200 is 1.
bool IsSafeRoomUnlocked(int32_t room);

// Two lists of six s16 ids (-1 free): puts the id into the first free slot of list 0 or 1 unless it
// is there already.
void AddEventPair(int16_t* lists, int32_t list, int32_t id);
// Chapter status byte 0..9 of the progress block (+10860, abs 551448).
void SetSaveChapterStatusByte(uint8_t* progress, int32_t index, int32_t value);
int32_t GetSaveChapterStatusByte(const uint8_t* progress, int32_t index);
// System block (abs 470468): two lists of six s16 section ids, then 200 section bits. Clears the bits,
// then sets those of the ids 0..199 in the first `count` (0..6) entries of both lists.
void SetSaveSections(uint8_t* system, int32_t count);
bool TestSaveSection(const uint8_t* system, int32_t section);

// Progress record (wallet +12: s32 current, s32 before the battle).
struct ProgressRecord {
    int32_t current;
    int32_t beforeBattle;
};
ProgressRecord* GetProgressRecord(SaveDataRecord* save);
// Adds to the current value, kept within 0..99,999,999.
void AddProgressExperience(ProgressRecord* record, int32_t amount);

// Ends the timed effect (abs 470545) when its countdown byte (470544) has reached 0.
void EndTimedEffect(SaveDataRecord* save);
// When the battle-preparation byte is 0: the 1000 per-battle countdown bytes to 0, the byte to 1.
void PrepareBattleData(SaveDataRecord* save);

// Selection record: s32 current entry, six s16 entries. Entries 1..3 become -1; a current selection
// among them is deselected (-1) first.
void ClearSaveSelectionEntries(uint8_t* selection);

// Name record (abs 470400): language byte, 3 spare, two 32-byte fields.
const char* GetCustomNameOrDefault(const uint8_t* names);
const char* GetCustomSubNameOrDefault(const uint8_t* names);
// Copies a text of at most 31 bytes plus its terminator and marks the record with the text language;
// longer texts (and null) are ignored. True when copied.
bool SetCustomName(uint8_t* names, const char* text);
bool SetCustomSubName(uint8_t* names, const char* text);
// Message-table rows of the default names.
inline constexpr int32_t kDefaultNameRow = 808;
inline constexpr int32_t kDefaultSubNameRow = 809;

// Story work section (the scenario block at abs 540588): chain position s32 at +84, 480 entries.
int32_t GetStoryChainPosition(const uint8_t* section);
void SetStoryChainPosition(uint8_t* section, int32_t position);
// Chain position -1, entries cleared, flags 0, version stamp current, away set 0, data id none.
void ResetStoryWorkSection(uint8_t* section);

// Party helpers on the party block (abs 539320).
// Moves the member at `from` to `to` (0..3) of a line-up (above 5: the selected one), the members
// between shifting by one. False for positions outside 0..3 or an empty `from`.
bool MovePartySlot(uint8_t* block, int32_t preset, int32_t from, int32_t to);
// Character k (< 16) carries the separated bit (u16 at +56).
bool IsCharacterSeparated(const uint8_t* block, int32_t character);
void SetCharacterSeparated(uint8_t* block, int32_t character, bool on);
// Before a jail entry: line-up 0 current, both controlled slots on position 0, re-form byte cleared.
void PreparePartyForJail(uint8_t* block);

// State of a party unit (the unit pool sets the query; without it nothing is stored).
struct S_PARTY_UNIT_STATE {
    int32_t character; // 0..15
    float hp, maxHp, sp, maxSp, gauge;
};
using PartyUnitStateQuery = bool (*)(int32_t slot, S_PARTY_UNIT_STATE* state);
void SetPartyUnitStateQuery(PartyUnitStateQuery query);
// For the four party slots, copies each unit's state into its character record (gauges kept within
// their bounds).
void StoreSavePartyEntries(SaveDataRecord* save);
// On: the character joins (`JoinCharacter` with the event gate); off: it leaves (flag bit 0 cleared).
// True when the record changed.
bool RefreshCharacterRecord(SaveDataRecord* save, int32_t character, bool on, bool eventGate);

// Writer of the save file (the save-data job sets it); without it nothing is written.
using SaveWriteRequest = bool (*)(CSaveDataManager* manager);
void SetSaveWriteRequest(SaveWriteRequest request);
// Stores the live record into the current slot (1..9) and asks the writer; true when the writer took
// the request. The manager's save-done mark follows the answer.
bool SaveNow(CSaveDataManager* manager);
// A new play record: slot 0..9 becomes current (-1 keeps it), play seconds and frames restart; with
// `flag` the last-used slot is forgotten. False without a manager or for another slot.
bool StartNewPlayRecord(CSaveDataManager* manager, int32_t slot, bool flag);
