// Pair-test queue: growth of the one record-and-function block, the three ways of running it, reading.
#include "engine/physics/collision/collision_test_queue.h"

#include <atomic>
#include <cstring>
#include <new>

#include "engine/physics/collision/collision_object_manager.h"
#include "engine/physics/collision/collision_thread_team.h"

namespace qhgl {

namespace {

const AllocationTag kQueueTag(kCollisionObjectTag);

// Runs a consecutive share of the records.
class CQueueTask final : public CTask {
public:
    CQueueTask(u8* records, CollisionTestFunction* functions, u64 recordSize, u64 first, u64 count)
        : m_records(records), m_functions(functions), m_recordSize(recordSize), m_first(first),
          m_count(count) {}
    void Run() override {
        for (u64 i = m_first; i < m_first + m_count; ++i) {
            if (m_functions[i] != nullptr) {
                m_functions[i](m_records + i * m_recordSize);
            }
        }
    }

private:
    u8* m_records;
    CollisionTestFunction* m_functions;
    u64 m_recordSize;
    u64 m_first;
    u64 m_count;
};

u64 Load(const u64& word) {
    return std::atomic_ref<u64>(const_cast<u64&>(word)).load(std::memory_order_acquire);
}

void Store(u64& word, u64 value) {
    std::atomic_ref<u64>(word).store(value, std::memory_order_release);
}

} // namespace

bool CCollisionTestQueue::Init(IMemoryAllocator* storageAllocator, IMemoryAllocator* taskAllocator) {
    m_storageAllocator = storageAllocator;
    m_taskAllocator = taskAllocator;
    m_threadCount = GetCollisionProcessorCount();
    return true;
}

u64 CCollisionTestQueue::GetCount() const {
    return Load(m_count);
}

u64 CCollisionTestQueue::GetExecutedCount() const {
    return Load(m_executedCount);
}

bool CCollisionTestQueue::Push(const S_COLLISION_TEST_PUSH* request, float factor) {
    CollisionSpinLock(&m_lock);
    const u64 count = Load(m_count);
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
            CollisionSpinUnlock(&m_lock);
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
    std::atomic_ref<u64>(m_count).fetch_add(1, std::memory_order_acq_rel);
    CollisionSpinUnlock(&m_lock);
    return true;
}

void* CCollisionTestQueue::TakeNext() {
    if (GetExecutedCount() < GetCount()) {
        return nullptr;
    }
    void* record = nullptr;
    CollisionSpinLock(&m_lock);
    if (m_readIndex < Load(m_count)) {
        record = m_records + m_readIndex * m_recordSize;
        ++m_readIndex;
    }
    CollisionSpinUnlock(&m_lock);
    return record;
}

void CCollisionTestQueue::ResetRead() {
    CollisionSpinLock(&m_lock);
    m_readIndex = 0;
    CollisionSpinUnlock(&m_lock);
}

void CCollisionTestQueue::Clear() {
    CollisionSpinLock(&m_lock);
    Store(m_count, 0);
    Store(m_executedCount, 0);
    m_readIndex = 0;
    CollisionSpinUnlock(&m_lock);
}

void CCollisionTestQueue::RunInOrder() {
    Store(m_executedCount, 0);
    if (m_functions == nullptr) {
        return;
    }
    const u64 count = Load(m_count);
    for (u64 i = 0; i < count; ++i) {
        if (m_functions[i] != nullptr) {
            m_functions[i](m_records + i * m_recordSize);
        }
    }
    Store(m_executedCount, count);
}

void CCollisionTestQueue::RunInThreadTeam() {
    CollisionSpinLock(&m_lock);
    Store(m_executedCount, 0);
    const u64 count = Load(m_count);
    if (m_functions != nullptr) {
        RunCollisionParallelLoop(count, m_threadCount, true, [this](u64 i) {
            if (m_functions[i] != nullptr) {
                m_functions[i](m_records + i * m_recordSize);
            }
        });
        Store(m_executedCount, count);
    }
    CollisionSpinUnlock(&m_lock);
}

void CCollisionTestQueue::RunInTasks(ITaskGroup* group) {
    CollisionSpinLock(&m_lock);
    Store(m_executedCount, 0);
    const u64 count = Load(m_count);
    if (m_functions == nullptr || count == 0) {
        CollisionSpinUnlock(&m_lock);
        return;
    }
    const u64 k = count < kCollisionMaxTasks ? count : kCollisionMaxTasks;
    const u64 share = (count + kCollisionMaxTasks - 1) / kCollisionMaxTasks;
    IMemoryAllocator* allocator = m_taskAllocator != nullptr ? m_taskAllocator : m_storageAllocator;
    auto* tasks =
        static_cast<CQueueTask*>(allocator->AllocateAligned(k * sizeof(CQueueTask), 16, &kQueueTag));
    if (tasks == nullptr || group == nullptr) {
        // Consumers wait until every record has run, so a run that cannot fan out runs in order.
        if (tasks != nullptr) {
            allocator->Free(tasks);
        }
        for (u64 i = 0; i < count; ++i) {
            if (m_functions[i] != nullptr) {
                m_functions[i](m_records + i * m_recordSize);
            }
        }
        Store(m_executedCount, count);
        CollisionSpinUnlock(&m_lock);
        return;
    }
    u64 first = 0;
    for (u64 j = 0; j < k; ++j) {
        const u64 left = count - first;
        const u64 n = left < share ? left : share;
        new (&tasks[j]) CQueueTask(m_records, m_functions, m_recordSize, first, n);
        first += n;
    }
    group->Begin(static_cast<u32>(k));
    for (u64 j = 0; j < k; ++j) {
        group->Submit(&tasks[j]);
    }
    group->WaitAll();
    for (u64 j = 0; j < k; ++j) {
        tasks[j].~CQueueTask();
    }
    Store(m_executedCount, count);
    allocator->Free(tasks);
    CollisionSpinUnlock(&m_lock);
}

void CCollisionTestQueue::Release() {
    if (m_records != nullptr && m_storageAllocator != nullptr) {
        m_storageAllocator->Free(m_records);
    }
    Store(m_count, 0);
    Store(m_executedCount, 0);
    m_readIndex = 0;
    m_capacity = 0;
    m_functions = nullptr;
    m_records = nullptr;
}

} // namespace qhgl
