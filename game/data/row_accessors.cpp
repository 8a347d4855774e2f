// Row lookups and accessors.
#include "game/data/row_accessors.h"

#include "game/data/save_record.h"

namespace {

template <typename Table, typename Id> auto* Lookup(int32_t id) {
    Table* table = Table::GetInstance();
    return table != nullptr ? table->FindById(static_cast<Id>(id)) : nullptr;
}

template <typename T> T Clamp(T value, T low, T high) {
    return value < low ? low : value > high ? high : value;
}

template <typename Row> const uint8_t* Bytes(const Row* row) {
    return row != nullptr ? row->GetBytes() : nullptr;
}

template <typename T> T At(const uint8_t* bytes, uint32_t offset) {
    return ReadRowField<T>(bytes, offset);
}

} // namespace

CBandFixData* GetBandFixData(int32_t id) {
    return Lookup<CAllBandFixData, E_BAND_ID>(id);
}
CEyeDirectionData* GetEyeDirectionData(int32_t id) {
    return Lookup<CAllEyeDirectionData, E_EYE_DIRECTION_ID>(id);
}
CFaceAspectData* GetFaceAspectData(int32_t id) {
    return Lookup<CAllFaceAspectData, E_FACE_ASPECT_ID>(id);
}
CGeneralSpeechFixData* GetGeneralSpeechFixData(int32_t id) {
    return Lookup<CAllGeneralSpeechFixData, E_GENERAL_SPEECH_ID>(id);
}
CItemFixData* GetItemFixData(int32_t id) {
    return Lookup<CAllItemFixData, E_ITEM_ID>(id);
}
CPlayingRewardFixData* GetPlayingRewardFixData(int32_t id) {
    return Lookup<CAllPlayingRewardFixData, E_PLAYING_REWARD_ID>(id);
}
CRealSpeechTalkFixData* GetRealSpeechTalkFixData(int32_t id) {
    return Lookup<CAllRealSpeechTalkFixData, E_SPEECH_TALK_ID>(id);
}
CRewardFixData* GetRewardFixData(int32_t id) {
    return Lookup<CAllRewardFixData, E_REWARD_ID>(id);
}
CSpeechTalkFixData* GetSpeechTalkFixData(int32_t id) {
    return Lookup<CAllSpeechTalkFixData, E_SPEECH_TALK_ID>(id);
}
CSystemTalkFixData* GetSystemTalkFixData(int32_t id) {
    return Lookup<CAllSystemTalkFixData, E_SYSTEM_TALK_ID>(id);
}
CPlayableCharacterFixData* FindPlayableCharacterByIndex(int32_t index) {
    CAllPlayableCharacterFixData* table = CAllPlayableCharacterFixData::GetInstance();
    return table != nullptr ? table->FindByIndex(index) : nullptr;
}

int16_t* GetRowShort10Clamped(const CWeaponFixData* row, int16_t* slot) {
    *slot = row != nullptr ? Clamp<int16_t>(At<int16_t>(Bytes(row), 10), 0, 9999) : 0;
    return slot;
}
int16_t* GetRowShort12Clamped(const CArmorFixData* row, int16_t* slot) {
    *slot = row != nullptr ? Clamp<int16_t>(At<int16_t>(Bytes(row), 12), 0, 9999) : 0;
    return slot;
}
int32_t* GetBandLevelThreshold(const CBandLevelFixData* row, int32_t* slot) {
    *slot = row != nullptr ? Clamp<int32_t>(At<int32_t>(Bytes(row), 0), 0, 99999999) : 0;
    return slot;
}
int32_t* ReadClampedThreshold(const CBandLevelFixData* row, int32_t* slot) {
    return GetBandLevelThreshold(row, slot);
}
int32_t* GetRowIntClamped(const CPlayingRewardFixData* row, int32_t* slot) {
    *slot = row != nullptr ? Clamp<int32_t>(At<int32_t>(Bytes(row), 0), 0, 99999999) : 0;
    return slot;
}
int16_t* GetRowLevelClamped(const CUmbraneFixData* row, int16_t* slot) {
    *slot = row != nullptr ? Clamp<int16_t>(At<int16_t>(Bytes(row), 10), 1, 99) : 1;
    return slot;
}
int16_t* GetRowSecondLevelClamped(const CUmbraneFixData* row, int16_t* slot) {
    *slot = row != nullptr ? Clamp<int16_t>(At<int16_t>(Bytes(row), 12), 1, 99) : 1;
    return slot;
}
float GetSkillRateValue(const CSkillFixData* row) {
    if (row == nullptr || At<uint8_t>(Bytes(row), 28) != 1) {
        return 0.0f;
    }
    return static_cast<float>(At<int32_t>(Bytes(row), 0)) / 100.0f;
}
int32_t* GetBandPoints(const S_BAND_PROGRESS_RECORD* record, int32_t* slot) {
    *slot = record != nullptr ? record->points : 0;
    return slot;
}

int32_t GetRewardSlotValue(const CRewardFixData* row, int32_t index) {
    return row != nullptr && index >= 0 && index < 5 ? At<int16_t>(Bytes(row), 22 + 4 * index) : 0;
}
int32_t GetPrivilegeSlotKind(const CPrivilegeFixData* row, int32_t index) {
    if (row == nullptr || index < 0 || index >= 12) {
        return 255;
    }
    const uint8_t kind = At<uint8_t>(Bytes(row), 52 + index);
    return kind > 6 ? 255 : kind;
}
int32_t GetPrivilegeSlotFirst(const CPrivilegeFixData* row, int32_t index) {
    return row != nullptr && index >= 0 && index < 12 ? At<int16_t>(Bytes(row), 2 + 4 * index) : -1;
}
int32_t GetPrivilegeSlotSecond(const CPrivilegeFixData* row, int32_t index) {
    return row != nullptr && index >= 0 && index < 12 ? At<int16_t>(Bytes(row), 4 + 4 * index) : -1;
}
int32_t GetGayaStageValue(const CGayaFixData* row, int32_t index) {
    return row != nullptr && index >= 0 && index < 5 ? At<int16_t>(Bytes(row), 10 + 2 * index) : 0;
}
int32_t GetConditionValue(const CConditionData* row, int32_t index) {
    return row != nullptr && index >= 0 && index < 10 ? At<uint16_t>(Bytes(row), 8 + 2 * index) : -1;
}
int32_t GetBodyModelValue(const CBodyModelResourceData* row, int32_t index) {
    return row != nullptr && index >= 0 && index < 15 ? At<int16_t>(Bytes(row), 62 + 2 * index) : -1;
}
int32_t GetGayaGroupPointX(const CGayaGroupFixData* row, int32_t index) {
    return row != nullptr && index >= 0 && index < 6 ? At<int16_t>(Bytes(row), 8 + 6 * index) : 0;
}
int32_t GetGayaGroupPointY(const CGayaGroupFixData* row, int32_t index) {
    return row != nullptr && index >= 0 && index < 6 ? At<int16_t>(Bytes(row), 10 + 6 * index) : 0;
}
int32_t GetGayaGroupPointZ(const CGayaGroupFixData* row, int32_t index) {
    return row != nullptr && index >= 0 && index < 6 ? At<int16_t>(Bytes(row), 12 + 6 * index) : 0;
}
int32_t GetGayaGroupThreshold(const CGayaGroupFixData* row, int32_t index) {
    return row != nullptr && index >= 0 && index < 5 ? At<int16_t>(Bytes(row), 46 + 2 * index) : 0;
}
int32_t GetGayaGroupStageId(const CGayaGroupFixData* row, int32_t index) {
    return row != nullptr && index >= 0 && index < 3 ? At<int16_t>(Bytes(row), 2 + 2 * index) : -1;
}
int32_t GetGayaVoiceGroupValue(const CGayaVoiceGroupFixData* row, int32_t index) {
    return row != nullptr && index >= 0 && index < 5 ? At<int16_t>(Bytes(row), 2 + 2 * index) : -1;
}
int32_t GetSavedPick(const SaveDataRecord* record, int32_t index) {
    if (record == nullptr || index < 0 || index >= 16) {
        return -1;
    }
    return record->Get<int16_t>(save_offset::kShopSelection + 2 * static_cast<uint32_t>(index));
}

CUnitTypeFixData* FindUnitTypeData(int32_t character, int32_t variant) {
    CAllUnitTypeFixData* table = CAllUnitTypeFixData::GetInstance();
    if (table == nullptr || character < 0 || character >= 370) {
        return nullptr;
    }
    for (auto it = table->begin(); !(it == table->end()); ++it) {
        CUnitTypeFixData* row = *it;
        if (row != nullptr && ReadRowField<int16_t>(row->GetBytes(), 6) == character &&
            ReadRowField<int16_t>(row->GetBytes(), 8) == variant) {
            return row;
        }
    }
    return nullptr;
}

int32_t MakeUnitKey(S_UNIT_KEY* key, int32_t character, int32_t variant) {
    const CUnitTypeFixData* row = FindUnitTypeData(character, variant);
    const int32_t unitType = row != nullptr ? row->GetId() : -1;
    if (key != nullptr) {
        key->character = static_cast<int16_t>(character);
        key->variant = static_cast<int16_t>(variant);
        key->unitType = static_cast<int16_t>(unitType);
    }
    return unitType;
}

namespace {

const CUnitTypeFixData* UnitType(int32_t id) {
    return Lookup<CAllUnitTypeFixData, E_UNITTYPE_DATA_ID>(id);
}

} // namespace

int32_t GetUnitTypeCategory(int32_t unitTypeId) {
    const CUnitTypeFixData* row = UnitType(unitTypeId);
    return row != nullptr ? ReadRowField<int16_t>(row->GetBytes(), 10) : -1;
}
bool IsUnitTypeKind5(int32_t unitTypeId) {
    return GetUnitTypeCategory(unitTypeId) == 5;
}
bool IsMobUnitType(int32_t unitTypeId) {
    return IsUnitTypeKind5(unitTypeId);
}
bool IsUnitTypeClass5(int32_t unitTypeId) {
    return IsUnitTypeKind5(unitTypeId);
}
bool IsMustDefeatUnitType(int32_t unitTypeId) {
    const CUnitTypeFixData* row = UnitType(unitTypeId);
    return row != nullptr && (ReadRowField<uint8_t>(row->GetBytes(), 0) & 0x4) != 0;
}
bool IsCautionUnitType(int32_t unitTypeId) {
    const CUnitTypeFixData* row = UnitType(unitTypeId);
    return row != nullptr && (ReadRowField<uint32_t>(row->GetBytes(), 0) & 0x1000u) != 0;
}
bool IsUnitTypeKind2(int32_t unitTypeId) {
    return GetUnitTypeCategory(unitTypeId) == 2;
}

S_UNIT_KEY CFixLineupBelong::GetUnitKey() const {
    if (!IsValid()) {
        return kDefaultKey;
    }
    S_UNIT_KEY key{};
    MakeUnitKey(&key, m_character, m_variant);
    return key;
}

void CBattleCommonGroupFixData::OnBind() {
    for (uint32_t k = 0; k < 5; ++k) {
        const uint32_t at = 6 + 6 * k;
        m_members[k].Set(Field<int16_t>(at), Field<int16_t>(at + 2), Field<int8_t>(at + 4),
                         Field<int8_t>(at + 5));
    }
}

int32_t GetRowShortByIndex(const CWeaponPatternData* row, int32_t index) {
    return row != nullptr && index >= 0 && index <= 8 ? At<int16_t>(Bytes(row), 2 + 2 * index) : -1;
}

namespace {

int32_t AffinityCode(const CUnitParamFixData* row, int32_t index) {
    return row != nullptr && index >= 0 && index <= 14 ? At<int8_t>(Bytes(row), 28 + index) : 0;
}

} // namespace

bool RowAttributeCodeIs1(const CUnitParamFixData* row, int32_t index) {
    return AffinityCode(row, index) == 1;
}
bool IsEntryStateTwo(const CUnitParamFixData* row, int32_t index) {
    return AffinityCode(row, index) == 2;
}
bool RowAttributeCodeIs3(const CUnitParamFixData* row, int32_t index) {
    return AffinityCode(row, index) == 3;
}
bool RowAttributeCodeIs4(const CUnitParamFixData* row, int32_t index) {
    return AffinityCode(row, index) == 4;
}

int32_t GetStoryRowStage(const CBtlSnFixData* row, int32_t entry) {
    if (row == nullptr || entry > 15) {
        return -1;
    }
    if (entry < 0) {
        entry = At<int8_t>(Bytes(row), 42);
        if (entry < 0 || entry > 15) {
            return -1;
        }
    }
    return At<int16_t>(Bytes(row), 4 + 2 * entry);
}

int32_t GetBandPanelId(const CBandPanelFixData* row, int32_t index) {
    return row != nullptr && index >= 0 && index <= 19 ? At<int16_t>(Bytes(row), 2 + 2 * index) : -1;
}

bool CommandGuideHasSlot(const CCommandGuideFixData* row, int32_t slot) {
    if (row == nullptr || slot < 0 || slot > 31) {
        return false;
    }
    for (uint32_t at = 2; at <= 4; ++at) {
        if (At<uint8_t>(Bytes(row), at) == slot) {
            return true;
        }
    }
    return false;
}

bool IsLeadCharacter(int32_t character) {
    const CPlayableCharacterFixData* row = FindPlayableCharacterByIndex(character);
    return row != nullptr && (At<uint8_t>(Bytes(row), 4) & 0x1) != 0;
}
