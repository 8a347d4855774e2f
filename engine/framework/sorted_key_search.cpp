// Key tree sizing, set-up, build and the lookup.
#include "engine/framework/sorted_key_search.h"

#include <cstring>

#include "engine/framework/packed_offset_table.h"
#include "engine/framework/result.h"

namespace wexo {

std::int32_t FindSortedKeyIndex(const S_SORTED_KEY_INDEX& index, std::uint32_t key) {
    if (index.count == 0 || index.levels == 0 || index.keys == nullptr || index.width < 2) {
        return -1;
    }
    const std::uint32_t width = index.width;
    const auto* node = reinterpret_cast<const std::uint8_t*>(index.keys);
    std::uint32_t base = 0;
    std::uint32_t step = index.span;
    std::uint32_t f = 0;
    std::uint32_t n = 1;
    std::uint32_t level = 0;
    for (;;) {
        const auto* k = reinterpret_cast<const std::uint32_t*>(node);
        std::uint32_t j = 0;
        std::uint32_t g = width;
        while (g != 2) {
            g /= 2;
            const std::uint32_t h = j + g;
            if (k[h] < key) {
                j = h;
            } else if (k[h] == key) {
                return static_cast<std::int32_t>(base + h * step);
            }
        }
        if (k[j + 1] < key) {
            ++j;
        }
        const std::uint32_t lo = k[j];
        const std::uint32_t hi = k[j + 1];
        if (lo >= key) {
            if (hi == key) {
                return static_cast<std::int32_t>(base + (j + 1) * step);
            }
            return lo == key ? static_cast<std::int32_t>(base + j * step) : -1;
        }
        if (hi <= key) {
            return hi == key ? static_cast<std::int32_t>(base + (j + 1) * step) : -1;
        }
        ++level;
        if (level >= index.levels) {
            return -1;
        }
        const std::uint32_t o = f * (width - 1) + j;
        // Past the last gap of the level's last node there is no child: the key is absent.
        if (o >= n * (width - 1)) {
            return -1;
        }
        node += static_cast<std::size_t>(n - f + o) * index.stride;
        base = base + j * step + 1;
        step = (step - width - 1) / (width - 1) + 1;
        n *= width - 1;
        f = o;
    }
}

void RadixSortKeys(std::uint32_t* keys, std::uint32_t* scratch, std::uint32_t n) {
    std::uint32_t* from = keys;
    std::uint32_t* to = scratch;
    for (std::uint32_t shift = 0; shift < 32; shift += 8) {
        std::uint32_t counts[257] = {};
        for (std::uint32_t i = 0; i < n; ++i) {
            ++counts[((from[i] >> shift) & 0xFFu) + 1];
        }
        for (std::uint32_t b = 0; b < 256; ++b) {
            counts[b + 1] += counts[b];
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            to[counts[(from[i] >> shift) & 0xFFu]++] = from[i];
        }
        std::uint32_t* t = from;
        from = to;
        to = t;
    }
    // Four passes end with the sorted keys back in `keys`.
}

std::uint32_t StaticKeySearchTree::CountLevels(std::uint32_t n, std::uint64_t* capacity,
                                               std::uint64_t* internalNodes) const {
    const std::uint64_t b = m_fanout;
    std::uint64_t nodesAtLevel = 1;
    std::uint64_t internal = 0;
    for (std::uint32_t levels = 1; levels <= 1024; ++levels) {
        internal += nodesAtLevel;
        if (b * internal >= n) {
            *capacity = b * internal;
            *internalNodes = internal;
            return levels;
        }
        nodesAtLevel *= b - 1;
        if (nodesAtLevel > (1ull << 40)) {
            break; // far beyond any 32-bit key count
        }
    }
    *capacity = 0;
    *internalNodes = 0;
    return 0;
}

std::uint64_t StaticKeySearchTree::RequiredSize(std::uint32_t n) const {
    std::uint64_t capacity;
    std::uint64_t internal;
    CountLevels(n, &capacity, &internal);
    const std::uint64_t blocks = (static_cast<std::uint64_t>(n) + m_keysPerBlock - 1) / m_keysPerBlock;
    return (internal + blocks) * m_nodeSize;
}

std::uint32_t StaticKeySearchTree::Attach(std::uint32_t n, void* buffer, std::size_t bufferSize) {
    std::memset(buffer, 0, bufferSize);
    std::uint64_t capacity;
    std::uint64_t internal;
    m_levelCount = CountLevels(n, &capacity, &internal);
    m_builtKeyCount = n;
    m_topStride =
        static_cast<std::uint32_t>((static_cast<std::uint32_t>(capacity) - m_fanout) / (m_fanout - 1) + 1);
    m_nodeArea = static_cast<std::uint32_t*>(buffer);
    m_keys = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(buffer) + internal * m_nodeSize);
    return m_topStride;
}

void StaticKeySearchTree::Build(qhgl::IMemoryAllocator* allocator) {
    const std::uint32_t n = m_keyCount;
    m_builtKeyCount = n;
    if (n > 1 && allocator != nullptr) {
        auto* scratch =
            static_cast<std::uint32_t*>(allocator->Allocate(sizeof(std::uint32_t) * n, &kFrameworkTag));
        if (scratch != nullptr) {
            RadixSortKeys(m_keys, scratch, n);
            allocator->Free(scratch);
        }
    }
    const std::uint32_t b = m_fanout;
    auto* out = reinterpret_cast<std::uint8_t*>(m_nodeArea);
    std::uint32_t s = m_topStride;
    std::uint64_t m = 1;
    for (std::uint32_t i = 0; i < m_levelCount; ++i) {
        if (i > 0) {
            s = (s - b - 1) / (b - 1) + 1;
            m *= b - 1;
        }
        std::uint32_t d = i;
        for (std::uint64_t j = 0; j < m; ++j) {
            auto* slots = reinterpret_cast<std::uint32_t*>(out);
            for (std::uint32_t k = 0; k < b; ++k) {
                slots[k] = d < n ? m_keys[d] : 0xFFFFFFFFu;
                d += s;
            }
            d -= s;
            std::uint64_t divisor = 1;
            for (std::uint32_t q = 1; q <= i; ++q) {
                if (((j + 1) / divisor) % (b - 1) != 0) {
                    d += 2 * q;
                    break;
                }
                divisor *= b - 1;
            }
            out += m_nodeSize;
        }
    }
}

std::uint64_t CompressedBlockSize(std::uint32_t blockCount, const std::uint64_t* words) {
    return CPackedOffsetTable::MeasurePacked(blockCount, words);
}

} // namespace wexo
