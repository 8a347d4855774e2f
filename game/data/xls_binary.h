// `CXLSBinary`: rows of one table entry {u32 row count, u32 row size, rows}, bound in place.
#pragma once

#include <cstddef>
#include <cstdint>

class CXLSBinary {
public:
    // Binds an entry; false (nothing bound) when it is shorter than its header or than count x size.
    bool Bind(const void* entry, uint32_t size);
    void Release();

    const uint8_t* GetData() const { return m_rows; }
    uint32_t GetSize() const { return m_rowCount * m_rowSize; }
    uint32_t GetRowCount() const { return m_rowCount; }
    uint32_t GetRowSize() const { return m_rowSize; }
    // Row n, or null at or past the count.
    const uint8_t* GetRow(uint32_t n) const {
        return n < m_rowCount ? m_rows + static_cast<size_t>(n) * m_rowSize : nullptr;
    }

private:
    const uint8_t* m_rows = nullptr;
    uint32_t m_rowCount = 0;
    uint32_t m_rowSize = 0;
};
