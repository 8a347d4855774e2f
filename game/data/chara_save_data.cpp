// Growth values and the values derived from the character and umbrane records.
#include "game/data/chara_save_data.h"

#include <cstring>

#include "game/data/addin_tables.h"
#include "game/data/save_data_manager.h"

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

namespace {

float ClampGauge(const S_CHARA_GAUGE& gauge, float value) {
    value = value < 0.0f ? 0.0f : value > 999.0f ? 999.0f : value;
    if (value < gauge.minimumBound) {
        value = gauge.minimumBound;
    }
    if (value > gauge.maximumBound) {
        value = gauge.maximumBound;
    }
    return value;
}

float Cap(float value, float limit) {
    return value < 0.0f ? 0.0f : value > limit ? limit : value;
}

int32_t CharaRoom(const CPlayableCharaSaveData* record, bool hp) {
    const int32_t base = hp ? record->CalcBaseMaxHP() : record->CalcBaseMaxSP();
    const int32_t raise = hp ? record->m_maxHpRaise : record->m_maxSpRaise;
    const int32_t room = 999 - (base + raise);
    return room < 0 ? 0 : room;
}

bool Raise(CPlayableCharaSaveData* record, int32_t n, bool hp) {
    if (record == nullptr || n <= 0) {
        return false;
    }
    const int32_t room = CharaRoom(record, hp);
    if (room <= 0) {
        return false;
    }
    const int32_t add = n < room ? n : room;
    uint16_t& raise = hp ? record->m_maxHpRaise : record->m_maxSpRaise;
    raise = static_cast<uint16_t>(raise + add);
    return true;
}

template <typename Table> int32_t StatGrowth(const CUmbraneSaveData* record) {
    int32_t growth = 0;
    StatValue<Table>(&growth, static_cast<uint16_t>(record->m_umbraneId), record->m_level);
    return growth;
}

int32_t GrowthOfStat(const CUmbraneSaveData* record, int32_t stat) {
    switch (stat) {
    case E_UMBRANE_STAT_STRENGTH:
        return StatGrowth<CAllGrowStrengthFixData>(record);
    case E_UMBRANE_STAT_VITALITY:
        return StatGrowth<CAllGrowVitalityFixData>(record);
    case E_UMBRANE_STAT_INTELLIGENCE:
        return StatGrowth<CAllGrowIntelligenceFixData>(record);
    case E_UMBRANE_STAT_AGILITY:
        return StatGrowth<CAllGrowAgilityFixData>(record);
    default:
        return StatGrowth<CAllGrowLuckFixData>(record);
    }
}

} // namespace

int32_t CPlayableCharaSaveData::GetMaxHpRoom() const {
    return CharaRoom(this, true);
}

int32_t CPlayableCharaSaveData::GetMaxSpRoom() const {
    return CharaRoom(this, false);
}

float SetClampedGaugeValue(CPlayableCharaSaveData* record, float value) {
    if (record == nullptr) {
        return 0.0f;
    }
    record->m_hp.value = ClampGauge(record->m_hp, value);
    return record->m_hp.value;
}

float SetClampedGaugeValue2(CPlayableCharaSaveData* record, float value) {
    if (record == nullptr) {
        return 0.0f;
    }
    record->m_sp.value = ClampGauge(record->m_sp, value);
    return record->m_sp.value;
}

void SetRecordMaxHp(CPlayableCharaSaveData* record, float value) {
    if (record != nullptr) {
        record->m_hp.maximum = Cap(value, 999.0f);
    }
}
void SetRecordMaxSp(CPlayableCharaSaveData* record, float value) {
    if (record != nullptr) {
        record->m_sp.maximum = Cap(value, 999.0f);
    }
}
void SetRecordMaxGauge3(CPlayableCharaSaveData* record, float value) {
    if (record != nullptr) {
        record->m_third.maximum = Cap(value, 1000.0f);
    }
}
void SetRecordGauge3(CPlayableCharaSaveData* record, float value) {
    if (record != nullptr) {
        record->m_third.value = Cap(value, record->m_third.maximum);
    }
}

void SetStateValue(CPlayableCharaSaveData* record, int32_t value) {
    if (record != nullptr) {
        record->m_umbraneIndex = static_cast<int16_t>(value);
    }
}

void RestoreCharaSaveData(CPlayableCharaSaveData* record, bool full) {
    if (record == nullptr) {
        return;
    }
    record->m_hp.value = Cap(record->m_hp.maximum, 999.0f);
    record->m_sp.value = Cap(record->m_sp.maximum, 999.0f);
    record->m_flags |= 0x8;
    if (full) {
        record->m_third.value = record->m_third.maximum;
    }
}

bool CanRaiseCharaMaxHp(const CPlayableCharaSaveData* record, int32_t n) {
    return record != nullptr && n > 0 && CharaRoom(record, true) >= n;
}
bool CanRaiseCharaMaxSp(const CPlayableCharaSaveData* record, int32_t n) {
    return record != nullptr && n > 0 && CharaRoom(record, false) >= n;
}
bool RaiseCharaMaxHpBonus(CPlayableCharaSaveData* record, int32_t n) {
    return Raise(record, n, true);
}
bool RaiseCharaMaxSpBonus(CPlayableCharaSaveData* record, int32_t n) {
    return Raise(record, n, false);
}

bool AddCharaExperience(CPlayableCharaSaveData* record, int32_t amount) {
    if (record == nullptr) {
        return false;
    }
    int64_t experience = static_cast<int64_t>(record->m_experience) + amount;
    experience = experience < 0 ? 0 : experience > kMaxExperience ? kMaxExperience : experience;
    record->m_experience = static_cast<uint32_t>(experience);
    int16_t level = 1;
    CalcCharacterLevelFromExp(&level, static_cast<uint16_t>(record->m_characterIndex), record->m_experience);
    const bool rose = level > static_cast<int16_t>(record->m_level);
    record->m_level = static_cast<uint16_t>(level);
    return rose;
}

bool CharacterGainExperience(CPlayableCharaSaveData* record, int32_t amount) {
    return AddCharaExperience(record, amount);
}

void SetEquipWeapon(CPlayableCharaSaveData* record, int32_t id) {
    if (record != nullptr && id >= 0 && id < 500) {
        record->m_weapon = static_cast<uint16_t>(id);
    }
}
void SetEquipArmor(CPlayableCharaSaveData* record, int32_t id) {
    if (record != nullptr && id >= 0 && id < 200) {
        record->m_armor = static_cast<uint16_t>(id);
    }
}
void SetEquipAccessory(CPlayableCharaSaveData* record, int32_t id) {
    if (record != nullptr && id >= 0 && id < 180) {
        record->m_accessory = static_cast<uint16_t>(id);
    }
}
void SetEquippedWeapon(CPlayableCharaSaveData* record, int32_t id) {
    SetEquipWeapon(record, id);
}
void SetEquippedArmor(CPlayableCharaSaveData* record, int32_t id) {
    SetEquipArmor(record, id);
}
void SetEquippedAccessory(CPlayableCharaSaveData* record, int32_t id) {
    SetEquipAccessory(record, id);
}
void ClearEquippedArmor(CPlayableCharaSaveData* record) {
    if (record != nullptr) {
        record->m_armor = 0xFFFF;
    }
}
void ClearEquippedAccessory(CPlayableCharaSaveData* record) {
    if (record != nullptr) {
        record->m_accessory = 0xFFFF;
    }
}
void StoreEquipment(CPlayableCharaSaveData* record, const uint8_t* equipment) {
    if (record != nullptr && equipment != nullptr) {
        std::memcpy(reinterpret_cast<uint8_t*>(record) + chara_offset::kWeapon, equipment, 12);
    }
}

int32_t CUmbraneSaveData::GetSkill(int32_t slot) const {
    return slot >= 0 && slot < 8 ? m_skills[slot] : -1;
}

void CUmbraneSaveData::SetSkill(int32_t value, int32_t slot) {
    if (slot >= 0 && slot < 8) {
        m_skills[slot] = static_cast<int16_t>(value);
    }
}

void CUmbraneSaveData::InitForUmbrane(int32_t id, bool secondBaseLevel) {
    const uint8_t registered = m_registered;
    std::memset(m_points, 0, sizeof m_points);
    std::memset(m_bonuses, 0, sizeof m_bonuses);
    m_strengthenTotal = 0;
    m_experience = 0;
    m_previousExperience = 0;
    m_umbraneId = static_cast<int16_t>(id);
    for (int16_t& skill : m_skills) {
        skill = -1;
    }
    int16_t level = 1;
    if (CAllUmbraneFixData* table = CAllUmbraneFixData::GetInstance()) {
        if (const CUmbraneFixData* row = table->FindById(static_cast<E_UMBRANE_ID>(id))) {
            const int16_t base = ReadRowField<int16_t>(row->GetBytes(), secondBaseLevel ? 12 : 10);
            level = base < 1 ? 1 : base > 99 ? 99 : base;
        }
    }
    m_level = static_cast<uint16_t>(level);
    m_registered = registered;
}

void CUmbraneSaveData::SetExperience(int32_t value) {
    m_previousExperience = m_experience;
    m_experience = value < 0 ? 0 : value > kMaxExperience ? kMaxExperience : value;
    int16_t level = 1;
    CalcUmbraneLevelFromExp(&level, static_cast<uint16_t>(m_umbraneId), static_cast<uint32_t>(m_experience));
    m_level = static_cast<uint16_t>(level);
}

void CUmbraneSaveData::AddExperience(int32_t amount) {
    const int64_t sum = static_cast<int64_t>(m_experience) + amount;
    SetExperience(static_cast<int32_t>(sum < 0 ? 0 : sum > kMaxExperience ? kMaxExperience : sum));
}

int32_t CUmbraneSaveData::GetStatRoom(int32_t stat) const {
    if (stat < 0 || stat > 4) {
        return 0;
    }
    const int32_t sum = GrowthOfStat(this, stat) + ClampStat(m_points[stat]) + m_bonuses[stat];
    if (sum < 0) {
        return 99;
    }
    return sum >= 100 ? 0 : 99 - sum;
}

bool CUmbraneSaveData::CanAddStat(int32_t stat, int32_t amount) const {
    const int32_t room = GetStatRoom(stat);
    return room > 0 && amount != 0 && room >= amount;
}

bool CUmbraneSaveData::AddStat(int32_t stat, int32_t amount) {
    const int32_t room = GetStatRoom(stat);
    if (room < 1 || amount <= 0) {
        return false;
    }
    const int32_t value = m_bonuses[stat] + (amount < room ? amount : room);
    m_bonuses[stat] = static_cast<uint16_t>(value > 99 ? 99 : value);
    return true;
}

void CUmbraneSaveData::AddStrengthTotal(int32_t amount) {
    const int32_t total = static_cast<int32_t>(m_strengthenTotal) + amount;
    m_strengthenTotal = static_cast<uint16_t>(total < 0 ? 0 : total > 65534 ? 65534 : total);
}

void CUmbraneSaveData::MergeStrengthenTotal(CUmbraneSaveData* roster) const {
    if (roster != nullptr && roster->m_umbraneId == m_umbraneId &&
        m_strengthenTotal > roster->m_strengthenTotal) {
        roster->m_strengthenTotal = m_strengthenTotal;
    }
}

void CUmbraneSaveData::ResetKeepRegistered() {
    const uint8_t registered = m_registered;
    const int16_t id = m_umbraneId;
    std::memset(this, 0, sizeof(*this));
    m_level = 1;
    for (int16_t& skill : m_skills) {
        skill = -1;
    }
    m_umbraneId = id;
    m_registered = registered;
}

bool UmbraneKnowsSkill(const CUmbraneSaveData* record, int32_t skill) {
    if (record == nullptr || skill < 0 || skill >= 700) {
        return false;
    }
    for (int16_t known : record->m_skills) {
        if (known == skill) {
            return true;
        }
    }
    return false;
}

bool UmbraneRecordHasId(const CUmbraneSaveData* record, int32_t skill) {
    return UmbraneKnowsSkill(record, skill);
}

void CUmbraneSaveData::SetRegistered(uint8_t value) {
    m_registered = value;
    CSaveDataManager* manager = CSaveDataManager::GetInstance();
    if (manager != nullptr && m_umbraneId >= 0 && m_umbraneId <= 100) {
        reinterpret_cast<CUmbraneSaveData*>(manager->GetProgressEntry(m_umbraneId))->m_registered = value;
    }
}

void SetSmallCount(CPlayableCharaSaveData* record, int32_t value) {
    if (record != nullptr && value >= 0 && value < 8) {
        record->m_skillGuideCounter = static_cast<uint8_t>(value);
    }
}

int32_t GetEquippedUmbraneLevel(const CPlayableCharaSaveData* record) {
    const CUmbraneSaveData* umbrane =
        record != nullptr ? CSaveDataManager::GetUmbraneRecord(record->m_umbraneIndex) : nullptr;
    return umbrane != nullptr ? umbrane->m_level : 1;
}

void SetUmbraneUnlocked(CUmbraneSaveData* record, uint8_t value) {
    if (record == nullptr) {
        return;
    }
    record->m_unlocked = value;
    CSaveDataManager* manager = CSaveDataManager::GetInstance();
    if (manager != nullptr && record->m_umbraneId >= 0 && record->m_umbraneId <= 100) {
        reinterpret_cast<CUmbraneSaveData*>(manager->GetProgressEntry(record->m_umbraneId))->m_unlocked =
            value;
    }
}
