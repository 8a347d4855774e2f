// In-place table file writer.
#include "testing/gamedata/addin_table_writer.h"

#include "game/data/addin_table.h"

namespace qhgl::test {

uint32_t CAddInTableWriter::AddRow() {
    const uint32_t index = static_cast<uint32_t>(m_rows.size() / m_stride);
    m_rows.resize(m_rows.size() + m_stride, 0);
    return index;
}

int32_t CAddInTableWriter::AddText(const std::string& text) {
    const int32_t offset = static_cast<int32_t>(m_strings.size());
    m_strings.insert(m_strings.end(), text.begin(), text.end());
    m_strings.push_back(0);
    return offset;
}

std::vector<uint8_t> CAddInTableWriter::Build(uint32_t headerCount) const {
    std::vector<uint8_t> file(kAddInHeaderSize, 0);
    auto put32 = [&file](uint32_t at, uint32_t value) { std::memcpy(file.data() + at, &value, 4); };
    put32(0, kAddInTag);
    put32(kAddInCountOffset, headerCount);
    put32(kAddInStrideOffset, m_stride);
    put32(12, kAddInFileVersion);
    file.insert(file.end(), m_rows.begin(), m_rows.end());
    file.insert(file.end(), m_strings.begin(), m_strings.end());
    return file;
}

} // namespace qhgl::test
