// Comma-separated text tables: the document (line and cell counts) and a cursor over its cells.
#pragma once

#include <cstdint>

namespace wexo {

class CCsvDocument {
public:
    // `text` is zero-terminated and must outlive the document.
    explicit CCsvDocument(const char* text);
    const char* GetText() const { return m_text; }
    // Line breaks (LF, CR or CR LF, as the cursor takes them) + 1.
    std::uint32_t GetLineCount() const { return m_lines; }
    // The largest number of cells in a line (commas + 1).
    std::uint32_t GetMaxCellCount() const { return m_maxCells; }

private:
    const char* m_text;
    std::uint32_t m_lines = 0;
    std::uint32_t m_maxCells = 0;
};

class CCsvCursor {
public:
    explicit CCsvCursor(const CCsvDocument& document) : m_at(document.GetText()) {}
    // The current cell: its first character and length (a cell ends at ',', CR, LF or the end).
    const char* GetCell() const { return m_at; }
    std::uint32_t GetCellLength() const;
    std::uint32_t GetLine() const { return m_line; }
    std::uint32_t GetColumn() const { return m_column; }
    // Moves past the current cell: a comma to the next cell, a line break to cell 0 of the next line;
    // false at the end of the text.
    bool Next();

private:
    const char* m_at;
    std::uint32_t m_line = 0;
    std::uint32_t m_column = 0;
};

// Copies the token at `cursor` (ending at ',', LF, CR or the end) into `token` (capacity bytes, always
// terminated) and answers the position after its terminator (the end stays the end).
const char* ReadCommaSeparatedToken(const char* cursor, char* token, std::uint32_t capacity);

} // namespace wexo
