// Builds text table files: rows whose text columns (one string offset per four bytes) precede the id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qhgl::test {

struct S_TEXT_ROW {
    int32_t id;
    std::vector<std::string> columns; // column k is stored at byte 4k
};

// A table of `stride`-byte rows whose id (of idBytes: 1, 2 or 4) stands at idOffset.
std::vector<uint8_t> BuildTextTable(uint32_t stride, uint32_t idOffset, uint32_t idBytes,
                                    const std::vector<S_TEXT_ROW>& rows);
// A system text table (text at 0, s32 id at 4).
std::vector<uint8_t> BuildSystemTextTable(const std::vector<S_TEXT_ROW>& rows);

} // namespace qhgl::test
