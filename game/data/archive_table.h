// Archive-read tables: rows copied field by field out of a record stream (through `CArchive`) into a
// fixed array, with an id map from each row's key to its position.
#pragma once

#include <cstdint>

#include "game/data/archive.h"
#include "game/data/load_refusal.h"
#include "game/data/table_view.h"

class IAllDataPolymorphism {
public:
    virtual ~IAllDataPolymorphism() = default;
    virtual bool Load(int32_t fileId) = 0;
    virtual bool ReadAll(CArchive* archive, bool append, bool flag) = 0;
    virtual void Reserved1() {}
    virtual void OnLoaded() {}
};

// A row class provides: a constructor giving the fresh row; `kRecordSize`; `Serialize(CArchive*)`;
// `MapIndex()`: the id-map index of its key, or -1 when the key is not accepted; `UpdateIndex()`: the
// index `ReadUpdate` uses (the key with no further test); `static KeyIndex(id)`: the index of a key
// passed to FindById and Remove, or -1 outside the keys.
template <typename Row, typename Id, int Capacity, int IdRange>
class IAllDataBase : public IAllDataPolymorphism {
    static_assert(Capacity > 0 && IdRange > 0);

public:
    IAllDataBase() { ResetMap(); }
    ~IAllDataBase() override = default;
    // Tables are fixed blocks; rows that hold tables (the personal rows) are copied whole.
    IAllDataBase(const IAllDataBase&) = default;
    IAllDataBase& operator=(const IAllDataBase&) = default;

    // Reads a one-entry container and all its records. False, table unchanged, when the file cannot be
    // read, is not a one-entry container, or its entry lies outside the file.
    bool Load(int32_t fileId) override {
        CXLSTableView view;
        if (!view.LoadById(0, fileId)) {
            return false;
        }
        if (CU32TableReader::GetCount(&view) != 1) {
            NoteLoadRefusal(GetClassName(), "table file is not a one-entry container");
            return false;
        }
        const uint8_t* entry = view.GetEntry(0);
        if (entry == nullptr) {
            return false;
        }
        CArchive archive;
        archive.Open(E_ARCHIVE_MODE_READ, CU32TableReader::Get(&view, 0), const_cast<uint8_t*>(entry));
        archive.SetVersion(kArchiveVersionCurrent);
        ReadAll(&archive, false, true);
        archive.Close();
        return true;
    }

    // Every record of the archive; false, nothing changed, when its size is not a whole number of records.
    bool ReadAll(CArchive* archive, bool append, bool /*flag*/) override {
        const uint32_t recordSize = GetRecordSize();
        if (archive == nullptr || recordSize == 0 || archive->GetSize() % recordSize != 0) {
            if (archive != nullptr) {
                NoteLoadRefusal(GetClassName(), "record stream not a whole number of records");
            }
            return false;
        }
        const uint32_t records = archive->GetSize() / recordSize;
        if (!append) {
            m_count = 0;
        }
        for (uint32_t i = 0; i < records; ++i) {
            Row row;
            row.Serialize(archive);
            OnRecordRead(&row);
            const int32_t index = row.MapIndex();
            if (index < 0 || index >= IdRange) {
                continue;
            }
            if (m_count >= Capacity) {
                break;
            }
            m_rows[m_count] = row;
            m_idMap[index] = m_count;
            ++m_count;
        }
        return true;
    }

    virtual bool Remove(Id key) {
        const int32_t index = Row::KeyIndex(static_cast<int64_t>(key));
        if (index < 0 || index >= IdRange || m_idMap[index] < 0 || m_idMap[index] >= Capacity) {
            return false;
        }
        const int32_t position = m_idMap[index];
        m_idMap[index] = -1;
        for (int32_t p = position; p + 1 < m_count; ++p) {
            m_rows[p] = m_rows[p + 1];
        }
        if (m_count > 0) {
            m_rows[m_count - 1] = Row();
        }
        for (int32_t& entry : m_idMap) {
            if (entry > position) {
                --entry;
            }
        }
        if (m_count > 0) {
            --m_count;
        }
        return true;
    }

    virtual void Clear() {
        m_count = 0;
        for (Row& row : m_rows) {
            row = Row();
        }
        ResetMap();
    }

    // Always true; the caller keeps the bytes.
    virtual bool LoadFromMemory(const void* data, uint32_t size) {
        CArchive archive;
        if (archive.Open(E_ARCHIVE_MODE_READ, size, const_cast<void*>(data))) {
            ReadAll(&archive, false, true);
            archive.Close();
        }
        return true;
    }

    // One record: appended when its key is new, over the key's row otherwise. The map index, or -1.
    virtual int32_t ReadOne(CArchive* archive) {
        Row row;
        row.Serialize(archive);
        OnRecordRead(&row);
        const int32_t index = row.MapIndex();
        if (index < 0 || index >= IdRange || m_count >= Capacity) {
            return -1;
        }
        if (m_idMap[index] >= 0 && m_idMap[index] < Capacity) {
            m_rows[m_idMap[index]] = row;
        } else {
            m_rows[m_count] = row;
            m_idMap[index] = m_count;
            ++m_count;
        }
        return index;
    }

    // One record over the row of its key; -1 when no row has it.
    virtual int32_t ReadUpdate(CArchive* archive) {
        Row row;
        row.Serialize(archive);
        const int32_t index = row.UpdateIndex();
        if (index < 0 || index >= IdRange || m_idMap[index] < 0 || m_idMap[index] >= Capacity) {
            return -1;
        }
        m_rows[m_idMap[index]] = row;
        return index;
    }

    virtual void Reserved2() {}
    virtual uint32_t GetRecordSize() const { return Row::kRecordSize; }
    virtual void OnRecordRead(Row* /*row*/) {}
    virtual const char* GetClassName() const { return ""; }

    // Appends a row built elsewhere (the personal rows); false when full or its key is not accepted.
    bool Insert(const Row& row) {
        const int32_t index = row.MapIndex();
        if (index < 0 || index >= IdRange || m_count >= Capacity) {
            return false;
        }
        m_rows[m_count] = row;
        m_idMap[index] = m_count;
        ++m_count;
        return true;
    }

    Row* FindById(Id key) {
        const int32_t index = Row::KeyIndex(static_cast<int64_t>(key));
        if (index < 0 || index >= IdRange) {
            return nullptr;
        }
        const int32_t position = m_idMap[index];
        return position >= 0 && position < Capacity ? &m_rows[position] : nullptr;
    }
    int32_t GetCount() const { return m_count; }
    const Row& GetRowAt(int32_t position) const { return m_rows[position]; }

private:
    void ResetMap() {
        for (int32_t& entry : m_idMap) {
            entry = -1;
        }
    }

    int32_t m_count = 0;
    Row m_rows[Capacity];
    int32_t m_idMap[IdRange];
};
