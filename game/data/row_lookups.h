// Lookups and row readers that the game systems ask of the tables: rows by id of the condition, weapon,
// skill, armour, unit-parameter, gimmick-type, stage and stage-connect tables; gimmick type chains,
// scenario file ids, speech row fields, recipes, voice patterns, the story step rows, orbital manoeuvre
// waypoints and the personal data's part entries.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "game/data/addin_tables.h"
#include "game/data/lineup.h"

class CAttachData;
class CUnit;
class CPartsParamData;
class CPersonalData;
class CPlayableCharaSaveData;
struct S_BOND_RECORD;

// Rows by id; null when the table is missing, the id out of its range or without a row.
CConditionData* GetConditionRow(int32_t id);               // 0..499
CRewardFixData* GetItemRecord(int32_t id);                 // 0..2199 (2199: the umbrane drop template)
CWeaponFixData* LookupIdTable500(int32_t id);              // 0..499
CSkillFixData* LookupIdTable700(int32_t id);               // 0..699
CArmorFixData* GetArmorFixData(int32_t id);                // 0..199
CUnitParamFixData* GetUnitParamFixData(int32_t id);        // 0..799
CGimmickTypeFixData* GetGimmickTypeRowById(int32_t id);    // 0..199
CStageFixData* GetStageFixRow(int32_t id);                 // 0..199
CStageConnectFixData* FindStageConnectRowById(int32_t id); // 0..599
CSafeRoomFixData* LookupTableEntryById(int32_t id);        // 0..199
CPlayingRewardFixData* GetMasterArtsEntry(int32_t index);  // 0..255
// Any table's row by id through its id map.
template <typename Table> auto* FindRowById(int32_t id) {
    using Row = std::remove_pointer_t<decltype(std::declval<Table&>().GetAt(0))>;
    using Id = decltype(std::declval<const Row&>().GetId());
    Table* table = Table::GetInstance();
    return table != nullptr ? table->FindById(static_cast<Id>(id)) : nullptr;
}

// The item model table: the scale (u8 at 6, in tenths) of model 0..169; -1 without a row.
int32_t GetItemModelScale(int32_t model);

// The story step rows walked by the game progress: the row at position 0..63 of the story table in
// table order; null above 63, without a table or past its rows.
CStoryFixData* GetProgressTableEntry(CAllStoryFixData* table, int32_t index);

// Stage rows: the stage group / treasure set (s8 at 38) of a stage id; -1 without a row.
int32_t GetStageRowField38(int32_t stage);

// Gimmick types: flag word u32 at 72; parent type u16 at 2 (0..199); kind s16 at 12 (99: the
// parent's); save kind s16 at 14 (0..5, other values: the parent's). A chain ends at a parent without
// a row (or after 200 steps, so a looped chain ends too).
// Bit n (0..31) of the flag word; flags 0, 1 and 5 are answered by the last existing ancestor.
bool GimmickTypeHasFlag(const CGimmickTypeFixData* row, int32_t flag);
bool GimmickKindHasFlag(const CGimmickTypeFixData* row, int32_t flag);
// The kind, taken from the parents while it is 99; -1 for a null row.
int32_t GetGimmickKind(const CGimmickTypeFixData* row);
// The save kind 0..5 of the row or its nearest ancestor that has one; -1 when none has.
int32_t GimmickTypeSaveKind(const CGimmickTypeFixData* row);

// Scenario files: 13003 + the battle row's s16 file number at 36, 12503 + the chapter row's s16 file
// number at 38; -1 for a null row or a negative number.
int32_t GetBattleScenarioFileId(const CBtlFixData* row);
int32_t GetChapterScenarioFileId(const CBtlSnFixData* row);
// Stage id of entry j of a chapter row (see GetStoryRowStage).
int32_t GetBtlSnStage(const CBtlSnFixData* row, int32_t entry);
// The movie row's flag byte (at 2) is 1.
bool IsMovieFlagged(const CMovieFixData* row);

// Speech rows by speech type: 0 speech talk, 1 general speech, 2 real speech talk, 6 system talk.
// Speaker s16 at 2 (all four), variant s16 at 6 (not for type 1), voice s16 at 8 (at 6 for type 1).
// Type 3 is the talk runtime's record, not a table: -1, as for other types and missing rows.
int32_t GetSpeechSpeaker(int32_t type, int32_t id);
int32_t GetSpeechVariant(int32_t type, int32_t id);
int32_t GetSpeechVoice(int32_t type, int32_t id);

// Recipe rows: five ingredient item ids (s16 at 14 + 2k) and their required counts (u8 at 24 + k).
// The ingredient is -1 when k is outside 0..4 or the id outside 0..1649; the count 0 outside 0..4.
int32_t GetRecipeIngredient(const CRecipeFixData* row, int32_t k);
int32_t GetRecipeRequiredCount(const CRecipeFixData* row, int32_t k);

// Playable-character voice pattern rows: greeting (s16 at 2 + 2i), quantity (8 + 2i) and after-cook
// (14 + 2i) voices i = 0..2; -1 outside or for a null row.
int32_t GetGreetingVoice(const CVoicePatternPlayableFixData* row, int32_t i);
int32_t GetQuantityVoice(const CVoicePatternPlayableFixData* row, int32_t i);
int32_t GetAfterCookVoice(const CVoicePatternPlayableFixData* row, int32_t i);

// Save-record readers: a character record's level and the bond points, copied to the caller's slot
// (0 for a null record).
uint16_t* CopyLevelField(const CPlayableCharaSaveData* record, uint16_t* slot);
uint16_t* GetCharacterLevel(const CPlayableCharaSaveData* record, uint16_t* slot);
int32_t GetBondPoints(const S_BOND_RECORD* record);

// Condition rows: the hit effect ids are not kept by the table; both outputs given read -1.
void GetConditionHitEffectId(const CConditionData* row, int32_t* id, int32_t* secondId);

// Personal data part entries: a model point's offset (its first three s16 values) as floats; a hit
// part's current durability (the runtime copy that starts at the maximum, record word 8) moved by an
// amount and kept within 0..maximum.
void GetPartEntryOffset(const CAttachData* entry, float out[3]);
void ChangePartDurability(CPartsParamData* entry, int32_t amount);

// Difficulty scaling by the difficulty row (s16 at 2 stat add, 4 stat percent, 6 attack percent, 8
// defence percent, 10 HP add, 12 HP percent, 14 boss HP add, 16 boss HP percent) that the save's
// difficulty (option byte, 0..3) selects: (value + add) x percent / 100 for stats and HP, value x
// percent / 100 for attack and defence. The value unchanged without save data or row.
enum class E_DIFFICULTY_SCALE : int32_t { STAT, ATTACK, DEFENSE, HP };
int32_t ScaleByDifficulty(E_DIFFICULTY_SCALE kind, int32_t value, bool boss = false);

// Spread of a condition amount: r = |amount x Q / 100| (Q1, u16 at 10; the periodic form Q3 at 14),
// result = amount + draw - r with draw in 0..2r from random stream 6 (salt 0); a positive amount never
// gives less than 1. The unit does not change the result. Without a random function the draw is r.
using ConditionRandomFunction = int32_t (*)(int32_t stream, int32_t range, int32_t salt);
void SetConditionRandomFunction(ConditionRandomFunction function);
int32_t RandomSpread(const CConditionData* row, int32_t amount, const CUnit* unit);
int32_t RandomSpreadPeriodic(const CConditionData* row, int32_t amount, const CUnit* unit);

// Bit id (0..31) of the battle-music unlock mask of the live save record; false without it.
bool IsBattleMusicUnlocked(int32_t id);

// Sound-cue record numbers by unit-type key 0..500: s16 at 110 of the body-model row of that key; -1
// without a row or for another key.
class CUnitTypeSeCueTable {
public:
    static int32_t GetCue(int32_t key);
};

// Users of the personal data of a unit: the unit key's unit type (its unit-type id, else the type of
// its character and variant) names a body model (s16 at 12 of the unit-type row), whose row names the
// personal id (s16 at 0) and the second id (s16 at 6). AddUser adds a user of that personal data
// (reading its two files on the first use); RemoveUser drops one. False when the chain has no row, 60
// personal rows are held or an id is out of range.
class CharaProfileTable {
public:
    static bool AddUser(const S_UNIT_KEY& key);
    static bool RemoveUser(const S_UNIT_KEY& key);
};

// Actors are indexed 0..109 among the unit slots; the actor system tells the unit key of the unit an
// actor holds (false when it holds none).
using ActorIndex = int32_t;
inline constexpr ActorIndex kActorUnitSlots = 110;
using ActorUnitKeyQuery = bool (*)(ActorIndex actor, S_UNIT_KEY* key);
void SetActorUnitKeyQuery(ActorUnitKeyQuery query);
// The personal row (character record: collision parts, points, lock-on entries) of the unit an actor
// holds, through its unit type's body model; null for an index outside 0..109, without the query, or
// when the chain has no row or the personal id is not held.
CPersonalData* GetActorUnitRecord(ActorIndex actor);

// The unit system tells which unit type a unit has (its unit-type id, -1 for none); without it no unit
// has one.
using UnitTypeOfUnitQuery = int32_t (*)(const CUnit* unit);
void SetUnitTypeOfUnitQuery(UnitTypeOfUnitQuery query);
// Stance column of a unit: 2 when its unit-type row's mode is 2; for a unit of category 1 or 4 the flag
// as 1 or 0; else -1 (also without a unit type).
int32_t SelectStanceColumn(const CUnit* unit, bool flag);
// Resistance 0..100 of a unit against a condition: the condition's type row must have resistance use 0
// (the chance check; second form: 1, the duration) and an index of at most 19; the value is that index
// of the unit type's resistance row. A value above 100 reads as 0; with flags C 0x20 anything below 100
// reads as 0. 0 without a unit, unit type or row.
int32_t GetUnitConditionRate(const CConditionData* row, const CUnit* unit);
int32_t GetUnitConditionRate2(const CConditionData* row, const CUnit* unit);
