// Table entry rows.
#include "game/data/xls_binary.h"

#include <cstring>

#include "game/data/load_refusal.h"

bool CXLSBinary::Bind(const void* entry, uint32_t size) {
    Release();
    if (entry == nullptr || size < 8) {
        NoteLoadRefusal("table rows", "entry shorter than its header");
        return false;
    }
    uint32_t count = 0;
    uint32_t rowSize = 0;
    std::memcpy(&count, entry, 4);
    std::memcpy(&rowSize, static_cast<const uint8_t*>(entry) + 4, 4);
    // Rows of no bytes hold nothing, yet a count of billions of them would have every walk over the
    // table run for billions of steps.
    if (count != 0 && rowSize == 0) {
        NoteLoadRefusal("table rows", "rows of zero bytes");
        return false;
    }
    if (static_cast<uint64_t>(count) * rowSize > size - 8) {
        NoteLoadRefusal("table rows", "rows past the end of the entry");
        return false;
    }
    m_rows = static_cast<const uint8_t*>(entry) + 8;
    m_rowCount = count;
    m_rowSize = rowSize;
    return true;
}

void CXLSBinary::Release() {
    m_rows = nullptr;
    m_rowCount = 0;
    m_rowSize = 0;
}
