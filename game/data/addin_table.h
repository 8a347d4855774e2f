// In-place data tables: a table file read whole from the packed archive and served where it lies, one
// row object per accepted row, an id map from ids to row slots, and texts in the file's string area.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/core/engine_heap.h"
#include "game/data/file_threads.h"
#include "game/data/load_refusal.h"

// Header of a table file.
inline constexpr uint32_t kAddInHeaderSize = 64;
inline constexpr uint32_t kAddInCountOffset = 4;
inline constexpr uint32_t kAddInStrideOffset = 8;
inline constexpr uint32_t kAddInTag = 0x314C4254u; // "TBL1", written at 0, not checked
inline constexpr uint32_t kAddInFileVersion = 1;   // written at 12, not checked

// Why a bound table holds fewer rows than its header says.
enum class E_ADDIN_BIND_REFUSAL : uint32_t {
    NONE = 0,
    NO_HEADER,        // shorter than the 64-byte header: no rows
    STRIDE_TOO_SMALL, // rows narrower than the fields the game reads: no rows
    ROWS_PAST_END,    // only the rows wholly inside the file were bound
    STRINGS_PAST_END, // the string area would start past the end of the file: no texts
};
const char* GetAddInBindRefusalName(E_ADDIN_BIND_REFUSAL refusal);

// Reads a little-endian field of a row record.
template <typename T> inline T ReadRowField(const void* record, uint32_t offset) {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof(T));
    return value;
}

class IAllAddInDataPolymorphism {
public:
    virtual void Clear() = 0;
    virtual bool Bind(const void* image, uint32_t size) = 0;
    virtual bool Load(int32_t fileId) = 0;

protected:
    ~IAllAddInDataPolymorphism() = default;
};

// Base of every row class: the pointer to the row record. `Record::kSize` is the number of bytes the
// game reads from a record; a file whose stride is smaller binds no row.
template <typename Record, typename Id> class IAddInDataBase {
public:
    using RecordType = Record;
    using IdType = Id;

    IAddInDataBase() = default;
    virtual ~IAddInDataBase() = default;
    virtual Id GetId() const = 0;
    virtual void OnBind() {}

    const Record* GetRecord() const { return m_pRecord; }
    const uint8_t* GetBytes() const { return reinterpret_cast<const uint8_t*>(m_pRecord); }
    void SetRecord(const Record* record) { m_pRecord = record; }

    // Row filter applied by Bind; a row class that needs one hides this.
    bool IsValid() const { return true; }

protected:
    template <typename T> T Field(uint32_t offset) const { return ReadRowField<T>(m_pRecord, offset); }

private:
    const Record* m_pRecord = nullptr;
};

template <typename Row, typename Id, int Capacity, int IdRange>
class IAllAddInDataBase : public IAllAddInDataPolymorphism {
    static_assert(Capacity > 0 && IdRange > 0);

public:
    struct Cursor {
        int32_t index;
        Row* first;
        Row* current;
        bool operator==(const Cursor& other) const { return index == other.index; }
        Cursor& operator++() {
            ++index;
            ++current;
            return *this;
        }
        Row* operator*() const {
            return current != nullptr && current->GetRecord() != nullptr ? current : nullptr;
        }
    };

    IAllAddInDataBase() { ResetMap(); }
    virtual ~IAllAddInDataBase() { ReleaseBlob(); }
    IAllAddInDataBase(const IAllAddInDataBase&) = delete;
    IAllAddInDataBase& operator=(const IAllAddInDataBase&) = delete;

    void Clear() override {
        ReleaseBlob();
        for (Row& row : m_rows) {
            row.SetRecord(nullptr);
        }
        ResetMap();
        m_image = nullptr;
        m_rowTop = nullptr;
        m_stringArea = nullptr;
        m_stringAreaSize = 0;
        m_count = 0;
        m_owner = false;
        m_refusal = E_ADDIN_BIND_REFUSAL::NONE;
    }

    // Binds the image in place. Only rows wholly inside `size` bytes are looked at, and a text offset
    // outside the string area reads as the empty text. Always true.
    bool Bind(const void* image, uint32_t size) override {
        const uint8_t* bytes = static_cast<const uint8_t*>(image);
        m_image = bytes;
        m_count = 0;
        m_refusal = E_ADDIN_BIND_REFUSAL::NONE;
        m_rowTop = nullptr;
        m_stringArea = nullptr;
        m_stringAreaSize = 0;
        uint32_t rows = 0;
        if (bytes == nullptr || size < kAddInHeaderSize) {
            m_refusal = E_ADDIN_BIND_REFUSAL::NO_HEADER;
        } else {
            const uint32_t headerCount = ReadRowField<uint32_t>(bytes, kAddInCountOffset);
            const uint32_t stride = ReadRowField<uint32_t>(bytes, kAddInStrideOffset);
            m_rowTop = bytes + kAddInHeaderSize;
            const uint32_t stringStart = kAddInHeaderSize + headerCount * stride; // u32 product, as stored
            const uint64_t rowBytes = static_cast<uint64_t>(headerCount) * stride;
            if (rowBytes > size - kAddInHeaderSize || stringStart < kAddInHeaderSize) {
                m_refusal = E_ADDIN_BIND_REFUSAL::STRINGS_PAST_END;
            } else {
                m_stringArea = reinterpret_cast<const char*>(bytes + stringStart);
                m_stringAreaSize = size - stringStart;
            }
            rows =
                headerCount < static_cast<uint32_t>(Capacity) ? headerCount : static_cast<uint32_t>(Capacity);
            if (rows > 0 && stride < Row::RecordType::kSize) {
                m_refusal = E_ADDIN_BIND_REFUSAL::STRIDE_TOO_SMALL;
                rows = 0;
            } else if (rows > 0) {
                const uint32_t whole = (size - kAddInHeaderSize) / stride;
                if (rows > whole) {
                    m_refusal = E_ADDIN_BIND_REFUSAL::ROWS_PAST_END;
                    rows = whole;
                }
            }
            for (uint32_t i = 0; i < rows; ++i) {
                Row& row = m_rows[m_count];
                row.SetRecord(reinterpret_cast<const typename Row::RecordType*>(
                    m_rowTop + static_cast<size_t>(i) * stride));
                row.OnBind();
                if (!row.IsValid()) {
                    row.SetRecord(nullptr);
                    continue;
                }
                const int32_t id = static_cast<int32_t>(row.GetId());
                if (id >= 0 && id < IdRange) {
                    m_idMap[id] = m_count;
                    ++m_count;
                }
            }
            // A dropped last row leaves its pointer in the free slot; forget it.
            if (m_count < Capacity) {
                m_rows[m_count].SetRecord(nullptr);
            }
        }
        s_pStringArea = m_stringArea;
        if (m_refusal != E_ADDIN_BIND_REFUSAL::NONE) {
            NoteLoadRefusal(GetClassName(), GetAddInBindRefusalName(m_refusal));
        }
        OnBound();
        return true;
    }

    bool Load(int32_t fileId) override {
        if (m_image != nullptr) {
            Clear();
        }
        void* image = ReadLinkFile(fileId, nullptr, 0, 0, nullptr);
        if (image == nullptr) {
            return false;
        }
        m_owner = true;
        return Bind(image, GetLinkFileSize(fileId));
    }

    virtual bool Remove(Id idValue) {
        const int32_t id = static_cast<int32_t>(idValue);
        if (id < 0 || id >= IdRange || m_idMap[id] < 0 || m_idMap[id] >= m_count) {
            return false;
        }
        const int32_t slot = m_idMap[id];
        m_idMap[id] = -1;
        for (int32_t s = slot; s + 1 < m_count; ++s) {
            m_rows[s].SetRecord(m_rows[s + 1].GetRecord());
        }
        m_rows[m_count - 1].SetRecord(nullptr);
        for (int32_t& entry : m_idMap) {
            if (entry > slot) {
                --entry;
            }
        }
        --m_count;
        return true;
    }

    virtual void OnBound() {}

    virtual void ReleaseBlob() {
        if (m_owner && m_image != nullptr) {
            qhgl::CEngineHeap::Get().Free(const_cast<uint8_t*>(m_image));
        }
    }

    virtual const char* GetClassName() const { return ""; }

    Row* FindById(Id idValue) {
        const int32_t id = static_cast<int32_t>(idValue);
        if (id < 0 || id >= IdRange) {
            return nullptr;
        }
        const int32_t slot = m_idMap[id];
        if (slot < 0 || slot >= m_count || m_rows[slot].GetRecord() == nullptr) {
            return nullptr;
        }
        return &m_rows[slot];
    }
    const Row* FindById(Id id) const { return const_cast<IAllAddInDataBase*>(this)->FindById(id); }

    Row* GetAt(int32_t slot) {
        if (slot < 0 || slot >= m_count || m_rows[slot].GetRecord() == nullptr) {
            return nullptr;
        }
        return &m_rows[slot];
    }
    int32_t GetCount() const { return m_count; }

    Cursor begin() {
        Row* first = m_count > 0 && m_rows[0].GetRecord() != nullptr ? &m_rows[0] : nullptr;
        return Cursor{0, first, m_rows};
    }
    Cursor end() { return Cursor{m_count, nullptr, m_rows + m_count}; }

    // The text at a string offset of a row; the empty text for an offset outside the string area or a
    // string that is not terminated inside it.
    const char* GetText(int32_t offset) const {
        if (m_stringArea == nullptr || offset < 0 || static_cast<uint32_t>(offset) >= m_stringAreaSize) {
            return "";
        }
        const char* text = m_stringArea + offset;
        return std::memchr(text, 0, m_stringAreaSize - static_cast<uint32_t>(offset)) != nullptr ? text : "";
    }

    // Makes the table the owner of an image it was bound to (read by a reader of the caller's own).
    void AdoptImage() { m_owner = m_image != nullptr; }
    bool IsBound() const { return m_image != nullptr; }
    bool IsOwner() const { return m_owner; }
    E_ADDIN_BIND_REFUSAL GetBindRefusal() const { return m_refusal; }
    static const char* GetStringArea() { return s_pStringArea; }

    static inline const char* s_pStringArea = nullptr;

private:
    void ResetMap() {
        for (int32_t& entry : m_idMap) {
            entry = -1;
        }
    }

    Row m_rows[Capacity];
    int32_t m_idMap[IdRange];
    const uint8_t* m_image = nullptr;
    const uint8_t* m_rowTop = nullptr;
    const char* m_stringArea = nullptr;
    uint32_t m_stringAreaSize = 0;
    int32_t m_count = 0;
    bool m_owner = false;
    E_ADDIN_BIND_REFUSAL m_refusal = E_ADDIN_BIND_REFUSAL::NONE;
};
