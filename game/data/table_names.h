// The names the game systems give some tables: each is the table that holds those rows (see the table
// of names in docs/game-data.md).
#pragma once

#include "game/data/addin_tables.h"
#include "game/data/data_tables.h"
#include "game/data/game_param_blocks.h"
#include "game/data/personal_data.h"

using UnitTypeTable = CAllUnitTypeFixData;
// Tables of rows reached by id through a slot map (rows in use counted, a missing id answers null).
template <typename Row, typename Id, int Capacity, int IdRange>
using LookupIdTable = IAllAddInDataBase<Row, Id, Capacity, IdRange>;
// The values of a weapon id come from the pattern row its weapon row names (`GetWeaponPatternValue`).
using WeaponPatternTable = CAllWeaponPatternData;
using UnitConditionDataTable = CAllConditionData;
using ItemModelTable = CAllItemModelResourceTable;
// Rows by modifier id 0..127, each with two (kind, value) pairs.
using ModifierTable = CAllActionSkillBonusFixData;
// Weapon rows of four slots; each slot names a `CAllBukataPartsData` row.
using WeaponTable = CAllBukataData;
// The character records: their joint sub-table holds the collision parts.
using CharaCollisionPartTable = CAllPersonalData;
using CharaCollisionPart = CJointData;
// The fifteen integer blocks; the system parameter table is block 1, the game parameter table and the
// fixed parameter table's integers block 2, the game constants and the game tuning table block 3.
using SystemParameterTables = CGameParamBlocks;
using SystemParameterTable = CGameParamBlocks;
using GameParameterTable = CGameParamBlocks;
using GameParamArrays = CGameParamBlocks;
using GameConstants = CGameParamBlocks;
using GameTuningTable = CGameParamBlocks;
using CFixedParameterTable = CGameParamBlocks;
