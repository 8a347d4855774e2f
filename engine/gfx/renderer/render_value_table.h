// The renderer's table of interned render values: equal values exist once, shared by reference count;
// elements that reference engine objects are counted while the value lives and go to deferred release
// when it dies. A B-tree of 18 keys per node over a pooled node store, behind a reader/writer lock.
#pragma once

#include "engine/framework/wait.h"
#include "engine/gfx/renderer/render_value.h"

#include <atomic>
#include <cstdint>

namespace qhgl {
class IMemoryAllocator;
}

namespace wexo {
class CWorkerContext;
}

namespace wexo::impl_qhgl {

struct SDeferredReleaseList;

class CRenderValueTable {
public:
    static constexpr std::uint32_t kMaxKeys = 18;
    static constexpr std::uint32_t kMinKeys = 9;

    struct SNode {
        SRenderValue* keys[kMaxKeys];
        SNode* children[kMaxKeys + 1];
        std::uint32_t count;
    };

    // Reserves (capacity + 8) / 9 + 4 nodes at once; the pool grows by further blocks when it runs out.
    CRenderValueTable(qhgl::IMemoryAllocator* allocator, std::uint32_t capacity,
                      SDeferredReleaseList* releases);
    ~CRenderValueTable();
    CRenderValueTable(const CRenderValueTable&) = delete;
    CRenderValueTable& operator=(const CRenderValueTable&) = delete;

    // The interned entry equal to `key` with one more reference; built (own copy of the elements, counted
    // references) when absent. Null when memory runs out; the table is then unchanged.
    SRenderValue* Acquire(CWorkerContext* context, const SRenderValueKey& key);
    // Drops one reference of the entry equal to `value`; at 0 the entry leaves the table and its counted
    // elements go to deferred release. Answers the remaining count (0 also for a value not in the table).
    std::uint32_t Release(CWorkerContext* context, const SRenderValue* value);

    std::uint32_t EntryCount() const { return m_entries.load(std::memory_order_relaxed); }
    std::uint32_t NodesReserved() const { return m_nodesReserved; }
    std::uint32_t NodesFree() const { return m_nodesFree; }
    // Checks the tree's invariants (key order, fill, equal leaf depth); for tests.
    bool Validate() const;

private:
    SRenderValue* Find(std::uint32_t typeWord, const void* data) const;
    // Inserts `entry`; answers it, or the equal entry already present, or null when no node was free.
    SRenderValue* Insert(SRenderValue* entry);
    bool Erase(const SRenderValue* value);
    SNode* TakeNode();
    void ReturnNode(SNode* node);
    bool ReserveNodes(std::uint32_t nodes);
    SRenderValue* Build(CWorkerContext* context, const SRenderValueKey& key);
    void Destroy(CWorkerContext* context, SRenderValue* entry);

    SNode* m_root = nullptr;
    SNode* m_freeNodes = nullptr;
    void* m_blocks = nullptr;
    qhgl::IMemoryAllocator* m_allocator;
    SDeferredReleaseList* m_releases;
    std::uint32_t m_nodesReserved = 0;
    std::uint32_t m_nodesFree = 0;
    std::atomic<std::uint32_t> m_entries{0};
    CReadWriteLock m_lock;
};

} // namespace wexo::impl_qhgl
