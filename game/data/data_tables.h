// The archive-read tables loaded at start-up: growth per level, action-skill bonuses, bukata and
// bukata parts, gimmick bullets, orbital manoeuvres, weapon collision and weapon resources.
#pragma once

#include <cstdint>

#include "game/data/archive_table.h"
#include "game/data/singleton.h"

// Id types (opaque: their values come from the data).
enum E_ACTION_SKILL_BONUS_ID : int32_t;
enum E_BUKATA : int32_t;
enum E_BUKATA_PARTS : int32_t;
enum E_ORBITAL_MANEUVER_ID : int32_t;
enum WEAPONTYPE_ID : int32_t;
enum E_STAGE_ID : int32_t;

// Keys taken as they are (FindById and Remove look them up unchanged).
struct S_PLAIN_KEY {
    static int32_t KeyIndex(int64_t key) {
        return key >= 0 && key <= INT32_MAX ? static_cast<int32_t>(key) : -1;
    }
};
// Growth rows are found by level 1..99 at map index level - 1.
struct S_LEVEL_KEY {
    static int32_t KeyIndex(int64_t level) {
        return level >= 1 && level <= 99 ? static_cast<int32_t>(level - 1) : -1;
    }
};

class CActionSkillBonusFixData : public S_PLAIN_KEY {
public:
    static constexpr uint32_t kRecordSize = 14;
    int16_t m_values[7] = {-1, -1, -1, -1, 0, -1, 0}; // key first
    void Serialize(CArchive* archive);
    uint16_t GetKey() const { return static_cast<uint16_t>(m_values[0]); }
    int32_t MapIndex() const { return GetKey() < 128 ? GetKey() : -1; }
    int32_t UpdateIndex() const { return GetKey(); }
};

// Bukata and weapon resource rows: key byte, then the first and the second byte of four record pairs.
struct S_PAIRED_BYTES_ROW {
    uint8_t m_key;
    uint8_t m_first[4];
    uint8_t m_second[4];
    void Serialize(CArchive* archive);
};

class CBukataData : public S_PAIRED_BYTES_ROW, public S_PLAIN_KEY {
public:
    static constexpr uint32_t kRecordSize = 9;
    CBukataData() : S_PAIRED_BYTES_ROW{0xFF, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}} {}
    int32_t MapIndex() const { return m_key != 0xFF ? m_key : -1; }
    int32_t UpdateIndex() const { return m_key; }
};

class CWeaponResourceData : public S_PAIRED_BYTES_ROW, public S_PLAIN_KEY {
public:
    static constexpr uint32_t kRecordSize = 9;
    CWeaponResourceData() : S_PAIRED_BYTES_ROW{0xFF, {0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0}} {}
    int32_t MapIndex() const { return m_key < 15 ? m_key : -1; }
    int32_t UpdateIndex() const { return m_key; }
};

class CBukataPartsData : public S_PLAIN_KEY {
public:
    static constexpr uint32_t kRecordSize = 30;
    int16_t m_values[12] = {};
    uint16_t m_attachJoint = 0x00FF;      // bytes 24, 25: 255, 0
    uint8_t m_bytes[4] = {0xFF, 0, 0, 0}; // 26 key (validity), 27 flags, 28 stat slot, 29
    void Serialize(CArchive* archive);
    int32_t MapIndex() const { return m_bytes[0] != 0xFF ? m_bytes[0] : -1; }
    int32_t UpdateIndex() const { return m_bytes[0]; }
};

class CGimmickUseBulletFixData : public S_PLAIN_KEY {
public:
    static constexpr uint32_t kRecordSize = 66;
    CGimmickUseBulletFixData() {
        for (int16_t& value : m_values) {
            value = -1;
        }
    }
    int16_t m_stage = 0;
    int16_t m_values[32];
    void Serialize(CArchive* archive);
    int32_t MapIndex() const { return m_stage >= 0 && m_stage <= 199 ? m_stage : -1; }
    int32_t UpdateIndex() const { return m_stage; }
};

class COrbitalManeuverData : public S_PLAIN_KEY {
public:
    static constexpr uint32_t kRecordSize = 50;
    int16_t m_values[24] = {-1}; // key first
    uint8_t m_bytes[2] = {};
    void Serialize(CArchive* archive);
    int32_t MapIndex() const { return m_values[0] >= 0 && m_values[0] <= 49 ? m_values[0] : -1; }
    int32_t UpdateIndex() const { return m_values[0]; }
    // Waypoint block k (0..2, values 1 + 7k..7 + 7k) as seven floats: offset x, y, z, fraction / 100,
    // segment speed / 100, minimum and maximum spread. False, out untouched, for k outside 0..2.
    bool GetWaypoint(int32_t k, float out[7]) const;
};

class CWeaponCollisionData : public S_PLAIN_KEY {
public:
    static constexpr uint32_t kRecordSize = 68;
    int16_t m_values[32] = {};
    uint8_t m_bytes[4] = {0, 0xFF, 0, 0}; // 64, 65 key, 66, 67
    void Serialize(CArchive* archive);
    int32_t MapIndex() const { return m_bytes[1] != 0xFF ? m_bytes[1] : -1; }
    int32_t UpdateIndex() const { return m_bytes[1]; }
};

// Growth rows: the record's level byte is the key; map index level - 1.
template <int Columns, typename Value> class CGrowRow : public S_LEVEL_KEY {
public:
    static constexpr uint32_t kRecordSize = Columns * sizeof(Value) + 2;
    Value m_values[Columns] = {};
    uint8_t m_level = 1;
    uint8_t m_last = 0;
    void Serialize(CArchive* archive) {
        for (Value& value : m_values) {
            if constexpr (sizeof(Value) == 2) {
                archive->Transfer16(&value);
            } else {
                archive->Transfer32(&value);
            }
        }
        archive->Transfer8(&m_level);
        archive->Transfer8(&m_last);
    }
    int32_t MapIndex() const { return m_level >= 1 && m_level <= 99 ? m_level - 1 : -1; }
    // Brought into 1..99 for updates.
    int32_t UpdateIndex() const { return (m_level < 1 ? 1 : m_level > 99 ? 99 : m_level) - 1; }
};

class CGrowHPFixData : public CGrowRow<16, int16_t> {};
class CGrowSPFixData : public CGrowRow<16, int16_t> {};
class CGrowStrengthFixData : public CGrowRow<101, int16_t> {};
class CGrowIntelligenceFixData : public CGrowRow<101, int16_t> {};
class CGrowVitalityFixData : public CGrowRow<101, int16_t> {};
class CGrowAgilityFixData : public CGrowRow<101, int16_t> {};
class CGrowLuckFixData : public CGrowRow<101, int16_t> {};

class CGrowExpFixData : public S_LEVEL_KEY {
public:
    static constexpr uint32_t kRecordSize = 472;
    uint32_t m_values[117] = {};
    uint8_t m_level = 1;
    uint8_t m_bytes[3] = {};
    void Serialize(CArchive* archive);
    int32_t MapIndex() const { return m_level >= 1 && m_level <= 99 ? m_level - 1 : -1; }
    int32_t UpdateIndex() const { return (m_level < 1 ? 1 : m_level > 99 ? 99 : m_level) - 1; }
};

// Skills an umbrane learns, per skill-learn step 1..30: a skill id and a learn level per umbrane kind.
class CGrowSkillFixData {
public:
    static constexpr uint32_t kRecordSize = 304;
    CGrowSkillFixData() {
        for (int i = 0; i < 101; ++i) {
            m_skills[i] = -1;
            m_levels[i] = 1;
        }
    }
    int16_t m_skills[101];
    int8_t m_levels[101];
    uint8_t m_key = 0;
    void Serialize(CArchive* archive);
    static int32_t KeyIndex(int64_t key) {
        return key >= 1 && key <= 30 ? static_cast<int32_t>(key - 1) : -1;
    }
    int32_t MapIndex() const { return m_key >= 1 && m_key <= 30 ? m_key - 1 : -1; }
    int32_t UpdateIndex() const { return (m_key < 1 ? 1 : m_key > 30 ? 30 : m_key) - 1; }
};

#define QH_ARCHIVE_TABLE(Table, Row, Id, Capacity)                                                           \
    class Table : public IAllDataBase<Row, Id, Capacity, Capacity>, public ISingleton<Table> {               \
    public:                                                                                                  \
        const char* GetClassName() const override { return #Table; }                                         \
    };

QH_ARCHIVE_TABLE(CAllActionSkillBonusFixData, CActionSkillBonusFixData, E_ACTION_SKILL_BONUS_ID, 128)
QH_ARCHIVE_TABLE(CAllBukataData, CBukataData, E_BUKATA, 255)
QH_ARCHIVE_TABLE(CAllBukataPartsData, CBukataPartsData, E_BUKATA_PARTS, 255)
QH_ARCHIVE_TABLE(CAllGimmickUseBulletFixData, CGimmickUseBulletFixData, E_STAGE_ID, 200)
QH_ARCHIVE_TABLE(CAllGrowExpFixData, CGrowExpFixData, unsigned int, 99)
QH_ARCHIVE_TABLE(CAllGrowHPFixData, CGrowHPFixData, unsigned int, 99)
QH_ARCHIVE_TABLE(CAllGrowSPFixData, CGrowSPFixData, unsigned int, 99)
QH_ARCHIVE_TABLE(CAllGrowStrengthFixData, CGrowStrengthFixData, unsigned int, 99)
QH_ARCHIVE_TABLE(CAllGrowIntelligenceFixData, CGrowIntelligenceFixData, unsigned int, 99)
QH_ARCHIVE_TABLE(CAllGrowVitalityFixData, CGrowVitalityFixData, unsigned int, 99)
QH_ARCHIVE_TABLE(CAllGrowAgilityFixData, CGrowAgilityFixData, unsigned int, 99)
QH_ARCHIVE_TABLE(CAllGrowLuckFixData, CGrowLuckFixData, unsigned int, 99)
QH_ARCHIVE_TABLE(CAllGrowSkillFixData, CGrowSkillFixData, unsigned int, 30)
QH_ARCHIVE_TABLE(CAllOrbitalManeuverData, COrbitalManeuverData, E_ORBITAL_MANEUVER_ID, 50)
QH_ARCHIVE_TABLE(CAllWeaponCollisionData, CWeaponCollisionData, int, 255)
QH_ARCHIVE_TABLE(CAllWeaponResourceData, CWeaponResourceData, WEAPONTYPE_ID, 15)
#undef QH_ARCHIVE_TABLE

// File ids of the tables loaded at start-up.
inline constexpr int32_t kGrowExpFileId =
    8146; // then HP, SP, Strength, Intelligence, Vitality, Agility, Luck, Skill
inline constexpr int32_t kOrbitalManeuverFileId = 8336;
inline constexpr int32_t kActionSkillBonusFileId = 8337;
inline constexpr int32_t kBukataFileId = 8338;
inline constexpr int32_t kBukataPartsFileId = 8339;
inline constexpr int32_t kGimmickUseBulletFileId = 8340;
inline constexpr int32_t kWeaponCollisionFileId = 9875;
inline constexpr int32_t kWeaponResourceFileId = 9876;

// Creates the singleton archive-read tables (empty) and destroys them.
void CreateDataTables();
void DestroyDataTables();
