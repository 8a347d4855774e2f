// Readers of table rows asked by the game systems: reward candidates and components, weapon patterns and
// models, item use values, skill and condition fields, stage connections and unit-type tests.
#pragma once

#include <cstdint>

#include "game/data/addin_tables.h"

// Reward rows: five candidates (s16 reward kind at 2i, s16 weight at 10 + 2i) and five components
// ({s16 id, s16 chance in ten-thousandths, u8 kind, u8 spare} at 48 + 6i).
int32_t GetBaseStatByIndex(const CRewardFixData* row, int32_t index);       // -1 past 4
int32_t GetRewardEntryWeight(const CRewardFixData* row, int32_t index);     // 0 past 4
int32_t GetRewardComponentKind(const CRewardFixData* row, int32_t index);   // -1 past 4; 20 and more: none
int32_t GetRewardComponentChance(const CRewardFixData* row, int32_t index); // 0 past 4
int32_t GetRewardComponentId(const CRewardFixData* row, int32_t index);     // 0 past 4

// Weapon patterns: the weapon row's s16 pattern key (22) names a pattern-change row (id = key), whose
// s16 at 2 + 2v gives the pattern row id (0..549) for variant v (0..15); that row's value of a stat
// slot 0..8. -1 when a table, the mapping or the row is missing.
int32_t GetWeaponPatternRowId(const CWeaponFixData* weapon, int32_t variant);
int32_t GetWeaponPatternValue(const CWeaponFixData* weapon, int32_t slot, int32_t variant);
// Models of a weapon for an owner value (the variant): the number of leading slots holding a value
// of 0 or more, 0 without a pattern; and the value of slot 0..8, -1 when none.
int32_t GetWeaponModelCount(const CWeaponFixData* weapon, int32_t owner);
int32_t GetWeaponModelValue(const CWeaponFixData* weapon, int32_t index, int32_t owner);

// Item rows: use kind u8 at 27, five s16 values at 28 + 2i. The slot's value when the use kind is 0,
// 1 or 2..3 respectively; -1 otherwise or for slots outside 0..4.
int32_t GetItemEffectIds(const CItemFixData* row, int32_t slot);
int32_t GetItemSkillIds(const CItemFixData* row, int32_t slot);
int32_t GetItemParams(const CItemFixData* row, int32_t slot);

// Skill rows: cast-voice group byte at 30; 1 is the second group.
bool IsSkillRowMagic(const CSkillFixData* row);
// Condition rows: Q1 (u16 at 10), the id of a linked condition (valid 0..499).
int32_t GetLinkedConditionId(const CConditionData* row);
// Stage-connect rows: s16 stage at 2, s16 connect id at 4. The first row of the pair; null when none.
CStageConnectFixData* FindStageConnectRow(int32_t stage, int32_t connectId);

// Unit types of (character, variant): category (s16 at 10) equals 1..5; kind (u16 at 16) is 4.
bool IsUnitDataOfCategory(int32_t character, int32_t variant, int32_t category);
bool IsUnitTypeKind4(int32_t character, int32_t variant);
// The character id (0..369) is that of a playable row 0..15 (s16 at 2) with flag 0x01.
bool IsPlayableCharaFlagged(int32_t character);
