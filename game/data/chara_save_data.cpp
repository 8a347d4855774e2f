// Growth values and the values derived from the character and umbrane records.
#include "game/data/chara_save_data.h"

namespace {

constexpr int32_t kMaxExperience = 99999999;

int16_t ClampStat(int32_t value) {
    return static_cast<int16_t>(value < 0 ? 0 : value > 99 ? 99 : value);
}

template <typename Table> const auto* GrowRow(int32_t level) {
    Table* table = Table::GetInstance();
    using Row = std::remove_pointer_t<decltype(table->FindById(0u))>;
    if (table == nullptr || level < 1 || level > 99) {
        return static_cast<const Row*>(nullptr);
    }
    return static_cast<const Row*>(table->FindById(static_cast<unsigned int>(level)));
}

template <typename Table> int32_t* StatValue(int32_t* slot, uint32_t kind, int32_t level) {
    const auto* row = kind <= 100 ? GrowRow<Table>(level) : nullptr;
    *slot = row != nullptr ? GetGrowStatValue(row, static_cast<int32_t>(kind)) : 0;
    return slot;
}

template <typename Table> int16_t* Stat(const CUmbraneSaveData* record, int16_t* slot, int32_t stat) {
    int32_t growth = 0;
    StatValue<Table>(&growth, static_cast<uint16_t>(record->m_umbraneId), record->m_level);
    const int16_t points = ClampStat(record->m_points[stat]);
    const int16_t sum = static_cast<int16_t>(growth + points + record->m_bonuses[stat]);
    *slot = ClampStat(sum);
    return slot;
}

template <typename Table> int32_t BaseMax(const CPlayableCharaSaveData* record, int16_t bonus) {
    int32_t growth = 0;
    const uint32_t character = static_cast<uint16_t>(record->m_characterIndex);
    if (character < 16) {
        if (const auto* row = GrowRow<Table>(record->m_level)) {
            growth = row->m_values[character];
        }
    }
    const float sum = static_cast<float>(bonus) + static_cast<float>(growth);
    return sum >= 999.0f ? 999 : static_cast<int32_t>(sum);
}

int16_t LevelFromExp(uint32_t column, uint32_t experience) {
    for (int32_t level = 1; level <= 99; ++level) {
        const CGrowExpFixData* row = GrowRow<CAllGrowExpFixData>(level);
        if (row == nullptr) {
            return 1;
        }
        const int32_t threshold = GetGrowExpRowValue(row, column);
        if (static_cast<int32_t>(experience) < threshold) {
            return static_cast<int16_t>(level - 1 < 1 ? 1 : level - 1);
        }
    }
    return 99;
}

} // namespace

uint16_t* CPlayableCharaSaveData::GetLevel(uint16_t* slot) const {
    *slot = m_level;
    return slot;
}

uint32_t* CPlayableCharaSaveData::GetExp(uint32_t* slot) const {
    *slot = m_experience;
    return slot;
}

int32_t CPlayableCharaSaveData::CalcBaseMaxHP() const {
    return BaseMax<CAllGrowHPFixData>(this, m_maxHpBonus);
}

int32_t CPlayableCharaSaveData::CalcBaseMaxSP() const {
    return BaseMax<CAllGrowSPFixData>(this, m_maxSpBonus);
}

uint16_t* CUmbraneSaveData::GetLevel(uint16_t* slot) const {
    *slot = m_level;
    return slot;
}
int32_t* CUmbraneSaveData::GetExp(int32_t* slot) const {
    *slot = m_experience;
    return slot;
}
int32_t* CUmbraneSaveData::GetPreviousExp(int32_t* slot) const {
    *slot = m_previousExperience;
    return slot;
}
uint16_t* CUmbraneSaveData::GetStrengthBonus(uint16_t* slot) const {
    *slot = m_bonuses[E_UMBRANE_STAT_STRENGTH];
    return slot;
}
uint16_t* CUmbraneSaveData::GetVitalityBonus(uint16_t* slot) const {
    *slot = m_bonuses[E_UMBRANE_STAT_VITALITY];
    return slot;
}
uint16_t* CUmbraneSaveData::GetIntelligenceBonus(uint16_t* slot) const {
    *slot = m_bonuses[E_UMBRANE_STAT_INTELLIGENCE];
    return slot;
}
uint16_t* CUmbraneSaveData::GetAgilityBonus(uint16_t* slot) const {
    *slot = m_bonuses[E_UMBRANE_STAT_AGILITY];
    return slot;
}
uint16_t* CUmbraneSaveData::GetLuckBonus(uint16_t* slot) const {
    *slot = m_bonuses[E_UMBRANE_STAT_LUCK];
    return slot;
}
int16_t* CUmbraneSaveData::GetStrengthPoints(int16_t* slot) const {
    *slot = ClampStat(m_points[E_UMBRANE_STAT_STRENGTH]);
    return slot;
}
int16_t* CUmbraneSaveData::GetVitalityPoints(int16_t* slot) const {
    *slot = ClampStat(m_points[E_UMBRANE_STAT_VITALITY]);
    return slot;
}
int16_t* CUmbraneSaveData::GetIntelligencePoints(int16_t* slot) const {
    *slot = ClampStat(m_points[E_UMBRANE_STAT_INTELLIGENCE]);
    return slot;
}
int16_t* CUmbraneSaveData::GetAgilityPoints(int16_t* slot) const {
    *slot = ClampStat(m_points[E_UMBRANE_STAT_AGILITY]);
    return slot;
}
int16_t* CUmbraneSaveData::GetLuckPoints(int16_t* slot) const {
    *slot = ClampStat(m_points[E_UMBRANE_STAT_LUCK]);
    return slot;
}

CPlayableCharaSaveData* GetCharaRecord(SaveDataRecord* record, uint32_t character) {
    if (record == nullptr || character >= kPlayableCharaCount) {
        return nullptr;
    }
    return reinterpret_cast<CPlayableCharaSaveData*>(record->At(SaveDataRecord::CharaRecord(character)));
}

CUmbraneSaveData* GetUmbraneRecordOf(SaveDataRecord* record, uint32_t umbrane) {
    if (record == nullptr || umbrane >= kUmbraneRecordCount) {
        return nullptr;
    }
    return reinterpret_cast<CUmbraneSaveData*>(record->At(SaveDataRecord::UmbraneRecord(umbrane)));
}

int16_t GetGrowStatValue(const CGrowRow<101, int16_t>* row, int32_t column) {
    if (row == nullptr || column < 0 || column > 100) {
        return 0;
    }
    const int16_t value = row->m_values[column];
    return value < 0 ? 0 : value > 99 ? 99 : value;
}

int32_t GetGrowExpRowValue(const CGrowExpFixData* row, uint32_t column) {
    if (row == nullptr || column >= 117) {
        return 0;
    }
    const int32_t value = static_cast<int32_t>(row->m_values[column]);
    return value < 0 ? 0 : value > kMaxExperience ? kMaxExperience : value;
}

int32_t* GetGrowStrengthValue(int32_t* slot, uint32_t kind, int32_t level) {
    return StatValue<CAllGrowStrengthFixData>(slot, kind, level);
}
int32_t* GetGrowVitalityValue(int32_t* slot, uint32_t kind, int32_t level) {
    return StatValue<CAllGrowVitalityFixData>(slot, kind, level);
}
int32_t* GetGrowIntelligenceValue(int32_t* slot, uint32_t kind, int32_t level) {
    return StatValue<CAllGrowIntelligenceFixData>(slot, kind, level);
}
int32_t* GetGrowAgilityValue(int32_t* slot, uint32_t kind, int32_t level) {
    return StatValue<CAllGrowAgilityFixData>(slot, kind, level);
}
int32_t* GetGrowLuckValue(int32_t* slot, uint32_t kind, int32_t level) {
    return StatValue<CAllGrowLuckFixData>(slot, kind, level);
}

int32_t* GetGrowExpValue(int32_t* slot, uint32_t kind, int32_t level) {
    const CGrowExpFixData* row = kind <= 100 ? GrowRow<CAllGrowExpFixData>(level) : nullptr;
    *slot = GetGrowExpRowValue(row, 16 + kind);
    return slot;
}

int32_t* GetCharacterGrowExpValue(int32_t* slot, uint32_t character, int32_t level) {
    const CGrowExpFixData* row = character < 16 ? GrowRow<CAllGrowExpFixData>(level) : nullptr;
    *slot = GetGrowExpRowValue(row, character);
    return slot;
}

int32_t GetCharacterLevelExp(int32_t character, int32_t level) {
    int32_t value = 0;
    if (character >= 0 && character < 16) {
        GetCharacterGrowExpValue(&value, static_cast<uint32_t>(character), level);
    }
    return value;
}

int16_t* CalcStrengthStat(const CUmbraneSaveData* record, int16_t* slot) {
    return Stat<CAllGrowStrengthFixData>(record, slot, E_UMBRANE_STAT_STRENGTH);
}
int16_t* CalcVitalityStat(const CUmbraneSaveData* record, int16_t* slot) {
    return Stat<CAllGrowVitalityFixData>(record, slot, E_UMBRANE_STAT_VITALITY);
}
int16_t* CalcIntelligenceStat(const CUmbraneSaveData* record, int16_t* slot) {
    return Stat<CAllGrowIntelligenceFixData>(record, slot, E_UMBRANE_STAT_INTELLIGENCE);
}
int16_t* CalcAgilityStat(const CUmbraneSaveData* record, int16_t* slot) {
    return Stat<CAllGrowAgilityFixData>(record, slot, E_UMBRANE_STAT_AGILITY);
}
int16_t* CalcLuckStat(const CUmbraneSaveData* record, int16_t* slot) {
    return Stat<CAllGrowLuckFixData>(record, slot, E_UMBRANE_STAT_LUCK);
}

int16_t* CalcUmbraneLevelFromExp(int16_t* slot, uint32_t kind, uint32_t experience) {
    *slot = experience > static_cast<uint32_t>(kMaxExperience) || kind > 100
                ? 1
                : LevelFromExp(16 + kind, experience);
    return slot;
}

int16_t* CalcCharacterLevelFromExp(int16_t* slot, uint32_t character, uint32_t experience) {
    *slot = experience > static_cast<uint32_t>(kMaxExperience) || character > 15
                ? 1
                : LevelFromExp(character, experience);
    return slot;
}
