// Task scheduler: depth-bucketed ready stacks served by "WEXOTaskScheduler%d" workers.
#include "engine/framework/task_scheduler.h"

#include <cstdio>
#include <new>

#include "engine/core/spin_lock.h"
#include "engine/core/system.h"
#include "engine/core/thread.h"
#include "engine/framework/wait.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/thread.h"

namespace wexo {

void HelpOrYield(CWorkerContext* context) {
    if (context != nullptr && context->m_scheduler != nullptr && context->m_scheduler->RunOneTask(context)) {
        return;
    }
    plat::YieldThread();
}

std::uint32_t GetProcessorCount() {
    return plat::ProcessorCount();
}

namespace {
bool HelpWithContext(void* task) {
    auto* context = static_cast<CWorkerContext*>(task);
    return context != nullptr && context->m_scheduler != nullptr && context->m_scheduler->RunOneTask(context);
}
} // namespace

void InstallSpinLockHelpHook() {
    if (qhgl::GetSpinLockHelpHook() != &HelpWithContext) {
        qhgl::SetSpinLockHelpHook(&HelpWithContext);
    }
}

void InitSchedulerStartRecord(S_TASK_SCHEDULER_START* record) {
    const std::uint32_t processors = GetProcessorCount();
    record->workerCount = processors > 2 ? processors - 2 : 1;
    record->stackSize = 0x40000;
}

CTaskScheduler::CTaskScheduler(CEngine* engine) : m_engine(engine) {}

CTaskScheduler::~CTaskScheduler() {
    Stop();
}

std::uint32_t CTaskScheduler::GetDefaultWorkerCount() {
    const std::uint32_t processors = GetProcessorCount();
    return processors > 1 ? processors - 1 : 1;
}

bool CTaskScheduler::Start(const S_TASK_SCHEDULER_START& start) {
    if (!m_workers.empty() || start.workerCount == 0) {
        return false;
    }
    InstallSpinLockHelpHook();
    m_stop.store(false, std::memory_order_release);
    m_contexts.assign(start.workerCount, CWorkerContext{});
    for (std::uint32_t i = 0; i < start.workerCount; ++i) {
        m_contexts[i].m_scheduler = this;
        m_contexts[i].m_engine = m_engine;
        m_contexts[i].m_workerIndex = static_cast<std::int32_t>(i);
    }
    m_workers.reserve(start.workerCount);
    for (std::uint32_t i = 0; i < start.workerCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "WEXOTaskScheduler%u", i);
        qhgl::CThread* thread =
            qhgl::CreateEngineThread(&WorkerMain, &m_contexts[i], static_cast<std::uint32_t>(start.stackSize),
                                     plat::kPriorityLevelNormal, i, name);
        if (thread == nullptr) {
            Stop();
            return false;
        }
        m_workers.push_back(thread);
        thread->Signal(); // lets the thread run its entry
    }
    return true;
}

void CTaskScheduler::Stop() {
    m_stop.store(true, std::memory_order_release);
    for (std::size_t i = 0; i < m_workers.size(); ++i) {
        m_wake.Set();
    }
    for (qhgl::CThread* worker : m_workers) {
        qhgl::CSystem::JoinThread(worker);
        qhgl::ReleaseEngineObjectRef(worker);
    }
    m_workers.clear();
    while (CTask* task = PopReady()) {
        if (task->m_ownedByScheduler) {
            delete task;
        }
    }
}

std::uint32_t CTaskScheduler::WorkerMain(qhgl::CThread*, void* record) {
    auto* context = static_cast<CWorkerContext*>(record);
    CTaskScheduler* scheduler = context->m_scheduler;
    while (!scheduler->m_stop.load(std::memory_order_acquire)) {
        if (!scheduler->RunOneTask(context)) {
            scheduler->m_wake.Wait(1);
        }
    }
    return 0;
}

void CTaskScheduler::PushReadyTask(CTask* task) {
    if (task == nullptr) {
        return;
    }
    const std::uint32_t bucket = task->m_depth < kTaskDepthBuckets ? task->m_depth : kTaskDepthBuckets - 1;
    S_BUCKET& b = m_buckets[bucket];
    AcquireBit(b.lock, 1u, nullptr);
    task->m_next = b.head;
    b.head = task;
    m_bitmap.fetch_or(1u << bucket, std::memory_order_release);
    ReleaseBit(b.lock, 1u);
    m_wake.Set();
}

CTask* CTaskScheduler::PopReady() {
    std::uint32_t bits = m_bitmap.load(std::memory_order_acquire);
    // Deepest first, so started subtrees finish before new work begins.
    for (std::int32_t bucket = kTaskDepthBuckets - 1; bucket >= 0; --bucket) {
        if ((bits & (1u << bucket)) == 0) {
            continue;
        }
        S_BUCKET& b = m_buckets[bucket];
        AcquireBit(b.lock, 1u, nullptr);
        CTask* task = b.head;
        if (task != nullptr) {
            b.head = task->m_next;
            task->m_next = nullptr;
        }
        if (b.head == nullptr) {
            m_bitmap.fetch_and(~(1u << bucket), std::memory_order_release);
        }
        ReleaseBit(b.lock, 1u);
        if (task != nullptr) {
            return task;
        }
    }
    return nullptr;
}

void CTaskScheduler::Finish(CTask* task) {
    CTask* parent = task->m_parent;
    const bool owned = task->m_ownedByScheduler;
    if (owned) {
        delete task;
    }
    if (parent != nullptr) {
        const std::uint32_t left = parent->m_pendingChildren.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0 && (parent->m_flags & kTaskFlagRequeue) != 0) {
            PushReadyTask(parent);
        }
    }
}

bool CTaskScheduler::RunOneTask(CWorkerContext* context) {
    CTask* task = PopReady();
    if (task == nullptr) {
        return false;
    }
    task->m_context = context;
    task->Execute(context);
    m_executed.fetch_add(1, std::memory_order_relaxed);
    if ((task->m_flags & kTaskFlagRequeue) != 0) {
        // A task that asks for another turn counts itself among what it waits for: at 0 it runs again; above
        // 0 the last child to finish queues it. A counter already at 0 means its waiting is over: it is done.
        const std::uint32_t before = task->m_pendingChildren.load(std::memory_order_acquire);
        if (before != 0) {
            if (task->m_pendingChildren.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                PushReadyTask(task);
            }
            return true;
        }
    }
    Finish(task);
    return true;
}

void CTaskScheduler::WaitForChildTasks(CWorkerContext* context, CTask* task) {
    while (task->m_pendingChildren.load(std::memory_order_acquire) > 1) {
        if (!RunOneTask(context)) {
            plat::YieldThread();
        }
    }
    task->m_pendingChildren.fetch_sub(1, std::memory_order_acq_rel);
}

bool CTaskScheduler::ExecutePendingOrYield(CWorkerContext* context, const std::uint8_t* keepGoing,
                                           std::uint32_t) {
    bool ran = false;
    while ((keepGoing == nullptr || *keepGoing != 0) && RunOneTask(context)) {
        ran = true;
    }
    if (!ran) {
        plat::YieldThread();
    }
    return ran;
}

} // namespace wexo
