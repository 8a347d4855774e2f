// Personal data rows and their sub-tables.
#include "game/data/personal_data.h"

#include <vector>

#include "game/data/table_view.h"

void CConditionChangeData::Serialize(CArchive* archive) {
    archive->Transfer16(&m_first);
    archive->Transfer16(&m_second);
    archive->Transfer8(&m_key);
    archive->Transfer8(&m_byte);
}

void CJointData::Serialize(CArchive* archive) {
    for (int16_t& value : m_values) {
        archive->Transfer16(&value);
    }
    for (uint8_t& byte : m_bytes) {
        archive->Transfer8(&byte);
    }
}

void CPartsParamData::Serialize(CArchive* archive) {
    archive->Transfer16(&m_first);
    archive->Transfer8(&m_key);
    archive->Transfer8(&m_byte);
    for (int32_t& word : m_words) {
        archive->Transfer32(&word);
    }
    archive->Transfer8(&m_bytes[0]);
    archive->Transfer8(&m_bytes[1]);
    archive->Transfer16(&m_half);
    archive->Transfer32(&m_last);
    m_copyOfWord8 = m_words[1];
}

void CAttachData::Serialize(CArchive* archive) {
    for (uint16_t& id : m_ids) {
        archive->Transfer16(&id);
    }
    for (int16_t& value : m_values) {
        archive->Transfer16(&value);
    }
    for (uint8_t& byte : m_bytes) {
        archive->Transfer8(&byte);
    }
}

void CSwitchData::Serialize(CArchive* archive) {
    archive->Transfer16(&m_first);
    for (int32_t& word : m_words) {
        archive->Transfer32(&word);
    }
    archive->Transfer8(&m_key);
    archive->Transfer8(&m_byte);
    for (uint8_t& byte : m_bytes) {
        archive->Transfer8(&byte);
    }
}

void CModelPartsData::Serialize(CArchive* archive) {
    archive->Transfer16(&m_first);
    archive->Transfer16(&m_second);
    archive->Transfer16(&m_key);
}

void CModelPointsData::Serialize(CArchive* archive) {
    archive->Transfer16(&m_key);
    for (int16_t& value : m_values) {
        archive->Transfer16(&value);
    }
    archive->Transfer16(&m_last);
}

namespace {

// Where a record names its row (its key), for raising the keys of appended rows.
struct S_KEY_FIELD {
    uint32_t recordSize = 0; // 0: keys are not raised
    uint32_t offset = 0;
    uint32_t width = 1; // 1 or 2 bytes, little-endian
};

// Appends the records of one container entry to a sub-table. With `shift` the key of every record is
// raised by it first, so the rows a second file appends do not take the keys of the first file's rows;
// a key raised past its field's range becomes the field's "no row" value (all bits set).
void ReadEntryInto(IAllDataPolymorphism* table, CXLSTableView* view, uint32_t entry, uint32_t shift = 0,
                   S_KEY_FIELD key = {}) {
    const uint8_t* bytes = view->GetEntry(entry);
    if (bytes == nullptr) {
        return;
    }
    const uint32_t size = CU32TableReader::Get(view, entry);
    std::vector<uint8_t> shifted;
    if (shift != 0 && key.recordSize != 0 && size != 0) {
        shifted.assign(bytes, bytes + size);
        const uint32_t none = key.width == 1 ? 0xFFu : 0xFFFFu;
        for (uint32_t at = 0; at + key.recordSize <= size; at += key.recordSize) {
            uint8_t* field = shifted.data() + at + key.offset;
            uint32_t value = key.width == 1 ? field[0] : static_cast<uint32_t>(field[0] | field[1] << 8);
            if (value != none) {
                value = value + shift >= none ? none : value + shift;
            }
            field[0] = static_cast<uint8_t>(value);
            if (key.width == 2) {
                field[1] = static_cast<uint8_t>(value >> 8);
            }
        }
        bytes = shifted.data();
    }
    CArchive archive;
    if (archive.Open(E_ARCHIVE_MODE_READ, size, const_cast<uint8_t*>(bytes))) {
        table->ReadAll(&archive, true, true);
        archive.Close();
    }
}

bool IsPersonalFile(CXLSTableView* view) {
    if (view == nullptr || CU32TableReader::GetCount(view) != kPersonalFileEntries) {
        return false;
    }
    for (uint32_t entry = 0; entry < kPersonalFileEntries; ++entry) {
        if (view->GetEntry(entry) == nullptr) {
            return false;
        }
    }
    return true;
}

} // namespace

bool CPersonalData::Build(CPersonalData* row, int32_t personalId, CXLSTableView* first, int32_t secondId,
                          CXLSTableView* second) {
    if (row == nullptr || !IsPersonalFile(first) || !IsPersonalFile(second)) {
        return false;
    }
    row->m_personalId = -1;
    row->m_secondId = -1;
    row->m_conditionChanges.Clear();
    row->m_joints.Clear();
    row->m_partsParams.Clear();
    row->m_attachPoints.Clear();
    row->m_switches.Clear();
    row->m_modelParts.Clear();
    row->m_modelPoints.Clear();
    IAllDataPolymorphism* const firstOrder[kPersonalFileEntries] = {&row->m_conditionChanges, &row->m_joints,
                                                                    &row->m_partsParams, &row->m_attachPoints,
                                                                    &row->m_switches};
    IAllDataPolymorphism* const secondOrder[kPersonalFileEntries] = {
        &row->m_joints, &row->m_partsParams, &row->m_attachPoints, &row->m_modelParts, &row->m_modelPoints};
    for (uint32_t entry = 0; entry < kPersonalFileEntries; ++entry) {
        ReadEntryInto(firstOrder[entry], first, entry);
    }
    // The sub-tables both files fill: the second file's keys follow the first file's rows.
    const uint32_t joints = static_cast<uint32_t>(row->m_joints.GetCount());
    const uint32_t parts = static_cast<uint32_t>(row->m_partsParams.GetCount());
    const uint32_t attach = static_cast<uint32_t>(row->m_attachPoints.GetCount());
    ReadEntryInto(secondOrder[0], second, 0, joints, {CJointData::kRecordSize, 38, 1});
    ReadEntryInto(secondOrder[1], second, 1, parts, {CPartsParamData::kRecordSize, 2, 1});
    ReadEntryInto(secondOrder[2], second, 2, attach, {CAttachData::kRecordSize, 0, 2});
    for (uint32_t entry = 3; entry < kPersonalFileEntries; ++entry) {
        ReadEntryInto(secondOrder[entry], second, entry);
    }
    row->m_personalId = personalId;
    row->m_secondId = secondId;
    return true;
}

bool CAllPersonalData::Add(int32_t personalId, int32_t secondId) {
    if (personalId < 0 || personalId > 255 || GetCount() >= 60) {
        return false;
    }
    if (CPersonalData* held = FindById(static_cast<E_PERSONAL_ID>(personalId))) {
        (void)held;
        if (m_references[personalId] < 255) {
            ++m_references[personalId];
        }
        return true;
    }
    if (secondId < 0 || secondId > 255) {
        return false;
    }
    CXLSTableView first;
    CXLSTableView second;
    if (!first.LoadById(0, kPersonalFileBase + personalId) ||
        !second.LoadById(0, kSecondPersonalFileBase + secondId)) {
        return false;
    }
    CPersonalData row;
    if (!CPersonalData::Build(&row, personalId, &first, secondId, &second)) {
        return false;
    }
    if (!Insert(row)) {
        return false;
    }
    m_references[personalId] = 1;
    return true;
}

bool CAllPersonalData::Remove(E_PERSONAL_ID personalIdValue) {
    const int32_t personalId = static_cast<int32_t>(personalIdValue);
    if (personalId < 0 || personalId > 255) {
        return false;
    }
    if (m_references[personalId] <= 1) {
        const bool removed = IAllDataBase::Remove(personalIdValue);
        if (removed) {
            m_references[personalId] = 0;
        }
        return removed;
    }
    --m_references[personalId];
    return true;
}

void CAllPersonalData::Clear() {
    IAllDataBase::Clear();
    for (uint8_t& count : m_references) {
        count = 0;
    }
}
