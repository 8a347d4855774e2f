// The character and umbrane records of the live save record, laid over its bytes, and the growth values
// and derived character values computed from them and from the growth tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/data/data_tables.h"
#include "game/data/save_record.h"

// One gauge of a character record (at 56, 80 and 104).
struct S_CHARA_GAUGE {
    uint32_t spare;
    float maximum;
    float value;
    float minimumBound;
    float maximumBound;
};

class CPlayableCharaSaveData {
public:
    // The level and experience copied into the caller's slot.
    uint16_t* GetLevel(uint16_t* slot) const;
    uint32_t* GetExp(uint32_t* slot) const;
    int32_t CalcBaseMaxHP() const;
    int32_t CalcBaseMaxSP() const;

    // Room left under 999 for raising a maximum: 999 - (base maximum + raise).
    int32_t GetMaxHpRoom() const;
    int32_t GetMaxSpRoom() const;

    uint8_t m_header[8];
    uint16_t m_weapon;
    uint16_t m_secondEquip;
    uint16_t m_armor;
    uint16_t m_accessory;
    uint8_t m_equipSpare[4];
    uint32_t m_experience;
    uint16_t m_level;
    int16_t m_characterIndex;
    int16_t m_maxHpBonus;
    int16_t m_maxSpBonus;
    int16_t m_umbraneIndex;
    uint16_t m_maxHpRaise;
    uint16_t m_maxSpRaise;
    int16_t m_stats[2];
    uint8_t m_spare42[2];
    uint32_t m_masterArtCounter;
    uint32_t m_rewardCount;
    uint8_t m_skillGuideCounter;
    uint8_t m_optionByte;
    int16_t m_rosterUnitIndex;
    S_CHARA_GAUGE m_hp;
    uint8_t m_spare76[4];
    S_CHARA_GAUGE m_sp;
    uint8_t m_spare100[4];
    S_CHARA_GAUGE m_third;
    uint8_t m_flags;
    uint8_t m_spare125[11];
};
static_assert(sizeof(CPlayableCharaSaveData) == kCharaRecordSize);
static_assert(offsetof(CPlayableCharaSaveData, m_level) == chara_offset::kLevel);
static_assert(offsetof(CPlayableCharaSaveData, m_umbraneIndex) == chara_offset::kUmbraneIndex);
static_assert(offsetof(CPlayableCharaSaveData, m_rewardCount) == chara_offset::kRewardCount);
static_assert(offsetof(CPlayableCharaSaveData, m_hp) + offsetof(S_CHARA_GAUGE, maximum) == 60);
static_assert(offsetof(CPlayableCharaSaveData, m_hp) + offsetof(S_CHARA_GAUGE, value) == 64);
static_assert(offsetof(CPlayableCharaSaveData, m_sp) + offsetof(S_CHARA_GAUGE, maximum) == 84);
static_assert(offsetof(CPlayableCharaSaveData, m_sp) + offsetof(S_CHARA_GAUGE, value) == 88);
static_assert(offsetof(CPlayableCharaSaveData, m_third) + offsetof(S_CHARA_GAUGE, value) == 112);
static_assert(offsetof(CPlayableCharaSaveData, m_flags) == chara_offset::kFlags);

// Stats in record order.
enum E_UMBRANE_STAT : int32_t {
    E_UMBRANE_STAT_STRENGTH = 0,
    E_UMBRANE_STAT_VITALITY = 1,
    E_UMBRANE_STAT_INTELLIGENCE = 2,
    E_UMBRANE_STAT_AGILITY = 3,
    E_UMBRANE_STAT_LUCK = 4,
};

class CUmbraneSaveData {
public:
    uint16_t* GetLevel(uint16_t* slot) const;
    int32_t* GetExp(int32_t* slot) const;
    int32_t* GetExperience(int32_t* slot) const { return GetExp(slot); }
    int32_t* GetPreviousExp(int32_t* slot) const;
    uint16_t* GetStrengthBonus(uint16_t* slot) const;
    uint16_t* GetVitalityBonus(uint16_t* slot) const;
    uint16_t* GetIntelligenceBonus(uint16_t* slot) const;
    uint16_t* GetAgilityBonus(uint16_t* slot) const;
    uint16_t* GetLuckBonus(uint16_t* slot) const;
    // Points of a stat brought into 0..99.
    int16_t* GetStrengthPoints(int16_t* slot) const;
    int16_t* GetVitalityPoints(int16_t* slot) const;
    int16_t* GetIntelligencePoints(int16_t* slot) const;
    int16_t* GetAgilityPoints(int16_t* slot) const;
    int16_t* GetLuckPoints(int16_t* slot) const;

    // The strengthened value of stat 0..4 (strength, vitality, intelligence, agility, luck), not brought
    // into a range; 0 for another stat.
    uint16_t* GetStrengthened(int32_t stat, uint16_t* slot) const {
        *slot = stat >= 0 && stat <= 4 ? m_bonuses[stat] : 0;
        return slot;
    }
    uint16_t* GetLevelField(uint16_t* slot) const { return GetLevel(slot); }
    int32_t GetUmbraneId() const { return m_umbraneId; }
    // Skill of slot 0..7; -1 outside.
    int32_t GetSkill(int32_t slot) const;
    void SetSkill(int32_t value, int32_t slot);
    // A new record of kind `id`: level from the kind's base level (second base level in mode 3),
    // experience, bonuses and totals 0, skills -1.
    void InitForUmbrane(int32_t id, bool secondBaseLevel);
    // Previous experience takes the current one; the level follows the new experience.
    void SetExperience(int32_t value);
    void AddExperience(int32_t amount);
    // 99 - (growth + points + strengthened); 99 when that sum is negative, 0 when it is 100 or more.
    int32_t GetStatRoom(int32_t stat) const;
    bool CanAddStat(int32_t stat, int32_t amount) const;
    // Strengthens a stat by up to its room; false when there is none.
    bool AddStat(int32_t stat, int32_t amount);
    // Strengthen total, kept in 0..65534.
    void AddStrengthTotal(int32_t amount);
    void AddRaiseTotal(int32_t amount) { AddStrengthTotal(amount); }
    // The roster record takes the larger total when the ids match.
    void MergeStrengthenTotal(CUmbraneSaveData* roster) const;
    void MergeRaiseTotal(CUmbraneSaveData* roster) const { MergeStrengthenTotal(roster); }
    // Every field back to a fresh record's, the registered byte kept.
    void ResetKeepRegistered();
    // The registered byte of this record and of the roster record of the same kind in the live record.
    void SetRegistered(uint8_t value);

    // Fills empty skill slots with the skills the growth-skill table teaches this kind up to `level`
    // (learn level 1..level, skill 0..699, not known yet), in step order. Answers the number learned.
    int32_t LearnSkillsUpToLevel(int32_t level);
    // Spreads the points one by one over random stats that have room, then raises the strengthen total
    // by points x (game parameter block 3 entry 124) / 100.
    void AddFusionBonus(int32_t points);
    // Same id, bonuses, strengthened values, level, experience and skills, and the roster's strengthen
    // total at least this one's.
    bool EqualsRoster(const CUmbraneSaveData* roster) const;
    // On the roster record: nothing when the ids differ; else takes the held record's values, its
    // strengthen total (the larger with `keepHigherTotal`), its copied byte; registered, not reserved.
    void CopyFrom(const CUmbraneSaveData* held, bool keepHigherTotal);
    // On the held record: a fresh record of its kind, registered with its roster record, filled from
    // the roster record, whose reserved byte is cleared; the strengthen total is scaled by game
    // parameter block 0 entry 122 (percent).
    void RetrieveFromRoster();

    uint8_t m_header[8];
    int16_t m_points[5];
    uint16_t m_bonuses[5];
    uint16_t m_strengthenTotal;
    uint8_t m_spare30[2];
    int32_t m_experience;
    int32_t m_previousExperience;
    uint8_t m_spare40[8];
    uint16_t m_level;
    int16_t m_skills[8];
    int16_t m_umbraneId;
    uint8_t m_copied;
    uint8_t m_registered;
    uint8_t m_reserved;
    uint8_t m_unlocked;
};
static_assert(sizeof(CUmbraneSaveData) == kUmbraneRecordSize);
static_assert(offsetof(CUmbraneSaveData, m_points) == umbrane_offset::kPoints);
static_assert(offsetof(CUmbraneSaveData, m_bonuses) == umbrane_offset::kBonuses);
static_assert(offsetof(CUmbraneSaveData, m_experience) == umbrane_offset::kExperience);
static_assert(offsetof(CUmbraneSaveData, m_level) == umbrane_offset::kLevel);
static_assert(offsetof(CUmbraneSaveData, m_skills) == umbrane_offset::kSkills);
static_assert(offsetof(CUmbraneSaveData, m_umbraneId) == umbrane_offset::kUmbraneId);
static_assert(offsetof(CUmbraneSaveData, m_registered) == umbrane_offset::kRegistered);

// Character record operations.
float SetClampedGaugeValue(CPlayableCharaSaveData* record, float value);
float SetClampedGaugeValue2(CPlayableCharaSaveData* record, float value);
void SetRecordMaxHp(CPlayableCharaSaveData* record, float value);
void SetRecordMaxSp(CPlayableCharaSaveData* record, float value);
void SetRecordMaxGauge3(CPlayableCharaSaveData* record, float value);
void SetRecordGauge3(CPlayableCharaSaveData* record, float value);
// The carried umbrane (s16 at 32) takes the low 16 bits.
void SetStateValue(CPlayableCharaSaveData* record, int32_t value);
// HP and SP to their maxima (0..999), flag 0x8 set; with `full` also the third gauge.
void RestoreCharaSaveData(CPlayableCharaSaveData* record, bool full);
bool CanRaiseCharaMaxHp(const CPlayableCharaSaveData* record, int32_t n);
bool CanRaiseCharaMaxSp(const CPlayableCharaSaveData* record, int32_t n);
bool RaiseCharaMaxHpBonus(CPlayableCharaSaveData* record, int32_t n);
bool RaiseCharaMaxSpBonus(CPlayableCharaSaveData* record, int32_t n);
// Experience capped at 99,999,999; true when the level rose.
bool AddCharaExperience(CPlayableCharaSaveData* record, int32_t amount);
bool CharacterGainExperience(CPlayableCharaSaveData* record, int32_t amount);
// Equipment ids below 500 (weapons), 200 (armour), 180 (accessories); others ignored.
void SetEquipWeapon(CPlayableCharaSaveData* record, int32_t id);
void SetEquipArmor(CPlayableCharaSaveData* record, int32_t id);
void SetEquipAccessory(CPlayableCharaSaveData* record, int32_t id);
void SetEquippedWeapon(CPlayableCharaSaveData* record, int32_t id);
void SetEquippedArmor(CPlayableCharaSaveData* record, int32_t id);
void SetEquippedAccessory(CPlayableCharaSaveData* record, int32_t id);
void ClearEquippedArmor(CPlayableCharaSaveData* record);
void ClearEquippedAccessory(CPlayableCharaSaveData* record);
// Copies the 12-byte equipment block (record bytes 8..19).
void StoreEquipment(CPlayableCharaSaveData* record, const uint8_t* equipment);

// Skill-guide counter (values below 8).
void SetSmallCount(CPlayableCharaSaveData* record, int32_t value);
// Level of the umbrane the character carries; 1 without save data or umbrane.
int32_t GetEquippedUmbraneLevel(const CPlayableCharaSaveData* record);
// The unlocked byte (71) of an umbrane record and of its copy in the live record's roster.
void SetUmbraneUnlocked(CUmbraneSaveData* record, uint8_t value);

// Umbrane record operations.
bool UmbraneKnowsSkill(const CUmbraneSaveData* record, int32_t skill);
bool UmbraneRecordHasId(const CUmbraneSaveData* record, int32_t skill);

// The records of a save record.
CPlayableCharaSaveData* GetCharaRecord(SaveDataRecord* record, uint32_t character);
CUmbraneSaveData* GetUmbraneRecordOf(SaveDataRecord* record, uint32_t umbrane);

// Growth values.
int16_t GetGrowStatValue(const CGrowRow<101, int16_t>* row, int32_t column);
int32_t GetGrowExpRowValue(const CGrowExpFixData* row, uint32_t column);
int32_t* GetGrowStrengthValue(int32_t* slot, uint32_t kind, int32_t level);
int32_t* GetGrowVitalityValue(int32_t* slot, uint32_t kind, int32_t level);
int32_t* GetGrowIntelligenceValue(int32_t* slot, uint32_t kind, int32_t level);
int32_t* GetGrowAgilityValue(int32_t* slot, uint32_t kind, int32_t level);
int32_t* GetGrowLuckValue(int32_t* slot, uint32_t kind, int32_t level);
int32_t* GetGrowExpValue(int32_t* slot, uint32_t kind, int32_t level);
int32_t* GetCharacterGrowExpValue(int32_t* slot, uint32_t character, int32_t level);
// Experience at which a character's level begins (character 0..15, level 1..99), 0..99,999,999.
int32_t GetCharacterLevelExp(int32_t character, int32_t level);

// Derived values.
int16_t* CalcStrengthStat(const CUmbraneSaveData* record, int16_t* slot);
int16_t* CalcVitalityStat(const CUmbraneSaveData* record, int16_t* slot);
int16_t* CalcIntelligenceStat(const CUmbraneSaveData* record, int16_t* slot);
int16_t* CalcAgilityStat(const CUmbraneSaveData* record, int16_t* slot);
int16_t* CalcLuckStat(const CUmbraneSaveData* record, int16_t* slot);
int16_t* CalcUmbraneLevelFromExp(int16_t* slot, uint32_t kind, uint32_t experience);
int16_t* CalcCharacterLevelFromExp(int16_t* slot, uint32_t character, uint32_t experience);
