// Readers of table rows.
#include "game/data/table_readers.h"

#include "game/data/row_accessors.h"

namespace {

template <typename T, typename Row> T At(const Row* row, uint32_t offset) {
    return ReadRowField<T>(row->GetBytes(), offset);
}

bool Slot(int32_t index) {
    return index >= 0 && index <= 4;
}

const CWeaponPatternData* PatternRow(const CWeaponFixData* weapon, int32_t variant) {
    const int32_t id = GetWeaponPatternRowId(weapon, variant);
    const CAllWeaponPatternData* table = CAllWeaponPatternData::GetInstance();
    return id >= 0 && table != nullptr ? table->FindById(static_cast<E_WEAPON_PATTERN_ID>(id)) : nullptr;
}

int32_t ItemValue(const CItemFixData* row, int32_t slot, int32_t lowKind, int32_t highKind) {
    if (row == nullptr || !Slot(slot)) {
        return -1;
    }
    const int32_t kind = At<uint8_t>(row, 27);
    return kind >= lowKind && kind <= highKind ? At<int16_t>(row, 28 + 2 * static_cast<uint32_t>(slot)) : -1;
}

} // namespace

int32_t GetBaseStatByIndex(const CRewardFixData* row, int32_t index) {
    return row != nullptr && Slot(index) ? At<int16_t>(row, 2 * static_cast<uint32_t>(index)) : -1;
}

int32_t GetRewardEntryWeight(const CRewardFixData* row, int32_t index) {
    return row != nullptr && Slot(index) ? At<int16_t>(row, 10 + 2 * static_cast<uint32_t>(index)) : 0;
}

int32_t GetRewardComponentKind(const CRewardFixData* row, int32_t index) {
    return row != nullptr && Slot(index) ? At<uint8_t>(row, 52 + 6 * static_cast<uint32_t>(index)) : -1;
}

int32_t GetRewardComponentChance(const CRewardFixData* row, int32_t index) {
    return row != nullptr && Slot(index) ? At<int16_t>(row, 50 + 6 * static_cast<uint32_t>(index)) : 0;
}

int32_t GetRewardComponentId(const CRewardFixData* row, int32_t index) {
    return row != nullptr && Slot(index) ? At<int16_t>(row, 48 + 6 * static_cast<uint32_t>(index)) : 0;
}

int32_t GetWeaponPatternRowId(const CWeaponFixData* weapon, int32_t variant) {
    const CAllWeaponPatternChangeData* changes = CAllWeaponPatternChangeData::GetInstance();
    if (weapon == nullptr || changes == nullptr || variant < 0 || variant > 15) {
        return -1;
    }
    const int32_t key = At<int16_t>(weapon, 22);
    const CWeaponPatternChangeData* change = changes->FindById(static_cast<E_WEAPON_PATTERN_CHANGE_ID>(key));
    if (change == nullptr) {
        return -1;
    }
    const int32_t id = At<int16_t>(change, 2 + 2 * static_cast<uint32_t>(variant));
    return id >= 0 && id < 550 ? id : -1;
}

int32_t GetWeaponPatternValue(const CWeaponFixData* weapon, int32_t slot, int32_t variant) {
    const CWeaponPatternData* row = PatternRow(weapon, variant);
    return row != nullptr ? GetRowShortByIndex(row, slot) : -1;
}

int32_t GetWeaponModelCount(const CWeaponFixData* weapon, int32_t owner) {
    const CWeaponPatternData* row = PatternRow(weapon, owner);
    int32_t count = 0;
    while (row != nullptr && count <= 8 && GetRowShortByIndex(row, count) >= 0) {
        ++count;
    }
    return count;
}

int32_t GetWeaponModelValue(const CWeaponFixData* weapon, int32_t index, int32_t owner) {
    const int32_t value = GetWeaponPatternValue(weapon, index, owner);
    return value >= 0 ? value : -1;
}

int32_t GetItemEffectIds(const CItemFixData* row, int32_t slot) {
    return ItemValue(row, slot, 0, 0);
}

int32_t GetItemSkillIds(const CItemFixData* row, int32_t slot) {
    return ItemValue(row, slot, 1, 1);
}

int32_t GetItemParams(const CItemFixData* row, int32_t slot) {
    return ItemValue(row, slot, 2, 3);
}

bool IsSkillRowMagic(const CSkillFixData* row) {
    return row != nullptr && At<uint8_t>(row, 30) == 1;
}

int32_t GetLinkedConditionId(const CConditionData* row) {
    return row != nullptr ? At<uint16_t>(row, 10) : -1;
}

CStageConnectFixData* FindStageConnectRow(int32_t stage, int32_t connectId) {
    CAllStageConnectFixData* table = CAllStageConnectFixData::GetInstance();
    if (table == nullptr) {
        return nullptr;
    }
    for (auto it = table->begin(); !(it == table->end()); ++it) {
        CStageConnectFixData* row = *it;
        if (row != nullptr && At<int16_t>(row, 2) == stage && At<int16_t>(row, 4) == connectId) {
            return row;
        }
    }
    return nullptr;
}

bool IsUnitDataOfCategory(int32_t character, int32_t variant, int32_t category) {
    const CUnitTypeFixData* row = FindUnitTypeData(character, variant);
    return row != nullptr && category >= 1 && category <= 5 && At<int16_t>(row, 10) == category;
}

bool IsUnitTypeKind4(int32_t character, int32_t variant) {
    const CUnitTypeFixData* row = FindUnitTypeData(character, variant);
    return row != nullptr && At<uint16_t>(row, 16) == 4;
}

bool IsPlayableCharaFlagged(int32_t character) {
    const CAllPlayableCharacterFixData* table = CAllPlayableCharacterFixData::GetInstance();
    if (table == nullptr || character < 0 || character >= 370) {
        return false;
    }
    for (int32_t n = 0; n < 16; ++n) {
        const CPlayableCharacterFixData* row = table->FindById(static_cast<E_PLAYABLE_CHARACTER_ID>(n));
        if (row != nullptr && At<int16_t>(row, 2) == character) {
            return (At<uint8_t>(row, 4) & 0x1) != 0;
        }
    }
    return false;
}
