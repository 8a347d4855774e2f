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

// One of the nine 16-bit values of a weapon pattern row (at 2 + 2i); -1 beyond 8.
int32_t GetRowShortByIndex(const CWeaponPatternData* row, int32_t index);
// Affinity code i (0..14, s8 at 28 + i) of a unit parameter row is 1, 2, 3 or 4.
bool RowAttributeCodeIs1(const CUnitParamFixData* row, int32_t index);
bool IsEntryStateTwo(const CUnitParamFixData* row, int32_t index);
bool RowAttributeCodeIs3(const CUnitParamFixData* row, int32_t index);
bool RowAttributeCodeIs4(const CUnitParamFixData* row, int32_t index);
// Stage id of entry 0..15 of a chapter row (s16 at 4 + 2i); entry -1: the entry named by the row's
// default index (s8 at 42); -1 above 15 or without one.
int32_t GetStoryRowStage(const CBtlSnFixData* row, int32_t entry);
// The index-th (0..19) band id of a band-panel row (s16 at 2 + 2i); -1 above 19.
int32_t GetBandPanelId(const CBandPanelFixData* row, int32_t index);
// One of the row's three button-slot bytes (2, 3, 4) names the slot 0..31.
bool CommandGuideHasSlot(const CCommandGuideFixData* row, int32_t slot);
// The playable row 0..15 has flag 0x1.
bool IsLeadCharacter(int32_t character);
