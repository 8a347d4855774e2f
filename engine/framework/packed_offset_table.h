// Packed table of 64-bit file positions: variable-length items in blocks of 128 entries.
#pragma once

#include <cstdint>

namespace wexo {

class CPackedOffsetTable {
public:
    const std::uint8_t* m_data;
    const std::uint32_t* m_blockOffsets;
    std::uint32_t m_coveredCount; // blocks x 128

    // Bytes the arrays need behind the header: the item stream rounded up to 4, plus 4 per block.
    static std::uint64_t MeasurePacked(std::uint32_t blockCount, const std::uint64_t* values);
    // Fills `storage` (directly behind the header) from blockCount x 128 values; cannot fail.
    static CPackedOffsetTable* Pack(CPackedOffsetTable* table, std::uint32_t blockCount,
                                    const std::uint64_t* values, void* storage);
    // v[n]; 0 for an index outside the covered range.
    static std::uint64_t GetOffset(const CPackedOffsetTable* table, std::uint32_t n);
};

} // namespace wexo
