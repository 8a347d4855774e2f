// The layout library's linked list: nodes from one reserved block or allocated one at a time from the
// list's heap (the fallback heap when it is exhausted), kept on a free list when unused.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

#include "engine/layout/layout_containers.h"

namespace qhgl::scl {

// The list kind's common part: a list makes room node by node, so growing and reserving ask nothing of it.
template <class T> class CListBase : public IList<T> {
public:
    void GrowBy(u64 n) override { (void)n; }
    void Reserve(u64 n) override { (void)n; }
};

template <class T> class CList final : public CListBase<T> {
    static_assert(std::is_trivially_copyable_v<T>, "layout containers copy their elements bytewise");

public:
    // Where the nodes came from.
    static constexpr u32 kFixedBlock = 1; // an owner's block; no growth
    static constexpr u32 kGrowable = 2;
    static constexpr u32 kBlockOwnHeap = 4;
    static constexpr u32 kBlockFallbackHeap = 8;

    struct SNode {
        SNode* previous;
        SNode* next;
        T value;
        CList* owner;
        s32 tag; // 0 in the node block, 1 own heap, 2 fallback heap
    };

    explicit CList(const T& defaultValue = T{}) : m_default(defaultValue) {}
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    ~CList() override {
        Release();
        if (m_heap) {
            m_heap->Release();
        }
    }

    s32 GetKind() const override { return E_CONTAINER_KIND_LIST; }
    u64 GetSize() const override { return m_size; }
    u64 GetCapacity() const override { return m_capacity; }
    bool IsEmpty() const override { return m_size == 0; }
    u64 GetCapacityBytes() const override { return static_cast<u64>(m_capacity) * sizeof(SNode); }
    u32 GetFlags() const { return m_flags; }

    void SetHeap(CLayoutHeap* heap) {
        if (heap) {
            heap->AddReference();
        }
        if (m_heap) {
            m_heap->Release();
        }
        m_heap = heap;
    }

    // The element at index, walked from the first node; the default element when index is not below the
    // size.
    T* At(u64 index) override {
        SNode* node = NodeAt(index);
        return node ? &node->value : &m_default;
    }
    const T* At(u64 index) const override {
        const SNode* node = NodeAt(index);
        return node ? &node->value : &m_default;
    }

    void Clear() override {
        while (m_last) {
            SNode* node = m_last;
            Unlink(node);
            Free(node);
        }
        m_size = 0;
    }

    void Release() override {
        Clear();
        if (m_flags & kGrowable) {
            // Single nodes go back to the heap they came from; block nodes go with the block.
            SNode* node = m_free;
            while (node) {
                SNode* next = node->next;
                if (node->tag == 1 || node->tag == 2) {
                    HeapFor(node->tag)->GetAllocator()->Free(node);
                }
                node = next;
            }
        }
        if (m_block && (m_flags & (kBlockOwnHeap | kBlockFallbackHeap))) {
            HeapFor((m_flags & kBlockOwnHeap) ? 1 : 2)->GetAllocator()->Free(m_block);
        }
        m_block = nullptr;
        m_free = nullptr;
        m_capacity = 0;
        m_flags = 0;
    }

    void PushBack(const T& value) override {
        if (m_flags == 0) {
            return;
        }
        if (m_size >= m_capacity && (m_flags & kGrowable) && !(m_flags & kFixedBlock)) {
            GrowBy(10);
        }
        SNode* node = m_free;
        if (!node) {
            return;
        }
        m_free = node->next;
        node->value = value;
        node->previous = m_last;
        node->next = nullptr;
        (m_last ? m_last->next : m_first) = node;
        m_last = node;
        ++m_size;
    }

    void GrowBy(u64 n) override {
        if (m_flags & kFixedBlock) {
            return;
        }
        m_flags |= kGrowable;
        for (u64 i = 0; i < n && m_capacity < 0xFFFF; ++i) {
            s32 tag = 1;
            void* memory = Allocate(m_heap, sizeof(SNode));
            if (!memory) {
                tag = 2;
                memory = Allocate(GetFallbackLayoutHeap(), sizeof(SNode));
            }
            if (!memory) {
                return;
            }
            SNode* node = new (memory) SNode{nullptr, m_free, m_default, this, tag};
            m_free = node;
            ++m_capacity;
        }
    }

    void Reserve(u64 n) override {
        if (m_flags & kFixedBlock) {
            return;
        }
        if (m_capacity != 0 || m_block) {
            if (n > m_capacity) {
                GrowBy(n - m_capacity);
            }
            return;
        }
        if (n == 0 || n > 0xFFFF) {
            return;
        }
        u32 blockFlag = kBlockOwnHeap;
        void* block = Allocate(m_heap, static_cast<u64>(n) * sizeof(SNode));
        if (!block) {
            blockFlag = kBlockFallbackHeap;
            block = Allocate(GetFallbackLayoutHeap(), static_cast<u64>(n) * sizeof(SNode));
        }
        if (!block) {
            return;
        }
        m_block = block;
        AddBlockNodes(static_cast<SNode*>(block), n);
        m_flags |= blockFlag | kGrowable;
    }

    // An owner's node block; only while the list was never reserved, grown or attached.
    bool AttachNodeBlock(void* block, u64 bytes) {
        if (m_flags != 0 || !block) {
            return false;
        }
        const u64 count = bytes / sizeof(SNode);
        AddBlockNodes(static_cast<SNode*>(block), static_cast<u32>(count < 0xFFFF ? count : 0xFFFF));
        m_flags = kFixedBlock;
        return true;
    }

    // Appends, then moves the new node to index (an index past the end stays last).
    void InsertAt(u64 index, const T& value) override {
        const u16 oldSize = m_size;
        PushBack(value);
        if (m_size == oldSize || index >= oldSize) {
            return;
        }
        SNode* node = m_last;
        Unlink(node);
        InsertBefore(node, NodeAt(index));
        ++m_size;
    }

    void RemoveAt(u64 index) override {
        SNode* node = NodeAt(index);
        if (node) {
            Unlink(node);
            Free(node);
        }
    }

    // Exchanges the positions of two nodes; nothing when either index is not below the size.
    void Swap(u64 i, u64 j) override {
        if (i >= m_size || j >= m_size || i == j) {
            return;
        }
        SNode* a = NodeAt(i < j ? i : j);
        SNode* b = NodeAt(i < j ? j : i);
        SNode* afterB = b->next;
        Unlink(b);
        InsertBefore(b, a);
        Unlink(a);
        InsertBefore(a, afterB);
        m_size += 2;
    }

    bool PopBack(T* out) override {
        if (!m_last) {
            return false;
        }
        SNode* node = m_last;
        *out = node->value;
        Unlink(node);
        Free(node);
        return true;
    }

private:
    static void* Allocate(CLayoutHeap* heap, u64 bytes) {
        if (!heap || !heap->GetAllocator()) {
            return nullptr;
        }
        const AllocationTag tag(kLayoutAllocationTag);
        return heap->GetAllocator()->AllocateAligned(bytes, alignof(SNode) > 16 ? alignof(SNode) : 16, &tag);
    }
    CLayoutHeap* HeapFor(s32 tag) const { return tag == 1 ? m_heap : GetFallbackLayoutHeap(); }

    void AddBlockNodes(SNode* nodes, u32 count) {
        for (u32 i = count; i-- > 0;) {
            new (&nodes[i]) SNode{nullptr, m_free, m_default, this, 0};
            m_free = &nodes[i];
        }
        m_capacity = static_cast<u16>(m_capacity + count);
    }

    SNode* NodeAt(u64 index) const {
        if (index >= m_size) {
            return nullptr;
        }
        SNode* node = m_first;
        for (u64 i = 0; i < index; ++i) {
            node = node->next;
        }
        return node;
    }

    // Takes a used node out of the chain (the size drops by one).
    void Unlink(SNode* node) {
        (node->previous ? node->previous->next : m_first) = node->next;
        (node->next ? node->next->previous : m_last) = node->previous;
        node->previous = nullptr;
        node->next = nullptr;
        --m_size;
    }

    // Links a node before another (at the end for null); the caller counts the size.
    void InsertBefore(SNode* node, SNode* before) {
        node->next = before;
        node->previous = before ? before->previous : m_last;
        (node->previous ? node->previous->next : m_first) = node;
        (before ? before->previous : m_last) = node;
    }

    void Free(SNode* node) {
        node->value = m_default;
        node->next = m_free;
        m_free = node;
    }

    T m_default;
    SNode* m_first = nullptr;
    SNode* m_last = nullptr;
    SNode* m_free = nullptr;
    u16 m_capacity = 0;
    u16 m_size = 0;
    CLayoutHeap* m_heap = nullptr;
    u32 m_flags = 0;
    void* m_block = nullptr;
};

} // namespace qhgl::scl
