// Sorted key index with one 32-bit value per key, laid out in cache lines: the property index of indexed
// type infos and other hash-to-index tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/framework/sorted_key_search.h"

namespace wexo {

// Cache-line size the indexes are laid out for.
constexpr std::uint32_t GetCacheLineSize() {
    return 64;
}

class CSortedKeyIndex {
public:
    CSortedKeyIndex(std::uint32_t keysPerNode = 16, std::uint32_t valuesPerLine = 16,
                    std::uint32_t lineBytes = 64)
        : m_tree(keysPerNode, lineBytes), m_valuesPerLine(valuesPerLine) {}

    // Bytes of the tree, the keys and the values for n keys.
    std::uint64_t GetRequiredSize(std::uint32_t n) const;
    // Clears the block and lays the index out; false when the block is too small or n above 2^24.
    bool Initialize(std::uint32_t n, void* block, std::uint64_t bytes);
    // Appends a key in order; false past the count given to Initialize.
    bool Append(std::uint32_t key);
    // Sorts the keys (scratch from `allocator`) and lays out the tree.
    void Build(qhgl::IMemoryAllocator* allocator);
    // Position of `key`, or 0xFFFFFFFF when absent.
    std::uint32_t Find(std::uint32_t key) const;
    std::uint32_t* GetValues() const { return m_values; }
    std::uint32_t GetCount() const { return m_tree.m_keyCount; }
    void* GetBlock() const { return m_block; }
    std::uint32_t GetLineBytes() const { return m_tree.m_nodeSize; }
    // Forgets the block (the caller frees it).
    void* Detach();

private:
    StaticKeySearchTree m_tree;
    std::uint32_t m_valuesPerLine;
    void* m_block = nullptr;
    std::uint32_t* m_values = nullptr;
    std::uint32_t m_capacity = 0;
};

} // namespace wexo
