// Static multi-way key search tree over 32-bit keys: sizing, set-up, build and lookup.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/allocator.h"

namespace wexo {

// What a lookup reads of a key index.
struct S_SORTED_KEY_INDEX {
    const std::uint32_t* keys; // node storage, level by level
    std::uint32_t count;
    std::uint32_t levels;
    std::uint32_t span;   // flat distance between neighbouring root keys
    std::uint32_t width;  // keys per node, a power of two >= 2
    std::uint32_t stride; // bytes from one node to the next
};

using SortedKeyIndex = S_SORTED_KEY_INDEX;

// Flat position of `key`, or -1 when the index is empty or the key is absent.
std::int32_t FindSortedKeyIndex(const S_SORTED_KEY_INDEX& index, std::uint32_t key);

// Stable LSB-first radix sort of 32-bit keys through `scratch` (n keys); the result ends in `keys`.
void RadixSortKeys(std::uint32_t* keys, std::uint32_t* scratch, std::uint32_t n);

class StaticKeySearchTree {
public:
    std::uint32_t* m_nodeArea = nullptr;
    std::uint32_t* m_keys = nullptr;
    std::uint32_t m_keyCount = 0;
    std::uint32_t m_builtKeyCount = 0;
    std::uint32_t m_levelCount = 0;
    std::uint32_t m_topStride = 0;
    std::uint32_t m_fanout = 16;
    std::uint32_t m_keysPerBlock = 16;
    std::uint32_t m_nodeSize = 64;

    StaticKeySearchTree() = default;
    StaticKeySearchTree(std::uint32_t fanout, std::uint32_t nodeSize)
        : m_fanout(fanout), m_keysPerBlock(nodeSize / 4), m_nodeSize(nodeSize) {}

    // Level count of n keys (0 when more than 1024 levels would be needed); writes capacity and the
    // number of internal nodes.
    std::uint32_t CountLevels(std::uint32_t n, std::uint64_t* capacity, std::uint64_t* internalNodes) const;
    std::uint64_t RequiredSize(std::uint32_t n) const;
    // Clears the buffer and lays the tree out for n keys; the caller then fills m_keys and m_keyCount.
    std::uint32_t Attach(std::uint32_t n, void* buffer, std::size_t bufferSize);
    // Sorts the keys (scratch from `allocator`; without it they stay unsorted) and fills the nodes.
    void Build(qhgl::IMemoryAllocator* allocator);

    S_SORTED_KEY_INDEX AsIndex() const {
        return S_SORTED_KEY_INDEX{m_nodeArea,  m_builtKeyCount, m_levelCount,
                                  m_topStride, m_fanout,        m_nodeSize};
    }
};

// Bytes of the compressed encoding of `blockCount` blocks of 128 64-bit words: the packed offset table's
// measure under the name its callers use.
std::uint64_t CompressedBlockSize(std::uint32_t blockCount, const std::uint64_t* words);

} // namespace wexo
