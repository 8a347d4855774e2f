// Lookups by id of the often-consulted tables, clamped field readers and indexed readers of row records,
// and the unit-type helpers.
#pragma once

#include <cstdint>

#include "game/data/addin_tables.h"

class SaveDataRecord;

// Lookups by id (null when the table is missing, the id out of range or without a row).
CBandFixData* GetBandFixData(int32_t id);
CEyeDirectionData* GetEyeDirectionData(int32_t id);
CFaceAspectData* GetFaceAspectData(int32_t id);
CGeneralSpeechFixData* GetGeneralSpeechFixData(int32_t id);
CItemFixData* GetItemFixData(int32_t id);
CPlayingRewardFixData* GetPlayingRewardFixData(int32_t id);
CRealSpeechTalkFixData* GetRealSpeechTalkFixData(int32_t id);
CRewardFixData* GetRewardFixData(int32_t id);
CSpeechTalkFixData* GetSpeechTalkFixData(int32_t id);
CSystemTalkFixData* GetSystemTalkFixData(int32_t id);
CPlayableCharacterFixData* FindPlayableCharacterByIndex(int32_t index);

// Field readers: the value brought into its range written to the slot; the slot returned. A null row
// gives the range's lower bound.
int16_t* GetRowShort10Clamped(const CWeaponFixData* row, int16_t* slot);
int16_t* GetRowShort12Clamped(const CArmorFixData* row, int16_t* slot);
int32_t* GetBandLevelThreshold(const CBandLevelFixData* row, int32_t* slot);
int32_t* ReadClampedThreshold(const CBandLevelFixData* row, int32_t* slot);
int32_t* GetRowIntClamped(const CPlayingRewardFixData* row, int32_t* slot);
int16_t* GetRowLevelClamped(const CUmbraneFixData* row, int16_t* slot);
int16_t* GetRowSecondLevelClamped(const CUmbraneFixData* row, int16_t* slot);
// s32 at 0 / 100 when the byte at 28 is 1, else 0.
float GetSkillRateValue(const CSkillFixData* row);

// Band progress record: unlocked bands 0..499 and the point count.
struct S_BAND_PROGRESS_RECORD {
    uint32_t unlocked[16];
    int32_t points;
};
int32_t* GetBandPoints(const S_BAND_PROGRESS_RECORD* record, int32_t* slot);

// Indexed readers: element `index`, or the out-of-range value given.
int32_t GetRewardSlotValue(const CRewardFixData* row, int32_t index);        // 0
int32_t GetPrivilegeSlotKind(const CPrivilegeFixData* row, int32_t index);   // 255 (also for a kind above 6)
int32_t GetPrivilegeSlotFirst(const CPrivilegeFixData* row, int32_t index);  // -1
int32_t GetPrivilegeSlotSecond(const CPrivilegeFixData* row, int32_t index); // -1
int32_t GetGayaStageValue(const CGayaFixData* row, int32_t index);           // 0
int32_t GetConditionValue(const CConditionData* row, int32_t index);         // -1 (values unsigned)
int32_t GetBodyModelValue(const CBodyModelResourceData* row, int32_t index); // -1
int32_t GetGayaGroupPointX(const CGayaGroupFixData* row, int32_t index);     // 0
int32_t GetGayaGroupPointY(const CGayaGroupFixData* row, int32_t index);     // 0
int32_t GetGayaGroupPointZ(const CGayaGroupFixData* row, int32_t index);     // 0
int32_t GetGayaGroupThreshold(const CGayaGroupFixData* row, int32_t index);  // 0
int32_t GetGayaGroupStageId(const CGayaGroupFixData* row, int32_t index);    // -1
int32_t GetGayaVoiceGroupValue(const CGayaVoiceGroupFixData* row, int32_t index); // -1
// The 16 shop selection entries of a save record.
int32_t GetSavedPick(const SaveDataRecord* record, int32_t index); // -1

// Unit types.
CUnitTypeFixData* FindUnitTypeData(int32_t character, int32_t variant);
// The category (s16 at 10) of a unit type 0..699; -1 without a row.
int32_t GetUnitTypeCategory(int32_t unitTypeId);
bool IsUnitTypeKind5(int32_t unitTypeId);
bool IsMobUnitType(int32_t unitTypeId);
bool IsUnitTypeClass5(int32_t unitTypeId);
// Bit 2 of the row's first byte.
bool IsMustDefeatUnitType(int32_t unitTypeId);
// Bit 12 of the row's flag word.
bool IsCautionUnitType(int32_t unitTypeId);
// True when the unit type's category is 2 (what a unit's type-kind-2 test answers).
bool IsUnitTypeKind2(int32_t unitTypeId);
