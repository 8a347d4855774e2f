// The pooled list of the layout container family: a doubly linked list whose nodes come from one reserved
// block, from single allocations of its node holder (or of the fallback allocator), or from an owner's
// fixed block, with removed nodes kept on a free list for reuse. Counts and capacities are 16-bit.
#pragma once

#include "engine/layout/gp_container.h"

namespace qhgl::scl {

template <class T> class CGpPoolList : public IGpList<T> {
    static_assert(gp_detail::kPlain<T>, "list elements are plain values");

public:
    // Where a node came from.
    static constexpr u32 kSourceBlock = 0;
    static constexpr u32 kSourceHolder = 1;
    static constexpr u32 kSourceFallback = 2;
    // Pool flags.
    static constexpr u32 kFixed = 1;
    static constexpr u32 kGrowable = 2;
    static constexpr u32 kBlockFromHolder = 4;
    static constexpr u32 kBlockFromFallback = 8;

    struct SNode {
        SNode* previous;
        SNode* next;
        T element;
        CGpPoolList* owner;
        u32 source;
    };

    CGpPoolList() {
        m_head.next = &m_tail;
        m_tail.previous = &m_head;
    }
    CGpPoolList(const CGpPoolList&) = delete;
    CGpPoolList& operator=(const CGpPoolList&) = delete;
    ~CGpPoolList() override {
        Release();
        if (m_holder) {
            m_holder->Release();
            m_holder = nullptr;
        }
    }

    // Past the count: the default element.
    T* At(u32 index) override { return &NodeAt(index)->element; }
    const T* At(u32 index) const override { return &const_cast<CGpPoolList*>(this)->NodeAt(index)->element; }
    u32 GetCount() const override { return m_count; }
    u64 GetCapacity() const override { return m_capacity; }
    s32 GetKind() const override { return kGpKindList; }
    bool IsEmpty() const override { return this->GetCount() == 0; }
    u64 GetCapacityBytes() const override { return this->GetCapacity() * sizeof(SNode); }

    void Clear() override {
        while (m_count > 0) {
            SNode* node = m_head.next;
            Unlink(node);
            Retire(node);
            --m_count;
        }
    }
    void Release() override {
        ReleaseChain(m_head.next, &m_tail);
        m_head.next = &m_tail;
        m_tail.previous = &m_head;
        ReleaseChain(m_free.next, nullptr);
        m_free.next = nullptr;
        if (m_block) {
            IMemoryAllocator* from = (m_flags & kBlockFromHolder) ? HolderAllocator() : FallbackAllocator();
            if (from) {
                from->Free(m_block);
            }
        }
        m_block = nullptr;
        m_capacity = 0;
        m_count = 0;
        m_flags = 0;
    }
    void Push(const T& value) override {
        if (m_flags & kGrowable) {
            if (m_count >= m_capacity) {
                this->Grow(10);
            }
        } else if (!(m_flags & kFixed) || m_count >= m_capacity) {
            return;
        }
        SNode* node = m_free.next;
        if (!node) {
            return; // no node could be had: the value is dropped
        }
        m_free.next = node->next;
        node->element = value;
        LinkBefore(node, &m_tail);
        ++m_count;
    }
    void Swap(u32 i, u32 j) override {
        if (i >= m_count || j >= m_count || i == j) {
            return;
        }
        SNode* a = NodeAt(i < j ? i : j);
        SNode* b = NodeAt(i < j ? j : i);
        if (a->next == b) {
            Unlink(a);
            LinkAfter(a, b);
            return;
        }
        SNode* aPrevious = a->previous;
        SNode* bPrevious = b->previous;
        Unlink(a);
        Unlink(b);
        LinkAfter(b, aPrevious);
        LinkAfter(a, bPrevious);
    }
    // n single nodes on the free list (nothing for a fixed pool); the capacity counts the nodes obtained.
    void Grow(u64 n) override {
        if (m_flags != 0 && (m_flags & kFixed)) {
            return;
        }
        u32 added = 0;
        for (u64 i = 0; i < n && m_capacity + added < 0xFFFFu; ++i) {
            SNode* node = PrepareNode(nullptr);
            if (!node) {
                break;
            }
            PushFree(node);
            ++added;
        }
        m_capacity = static_cast<u16>(m_capacity + added);
        m_flags |= kGrowable;
    }
    void Reserve(u64 n) override {
        if ((m_flags & kFixed) || n > 0xFFFFu) {
            return;
        }
        if (m_flags == 0) {
            if (n == 0) {
                return;
            }
            const AllocationTag tag(kLayoutAllocationTag);
            u32 from = kBlockFromHolder;
            IMemoryAllocator* allocator = HolderAllocator();
            void* block = allocator ? allocator->AllocateCleared(n * sizeof(SNode), &tag) : nullptr;
            if (!block) {
                from = kBlockFromFallback;
                allocator = FallbackAllocator();
                block = allocator ? allocator->AllocateCleared(n * sizeof(SNode), &tag) : nullptr;
            }
            if (!block) {
                return;
            }
            auto* nodes = static_cast<SNode*>(block);
            for (u64 i = 0; i < n; ++i) {
                PushFree(PrepareNode(nodes + i));
            }
            m_block = block;
            m_flags |= from;
        } else if (n > m_capacity) {
            for (u64 i = m_capacity; i < n; ++i) {
                SNode* node = PrepareNode(nullptr);
                if (!node) {
                    n = i; // only the nodes obtained count
                    break;
                }
                PushFree(node);
            }
        }
        m_flags |= kGrowable;
        m_capacity = static_cast<u16>(n);
    }
    T Pop() override {
        if (m_count == 0) {
            return m_head.element;
        }
        SNode* node = m_tail.previous;
        const T value = node->element;
        Unlink(node);
        Retire(node);
        --m_count;
        return value;
    }
    void Insert(u32 index, const T& value) override {
        const u32 count = m_count;
        Push(value);
        if (m_count > count) {
            Move(count, index);
        }
    }
    void RemoveAt(u32 index) override {
        if (index >= m_count) {
            return;
        }
        SNode* node = NodeAt(index);
        Unlink(node);
        Retire(node);
        --m_count;
    }

    // A new node holder; only while the pool is empty or growable.
    void SetNodeHolder(CAllocatorHolder* holder) {
        if (m_flags != 0 && !(m_flags & kGrowable)) {
            return;
        }
        if (holder) {
            holder->AddReference();
        }
        if (m_holder) {
            m_holder->Release();
        }
        m_holder = holder;
    }
    CAllocatorHolder* GetNodeHolder() const { return m_holder; }
    // A node made ready for this list; with null, a single node from the node holder (source 1) or the
    // fallback (source 2), or null when neither can give one.
    SNode* PrepareNode(SNode* node) {
        u32 source = kSourceBlock;
        if (!node) {
            if (!m_holder) {
                return nullptr;
            }
            const AllocationTag tag(kLayoutAllocationTag);
            IMemoryAllocator* allocator = HolderAllocator();
            node = allocator ? static_cast<SNode*>(allocator->AllocateCleared(sizeof(SNode), &tag)) : nullptr;
            source = kSourceHolder;
            if (!node) {
                allocator = FallbackAllocator();
                node = allocator ? static_cast<SNode*>(allocator->AllocateCleared(sizeof(SNode), &tag))
                                 : nullptr;
                source = kSourceFallback;
            }
            if (!node) {
                return nullptr;
            }
        }
        node->previous = nullptr;
        node->next = nullptr;
        node->owner = this;
        node->source = source;
        return node;
    }
    // An owner's block cut into nodes as a fixed pool; only while the pool is empty. The block stays the
    // owner's.
    void SetFixedPool(void* block, u64 bytes) {
        if (m_flags != 0 || !block) {
            return;
        }
        u64 n = bytes / sizeof(SNode);
        if (n > 0xFFFFu) {
            n = 0xFFFFu;
        }
        auto* nodes = static_cast<SNode*>(block);
        for (u64 i = 0; i < n; ++i) {
            PushFree(PrepareNode(nodes + i));
        }
        m_flags |= kFixed;
        m_capacity = static_cast<u16>(n);
    }
    // Moves the node at from right after the node at to (to > from) or right before it (to < from); to is
    // clamped to the last index.
    void Move(u32 from, u32 to) {
        if (from >= m_count) {
            return;
        }
        if (to > m_count - 1u) {
            to = m_count - 1u;
        }
        if (from == to) {
            return;
        }
        SNode* node = NodeAt(from);
        SNode* target = NodeAt(to);
        Unlink(node);
        if (to > from) {
            LinkAfter(node, target);
        } else {
            LinkBefore(node, target);
        }
    }
    u32 GetFlags() const { return m_flags; }

private:
    SNode* NodeAt(u32 index) {
        if (index >= m_count) {
            return &m_head;
        }
        SNode* node = m_head.next;
        while (index-- > 0) {
            node = node->next;
        }
        return node;
    }
    static void Unlink(SNode* node) {
        node->previous->next = node->next;
        node->next->previous = node->previous;
        node->previous = nullptr;
        node->next = nullptr;
    }
    static void LinkAfter(SNode* node, SNode* after) {
        node->previous = after;
        node->next = after->next;
        after->next->previous = node;
        after->next = node;
    }
    static void LinkBefore(SNode* node, SNode* before) { LinkAfter(node, before->previous); }
    void PushFree(SNode* node) {
        node->previous = nullptr;
        node->next = m_free.next;
        m_free.next = node;
    }
    // A used node's element reset to the default and the node put at the front of the free list.
    void Retire(SNode* node) {
        node->element = m_head.element;
        PushFree(node);
    }
    void ReleaseChain(SNode* node, SNode* end) {
        while (node && node != end) {
            SNode* next = node->next;
            if (m_flags & kGrowable) {
                IMemoryAllocator* from = node->source == kSourceHolder     ? HolderAllocator()
                                         : node->source == kSourceFallback ? FallbackAllocator()
                                                                           : nullptr;
                if (from) {
                    from->Free(node);
                }
            }
            node = next;
        }
    }
    IMemoryAllocator* HolderAllocator() const { return m_holder ? m_holder->GetAllocator() : nullptr; }
    static IMemoryAllocator* FallbackAllocator() {
        CAllocatorHolder* fallback = GetFallbackAllocator();
        return fallback ? fallback->GetAllocator() : nullptr;
    }

    SNode m_head{};
    SNode m_tail{};
    SNode m_free{};
    u16 m_capacity = 0;
    u16 m_count = 0;
    CAllocatorHolder* m_holder = nullptr;
    u32 m_flags = 0;
    void* m_block = nullptr;
};

} // namespace qhgl::scl
