// A render context's cache of Direct3D state objects by packed key: an ordered search tree (B-tree of up
// to 18 entries per node) whose nodes come from a pool allocated once, so that lookups allocate nothing.
#pragma once

#include "engine/core/allocator.h"
#include "engine/gfx/device/device_types.h"

#include <cstring>

namespace qhgl {

// Entry of the sampler, rasteriser and depth-stencil caches.
struct S_STATE_ENTRY {
    d3d::IUnknown* state;
    u64 key;
    static int Compare(const S_STATE_ENTRY& a, const S_STATE_ENTRY& b) {
        return a.key < b.key ? -1 : a.key > b.key ? 1 : 0;
    }
};

// Entry of the blend cache: the 64-bit word (write masks low, mode word high) and, when bit 30 of the mode
// word says the targets differ, the seven target modes.
struct S_BLEND_STATE_ENTRY {
    d3d::IUnknown* state;
    u64 word;
    const u32* targetModes;
    static int Compare(const S_BLEND_STATE_ENTRY& a, const S_BLEND_STATE_ENTRY& b) {
        if (a.word != b.word)
            return a.word < b.word ? -1 : 1;
        if (!((a.word >> 62) & 1) || !a.targetModes || !b.targetModes)
            return 0;
        for (u32 i = 0; i < 7; ++i) {
            const s32 d = s32(a.targetModes[i] - b.targetModes[i]);
            if (d != 0)
                return d < 0 ? -1 : 1;
        }
        return 0;
    }
};

template <class E> class TStateCache {
public:
    static constexpr u32 kMaxEntries = 18;
    struct S_NODE {
        E entries[kMaxEntries];
        S_NODE* children[kMaxEntries + 1];
        u32 count;
    };
    struct S_POOL_BLOCK {
        void* start;
        S_POOL_BLOCK* next;
    };

    TStateCache() = default;
    TStateCache(const TStateCache&) = delete;
    TStateCache& operator=(const TStateCache&) = delete;
    ~TStateCache() { FreeBlocks(); }

    // One block of ceil(capacity / 9) + 4 nodes, all free but the empty root. False when allocation fails.
    bool Init(IMemoryAllocator* allocator, u32 capacity) {
        FreeBlocks();
        if (!allocator)
            return false;
        m_allocator = allocator;
        const u32 nodes = (capacity + 8) / 9 + 4;
        const u64 bytes = u64(nodes) * sizeof(S_NODE) + sizeof(S_POOL_BLOCK);
        const AllocationTag tag(kTagStateCache);
        void* block = allocator->AllocateAligned(bytes, 16, &tag);
        if (!block)
            return false;
        std::memset(block, 0, bytes);
        auto* record = reinterpret_cast<S_POOL_BLOCK*>(static_cast<u8*>(block) + u64(nodes) * sizeof(S_NODE));
        record->start = block;
        record->next = m_poolBlocks;
        m_poolBlocks = record;
        auto* first = static_cast<S_NODE*>(block);
        for (u32 i = 0; i < nodes; ++i)
            PutFree(first + i);
        m_totalNodes += nodes;
        m_root = TakeFree();
        return true;
    }

    // The cached state of the key's entry, or null when absent.
    d3d::IUnknown* Find(const E& key) const {
        for (const S_NODE* n = m_root; n;) {
            u32 i = 0;
            for (; i < n->count; ++i) {
                const int c = E::Compare(key, n->entries[i]);
                if (c == 0)
                    return n->entries[i].state;
                if (c < 0)
                    break;
            }
            n = n->children[i];
        }
        return nullptr;
    }

    // False when an equal key is present or the pool has no node for the splits the insert may need.
    bool Insert(const E& entry) {
        if (!m_root || m_freeNodeCount < NodesNeeded(entry))
            return false;
        E up{};
        S_NODE* upRight = nullptr;
        const int r = InsertAt(m_root, entry, &up, &upRight);
        if (r == kEqual)
            return false;
        if (r == kSplit) {
            S_NODE* root = TakeFree();
            root->entries[0] = up;
            root->children[0] = m_root;
            root->children[1] = upRight;
            root->count = 1;
            m_root = root;
        }
        ++m_entryCount;
        return true;
    }

    // Up to `max` entries in key order from the smallest.
    u32 Collect(E* out, u32 max) const {
        u32 n = 0;
        CollectFrom(m_root, out, max, &n);
        return n;
    }

    // Releases every cached state in key order and returns every node but the root to the free list.
    void Empty() {
        if (!m_root)
            return;
        ReleaseFrom(m_root);
        for (u32 i = 0; i <= kMaxEntries; ++i)
            m_root->children[i] = nullptr;
        m_root->count = 0;
        m_entryCount = 0;
    }

    u32 EntryCount() const { return m_entryCount; }
    u32 TotalNodes() const { return m_totalNodes; }
    u32 FreeNodeCount() const { return m_freeNodeCount; }
    const S_NODE* Root() const { return m_root; }

    static constexpr u32 kTagStateCache = 5;

private:
    enum { kInserted = 0, kEqual = 1, kSplit = 2 };

    void PutFree(S_NODE* node) {
        std::memset(static_cast<void*>(node), 0, sizeof(S_NODE));
        node->children[0] = m_freeNodes; // the free list runs through the first child pointer
        m_freeNodes = node;
        ++m_freeNodeCount;
    }
    S_NODE* TakeFree() {
        S_NODE* node = m_freeNodes;
        if (!node)
            return nullptr;
        m_freeNodes = node->children[0];
        node->children[0] = nullptr;
        --m_freeNodeCount;
        return node;
    }
    // New nodes an insert of `entry` takes: one per full node splitting up from the leaf, one more for a
    // new root when every node on the path is full.
    u32 NodesNeeded(const E& entry) const {
        u32 fullRun = 0, depth = 0;
        for (const S_NODE* n = m_root; n; ++depth) {
            fullRun = n->count == kMaxEntries ? fullRun + 1 : 0;
            u32 i = 0;
            while (i < n->count && E::Compare(entry, n->entries[i]) > 0)
                ++i;
            n = n->children[0] ? n->children[i] : nullptr;
        }
        return fullRun == depth ? fullRun + 1 : fullRun;
    }

    // Puts (entry, right child) at position i of n; a full node splits, handing its middle entry up.
    int PutAt(S_NODE* n, u32 i, const E& entry, S_NODE* right, E* up, S_NODE** upRight) {
        if (n->count < kMaxEntries) {
            for (u32 k = n->count; k > i; --k) {
                n->entries[k] = n->entries[k - 1];
                n->children[k + 1] = n->children[k];
            }
            n->entries[i] = entry;
            n->children[i + 1] = right;
            ++n->count;
            return kInserted;
        }
        E entries[kMaxEntries + 1];
        S_NODE* children[kMaxEntries + 2];
        children[0] = n->children[0];
        for (u32 k = 0, s = 0; k <= kMaxEntries; ++k) {
            if (k == i) {
                entries[k] = entry;
                children[k + 1] = right;
            } else {
                entries[k] = n->entries[s];
                children[k + 1] = n->children[s + 1];
                ++s;
            }
        }
        S_NODE* r = TakeFree(); // Insert checked that the pool holds enough nodes
        constexpr u32 kHalf = kMaxEntries / 2;
        std::memset(static_cast<void*>(n), 0, sizeof(S_NODE));
        for (u32 k = 0; k < kHalf; ++k) {
            n->entries[k] = entries[k];
            n->children[k] = children[k];
            r->entries[k] = entries[kHalf + 1 + k];
            r->children[k] = children[kHalf + 1 + k];
        }
        n->children[kHalf] = children[kHalf];
        r->children[kHalf] = children[kMaxEntries + 1];
        n->count = r->count = kHalf;
        *up = entries[kHalf];
        *upRight = r;
        return kSplit;
    }

    int InsertAt(S_NODE* n, const E& entry, E* up, S_NODE** upRight) {
        u32 i = 0;
        for (; i < n->count; ++i) {
            const int c = E::Compare(entry, n->entries[i]);
            if (c == 0)
                return kEqual;
            if (c < 0)
                break;
        }
        if (!n->children[0])
            return PutAt(n, i, entry, nullptr, up, upRight);
        E childUp{};
        S_NODE* childRight = nullptr;
        const int r = InsertAt(n->children[i], entry, &childUp, &childRight);
        if (r != kSplit)
            return r;
        return PutAt(n, i, childUp, childRight, up, upRight);
    }

    static void CollectFrom(const S_NODE* n, E* out, u32 max, u32* count) {
        if (!n)
            return;
        for (u32 i = 0; i <= n->count && *count < max; ++i) {
            CollectFrom(n->children[i], out, max, count);
            if (i < n->count && *count < max)
                out[(*count)++] = n->entries[i];
        }
    }

    void ReleaseFrom(S_NODE* n) {
        for (u32 i = 0; i <= n->count; ++i) {
            if (S_NODE* c = n->children[i]) {
                ReleaseFrom(c);
                PutFree(c);
            }
            if (i < n->count && n->entries[i].state) {
                n->entries[i].state->Release();
                n->entries[i].state = nullptr;
            }
        }
    }

    void FreeBlocks() {
        for (S_POOL_BLOCK* b = m_poolBlocks; b;) {
            S_POOL_BLOCK* next = b->next;
            m_allocator->Free(b->start);
            b = next;
        }
        m_root = m_freeNodes = nullptr;
        m_poolBlocks = nullptr;
        m_totalNodes = m_freeNodeCount = m_entryCount = 0;
    }

    S_NODE* m_root = nullptr;
    S_NODE* m_freeNodes = nullptr;
    S_POOL_BLOCK* m_poolBlocks = nullptr;
    IMemoryAllocator* m_allocator = nullptr;
    u32 m_totalNodes = 0;
    u32 m_freeNodeCount = 0;
    u32 m_entryCount = 0;
};

using CStateCache = TStateCache<S_STATE_ENTRY>;
using CBlendStateCache = TStateCache<S_BLEND_STATE_ENTRY>;

} // namespace qhgl
