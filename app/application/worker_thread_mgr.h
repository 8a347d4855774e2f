// Six named worker rows, each running its own first-in first-out ring of up to 16 single jobs in push
// order. One manager for the process, created and released by the main game object.
#pragma once

#include <cstdint>

#include "app/application/tmpl_singleton.h"
#include "app/application/worker_thread.h"
#include "engine/core/block_allocator.h"

namespace qhgl {
class CLockObject;
class IMemoryAllocator;
} // namespace qhgl

using WorkerJobFunction = void (*)(void* argument);

struct WorkerJob {
    WorkerJobFunction function = nullptr; // null: free slot
    const char* label = "";
    void* argument = nullptr;
};

class CWorkerThreadMgr final : public CTmplSingleton<CWorkerThreadMgr> {
public:
    static constexpr uint32_t kRowCount = 6;
    static constexpr uint32_t kRingCapacity = 16;
    static constexpr uint32_t kJobSlotCount = 96;
    static constexpr uint64_t kBlockSize = 262144;

    bool Initialize() override;
    // Stops the rows and frees what Initialize made.
    void Finalize() override;
    bool PushJob(uint32_t row, WorkerJobFunction function, const char* label, void* argument);
    bool WaitRow(uint32_t row, bool block);
    WorkerJob* FindFreeJobSlot();

private:
    friend class CTmplSingleton<CWorkerThreadMgr>;
    CWorkerThreadMgr() = default;
    ~CWorkerThreadMgr() override = default;

    struct S_RING {
        WorkerJob** storage = nullptr;
        int32_t capacity = 0;
        int32_t count = 0;
        int32_t head = 0;
    };
    struct S_ROW_CONTEXT {
        CWorkerThreadMgr* manager = nullptr;
        uint32_t row = 0;
    };

    static void RunRow(void* context);
    void RunRowJobs(uint32_t row);

    S_RING m_rings[kRowCount];
    CWorkerThread m_workers[kRowCount];
    S_ROW_CONTEXT m_rowContexts[kRowCount];
    qhgl::CLockObject* m_rowLocks[kRowCount] = {};
    // The job slots are shared by every row: claiming and freeing one is exclusive across all rows.
    qhgl::CLockObject* m_slotLock = nullptr;
    qhgl::CMemoryAllocator m_blockAllocator;
    void* m_block = nullptr;
    WorkerJob* m_jobSlots = nullptr;
    int32_t m_lastSlot = 0;
};

bool CreateWorkerThreadMgr(qhgl::IMemoryAllocator* allocator);
void ReleaseWorkerThreadMgr();
CWorkerThreadMgr* GetWorkerThreadMgr();
bool WorkerThreadMgrPushJob(uint32_t row, WorkerJobFunction function, const char* label, void* argument);
bool WorkerThreadMgrPushJobByCore(uint32_t coreId, WorkerJobFunction function, const char* label,
                                  void* argument);
bool WorkerThreadMgrWait(uint32_t row, bool block);
bool WorkerThreadMgrWaitByCore(uint32_t coreId, bool block);
