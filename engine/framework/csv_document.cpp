// Comma-separated text tables.
#include "engine/framework/csv_document.h"

namespace wexo {

namespace {
bool IsCellEnd(char c) {
    return c == ',' || c == '\r' || c == '\n' || c == '\0';
}
} // namespace

CCsvDocument::CCsvDocument(const char* text) : m_text(text != nullptr ? text : "") {
    m_lines = 1;
    std::uint32_t cells = 1;
    // Lines break where the cursor breaks them: at LF, at CR, and once at CR LF.
    for (const char* p = m_text; *p != '\0'; ++p) {
        if (*p == ',') {
            ++cells;
        } else if (*p == '\n' || *p == '\r') {
            if (*p == '\r' && p[1] == '\n') {
                ++p;
            }
            ++m_lines;
            m_maxCells = cells > m_maxCells ? cells : m_maxCells;
            cells = 1;
        }
    }
    m_maxCells = cells > m_maxCells ? cells : m_maxCells;
}

std::uint32_t CCsvCursor::GetCellLength() const {
    std::uint32_t n = 0;
    while (!IsCellEnd(m_at[n])) {
        ++n;
    }
    return n;
}

bool CCsvCursor::Next() {
    const char* end = m_at + GetCellLength();
    if (*end == '\0') {
        m_at = end;
        return false;
    }
    if (*end == ',') {
        m_at = end + 1;
        ++m_column;
        return true;
    }
    // CR, LF or CR LF end the line.
    if (*end == '\r' && end[1] == '\n') {
        ++end;
    }
    m_at = end + 1;
    ++m_line;
    m_column = 0;
    return *m_at != '\0';
}

const char* ReadCommaSeparatedToken(const char* cursor, char* token, std::uint32_t capacity) {
    std::uint32_t n = 0;
    while (!IsCellEnd(*cursor)) {
        if (token != nullptr && n + 1 < capacity) {
            token[n++] = *cursor;
        }
        ++cursor;
    }
    if (token != nullptr && capacity != 0) {
        token[n] = '\0';
    }
    return *cursor == '\0' ? cursor : cursor + 1;
}

} // namespace wexo
