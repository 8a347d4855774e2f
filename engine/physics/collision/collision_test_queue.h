// Deferred pair tests: fixed-size records with their test functions, run in order, on the thread team or
// in tasks, then read back one by one.
#pragma once

#include <atomic>
#include <functional>

#include "engine/core/allocator.h"
#include "engine/core/thread.h"
#include "engine/core/types.h"

namespace qhgl {

using CollisionTestFunction = void (*)(void* record);

struct S_COLLISION_TEST_PUSH {
    const void* data;               // recordSize bytes are copied from here
    CollisionTestFunction function; // may be null
    u64 growth;
    u64 step;
};

inline constexpr u32 kCollisionMaxTasks = 12;

// Splits [0, count) into min(count, kCollisionMaxTasks) consecutive shares (count / k each, one more for the
// first count % k), runs share(first, n) for each as a task of the group and waits for them all. The task
// records come from `allocator` (tag 17); false, with nothing run, when they cannot be had.
bool RunCollisionTaskShares(ITaskGroup* group, IMemoryAllocator* allocator, u64 count,
                            const std::function<void(u64 first, u64 n)>& share);

// Fields, each an m_-prefixed member: count, executedCount, readIndex, recordSize, capacity, threadCount (the
// processor count once initialised), functions, records, storageAllocator, taskAllocator, lock.
class CCollisionTestQueue {
public:
    CCollisionTestQueue() = default;
    ~CCollisionTestQueue() { Release(); }
    CCollisionTestQueue(const CCollisionTestQueue&) = delete;
    CCollisionTestQueue& operator=(const CCollisionTestQueue&) = delete;

    bool Init(IMemoryAllocator* storageAllocator, IMemoryAllocator* taskAllocator);
    void SetRecordSize(u64 size) { m_recordSize = size; }
    bool Push(const S_COLLISION_TEST_PUSH* request, float factor);
    void* TakeNext();
    void ResetRead();
    void RunInOrder();
    void RunInThreadTeam();
    void RunInTasks(ITaskGroup* group);
    void Release();
    // Sets the record count to 0 under the lock.
    void Clear();

    u64 GetCount() const;
    u64 GetExecutedCount() const;
    u64 GetCapacity() const { return m_capacity; }
    u64 GetRecordSize() const { return m_recordSize; }
    bool IsExecuted() const { return GetExecutedCount() >= GetCount(); }
    void* GetRecord(u64 index) const { return m_records + index * m_recordSize; }

private:
    // Read without the lock by the runners and by IsExecuted.
    std::atomic<u64> m_count{0};
    std::atomic<u64> m_executedCount{0};
    u64 m_readIndex = 0;
    u64 m_recordSize = 0;
    u64 m_capacity = 0;
    s64 m_threadCount = 1;
    CollisionTestFunction* m_functions = nullptr;
    u8* m_records = nullptr;
    IMemoryAllocator* m_storageAllocator = nullptr;
    IMemoryAllocator* m_taskAllocator = nullptr;
    u32 m_lock = 0; // engine spin lock word (bit 0); the core lock takes plain words, atomic inside
};

} // namespace qhgl
