// Sorted key index with values.
#include "engine/framework/sorted_key_index.h"

namespace wexo {

std::uint64_t CSortedKeyIndex::GetRequiredSize(std::uint32_t n) const {
    const std::uint64_t lines = (static_cast<std::uint64_t>(n) + m_valuesPerLine - 1) / m_valuesPerLine;
    // One spare line keeps the word after the last node readable for the lookup.
    return m_tree.RequiredSize(n) + lines * m_tree.m_nodeSize + m_tree.m_nodeSize;
}

bool CSortedKeyIndex::Initialize(std::uint32_t n, void* block, std::uint64_t bytes) {
    if (block == nullptr || bytes < GetRequiredSize(n) || n > (1u << 24)) {
        return false;
    }
    const std::uint64_t treeBytes = m_tree.RequiredSize(n);
    m_tree.Attach(n, block, bytes);
    m_tree.m_keyCount = 0;
    m_block = block;
    m_values = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(block) + treeBytes);
    m_capacity = n;
    return true;
}

bool CSortedKeyIndex::Append(std::uint32_t key) {
    if (m_block == nullptr || m_tree.m_keyCount >= m_capacity) {
        return false;
    }
    m_tree.m_keys[m_tree.m_keyCount++] = key;
    return true;
}

void CSortedKeyIndex::Build(qhgl::IMemoryAllocator* allocator) {
    m_tree.Build(allocator);
}

std::uint32_t CSortedKeyIndex::Find(std::uint32_t key) const {
    if (m_block == nullptr) {
        return 0xFFFFFFFFu;
    }
    const std::int32_t rank = FindSortedKeyIndex(m_tree.AsIndex(), key);
    return (rank >= 0 && static_cast<std::uint32_t>(rank) < m_tree.m_builtKeyCount)
               ? static_cast<std::uint32_t>(rank)
               : 0xFFFFFFFFu;
}

void* CSortedKeyIndex::Detach() {
    void* block = m_block;
    m_block = nullptr;
    m_values = nullptr;
    m_capacity = 0;
    m_tree.m_nodeArea = nullptr;
    m_tree.m_keys = nullptr;
    m_tree.m_keyCount = 0;
    m_tree.m_builtKeyCount = 0;
    m_tree.m_levelCount = 0;
    return block;
}

} // namespace wexo
