// Tasks and the task scheduler: "WEXOTaskScheduler%d" workers running ready tasks by depth.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/core/allocator.h"
#include "platform/kernel/event.h"

namespace qhgl {
class CThread;
}

namespace wexo {

class CEngine;
class CTaskScheduler;
class CTask;

// The calling worker: its scheduler and its index (-1 for a thread that is not a worker).
class CWorkerContext {
public:
    CTaskScheduler* m_scheduler = nullptr;
    CEngine* m_engine = nullptr;
    std::int32_t m_workerIndex = -1;
};

constexpr std::uint32_t kTaskDepthBuckets = 8;
// Flag word low bits: 1 = after Execute, decrement the pending counter and requeue the task when it is 0.
// A task with the bit set whose counter is already 0 after Execute has finished. A task that wants to run
// again by itself sets its counter to 1 and the bit; it clears the bit once it is done.
constexpr std::uint32_t kTaskFlagRequeue = 1;

class CTask {
public:
    virtual ~CTask() = default;
    virtual void Execute(CWorkerContext* context) = 0;

    CTask* m_parent = nullptr;
    CWorkerContext* m_context = nullptr;
    std::uint32_t m_depth = 0;
    std::uint32_t m_flags = 0;
    std::atomic<std::uint32_t> m_pendingChildren{0};
    std::atomic<std::uint32_t> m_state{0};
    CTask* m_next = nullptr; // ready-stack link
    bool m_ownedByScheduler = false;
};

struct S_TASK_DESCRIPTION {
    CTask* parent = nullptr;
    std::uint32_t kind = 0; // 1: child of `parent`, one depth below it
};

struct S_TASK_SCHEDULER_START {
    std::uint32_t workerCount = 1;
    std::uint64_t stackSize = 0x40000;
};

// Installs the engine's spin-lock help hook: a waiter that passes its `CWorkerContext*` runs that worker's
// ready tasks while it waits. Idempotent.
void InstallSpinLockHelpHook();

// Start-up defaults: processors - 2 workers (1 on two processors or fewer), 0x40000-byte stacks.
void InitSchedulerStartRecord(S_TASK_SCHEDULER_START* record);
std::uint32_t GetProcessorCount();

class CTaskScheduler {
public:
    explicit CTaskScheduler(CEngine* engine);
    ~CTaskScheduler();
    CTaskScheduler(const CTaskScheduler&) = delete;
    CTaskScheduler& operator=(const CTaskScheduler&) = delete;

    // Starts the workers; false when already running or a thread cannot be created (none are left running).
    bool Start(const S_TASK_SCHEDULER_START& start);
    // Asks every worker to end and joins them all; queued tasks that never ran are destroyed.
    void Stop();

    // Default worker count: processors - 1, at least 1.
    static std::uint32_t GetDefaultWorkerCount();

    // Constructs a task of type T in scheduler-owned memory; the scheduler frees it after it ran.
    template <typename T, typename... Args>
    T* AllocateTask(const S_TASK_DESCRIPTION& description, Args&&... args) {
        T* task = new (std::nothrow) T(static_cast<Args&&>(args)...);
        if (task != nullptr) {
            task->m_ownedByScheduler = true;
            if (description.kind == 1 && description.parent != nullptr) {
                task->m_parent = description.parent;
                task->m_depth = description.parent->m_depth + 1;
            }
        }
        return task;
    }

    void PushReadyTask(CTask* task);
    // Waits until the counter is 1 (callers preset children + 1), running ready tasks meanwhile, then takes
    // the counter to 0.
    void WaitForChildTasks(CWorkerContext* context, CTask* task);
    // Runs ready tasks while any are found; yields when none.
    bool ExecutePendingOrYield(CWorkerContext* context, const std::uint8_t* keepGoing, std::uint32_t);
    // Runs one ready task; false when none was found.
    bool RunOneTask(CWorkerContext* context);

    std::uint32_t GetWorkerCount() const { return static_cast<std::uint32_t>(m_workers.size()); }
    std::uint64_t GetExecutedCount() const { return m_executed.load(std::memory_order_relaxed); }
    CEngine* GetEngine() const { return m_engine; }

private:
    // Body of a "WEXOTaskScheduler%d" engine thread; the record is the worker's context.
    static std::uint32_t WorkerMain(qhgl::CThread* thread, void* context);
    CTask* PopReady();
    void Finish(CTask* task);

    struct S_BUCKET {
        std::atomic<std::uint32_t> lock{0};
        CTask* head = nullptr;
    };
    CEngine* m_engine;
    S_BUCKET m_buckets[kTaskDepthBuckets];
    std::atomic<std::uint32_t> m_bitmap{0};
    std::atomic<bool> m_stop{false};
    std::vector<qhgl::CThread*> m_workers;
    std::vector<CWorkerContext> m_contexts;
    plat::CEvent m_wake{false, false}; // auto-reset: a pushed task wakes one idle worker
    std::atomic<std::uint64_t> m_executed{0};
};

} // namespace wexo
