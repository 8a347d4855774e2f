// Values derived from a playable character's save record: the unit status snapshot with the bonuses of
// its equipment and carried umbrane, and the stat bases from the growth tables.
#pragma once

#include <cstdint>

#include "game/data/save_record_ops.h"

class CPlayableCharaSaveData;

// Resets the snapshot and fills its base bonuses (hundredths) from the character's equipped weapon,
// armour and accessory rows (one {s16 bonus kind, s16 value} pair each: weapon row 26, armour row 14,
// accessory row 10; kinds outside 0..299 ignored), then marks it complete. Answers its bonus arrays;
// null for a null record or snapshot.
S_BONUS_ARRAYS* BuildUnitStatusSnapshot(const CPlayableCharaSaveData* record, UnitStatusSnapshot* snapshot);
// Bonus total (whole units) of a kind for playable character 0 of the live record; 0 without one.
int32_t GetFirstCharacterBonus(int32_t kind);

enum E_CHARA_STAT : int32_t {
    E_CHARA_STAT_STRENGTH = 0,
    E_CHARA_STAT_VITALITY = 1,
    E_CHARA_STAT_INTELLIGENCE = 2,
    E_CHARA_STAT_AGILITY = 3,
    E_CHARA_STAT_LUCK = 4,
    E_CHARA_STAT_HP = 5,
    E_CHARA_STAT_SP = 6,
};
// Stats 0..4: the growth value of the stat table at the character's level in the character's column
// (character index 0..15); HP and SP: `CalcBaseMaxHP` / `CalcBaseMaxSP`. 0 for other stats.
int32_t GetCharaStatBase(const CPlayableCharaSaveData* record, int32_t stat);
int32_t GetCharaStrengthBase(const CPlayableCharaSaveData* record);
int32_t GetCharaVitalityBase(const CPlayableCharaSaveData* record);
int32_t GetCharaIntelligenceBase(const CPlayableCharaSaveData* record);
int32_t GetCharaAgilityBase(const CPlayableCharaSaveData* record);
int32_t GetCharaLuckBase(const CPlayableCharaSaveData* record);
int32_t GetCharaHpBase(const CPlayableCharaSaveData* record);
int32_t GetCharaSpBase(const CPlayableCharaSaveData* record);
