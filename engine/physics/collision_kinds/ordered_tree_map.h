// Ordered map from a 64-bit key to a 64-bit value: a tree of wide nodes (up to 18 entries, 19 children)
// carved from blocks the map owns, with find, erase, clear and insertion.
#pragma once

#include <cstdint>

#include "engine/core/allocator.h"

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kTreeMapMaxEntries = 18;
inline constexpr std::uint32_t kTreeMapMinEntries = 9;

struct S_TREE_MAP_ENTRY {
    std::uint64_t key;
    std::uint64_t value;
};

// A node is a leaf exactly when child 0 is none.
struct S_TREE_MAP_NODE {
    S_TREE_MAP_ENTRY entries[kTreeMapMaxEntries];
    S_TREE_MAP_NODE* children[kTreeMapMaxEntries + 1];
    std::uint32_t entryCount;
};

struct S_TREE_MAP_VALUE_CELL {
    std::uint64_t value;
    S_TREE_MAP_VALUE_CELL* next;
};

struct S_TREE_MAP_BLOCK_CELL {
    void* block;
    S_TREE_MAP_BLOCK_CELL* next;
};

class COrderedTreeMap {
public:
    S_TREE_MAP_NODE* m_root = nullptr;
    S_TREE_MAP_NODE* m_freeNodes = nullptr; // linked through child 0
    std::uint32_t m_freeNodeCount = 0;
    S_TREE_MAP_BLOCK_CELL* m_blocks = nullptr;
    qhgl::IMemoryAllocator* m_allocator = nullptr;
    std::uint32_t m_size = 0;
    S_TREE_MAP_VALUE_CELL* m_erasedValues = nullptr; // most recent first
    S_TREE_MAP_VALUE_CELL* m_freeCells = nullptr;

    explicit COrderedTreeMap(qhgl::IMemoryAllocator* allocator = nullptr) : m_allocator(allocator) {}

    // The entry of `key` in the subtree of `start`, or null.
    static S_TREE_MAP_ENTRY* Find(S_TREE_MAP_NODE* start, std::uint64_t key);
    S_TREE_MAP_ENTRY* Find(std::uint64_t key) const { return Find(m_root, key); }
    // True when an entry was erased; its value goes onto the erased-value list when a spare cell exists.
    bool Erase(std::uint64_t key);
    // Gives every block back and empties the map.
    void Clear();
    // Inserts or replaces; false when memory runs out (the map is unchanged then).
    bool Insert(std::uint64_t key, std::uint64_t value);
    // Entries in key order into `out` (up to `capacity`); answers the number written.
    std::uint32_t CollectKeys(std::uint64_t* out, std::uint32_t capacity) const;

private:
    enum E_ERASE_RESULT { E_ERASE_FINE, E_ERASE_UNDERFLOW };
    E_ERASE_RESULT EraseFrom(S_TREE_MAP_NODE* node, std::uint64_t key);
    E_ERASE_RESULT Repair(S_TREE_MAP_NODE* node, std::uint32_t c);
    S_TREE_MAP_NODE* NewNode();
    bool AddCell();
    void* AllocateBlock(std::uint64_t bytes);
    void FreeNode(S_TREE_MAP_NODE* node);
    // Inserts into the subtree; on overflow writes the median and the new right node.
    bool InsertInto(S_TREE_MAP_NODE* node, const S_TREE_MAP_ENTRY& entry, S_TREE_MAP_ENTRY* median,
                    S_TREE_MAP_NODE** right, bool* split, bool* replaced);
};

} // namespace wexo::impl_qhgl
