// Unit status snapshots and character stat bases.
#include "game/data/chara_status.h"

#include "game/data/addin_tables.h"
#include "game/data/chara_save_data.h"
#include "game/data/save_data_manager.h"

namespace {

template <typename Row> void AddPair(S_BONUS_ARRAYS* arrays, const Row* row, uint32_t at) {
    if (row == nullptr) {
        return;
    }
    const int32_t kind = ReadRowField<int16_t>(row->GetBytes(), at);
    if (kind >= 0 && kind < kBonusCount) {
        arrays->base[kind] += ReadRowField<int16_t>(row->GetBytes(), at + 2) * 100;
    }
}

template <typename Table, typename Id> auto Row(int32_t id, int32_t limit) {
    const Table* table = Table::GetInstance();
    return table != nullptr && id >= 0 && id < limit ? table->FindById(static_cast<Id>(id)) : nullptr;
}

} // namespace

S_BONUS_ARRAYS* BuildUnitStatusSnapshot(const CPlayableCharaSaveData* record, UnitStatusSnapshot* snapshot) {
    if (record == nullptr || snapshot == nullptr) {
        return nullptr;
    }
    ResetUnitStatusSnapshot(snapshot);
    AddPair(&snapshot->arrays, Row<CAllWeaponFixData, E_WEAPON_ID>(record->m_weapon, 500), 26);
    AddPair(&snapshot->arrays, Row<CAllArmorFixData, E_ARMOR_ID>(record->m_armor, 200), 14);
    AddPair(&snapshot->arrays, Row<CAllAccessoryFixData, E_ACCESSORY_ID>(record->m_accessory, 180), 10);
    FinishUnitStatusSnapshot(snapshot);
    return &snapshot->arrays;
}

int32_t GetFirstCharacterBonus(int32_t kind) {
    CSaveDataManager* manager = CSaveDataManager::GetInstance();
    SaveDataRecord* save = manager != nullptr ? manager->GetSaveData() : nullptr;
    if (save == nullptr) {
        return 0;
    }
    UnitStatusSnapshot snapshot;
    return GetBonusTotal(BuildUnitStatusSnapshot(GetCharaRecord(save, 0), &snapshot), kind);
}

int32_t GetCharaStatBase(const CPlayableCharaSaveData* record, int32_t stat) {
    if (record == nullptr) {
        return 0;
    }
    const uint32_t column = static_cast<uint16_t>(record->m_characterIndex);
    int32_t value = 0;
    switch (stat) {
    case E_CHARA_STAT_STRENGTH:
        return column < 16 ? *GetGrowStrengthValue(&value, column, record->m_level) : 0;
    case E_CHARA_STAT_VITALITY:
        return column < 16 ? *GetGrowVitalityValue(&value, column, record->m_level) : 0;
    case E_CHARA_STAT_INTELLIGENCE:
        return column < 16 ? *GetGrowIntelligenceValue(&value, column, record->m_level) : 0;
    case E_CHARA_STAT_AGILITY:
        return column < 16 ? *GetGrowAgilityValue(&value, column, record->m_level) : 0;
    case E_CHARA_STAT_LUCK:
        return column < 16 ? *GetGrowLuckValue(&value, column, record->m_level) : 0;
    case E_CHARA_STAT_HP:
        return record->CalcBaseMaxHP();
    case E_CHARA_STAT_SP:
        return record->CalcBaseMaxSP();
    default:
        return 0;
    }
}

int32_t GetCharaStrengthBase(const CPlayableCharaSaveData* record) {
    return GetCharaStatBase(record, E_CHARA_STAT_STRENGTH);
}
int32_t GetCharaVitalityBase(const CPlayableCharaSaveData* record) {
    return GetCharaStatBase(record, E_CHARA_STAT_VITALITY);
}
int32_t GetCharaIntelligenceBase(const CPlayableCharaSaveData* record) {
    return GetCharaStatBase(record, E_CHARA_STAT_INTELLIGENCE);
}
int32_t GetCharaAgilityBase(const CPlayableCharaSaveData* record) {
    return GetCharaStatBase(record, E_CHARA_STAT_AGILITY);
}
int32_t GetCharaLuckBase(const CPlayableCharaSaveData* record) {
    return GetCharaStatBase(record, E_CHARA_STAT_LUCK);
}
int32_t GetCharaHpBase(const CPlayableCharaSaveData* record) {
    return GetCharaStatBase(record, E_CHARA_STAT_HP);
}
int32_t GetCharaSpBase(const CPlayableCharaSaveData* record) {
    return GetCharaStatBase(record, E_CHARA_STAT_SP);
}
