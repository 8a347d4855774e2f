// The bond (band) record of the save record and its operations: band points and levels, acquiring
// band entries, panel and entry availability, and experience raised by the save's bonuses.
#pragma once

#include <cstdint>

class SaveDataRecord;

// At abs 470320 of the live record (80 bytes).
struct S_BOND_RECORD {
    uint32_t experience;
    uint32_t previousExperience;
    int32_t points;
    uint32_t conditionBits; // condition bits 0..31 named by kind-2 entry conditions
    uint32_t acquired[16];  // band entries 0..499
};
static_assert(sizeof(S_BOND_RECORD) == 80);

inline constexpr int32_t kBandEntryCount = 500;
inline constexpr int32_t kBandPanelCount = 50;
inline constexpr int32_t kBandLevelCount = 99;
inline constexpr int32_t kBandMaxExperience = 99999999;
// Bonus kinds (hundredths of a percent) that raise band experience and other experience.
inline constexpr int32_t kBandBonusKind = 51;
inline constexpr int32_t kExperienceBonusKind = 50;

S_BOND_RECORD* GetBondRecord(SaveDataRecord* save);
const S_BOND_RECORD* GetBondRecord(const SaveDataRecord* save);

// Band rows: s16 cost at 2, s16 kind at 4, two conditions {u8 kind at 6 + 4c, s16 value at 8 + 4c}
// (kind 0 none, 1 bond level at least the value, 2 condition bit `value` set).
int32_t GetBandCost(int32_t entry);
bool IsBandAcquired(const S_BOND_RECORD* record, int32_t entry);

// Level 0..98 from the experience (the highest band-level row whose threshold it reaches), -1 none.
int32_t GetBondLevel(const S_BOND_RECORD* record);
// Experience still needed for the next level (0 at the top or without a table).
int32_t GetBondExpToNext(const S_BOND_RECORD* record);
// Experience between the current and the next level (0 at the top or without a table).
int32_t GetBondLevelSpan(const S_BOND_RECORD* record);

// Adds points raised by the first playable character's band bonus percentage, capped at 99,999,999;
// every level reached adds that level row's bond points. Answers the number of levels gained.
int32_t AddBandPoints(S_BOND_RECORD* record, int32_t points);
// Adds the amount raised by the first playable character's experience bonus percentage (capped);
// the previous total keeps the value before.
void AddExperienceWithBonus(S_BOND_RECORD* record, int32_t amount);

// Acquire: when not yet acquired and the points reach the cost, pays the cost and sets the bit.
// Release: when acquired, gives the cost back and clears the bit. True when something changed.
bool AcquireBand(S_BOND_RECORD* record, int32_t entry, bool acquire);
// Both conditions of the entry hold; false for entries without a row.
bool IsBandEntryAvailable(const S_BOND_RECORD* record, int32_t entry);
// Panel p (0..49): open when the all-panels byte is set; else panels 10..13 need game flag 28, panel
// 27 game flag 16, the others are open.
bool IsBandPanelOpen(const SaveDataRecord* save, int32_t panel);
// Points above 0, game flag 9, and one open panel lists an entry not acquired, available and
// affordable.
bool HasLearnableBondSkill(const SaveDataRecord* save);
// For each kind-2 condition of band `band`'s row, sets that condition bit of the bond record.
void SaveBandOpened(SaveDataRecord* save, int32_t band);
// Grants the entry's kind-2 conditions and sets the game flag of the first panel that lists it (s16
// at 42 of the panel row, negative none), in the live record.
void UnlockBand(int32_t entry);
