// Builds in-place table files: 64-byte header (tag, row count, stride, version), rows, string area.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qhgl::test {

class CAddInTableWriter {
public:
    explicit CAddInTableWriter(uint32_t stride) : m_stride(stride) {}

    // Appends a zeroed row and returns its index.
    uint32_t AddRow();
    template <typename T> void Set(uint32_t row, uint32_t offset, T value) {
        std::memcpy(m_rows.data() + static_cast<size_t>(row) * m_stride + offset, &value, sizeof(T));
    }
    // Adds a zero-terminated text to the string area; its offset.
    int32_t AddText(const std::string& text);

    // The header count may be told to differ from the rows written (for damaged files).
    std::vector<uint8_t> Build() const { return Build(static_cast<uint32_t>(m_rows.size() / m_stride)); }
    std::vector<uint8_t> Build(uint32_t headerCount) const;

private:
    uint32_t m_stride;
    std::vector<uint8_t> m_rows;
    std::vector<uint8_t> m_strings;
};

} // namespace qhgl::test
