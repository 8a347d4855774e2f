// Personal data of the character models: per personal id a row holding seven sub-tables (condition
// changes, joints, parts parameters, attach points, switches, model parts, model points) filled from
// the character's two personal files, with a reference count per personal id.
#pragma once

#include <cstdint>

#include "game/data/archive_table.h"
#include "game/data/singleton.h"

enum E_PERSONAL_ID : int32_t;

struct S_PLAIN_ROW_KEY {
    static int32_t KeyIndex(int64_t key) {
        return key >= 0 && key <= INT32_MAX ? static_cast<int32_t>(key) : -1;
    }
};

class CConditionChangeData : public S_PLAIN_ROW_KEY {
public:
    static constexpr uint32_t kRecordSize = 6;
    int16_t m_first = -1;
    int16_t m_second = -1;
    uint8_t m_key = 0xFF;
    uint8_t m_byte = 0xFF;
    void Serialize(CArchive* archive);
    int32_t MapIndex() const { return m_key < 64 ? m_key : -1; }
    int32_t UpdateIndex() const { return m_key; }
};

// A collision part: radius at 8, height at 10, third size at 12, flags at 37, shape at 40.
class CJointData : public S_PLAIN_ROW_KEY {
public:
    static constexpr uint32_t kRecordSize = 42;
    CJointData() {
        m_bytes[2] = 0xFF;
        m_bytes[4] = 0xFF;
    }
    int16_t m_values[18] = {};
    uint8_t m_bytes[6] = {}; // record bytes 36..41; 38 key, 39 must not be 255
    void Serialize(CArchive* archive);
    int32_t MapIndex() const { return m_bytes[2] < 64 && m_bytes[3] != 0xFF ? m_bytes[2] : -1; }
    int32_t UpdateIndex() const { return m_bytes[2]; }
};

class CPartsParamData : public S_PLAIN_ROW_KEY {
public:
    static constexpr uint32_t kRecordSize = 24;
    uint16_t m_first = 0;
    uint8_t m_key = 0xFF;
    uint8_t m_byte = 0;
    int32_t m_words[3] = {0, 0, -1}; // record offsets 4, 8, 12
    uint8_t m_bytes[2] = {};
    uint16_t m_half = 0;
    int32_t m_last = 0;
    int32_t m_copyOfWord8 = 0; // not in the record: a copy of the word at record offset 8
    void Serialize(CArchive* archive);
    int32_t MapIndex() const { return m_key < 64 ? m_key : -1; }
    int32_t UpdateIndex() const { return m_key; }
};

class CAttachData : public S_PLAIN_ROW_KEY {
public:
    static constexpr uint32_t kRecordSize = 28;
    uint16_t m_ids[3] = {0xFF, 0, 0}; // key first
    int16_t m_values[6] = {};
    uint8_t m_bytes[10] = {};
    void Serialize(CArchive* archive);
    int32_t MapIndex() const { return m_ids[0] < 128 ? m_ids[0] : -1; }
    int32_t UpdateIndex() const { return m_ids[0]; }
};

class CSwitchData : public S_PLAIN_ROW_KEY {
public:
    static constexpr uint32_t kRecordSize = 28;
    uint16_t m_first = 0;
    int32_t m_words[5] = {-1, -1, -1, -1, -1};
    uint8_t m_key = 0xFF;
    uint8_t m_byte = 0;
    uint8_t m_bytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    int16_t m_extra = 0; // not in the record
    void Serialize(CArchive* archive);
    int32_t MapIndex() const { return m_key < 64 ? m_key : -1; }
    int32_t UpdateIndex() const { return m_key; }
};

class CModelPartsData : public S_PLAIN_ROW_KEY {
public:
    static constexpr uint32_t kRecordSize = 6;
    uint16_t m_first = 0;
    int16_t m_second = 0;
    uint16_t m_key = 0xFF;
    void Serialize(CArchive* archive);
    int32_t MapIndex() const { return m_key < 64 ? m_key : -1; }
    int32_t UpdateIndex() const { return m_key; }
};

class CModelPointsData : public S_PLAIN_ROW_KEY {
public:
    static constexpr uint32_t kRecordSize = 18;
    uint16_t m_key = 0xFF;
    int16_t m_values[7] = {};
    uint16_t m_last = 0;
    void Serialize(CArchive* archive);
    int32_t MapIndex() const { return m_key < 64 ? m_key : -1; }
    int32_t UpdateIndex() const { return m_key; }
};

#define QH_PERSONAL_SUBTABLE(Table, Row, Capacity)                                                           \
    class Table : public IAllDataBase<Row, int, Capacity, Capacity> {                                        \
    public:                                                                                                  \
        const char* GetClassName() const override { return #Table; }                                         \
    };
QH_PERSONAL_SUBTABLE(CAllConditionChangeData, CConditionChangeData, 64)
QH_PERSONAL_SUBTABLE(CAllJointData, CJointData, 64)
QH_PERSONAL_SUBTABLE(CAllAttachData, CAttachData, 128)
QH_PERSONAL_SUBTABLE(CAllModelPartsData, CModelPartsData, 64)
QH_PERSONAL_SUBTABLE(CAllModelPointsData, CModelPointsData, 64)
#undef QH_PERSONAL_SUBTABLE

class CAllPartsParamData : public IAllDataBase<CPartsParamData, int, 64, 64> {
public:
    const char* GetClassName() const override { return "CAllPartsParamData"; }
    uint32_t GetRecordSize() const override { return CPartsParamData::kRecordSize; }
};

class CAllSwitchData : public IAllDataBase<CSwitchData, int, 64, 64> {
public:
    const char* GetClassName() const override { return "CAllSwitchData"; }
    uint32_t GetRecordSize() const override { return CSwitchData::kRecordSize; }
};

class CXLSTableView;

// Personal files: 13953 + personal id and 14209 + second id, containers of five entries each.
inline constexpr int32_t kPersonalFileBase = 13953;
inline constexpr int32_t kSecondPersonalFileBase = 14209;
inline constexpr uint32_t kPersonalFileEntries = 5;

class CPersonalData : public S_PLAIN_ROW_KEY {
public:
    // A personal row has no record of its own: its transfer moves nothing, so a stream adds no row.
    static constexpr uint32_t kRecordSize = 14072;

    // Fills the row from the two personal files, both containers of five entries (which entry fills
    // which sub-table: docs/formats/tables.md). False, row unchanged, when a file is not such a container.
    static bool Build(CPersonalData* row, int32_t personalId, CXLSTableView* first, int32_t secondId,
                      CXLSTableView* second);

    void Serialize(CArchive* /*archive*/) {}
    int32_t MapIndex() const { return m_personalId >= 0 && m_personalId <= 255 ? m_personalId : -1; }
    int32_t UpdateIndex() const { return -1; }

    int32_t m_personalId = -1;
    int32_t m_secondId = -1;
    CAllConditionChangeData m_conditionChanges;
    CAllJointData m_joints;
    CAllPartsParamData m_partsParams;
    CAllAttachData m_attachPoints;
    CAllSwitchData m_switches;
    CAllModelPartsData m_modelParts;
    CAllModelPointsData m_modelPoints;
};

class CAllPersonalData : public IAllDataBase<CPersonalData, E_PERSONAL_ID, 60, 256>,
                         public ISingleton<CAllPersonalData> {
public:
    const char* GetClassName() const override { return "CAllPersonalData"; }

    // Adds a user of a personal id: a row already held gains a reference; else both personal files are
    // read and a row built. False when 60 rows are in use, an id is above 255 or a file cannot be read.
    bool Add(int32_t personalId, int32_t secondId);
    // Drops a user; the row goes when its last user does. False above 255 or without a row.
    bool Remove(E_PERSONAL_ID personalId) override;
    void Clear() override;
    virtual bool IsExtended() const { return false; }

    uint8_t GetReferenceCount(int32_t personalId) const {
        return personalId >= 0 && personalId <= 255 ? m_references[personalId] : 0;
    }

private:
    uint8_t m_references[256] = {};
};
