// Operations on the live save record's parts: story slots and goal entries, the event-state block,
// the progress block, the item stock, gimmick and access-point records, and the bonus arrays.
#pragma once

#include <cstdint>

class SaveDataRecord;

// Story slots 0..63 (12 bytes: s16 id, s16 story record, s16 next-story record, state byte at 8).
int32_t GetStoryRecord(const SaveDataRecord* save, int32_t slot);
int32_t GetNextStoryRecord(const SaveDataRecord* save, int32_t slot);
void SetStoryRecord(SaveDataRecord* save, int32_t slot, int32_t value);
void SetNextStoryRecord(SaveDataRecord* save, int32_t slot, int32_t value);
bool IsStorySlotValid(const SaveDataRecord* save, int32_t slot);
// On a 12-byte story slot (or a record with the same head): the s16 id when byte 8 is 0..63, else -1.
int32_t GetRecordIdIfValid(const uint8_t* record);
void SetRecordId(uint8_t* record, int32_t value);
// The record's body after its 8-byte head.
uint8_t* GetRecordBody(uint8_t* record);
// The five sub-goal entries to stage -1, position 0, state 0, text -1.
void ResetSaveStoryRecords(SaveDataRecord* save);

// The event-state block (3,072 bytes) and its present and final bytes; the scenario snapshot area is
// the same block with the 32-bit word after it.
void ClearEventStateBlock(uint8_t* block);
void ClearScenarioSnapshotArea(uint8_t* block);

// Progress block (starting with the scenario block): flags 0..36, 480 event records, the away set.
bool TestProgressFlag(const uint8_t* progress, int32_t flag);
void SetSystemSwitch(uint8_t* progress, int32_t flag, bool on);
int32_t GetEventRunCount(const uint8_t* progress, int32_t index);
void SetEventRunCount(uint8_t* progress, int32_t index, int32_t count);
bool IsEventFired(const uint8_t* progress, int32_t index);
void SetEventFired(uint8_t* progress, int32_t index, bool on);
bool IsEventListed(const uint8_t* progress, int32_t index);
void SetEventListed(uint8_t* progress, int32_t index, bool on);
bool IsEventValid(const uint8_t* progress, int32_t index);
void SetEventValid(uint8_t* progress, int32_t index, bool on);
int32_t GetScenarioBlockId(const uint8_t* progress);
void SetScenarioBlockId(uint8_t* progress, int32_t id);
bool TestAwayBit(const uint8_t* progress, int32_t character);
void SetAwayBit(uint8_t* progress, int32_t character, bool on);

// Item stock (u16 counters: weapons 500, armour 200, accessories 180, items 1650).
enum E_STOCK_KIND : int32_t {
    E_STOCK_KIND_WEAPON = 0,
    E_STOCK_KIND_ARMOR = 1,
    E_STOCK_KIND_ACCESSORY = 2,
    E_STOCK_KIND_ITEM = 3,
};
inline constexpr int32_t kStockCap = 99;
// Adds up to the cap; ids beyond the kind's table and kinds outside 0..3 are ignored.
void AddItemStock(uint8_t* stock, int32_t kind, int32_t id, int32_t count);
void RemoveItemStock(uint8_t* stock, int32_t kind, int32_t id, int32_t count);
// The count (at most 99); for weapons, armour and accessories with `includeWorn` also the pieces the
// 16 characters of `save` wear. 0 for ids or kinds outside the tables.
int32_t GetItemStock(const uint8_t* stock, int32_t kind, int32_t id, bool includeWorn,
                     const SaveDataRecord* save);
// Hook run when the item stock changes (the request checker of belongings sets it).
using BelongingsChangedHook = void (*)();
void SetBelongingsChangedHook(BelongingsChangedHook hook);

// Gimmick save records by stage (counts per stage, records in stage order) and access points.
int32_t GetStageGimmickRecordCount(int32_t stage);
int32_t GetStageGimmickRecordStart(int32_t stage);
uint8_t* GetGimmickSaveRecord(SaveDataRecord* save, int32_t stage, int32_t number);
uint8_t* GetAccessPointRecord(SaveDataRecord* save, int32_t row);
// The row's record when it is free or already holds that stage and value; else null.
uint8_t* FindAccessPointRecord(SaveDataRecord* save, int32_t row, int32_t stage, int32_t value);

// Bonus arrays: 300 base and 300 added values in hundredths.
inline constexpr int32_t kBonusCount = 300;
struct S_BONUS_ARRAYS {
    int32_t base[kBonusCount];
    int32_t added[kBonusCount];
};
struct S_BONUS_SET {
    S_BONUS_ARRAYS arrays;
    uint8_t locked;
};
struct UnitStatusSnapshot {
    S_BONUS_ARRAYS arrays;
    uint8_t completed;
};
bool HasBonus(const S_BONUS_ARRAYS* arrays, int32_t n);
int32_t GetBonusTotal(const S_BONUS_ARRAYS* arrays, int32_t n);
float GetBonusTotalF(const S_BONUS_ARRAYS* arrays, int32_t n);
void AddCounterArrays(S_BONUS_SET* set, const S_BONUS_ARRAYS* arrays);
void InitBonusSet(S_BONUS_SET* set);
void ClearUnitStatusSnapshot(UnitStatusSnapshot* snapshot);
void ResetUnitStatusSnapshot(UnitStatusSnapshot* snapshot);
void FinishUnitStatusSnapshot(UnitStatusSnapshot* snapshot);
void ClearAddedBonuses(S_BONUS_ARRAYS* arrays);
// type < 300 with a bonus row: added += value x 100 when the row's byte 3 is set, else added = value x 100.
void AddUnitBonus(S_BONUS_ARRAYS* arrays, int32_t type, int32_t value);

// Game flags 0..254 (flag set 0 of the flag words).
void SetGameFlag(SaveDataRecord* save, int32_t flag, bool on);
bool TestGameFlag(const SaveDataRecord* save, int32_t flag);
// For id 37 bit 0 of the system record's flag byte; every other id answers false.
bool HasSystemFlag(const uint8_t* systemRecord, int32_t id);
// Whether line `id` (0..5999) of speech type 0 or 2 has been read.
struct S_TALK_LINE {
    int32_t type;
    int32_t id;
};
bool IsTalkLineRead(const SaveDataRecord* save, const S_TALK_LINE& line);
void MarkTalkLineRead(SaveDataRecord* save, const S_TALK_LINE& line);
// In the 20 id triples, every id of 800 or above becomes -1 with value 0 and -1.
void DropInvalidRecordIds(uint8_t* records);
// Character 0..15 joins: flag bit 0, gauges filled (unless the event gate holds), and with `add` a free
// position of the selected line-up. False when it had joined already.
bool JoinCharacter(SaveDataRecord* save, int32_t character, bool add, bool eventGate = false);
