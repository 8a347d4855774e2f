// Pair-test queue: growth of the one record-and-function block, the three ways of running it, reading.
#include "engine/physics/collision/collision_test_queue.h"

#include <atomic>
#include <cstring>
#include <new>

#include "engine/core/spin_lock.h"
#include "engine/physics/collision/collision_object_manager.h"
#include "engine/physics/collision/collision_thread_team.h"

namespace qhgl {

namespace {

const AllocationTag kQueueTag(kCollisionObjectTag);

// One share of a task-share run.
class CShareTask final : public CTask {
public:
    CShareTask(const std::function<void(u64, u64)>* share, u64 first, u64 count)
        : m_share(share), m_first(first), m_count(count) {}
    void Run() override { (*m_share)(m_first, m_count); }

private:
    const std::function<void(u64, u64)>* m_share;
    u64 m_first;
    u64 m_count;
};

} // namespace

bool RunCollisionTaskShares(ITaskGroup* group, IMemoryAllocator* allocator, u64 count,
                            const std::function<void(u64 first, u64 n)>& share) {
    if (count == 0) {
        return true;
    }
    const u64 k = count < kCollisionMaxTasks ? count : kCollisionMaxTasks;
    auto* tasks =
        static_cast<CShareTask*>(allocator->AllocateAligned(k * sizeof(CShareTask), 16, &kQueueTag));
    if (tasks == nullptr) {
        return false;
    }
    u64 first = 0;
    for (u64 j = 0; j < k; ++j) {
        const u64 n = count / k + (j < count % k ? 1 : 0);
        new (&tasks[j]) CShareTask(&share, first, n);
        first += n;
    }
    group->Begin(static_cast<u32>(k));
    for (u64 j = 0; j < k; ++j) {
        group->Submit(&tasks[j]);
    }
    group->WaitAll();
    for (u64 j = 0; j < k; ++j) {
        tasks[j].~CShareTask();
    }
    allocator->Free(tasks);
    return true;
}

bool CCollisionTestQueue::Init(IMemoryAllocator* storageAllocator, IMemoryAllocator* taskAllocator) {
    m_storageAllocator = storageAllocator;
    m_taskAllocator = taskAllocator;
    m_threadCount = GetCollisionProcessorCount();
    return true;
}

u64 CCollisionTestQueue::GetCount() const {
    return m_count.load(std::memory_order_acquire);
}

u64 CCollisionTestQueue::GetExecutedCount() const {
    return m_executedCount.load(std::memory_order_acquire);
}

bool CCollisionTestQueue::Push(const S_COLLISION_TEST_PUSH* request, float factor) {
    SpinLockAcquireBits(&m_lock, 1);
    const u64 count = m_count.load(std::memory_order_acquire);
    if (count >= m_capacity) {
        const u64 a = static_cast<u64>(static_cast<float>(request->growth) * factor);
        const u64 b = request->step;
        u64 capacity = m_capacity != 0 ? m_capacity : (a > b ? a : b);
        if (b != 0) {
            while (capacity < count + 1) {
                capacity += b;
            }
        } else if (capacity < count + 1) {
            capacity = count + 1;
        }
        void* block = m_storageAllocator->AllocateAligned(capacity * (m_recordSize + 8), 16, &kQueueTag);
        if (block == nullptr) {
            SpinLockReleaseBits(&m_lock, 1);
            return false;
        }
        auto* records = static_cast<u8*>(block);
        auto* functions = reinterpret_cast<CollisionTestFunction*>(records + capacity * m_recordSize);
        if (m_records != nullptr) {
            std::memcpy(records, m_records, m_capacity * m_recordSize);
            std::memcpy(functions, m_functions, m_capacity * sizeof(CollisionTestFunction));
            m_storageAllocator->Free(m_records);
        }
        m_records = records;
        m_functions = functions;
        m_capacity = capacity;
    }
    m_functions[count] = request->function;
    std::memcpy(m_records + count * m_recordSize, request->data, m_recordSize);
    m_count.fetch_add(1, std::memory_order_acq_rel);
    SpinLockReleaseBits(&m_lock, 1);
    return true;
}

void* CCollisionTestQueue::TakeNext() {
    if (GetExecutedCount() < GetCount()) {
        return nullptr;
    }
    void* record = nullptr;
    SpinLockAcquireBits(&m_lock, 1);
    if (m_readIndex < m_count.load(std::memory_order_acquire)) {
        record = m_records + m_readIndex * m_recordSize;
        ++m_readIndex;
    }
    SpinLockReleaseBits(&m_lock, 1);
    return record;
}

void CCollisionTestQueue::ResetRead() {
    SpinLockAcquireBits(&m_lock, 1);
    m_readIndex = 0;
    SpinLockReleaseBits(&m_lock, 1);
}

void CCollisionTestQueue::Clear() {
    SpinLockAcquireBits(&m_lock, 1);
    m_count.store(0, std::memory_order_release);
    m_executedCount.store(0, std::memory_order_release);
    m_readIndex = 0;
    SpinLockReleaseBits(&m_lock, 1);
}

void CCollisionTestQueue::RunInOrder() {
    m_executedCount.store(0, std::memory_order_release);
    if (m_functions == nullptr) {
        return;
    }
    const u64 count = m_count.load(std::memory_order_acquire);
    for (u64 i = 0; i < count; ++i) {
        if (m_functions[i] != nullptr) {
            m_functions[i](m_records + i * m_recordSize);
        }
    }
    m_executedCount.store(count, std::memory_order_release);
}

void CCollisionTestQueue::RunInThreadTeam() {
    SpinLockAcquireBits(&m_lock, 1);
    m_executedCount.store(0, std::memory_order_release);
    const u64 count = m_count.load(std::memory_order_acquire);
    if (m_functions != nullptr) {
        RunCollisionParallelLoop(count, m_threadCount, true, [this](u64 i) {
            if (m_functions[i] != nullptr) {
                m_functions[i](m_records + i * m_recordSize);
            }
        });
        m_executedCount.store(count, std::memory_order_release);
    }
    SpinLockReleaseBits(&m_lock, 1);
}

void CCollisionTestQueue::RunInTasks(ITaskGroup* group) {
    SpinLockAcquireBits(&m_lock, 1);
    m_executedCount.store(0, std::memory_order_release);
    const u64 count = m_count.load(std::memory_order_acquire);
    if (m_functions == nullptr || count == 0) {
        SpinLockReleaseBits(&m_lock, 1);
        return;
    }
    auto runShare = [this](u64 first, u64 n) {
        for (u64 i = first; i < first + n; ++i) {
            if (m_functions[i] != nullptr) {
                m_functions[i](m_records + i * m_recordSize);
            }
        }
    };
    IMemoryAllocator* allocator = m_taskAllocator != nullptr ? m_taskAllocator : m_storageAllocator;
    // Consumers wait until every record has run, so a run that cannot fan out runs in order.
    if (group == nullptr || !RunCollisionTaskShares(group, allocator, count, runShare)) {
        runShare(0, count);
    }
    m_executedCount.store(count, std::memory_order_release);
    SpinLockReleaseBits(&m_lock, 1);
}

void CCollisionTestQueue::Release() {
    if (m_records != nullptr && m_storageAllocator != nullptr) {
        m_storageAllocator->Free(m_records);
    }
    m_count.store(0, std::memory_order_release);
    m_executedCount.store(0, std::memory_order_release);
    m_readIndex = 0;
    m_capacity = 0;
    m_functions = nullptr;
    m_records = nullptr;
}

} // namespace qhgl
