// Worker-thread manager: rings, shared job slots and the six row threads.
#include "app/application/worker_thread_mgr.h"

#include <atomic>
#include <cstdio>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/lock_object.h"

namespace {

constexpr qhgl::AllocationTag kManagerTag{48};
constexpr uint32_t kCoreIds[CWorkerThreadMgr::kRowCount] = {0, 1, 2, 3, 4, 5};

bool RowOfCore(uint32_t coreId, uint32_t* row) {
    for (uint32_t i = 0; i < CWorkerThreadMgr::kRowCount; ++i) {
        if (kCoreIds[i] == coreId) {
            *row = i;
            return true;
        }
    }
    return false;
}

} // namespace

bool CWorkerThreadMgr::Initialize() {
    for (uint32_t row = 0; row < kRowCount; ++row) {
        m_rowLocks[row] = qhgl::CreateCriticalSectionLock(GetAllocator());
    }
    m_slotLock = qhgl::CreateCriticalSectionLock(GetAllocator());
    m_block = GetAllocator()->AllocateAlignedCleared(kBlockSize, 16, &kManagerTag);
    if (m_block == nullptr || !m_blockAllocator.Initialize(m_block, kBlockSize, 4, 4, 16)) {
        return false;
    }
    m_jobSlots = static_cast<WorkerJob*>(
        m_blockAllocator.AllocateAligned(sizeof(WorkerJob) * kJobSlotCount, 16, &kManagerTag));
    if (m_jobSlots == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < kJobSlotCount; ++i) {
        new (&m_jobSlots[i]) WorkerJob();
    }
    for (S_RING& ring : m_rings) {
        // Without room the ring keeps capacity 0 and refuses every push.
        ring.storage = static_cast<WorkerJob**>(
            m_blockAllocator.AllocateAlignedCleared(sizeof(WorkerJob*) * kRingCapacity, 16, &kManagerTag));
        ring.capacity = ring.storage != nullptr ? static_cast<int32_t>(kRingCapacity) : 0;
        ring.count = 0;
        ring.head = 0;
    }
    for (uint32_t row = 0; row < kRowCount; ++row) {
        char name[256];
        std::snprintf(name, sizeof(name), "WORKTHREADMGR::%u", row);
        m_rowContexts[row] = {this, row};
        m_workers[row].Start(&CWorkerThreadMgr::RunRow, &m_rowContexts[row], name, 4, 131072);
    }
    m_lastSlot = 0;
    return true;
}

void CWorkerThreadMgr::Finalize() {
    for (CWorkerThread& worker : m_workers) {
        worker.Stop();
    }
    for (S_RING& ring : m_rings) {
        if (ring.storage != nullptr) {
            m_blockAllocator.Free(ring.storage);
        }
        ring = S_RING{};
    }
    if (m_jobSlots != nullptr) {
        m_blockAllocator.Free(m_jobSlots);
        m_jobSlots = nullptr;
    }
    m_blockAllocator.Terminate();
    if (m_block != nullptr) {
        GetAllocator()->Free(m_block);
        m_block = nullptr;
    }
    for (qhgl::CLockObject*& lock : m_rowLocks) {
        if (lock != nullptr) {
            qhgl::ReleaseEngineObjectRef(lock);
            lock = nullptr;
        }
    }
    if (m_slotLock != nullptr) {
        qhgl::ReleaseEngineObjectRef(m_slotLock);
        m_slotLock = nullptr;
    }
}

WorkerJob* CWorkerThreadMgr::FindFreeJobSlot() {
    // Caller holds the slot lock. The probe starts after the slot handed out last and never probes it.
    for (uint32_t probe = 0; probe < kJobSlotCount - 1; ++probe) {
        m_lastSlot = (m_lastSlot + 1) % static_cast<int32_t>(kJobSlotCount);
        if (m_jobSlots[m_lastSlot].function == nullptr) {
            return &m_jobSlots[m_lastSlot];
        }
    }
    return nullptr;
}

bool CWorkerThreadMgr::PushJob(uint32_t row, WorkerJobFunction function, const char* label, void* argument) {
    if (row >= kRowCount || function == nullptr) {
        return false;
    }
    bool pushed = false;
    qhgl::EnterObjectOrSystemLock(m_rowLocks[row]);
    S_RING& ring = m_rings[row];
    if (ring.count != ring.capacity) {
        qhgl::EnterObjectOrSystemLock(m_slotLock);
        WorkerJob* slot = m_jobSlots != nullptr ? FindFreeJobSlot() : nullptr;
        if (slot != nullptr) {
            slot->function = function;
            slot->label = label != nullptr ? label : "";
            slot->argument = argument;
        }
        qhgl::LeaveObjectOrSystemLock(m_slotLock);
        if (slot != nullptr) {
            ring.storage[(ring.head + ring.count) % ring.capacity] = slot;
            ++ring.count;
            pushed = true;
        }
    }
    // Decided under the row lock, where the runner also marks itself idle on an empty ring, so a job can
    // never stay queued behind an idle worker.
    if (pushed && m_workers[row].IsIdle()) {
        m_workers[row].Kick();
    }
    qhgl::LeaveObjectOrSystemLock(m_rowLocks[row]);
    return pushed;
}

bool CWorkerThreadMgr::WaitRow(uint32_t row, bool block) {
    if (row >= kRowCount) {
        return true;
    }
    if (!block) {
        return m_workers[row].IsIdle();
    }
    m_workers[row].WaitIdle();
    return true;
}

void CWorkerThreadMgr::RunRow(void* context) {
    const S_ROW_CONTEXT* row = static_cast<const S_ROW_CONTEXT*>(context);
    if (GetInstance() == nullptr) {
        return;
    }
    row->manager->RunRowJobs(row->row);
}

void CWorkerThreadMgr::RunRowJobs(uint32_t row) {
    while (true) {
        WorkerJob* job = nullptr;
        qhgl::EnterObjectOrSystemLock(m_rowLocks[row]);
        S_RING& ring = m_rings[row];
        if (ring.count != 0) {
            job = ring.storage[ring.head];
            ring.head = (ring.head + 1) % ring.capacity;
            --ring.count;
        } else {
            m_workers[row].MarkIdleFromPass();
        }
        qhgl::LeaveObjectOrSystemLock(m_rowLocks[row]);
        if (job == nullptr) {
            return;
        }
        if (job->function != nullptr) {
            job->function(job->argument);
        }
        qhgl::EnterObjectOrSystemLock(m_slotLock);
        job->label = "";
        job->argument = nullptr;
        job->function = nullptr;
        qhgl::LeaveObjectOrSystemLock(m_slotLock);
    }
}

bool CreateWorkerThreadMgr(qhgl::IMemoryAllocator* allocator) {
    return CWorkerThreadMgr::CreateInstance(allocator);
}

void ReleaseWorkerThreadMgr() {
    CWorkerThreadMgr::DestroyInstance();
}

CWorkerThreadMgr* GetWorkerThreadMgr() {
    return CWorkerThreadMgr::GetInstance();
}

bool WorkerThreadMgrPushJob(uint32_t row, WorkerJobFunction function, const char* label, void* argument) {
    CWorkerThreadMgr* manager = GetWorkerThreadMgr();
    return manager != nullptr && manager->PushJob(row, function, label, argument);
}

bool WorkerThreadMgrPushJobByCore(uint32_t coreId, WorkerJobFunction function, const char* label,
                                  void* argument) {
    uint32_t row = 0;
    return RowOfCore(coreId, &row) && WorkerThreadMgrPushJob(row, function, label, argument);
}

bool WorkerThreadMgrWait(uint32_t row, bool block) {
    CWorkerThreadMgr* manager = GetWorkerThreadMgr();
    return manager == nullptr || manager->WaitRow(row, block);
}

bool WorkerThreadMgrWaitByCore(uint32_t coreId, bool block) {
    uint32_t row = 0;
    return !RowOfCore(coreId, &row) || WorkerThreadMgrWait(row, block);
}
