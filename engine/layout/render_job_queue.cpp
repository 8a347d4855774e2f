// The render-job queue's lists, promotion by phase, drops by kind and clearing.
#include "engine/layout/render_job_queue.h"

#include <algorithm>
#include <new>

#include "engine/core/lock_object.h"
#include "engine/layout/allocator_holder.h"
#include "platform/kernel/clock.h"

namespace qhgl::scl {

namespace {

// Holds the shared lock's critical section for a scope.
class CSharedLockScope {
public:
    explicit CSharedLockScope(CLockObject* lock) : m_lock(lock) { EnterObjectOrSystemLock(m_lock); }
    ~CSharedLockScope() { LeaveObjectOrSystemLock(m_lock); }
    CSharedLockScope(const CSharedLockScope&) = delete;
    CSharedLockScope& operator=(const CSharedLockScope&) = delete;

private:
    CLockObject* m_lock;
};

} // namespace

CRenderJobQueue* CRenderJobQueue::Create(IMemoryAllocator* allocator, CLockObject* sharedLock) {
    if (!allocator) {
        return nullptr;
    }
    const AllocationTag tag(kLayoutAllocationTag);
    void* memory = allocator->AllocateCleared(sizeof(CRenderJobQueue), &tag);
    if (!memory) {
        return nullptr;
    }
    auto* queue = new (memory) CRenderJobQueue();
    queue->m_ownerAllocator = allocator;
    queue->AddReference();
    if (!queue->Init(allocator, 512, 512, sharedLock)) {
        queue->Release();
        return nullptr;
    }
    return queue;
}

CRenderJobQueue::~CRenderJobQueue() {
    Clear();
}

void CRenderJobQueue::DeleteThis() {
    IMemoryAllocator* owner = m_ownerAllocator;
    this->~CRenderJobQueue();
    if (owner) {
        owner->Free(this);
    }
}

bool CRenderJobQueue::Init(IMemoryAllocator* allocator, u32 pendingCapacity, u32 runningCapacity,
                           CLockObject* sharedLock) {
    if (!allocator) {
        return false;
    }
    CAllocatorHolder* holder = CAllocatorHolder::Create(allocator, allocator);
    if (!holder) {
        return false;
    }
    m_pending.BindAllocator(holder);
    m_running.BindAllocator(holder);
    m_retired.BindAllocator(holder);
    holder->Release();
    m_pending.Reserve(pendingCapacity);
    m_running.Reserve(runningCapacity);
    m_retired.Reserve((u64{pendingCapacity} + runningCapacity) / 2);
    if (sharedLock) {
        sharedLock->LockedAddReference();
        m_sharedLock = sharedLock;
    } else {
        // No engine lock handed over: the queue's own counted lock guards its pending list.
        m_sharedLock = CreateCriticalSectionLock(allocator);
        if (!m_sharedLock) {
            return false;
        }
    }
    m_allocator = allocator;
    return true;
}

template <class T> void CRenderJobQueue::DestroyAll(CGpArray<T*>& list) {
    for (u32 i = 0; i < list.GetCount(); ++i) {
        if (T* job = *list.At(i)) {
            job->Destroy();
        }
    }
    list.Clear();
}

void CRenderJobQueue::Clear() {
    if (m_ownerAllocator && m_allocator) {
        {
            CSharedLockScope scope(m_sharedLock);
            DestroyAll(m_pending);
        }
        if (TryLockRunning()) {
            DestroyAll(m_running);
            UnlockRunning();
        }
        if (TryLockRetired()) {
            DestroyAll(m_retired);
            UnlockRetired();
        }
    }
    if (m_sharedLock) {
        m_sharedLock->LockedRelease();
    }
    m_sharedLock = nullptr;
    m_allocator = nullptr;
    m_runningLock.store(0, std::memory_order_relaxed);
    m_retiredLock.store(0, std::memory_order_relaxed);
}

bool CRenderJobQueue::Append(IRenderJob* job) {
    if (!job || !m_allocator) {
        return false;
    }
    CSharedLockScope scope(m_sharedLock);
    const u32 before = m_pending.GetCount();
    m_pending.Push(job);
    return m_pending.GetCount() > before;
}

u32 CRenderJobQueue::DropLeadingPending(bool (*matches)(const IRenderJob* job, const void* user),
                                        const void* user) {
    if (!matches || !m_allocator) {
        return 0;
    }
    CSharedLockScope scope(m_sharedLock);
    const u32 held = m_pending.GetCount();
    u32 dropped = 0;
    while (dropped < held && matches(*m_pending.At(dropped), user)) {
        (*m_pending.At(dropped))->Destroy();
        ++dropped;
    }
    // The rest close up in order.
    for (u32 i = dropped; i < held; ++i) {
        *m_pending.At(i - dropped) = *m_pending.At(i);
    }
    m_pending.SetCount(held - dropped);
    return dropped;
}

void CRenderJobQueue::Take(std::atomic<u32>& word) {
    while (!TryTake(word)) {
        plat::Sleep(0);
    }
}

void CRenderJobQueue::DropOfKind(CGpArray<IRenderJob*>& list, s32 kind) {
    // Kept jobs close up in order; the list never grows here.
    u32 kept = 0;
    const u32 count = list.GetCount();
    for (u32 i = 0; i < count; ++i) {
        IRenderJob* job = *list.At(i);
        if (job && job->GetJobKind() == kind) {
            job->Destroy();
        } else {
            *list.At(kept++) = job;
        }
    }
    list.SetCount(kept);
}

void CRenderJobQueue::DropPendingOfKind(s32 kind) {
    CSharedLockScope scope(m_sharedLock);
    DropOfKind(m_pending, kind);
}

void CRenderJobQueue::DropAllPending() {
    CSharedLockScope scope(m_sharedLock);
    for (s32 kind = 0; kind < kRenderJobKindLimit; ++kind) {
        DropOfKind(m_pending, kind);
    }
}

void CRenderJobQueue::DropRunningOfKind(s32 kind) {
    Take(m_runningLock);
    DropOfKind(m_running, kind);
    UnlockRunning();
}

void CRenderJobQueue::DropAllRunning() {
    Take(m_runningLock);
    for (s32 kind = 0; kind < kRenderJobKindLimit; ++kind) {
        DropOfKind(m_running, kind);
    }
    UnlockRunning();
}

s32 CRenderJobQueue::Promote() {
    if (!TryLockRunning()) {
        return 1;
    }
    {
        CSharedLockScope scope(m_sharedLock);
        const u32 room = m_running.GetCapacity() > m_running.GetCount()
                             ? static_cast<u32>(m_running.GetCapacity() - m_running.GetCount())
                             : 0;
        const u32 moved = std::min(room, m_pending.GetCount());
        for (u32 i = 0; i < moved; ++i) {
            m_running.Push(*m_pending.At(i));
        }
        const u32 left = m_pending.GetCount() - moved;
        for (u32 i = 0; i < left; ++i) {
            *m_pending.At(i) = *m_pending.At(moved + i);
        }
        m_pending.SetCount(left);
    }
    IRenderJob** first = m_running.GetBuffer();
    if (first) {
        std::sort(first, first + m_running.GetCount(),
                  [](const IRenderJob* a, const IRenderJob* b) { return a->GetPhase() > b->GetPhase(); });
    }
    UnlockRunning();
    return 1;
}

void CRenderJobQueue::DestroyRetired() {
    if (!TryLockRetired()) {
        return;
    }
    DestroyAll(m_retired);
    UnlockRetired();
}

} // namespace qhgl::scl
