// Worker queue batches over three worker threads.
#include "app/application/worker_queue.h"

#include <new>

CWorkerQueue::~CWorkerQueue() {
    Destroy();
}

void CWorkerQueue::Create(JobFunction function, int32_t capacity, const char* name, int32_t priorityLevel,
                          uint32_t stackSize) {
    m_function = function;
    m_jobs = capacity > 0 ? new (std::nothrow) void*[static_cast<size_t>(capacity)]() : nullptr;
    m_capacity = m_jobs != nullptr ? capacity : 0;
    m_count = 0;
    for (CWorkerThread& worker : m_workers) {
        worker.Start(&CWorkerQueue::RunJobs, this, name, priorityLevel, stackSize);
    }
    m_threadCount = kWorkerCount;
    m_created = true;
}

void CWorkerQueue::PushJob(void* job) {
    if (m_count < m_capacity) {
        m_jobs[m_count++] = job;
    }
}

void CWorkerQueue::SetJobFunction(JobFunction function) {
    if (m_done && function != nullptr) {
        m_function = function;
    }
}

void CWorkerQueue::SetThreadCount(int32_t count) {
    if (count >= 1 && count <= kWorkerCount) {
        m_threadCount = count;
    }
}

void CWorkerQueue::Kick() {
    m_done = false;
    m_nextJob.store(0, std::memory_order_relaxed);
    int32_t count = m_threadCount < 1 ? 1 : (m_threadCount > kWorkerCount ? kWorkerCount : m_threadCount);
    for (int32_t i = 0; i < count; ++i) {
        m_workers[i].Kick();
    }
}

void CWorkerQueue::RunJobs(void* data) {
    auto* queue = static_cast<CWorkerQueue*>(data);
    for (int32_t i = queue->m_nextJob.fetch_add(1, std::memory_order_acq_rel); i < queue->m_count;
         i = queue->m_nextJob.fetch_add(1, std::memory_order_acq_rel)) {
        if (queue->m_function != nullptr) {
            queue->m_function(queue->m_jobs[i], i);
        }
    }
}

void CWorkerQueue::WaitAll() {
    if (m_done) {
        return;
    }
    for (CWorkerThread& worker : m_workers) {
        worker.WaitIdle();
    }
    m_count = 0;
    m_done = true;
    m_threadCount = kWorkerCount;
}

void CWorkerQueue::Destroy() {
    if (!m_created) {
        return;
    }
    WaitAll();
    for (CWorkerThread& worker : m_workers) {
        worker.Stop();
    }
    delete[] m_jobs;
    m_jobs = nullptr;
    m_capacity = 0;
    m_created = false;
}
