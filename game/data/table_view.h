// Views on container files of the packed archive (an entry count, then per entry its offset and size):
// `CXLSTableView` and the word reader `CU32TableReader`.
#pragma once

#include <cstdint>

namespace qhgl {
class IMemoryAllocator;
}

// Why a view holds no data or an entry was refused.
enum class E_TABLE_VIEW_REFUSAL : uint32_t {
    NONE = 0,
    READ_FAILED,    // the file could not be read
    BAD_LAYOUT,     // layout outside 0..5
    TOO_SHORT,      // no room for the count word or the entry words it announces
    ENTRY_PAST_END, // an entry's bytes lie outside the file
};
const char* GetTableViewRefusalName(E_TABLE_VIEW_REFUSAL refusal);

// Layouts: 0..2 little-endian, 3..5 big-endian; 0 and 3 entry words from word 1, two per entry (offset,
// size); 1 and 4 from word 1, one per entry; 2 and 5 from word 0, two per entry.
class CXLSTableView {
public:
    CXLSTableView() = default;
    ~CXLSTableView() { Release(); }
    CXLSTableView(const CXLSTableView&) = delete;
    CXLSTableView& operator=(const CXLSTableView&) = delete;

    // Reads the whole archive file into a block the view owns and binds it. False, view unchanged, when
    // the file cannot be read or its words do not fit it.
    bool LoadById(int32_t layout, int32_t fileId);
    bool LoadFromArchive(int32_t layout, int32_t fileId) { return LoadById(layout, fileId); }
    // Reads only the count word and the entry words (layout 0); entries come later through ReadEntry, or
    // through GetEntry, which then reads the whole file once.
    bool Open(int32_t baseIndex, int32_t fileId, qhgl::IMemoryAllocator* allocator = nullptr);
    // Reads entry n into the buffer (size 0: the entry's size) or into a new 16-byte aligned block from
    // the view's allocator; null when n has no entry, the size is too small or the read fails.
    void* ReadEntry(uint32_t n, void* buffer, uint32_t size);

    // Binds bytes the caller keeps.
    bool Bind(int32_t layout, const void* data, uint32_t size);

    // Start of entry n (layout 0 and 3: its offset word; 1 and 4: its word). Null when n is not below the
    // count or the entry lies outside the file.
    const uint8_t* GetEntry(uint32_t n);
    // Word 1 + start + n x stride (layout 0: the size of entry n); 0 when n is not below the count.
    uint32_t GetWord(uint32_t n) const;
    uint32_t GetCount() const;
    bool IsLoaded() const { return m_data != nullptr; }
    // Frees an owned block; always forgets the file id and the allocator.
    void Release();

    int32_t GetFileId() const { return m_fileId; }
    uint32_t GetSize() const { return m_size; }
    E_TABLE_VIEW_REFUSAL GetRefusal() const { return m_refusal; }

private:
    uint32_t Word(uint32_t index) const;
    bool Check(int32_t layout, const uint8_t* data, uint32_t size, uint32_t* start, uint32_t* stride);

    uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_entryStart = 1;
    uint32_t m_entryStride = 2;
    int32_t m_fileId = -1;
    qhgl::IMemoryAllocator* m_allocator = nullptr;
    bool m_owned = false;
    bool m_bigEndian = false;
    bool m_headerOnly = false;
    E_TABLE_VIEW_REFUSAL m_refusal = E_TABLE_VIEW_REFUSAL::NONE;
};

// Word readers over a view.
namespace CU32TableReader {
// Binds bytes without owning them (layout 0..5).
bool Init(CXLSTableView* view, int32_t layout, const void* data, uint32_t size);
uint32_t Get(const CXLSTableView* view, uint32_t n);
uint32_t GetCount(const CXLSTableView* view);
} // namespace CU32TableReader
