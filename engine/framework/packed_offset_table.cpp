// Packing and lookup of the packed offset table.
#include "engine/framework/packed_offset_table.h"

#include <cstddef>

namespace wexo {

namespace {
std::uint32_t LeadingZeroBytes(std::uint64_t v) {
    std::uint32_t z = 0;
    while (z < 7 && ((v >> (56 - 8 * z)) & 0xFFu) == 0) {
        ++z;
    }
    return z;
}

// Walks one block; writes items when `out` is set; answers the bytes used.
std::uint64_t EncodeBlock(const std::uint64_t* block, std::uint8_t* out) {
    std::uint64_t length = 0;
    for (std::uint32_t p = 0; p < 128;) {
        const std::uint64_t v = block[p];
        if (v != 0) {
            const std::uint32_t z = LeadingZeroBytes(v);
            if (out != nullptr) {
                out[length] = static_cast<std::uint8_t>(0x80u | z);
                for (std::uint32_t i = 0; i < 8 - z; ++i) {
                    out[length + 1 + i] = static_cast<std::uint8_t>(v >> (8 * (7 - z - i)));
                }
            }
            length += 9 - z;
            ++p;
        } else {
            std::uint32_t r = 0;
            while (p + r < 128 && block[p + r] == 0) {
                ++r;
            }
            if (out != nullptr) {
                out[length] = static_cast<std::uint8_t>(r - 1);
            }
            length += 1;
            p += r;
        }
    }
    return length;
}
} // namespace

std::uint64_t CPackedOffsetTable::MeasurePacked(std::uint32_t blockCount, const std::uint64_t* values) {
    std::uint64_t stream = 0;
    for (std::uint32_t b = 0; b < blockCount; ++b) {
        stream += EncodeBlock(values + static_cast<std::size_t>(b) * 128, nullptr);
    }
    return ((stream + 3) & ~3ull) + 4ull * blockCount;
}

CPackedOffsetTable* CPackedOffsetTable::Pack(CPackedOffsetTable* table, std::uint32_t blockCount,
                                             const std::uint64_t* values, void* storage) {
    auto* offsets = static_cast<std::uint32_t*>(storage);
    auto* data = static_cast<std::uint8_t*>(storage) + 4ull * blockCount;
    table->m_blockOffsets = offsets;
    table->m_data = data;
    table->m_coveredCount = blockCount * 128u;
    std::uint64_t length = 0;
    for (std::uint32_t b = 0; b < blockCount; ++b) {
        offsets[b] = static_cast<std::uint32_t>(length);
        length += EncodeBlock(values + static_cast<std::size_t>(b) * 128, data + length);
    }
    return table;
}

std::uint64_t CPackedOffsetTable::GetOffset(const CPackedOffsetTable* table, std::uint32_t n) {
    if (table == nullptr || n >= table->m_coveredCount) {
        return 0;
    }
    const std::uint8_t* p = table->m_data + table->m_blockOffsets[n / 128];
    std::uint32_t m = n % 128;
    while (m > 0) {
        const std::uint8_t c = *p;
        if (c >= 0x80) {
            p += 9 - (c & 0x7F);
            --m;
        } else {
            if (m <= c) {
                return 0;
            }
            p += 1;
            m -= c + 1u;
        }
    }
    const std::uint8_t c = *p;
    if (c < 0x80) {
        return 0;
    }
    std::uint64_t v = 0;
    for (std::uint32_t i = 0; i < 8u - (c & 0x7Fu); ++i) {
        v = (v << 8) | p[1 + i];
    }
    return v;
}

} // namespace wexo
