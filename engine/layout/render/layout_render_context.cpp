// The render-list ring: list and buffer creation, the writer's and reader's acquire and release rules,
// and the shared queue busy words, all under the context's lock.
#include "engine/layout/render/layout_render_context.h"

#include <new>

#include "engine/core/allocator.h"
#include "engine/core/lock_object.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "platform/kernel/clock.h"

namespace qhgl::scl {

namespace {
constexpr u32 kRenderAllocationTag = 40;
constexpr u32 kIndexFormat32 = 1;
constexpr u32 kUsageDynamic = 1;

template <class T> T* Make(IMemoryAllocator* allocator) {
    const AllocationTag tag(kRenderAllocationTag);
    void* block = allocator ? allocator->AllocateCleared(sizeof(T), &tag) : nullptr;
    return block ? new (block) T(allocator) : nullptr;
}
} // namespace

CLayoutRenderContext* CreateRenderContext(IMemoryAllocator* allocator) {
    return Make<CLayoutRenderContext>(allocator);
}

CLayoutRenderContext::CLayoutRenderContext(IMemoryAllocator* allocator) : m_allocator(allocator) {
    // The arrays keep their own references to the heap.
    if (CLayoutHeap* heap = GetOwnerHeap(allocator)) {
        m_lists.SetHeap(heap);
        m_buffers.SetHeap(heap);
        heap->Release();
    }
}

CLayoutRenderContext::~CLayoutRenderContext() {
    ReleaseAll();
}

void CLayoutRenderContext::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CLayoutRenderContext();
    allocator->Free(this);
}

bool CLayoutRenderContext::Init(const SInit& init) {
    if (!init.sharedQueues || init.listCount < 1 || init.listCount > 127 || m_lock) {
        return false;
    }
    const u32 count = static_cast<u32>(init.listCount);
    m_lists.Reserve(count);
    m_buffers.Reserve(count);
    if (m_lists.GetCapacity() < count || m_buffers.GetCapacity() < count) {
        ReleaseAll();
        return false;
    }
    // A list the allocator cannot give stops the build: a ring short of the asked count would change
    // which list the reader takes.
    for (u32 i = 0; i < count; ++i) {
        CLayoutRenderList* list = Make<CLayoutRenderList>(m_allocator);
        if (!list) {
            ReleaseAll();
            return false;
        }
        list->AddReference();
        list->Init(init.device, this, init.sizes);
        m_lists.PushBack(list);
    }
    for (u32 i = 0; i < count; ++i) {
        CLayoutRenderList* list = *m_lists.At(i);
        list->next = *m_lists.At((i + 1) % count);
        list->previous = *m_lists.At((i + count - 1) % count);
    }
    for (u32 i = 0; i < count; ++i) {
        SLayoutBufferPair pair{};
        if (init.device) {
            pair.vertices = init.device->CreateVertexBuffer(nullptr, init.sizes.vertexBytes, kUsageDynamic);
            pair.indices =
                init.device->CreateIndexBuffer(nullptr, init.sizes.indexBytes, kIndexFormat32, kUsageDynamic);
        }
        m_buffers.PushBack(pair);
    }
    for (u32 i = 0; i < count; ++i) {
        m_buffers.At(i)->next = m_buffers.At((i + 1) % count);
    }
    if (init.jobOption) {
        m_jobAllocator = init.jobAllocator;
        m_jobValues[0] = init.jobValues[0];
        m_jobValues[1] = init.jobValues[1];
    }
    init.sharedQueues->AddReference();
    m_sharedQueues = init.sharedQueues;
    if (init.owner) {
        init.owner->AddReference();
    }
    if (m_owner) {
        m_owner->Release();
    }
    m_owner = init.owner;
    m_userData = init.userData;
    m_lock = CreateCriticalSectionLock(m_allocator);
    if (!m_lock) {
        ReleaseAll();
        return false;
    }
    m_listCount = static_cast<s8>(init.listCount);
    m_writeList = *m_lists.At(0);
    return true;
}

void CLayoutRenderContext::Lock() {
    m_lock->Enter();
}

void CLayoutRenderContext::Unlock() {
    m_lock->Leave();
}

CLayoutRenderList* CLayoutRenderContext::AcquireWriteList() {
    if (!m_lock) {
        return nullptr;
    }
    Lock();
    CLayoutRenderList* list = nullptr;
    if (!m_heldWriteList && m_writeList && m_writeList->TryTake()) {
        m_heldWriteList = m_writeList;
        list = m_writeList;
    }
    Unlock();
    return list;
}

void CLayoutRenderContext::ReleaseWriteList(bool advance) {
    if (!m_lock) {
        return;
    }
    Lock();
    if (m_heldWriteList) {
        CLayoutRenderList* next = m_writeList->next;
        bool move = advance;
        if (advance && m_lastReadList == next) {
            if (m_readList) {
                // The reader still draws the list after this one: record into the same list again.
                m_sharedQueues->FlushQueueRecord();
                move = false;
            } else {
                m_lastReadList = nullptr;
            }
        }
        if (move) {
            if (next != m_writeList && next->TryTake()) {
                m_writeList = next;
                next->Free();
            }
            m_sharedQueues->FlushQueueRecord();
        }
        m_heldWriteList->Free();
        m_heldWriteList = nullptr;
    }
    Unlock();
}

CLayoutRenderList* CLayoutRenderContext::AcquireReadList(bool force) {
    if (!m_lock) {
        return nullptr;
    }
    Lock();
    CLayoutRenderList* result = nullptr;
    if (!m_readList) {
        if (force || !m_lastReadList || m_listCount < 3) {
            CLayoutRenderList* candidate = m_writeList->previous;
            if (candidate->TryTake()) {
                result = candidate;
            }
        } else {
            CLayoutRenderList* candidate = m_lastReadList->next;
            if (candidate == m_writeList) {
                candidate = m_lastReadList; // caught up with the writer: the newest complete list again
            }
            if (candidate->TryTake()) {
                result = candidate;
            }
        }
        if (result) {
            m_readList = result;
            m_lastReadList = result;
        }
    }
    Unlock();
    return result;
}

void CLayoutRenderContext::ReleaseReadList() {
    if (!m_lock) {
        return;
    }
    Lock();
    if (m_readList) {
        m_readList->Free();
        m_readList = nullptr;
    }
    Unlock();
}

SLayoutBufferPair* CLayoutRenderContext::NextBufferPair() {
    if (!m_lock || m_buffers.IsEmpty()) {
        return nullptr;
    }
    Lock();
    if (!m_currentPair) {
        m_currentPair = m_buffers.At(0);
    } else if (m_buffers.GetSize() > 1) {
        m_currentPair = m_currentPair->next;
    }
    SLayoutBufferPair* pair = m_currentPair;
    Unlock();
    return pair;
}

CLayoutRenderList* CLayoutRenderContext::TryAcquireList(u32 index) {
    if (!m_lock || index >= m_lists.GetSize()) {
        return nullptr;
    }
    Lock();
    CLayoutRenderList* list = *m_lists.At(index);
    if (!list->TryTake()) {
        list = nullptr;
    }
    Unlock();
    return list;
}

void CLayoutRenderContext::ReleaseList(CLayoutRenderList* list) {
    if (!m_lock || !list) {
        return;
    }
    Lock();
    list->Free();
    Unlock();
}

void CLayoutRenderContext::ClearAllLists() {
    if (!m_lock) {
        return;
    }
    Lock();
    for (u32 i = 0; i < m_lists.GetSize(); ++i) {
        CLayoutRenderList* list = *m_lists.At(i);
        while (!list->TryTake()) {
            // The other side still holds it: let it finish with the lock free.
            Unlock();
            plat::Sleep(0);
            Lock();
        }
        list->Clear();
        list->Free();
    }
    Unlock();
}

void CLayoutRenderContext::AdvanceListRef(CLayoutRenderList** ref) {
    if (!m_lock || !ref || !*ref) {
        return;
    }
    Lock();
    CLayoutRenderList* next = (*ref)->next;
    if (next != *ref && next->TryTake()) {
        *ref = next;
        next->Free();
    }
    Unlock();
}

CLayoutSharedQueues::SSubRecord* CLayoutRenderContext::TryAcquireSharedA() {
    if (!m_lock || !m_sharedQueues) {
        return nullptr;
    }
    Lock();
    CLayoutSharedQueues::SSubRecord* record =
        TryTakeWord(m_sharedQueues->busyA) ? &m_sharedQueues->recordA : nullptr;
    Unlock();
    return record;
}

void CLayoutRenderContext::ReleaseSharedA() {
    if (m_lock && m_sharedQueues) {
        Lock();
        m_sharedQueues->busyA.store(0, std::memory_order_release);
        Unlock();
    }
}

CLayoutSharedQueues::SSubRecord* CLayoutRenderContext::TryAcquireSharedB() {
    if (!m_lock || !m_sharedQueues) {
        return nullptr;
    }
    Lock();
    CLayoutSharedQueues::SSubRecord* record =
        TryTakeWord(m_sharedQueues->busyB) ? &m_sharedQueues->recordB : nullptr;
    Unlock();
    return record;
}

void CLayoutRenderContext::ReleaseSharedB() {
    if (m_lock && m_sharedQueues) {
        Lock();
        m_sharedQueues->busyB.store(0, std::memory_order_release);
        Unlock();
    }
}

void CLayoutRenderContext::FlushSharedQueue() {
    if (m_lock && m_sharedQueues) {
        Lock();
        m_sharedQueues->FlushQueueRecord();
        Unlock();
    }
}

void CLayoutRenderContext::ReleaseAll() {
    for (u32 i = 0; i < m_lists.GetSize(); ++i) {
        (*m_lists.At(i))->Release();
        *m_lists.At(i) = nullptr;
    }
    m_lists.Release();
    for (u32 i = 0; i < m_buffers.GetSize(); ++i) {
        SLayoutBufferPair* pair = m_buffers.At(i);
        if (pair->vertices) {
            pair->vertices->Release();
        }
        if (pair->indices) {
            pair->indices->Release();
        }
    }
    m_buffers.Release();
    if (m_extra) {
        m_extra->Release();
        m_extra = nullptr;
    }
    if (m_lock) {
        m_lock->Release();
        m_lock = nullptr;
    }
    if (m_sharedQueues) {
        m_sharedQueues->Release();
        m_sharedQueues = nullptr;
    }
    if (m_owner) {
        m_owner->Release();
        m_owner = nullptr;
    }
    m_jobAllocator = nullptr;
    m_jobValues[0] = m_jobValues[1] = 0;
    m_currentPair = nullptr;
    m_writeList = m_lastReadList = m_readList = m_heldWriteList = nullptr;
    m_listCount = 0;
    m_userData = nullptr;
}

} // namespace qhgl::scl
