// `CSortedIndex`: a B-tree of 16-byte entries whose nodes come from one pool allocated up front, used by
// the sequence tables to find rows by keys that are not their ids.
#pragma once

#include <cstdint>

namespace qhgl {
class IMemoryAllocator;
}

struct S_SORTED_SINGLE {
    uint32_t key;
    uint32_t pad;
    void* value;
};
struct S_SORTED_TRIPLE {
    int32_t key[3];
    int32_t value;
};
// An entry: a 32-bit key and a pointer, or a key triple and a 32-bit value.
struct S_SORTED_ENTRY {
    union {
        S_SORTED_SINGLE single;
        S_SORTED_TRIPLE triple;
    };
};
static_assert(sizeof(S_SORTED_ENTRY) == 16);

enum class E_SORTED_KEY : uint32_t {
    UNSIGNED32, // single.key compared unsigned
    SIGNED32,   // single.key compared signed
    TRIPLE,     // triple.key compared first value first
};

inline constexpr int32_t kSortedNodeEntries = 18;

struct S_SORTED_NODE {
    S_SORTED_ENTRY entries[kSortedNodeEntries];
    S_SORTED_NODE* children[kSortedNodeEntries + 1];
    int32_t count;
};

class CSortedIndex {
public:
    struct S_INSERT_REQUEST {
        const S_SORTED_ENTRY* entry;
        S_SORTED_NODE* carrier; // the one-entry node handed up after a split or made at a leaf
        bool inserted;
        S_SORTED_ENTRY* found; // the entry that already held the key
    };

    explicit CSortedIndex(E_SORTED_KEY kind, bool valueCells = false)
        : m_kind(kind), m_valueCells(valueCells) {}
    ~CSortedIndex() { Clear(); }
    CSortedIndex(const CSortedIndex&) = delete;
    CSortedIndex& operator=(const CSortedIndex&) = delete;

    // Frees what the index holds, then allocates one cleared block of (n + 8) / 9 + 4 nodes (and, with
    // value cells, n + 1 cells with their list nodes) from the allocator (the engine heap when null).
    bool Init(qhgl::IMemoryAllocator* allocator, int32_t n);
    void Clear();

    // Inserts into the subtree of `node`; true when complete, false when `node` was split and now holds
    // only the median over its two halves.
    bool Insert(S_SORTED_NODE* node, S_INSERT_REQUEST* request);
    // Inserts an entry from the root. Gives the entry that already held the key through `found` (then
    // nothing is inserted); false when the pool cannot take another entry safely.
    bool Add(const S_SORTED_ENTRY& entry, S_SORTED_ENTRY** found = nullptr);
    S_SORTED_ENTRY* Find(const S_SORTED_ENTRY& key) const;
    bool FindCopy(S_SORTED_ENTRY* entry) const;

    // Value cells (one pointer each) of the character index.
    void** TakeValueCell();
    void ReturnValueCell(void** cell);

    int32_t GetEntryCount() const { return m_entryCount; }
    int32_t GetFreeNodeCount() const { return m_freeNodes; }
    const S_SORTED_NODE* GetRoot() const { return m_root; }

private:
    struct S_CELL_LINK {
        void** cell;
        S_CELL_LINK* next;
    };
    struct S_BLOCK_LINK {
        void* start;
        S_BLOCK_LINK* next;
    };

    int32_t Compare(const S_SORTED_ENTRY& a, const S_SORTED_ENTRY& b) const;
    S_SORTED_NODE* TakeNode();
    void ReturnNode(S_SORTED_NODE* node);
    int32_t Height() const;

    E_SORTED_KEY m_kind;
    bool m_valueCells;
    S_SORTED_NODE* m_root = nullptr;
    S_SORTED_NODE* m_freeNodes_ = nullptr;
    S_BLOCK_LINK* m_blocks = nullptr;
    qhgl::IMemoryAllocator* m_allocator = nullptr;
    int32_t m_totalNodes = 0;
    int32_t m_freeNodes = 0;
    int32_t m_entryCount = 0;
    S_CELL_LINK* m_freeCells = nullptr;
    S_CELL_LINK* m_usedCells = nullptr;
    int32_t m_cellCount = 0;
};
