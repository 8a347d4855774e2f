// Allocator holders, bindings and the fallback allocator of the layout library.
#include "engine/layout/allocator_holder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "engine/core/block_allocator.h"

namespace qhgl::scl {

namespace {

// Installed by the layout manager while it lives. Callers serialise; the atomic only keeps a stray
// reader from seeing a torn pointer.
std::atomic<CAllocatorHolder*> g_fallback{nullptr};

const AllocationTag kTag(kLayoutAllocationTag);

// A holder and its private heap in one allocation: the holder, the heap's allocator, then the heap area.
class CHeapAllocatorHolder final : public CAllocatorHolder {
public:
    CHeapAllocatorHolder(IMemoryAllocator* owner, void* area, u32 areaSize)
        : CAllocatorHolder(owner, &m_heap) {
        // 16-byte blocks and a single free-list bucket: a layout heap serves few, similar blocks. A heap
        // area too small for the allocator's own table leaves it detached, and every request then fails.
        m_heap.Initialize(area, areaSize, 4, 1, 1);
    }

private:
    CMemoryAllocator m_heap;
};

constexpr u64 kHeapHead = (sizeof(CHeapAllocatorHolder) + 15) & ~u64{15};

void Drop(CAllocatorHolder* holder) {
    if (holder) {
        holder->Release();
    }
}

// Copies as much of the old block as both blocks hold.
void MoveContents(void* to, IMemoryAllocator* toAllocator, void* from, IMemoryAllocator* fromAllocator) {
    const u64 bytes = std::min(fromAllocator->GetBlockSize(from), toAllocator->GetBlockSize(to));
    std::memcpy(to, from, bytes);
}

} // namespace

CAllocatorHolder* CAllocatorHolder::Create(IMemoryAllocator* owner, IMemoryAllocator* target) {
    if (!owner) {
        return nullptr;
    }
    void* memory = owner->AllocateCleared(sizeof(CAllocatorHolder), &kTag);
    if (!memory) {
        return nullptr;
    }
    CAllocatorHolder* holder = Construct(memory, owner, target);
    holder->AddReference();
    return holder;
}

CAllocatorHolder* CAllocatorHolder::CreateWithHeap(IMemoryAllocator* owner, u32 size) {
    const u64 area = (u64{size} + 15) & ~u64{15};
    const u64 total = area + kHeapHead;
    if (!owner || total > 0xFFFFFFFFu) {
        return nullptr;
    }
    auto* memory = static_cast<u8*>(owner->AllocateCleared(total, &kTag));
    if (!memory) {
        return nullptr;
    }
    auto* holder = new (memory) CHeapAllocatorHolder(owner, memory + kHeapHead, static_cast<u32>(area));
    holder->AddReference();
    return holder;
}

CAllocatorHolder* CAllocatorHolder::Construct(void* memory, IMemoryAllocator* owner,
                                              IMemoryAllocator* target) {
    return memory ? new (memory) CAllocatorHolder(owner, target) : nullptr;
}

CAllocatorHolder::~CAllocatorHolder() {
    m_target = nullptr;
}

void CAllocatorHolder::DeleteThis() {
    IMemoryAllocator* owner = m_owner;
    this->~CAllocatorHolder();
    if (owner) {
        owner->Free(this);
    }
}

void CAllocatorBinding::CopyFrom(const CAllocatorBinding& source) {
    if (source.m_primary) {
        source.m_primary->AddReference();
    }
    m_primary = source.m_primary;
    m_current = source.m_current;
}

void CAllocatorBinding::Bind(CAllocatorHolder* holder) {
    if (holder) {
        holder->AddReference();
    }
    Drop(m_primary);
    m_primary = holder;
    m_current = holder;
}

void CAllocatorBinding::ReleasePrimary() {
    Drop(m_primary);
    m_primary = nullptr;
}

void CAllocatorBinding::Free(void* block) {
    if (block && m_current && m_current->GetAllocator()) {
        m_current->GetAllocator()->Free(block);
    }
}

void* CAllocatorBinding::Reallocate(void* block, u64 size) {
    IMemoryAllocator* preferred = m_primary ? m_primary->GetAllocator() : nullptr;
    void* result = nullptr;
    if (m_current == m_primary) {
        result = preferred ? preferred->Reallocate(block, size, &kTag) : nullptr;
        if (!result) {
            CAllocatorHolder* fallback = GetFallbackAllocator();
            IMemoryAllocator* spare = fallback ? fallback->GetAllocator() : nullptr;
            if (!spare || (block && !preferred)) {
                return nullptr;
            }
            result = spare->Allocate(size, &kTag);
            if (!result) {
                return nullptr;
            }
            if (block) {
                MoveContents(result, spare, block, preferred);
                preferred->Free(block);
            }
            m_current = fallback;
        }
    } else {
        // The block lives in the fallback: back into the preferred allocator as soon as it has room.
        IMemoryAllocator* holding = m_current ? m_current->GetAllocator() : nullptr;
        result = preferred ? preferred->Allocate(size, &kTag) : nullptr;
        if (result) {
            if (block && holding) {
                MoveContents(result, preferred, block, holding);
                holding->Free(block);
            }
            m_current = m_primary;
        } else {
            result = holding ? holding->Reallocate(block, size, &kTag) : nullptr;
            if (!result) {
                return nullptr;
            }
        }
    }
    if (!block) {
        std::memset(result, 0, size);
    }
    return result;
}

void SetFallbackAllocator(CAllocatorHolder* holder) {
    if (holder) {
        holder->AddReference();
    }
    Drop(g_fallback.exchange(holder));
}

CAllocatorHolder* GetFallbackAllocator() {
    return g_fallback.load();
}

} // namespace qhgl::scl
