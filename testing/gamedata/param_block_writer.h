// Builds game parameter block files: the integers in order, four little-endian bytes each.
#pragma once

#include <cstdint>
#include <vector>

namespace qhgl::test {

inline std::vector<uint8_t> BuildParamBlock(const std::vector<int32_t>& values) {
    std::vector<uint8_t> bytes;
    bytes.reserve(values.size() * 4);
    for (const int32_t value : values) {
        const auto word = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<uint8_t>(word >> shift));
        }
    }
    return bytes;
}

} // namespace qhgl::test
