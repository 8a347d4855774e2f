// The render-job queue: jobs wait in the pending list until a render context promotes them into the
// running list (higher phases first), run there, and end in the retired list until destroyed. Jobs can be
// dropped by kind from the pending and the running list.
#pragma once

#include <atomic>

#include "engine/core/allocator.h"
#include "engine/core/resource.h"
#include "engine/layout/gp_container.h"

namespace qhgl {
class CLockObject;
}

namespace qhgl::scl {

// Anything the retired list destroys.
class IRenderJobEntry {
public:
    virtual void Destroy() = 0;

protected:
    ~IRenderJobEntry() = default;
};

class CRenderJobContext;

// What Execute answers.
inline constexpr s32 kRenderJobFinished = 0;
inline constexpr s32 kRenderJobGivenUp = 1;
inline constexpr s32 kRenderJobRetry = 2;

// A render job: its kind (0 to 5), grouping key, phase, the work it does on the executing render
// context, and its destruction.
class IRenderJob : public IRenderJobEntry {
public:
    virtual s32 GetJobKind() const = 0;
    virtual s32 GetKey() const { return -1; }
    virtual s32 GetPhase() const = 0;
    virtual s32 Execute(CRenderJobContext* context) {
        (void)context;
        return kRenderJobGivenUp;
    }

protected:
    ~IRenderJob() = default;
};

inline constexpr s32 kRenderJobKindLimit = 6;

class CRenderJobQueue : public CResource {
public:
    // A queue from the allocator with its first reference, pending and running capacities 512; null when
    // the allocation fails. The shared lock guards the pending list (null: the queue makes its own).
    static CRenderJobQueue* Create(IMemoryAllocator* allocator, CLockObject* sharedLock = nullptr);

    ~CRenderJobQueue() override;
    void DeleteThis() override;

    bool Init(IMemoryAllocator* allocator, u32 pendingCapacity, u32 runningCapacity, CLockObject* sharedLock);
    // Destroys every job of the three lists (the running and retired ones only when their locks are free)
    // and lets go of the allocator and the shared lock.
    void Clear();

    // Appends a job to the pending list under the shared lock; false when the list cannot take it (the
    // job is then still the caller's).
    bool Append(IRenderJob* job);
    void DropPendingOfKind(s32 kind);
    // Under the shared lock: destroys the job at the front of the pending list while it matches, at most
    // as many times as the list held jobs. Returns how many went.
    u32 DropLeadingPending(bool (*matches)(const IRenderJob* job, const void* user), const void* user);
    void DropAllPending();
    void DropRunningOfKind(s32 kind);
    void DropAllRunning();
    // Moves pending jobs into the running list up to its capacity and orders it by phase, highest first;
    // skipped when the running lock is busy. Always 1.
    s32 Promote();
    // Destroys every retired entry; skipped when the retired lock is busy.
    void DestroyRetired();

    // The render context's side: the lists and their spin words (TryLock*: one compare-and-swap).
    CGpArray<IRenderJob*>& Pending() { return m_pending; }
    CGpArray<IRenderJob*>& Running() { return m_running; }
    CGpArray<IRenderJobEntry*>& Retired() { return m_retired; }
    bool TryLockRunning() { return TryTake(m_runningLock); }
    void UnlockRunning() { m_runningLock.store(0, std::memory_order_release); }
    bool TryLockRetired() { return TryTake(m_retiredLock); }
    void UnlockRetired() { m_retiredLock.store(0, std::memory_order_release); }
    CLockObject* GetSharedLock() const { return m_sharedLock; }

private:
    CRenderJobQueue() = default;
    static bool TryTake(std::atomic<u32>& word) {
        u32 expected = 0;
        return word.compare_exchange_strong(expected, 1, std::memory_order_acquire);
    }
    static void Take(std::atomic<u32>& word);
    static void DropOfKind(CGpArray<IRenderJob*>& list, s32 kind);
    template <class T> static void DestroyAll(CGpArray<T*>& list);

    IMemoryAllocator* m_ownerAllocator = nullptr;
    IMemoryAllocator* m_allocator = nullptr;
    std::atomic<u32> m_runningLock{0};
    std::atomic<u32> m_retiredLock{0};
    CLockObject* m_sharedLock = nullptr;
    CGpArray<IRenderJob*> m_pending;
    CGpArray<IRenderJob*> m_running;
    CGpArray<IRenderJobEntry*> m_retired;
};

} // namespace qhgl::scl
