// A batch of jobs run in parallel on three worker threads: the owner fills a bounded list, kicks, does
// other work, and waits until every job has been handed to the job function.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/application/worker_thread.h"

class CWorkerQueue {
public:
    using JobFunction = void (*)(void* job, int32_t index);
    static constexpr int32_t kWorkerCount = 3;

    CWorkerQueue() = default;
    ~CWorkerQueue();
    CWorkerQueue(const CWorkerQueue&) = delete;
    CWorkerQueue& operator=(const CWorkerQueue&) = delete;

    // Allocates the job list and starts the three workers under the name. A list that cannot be allocated
    // leaves the capacity 0, so every push is dropped.
    void Create(JobFunction function, int32_t capacity, const char* name, int32_t priorityLevel,
                uint32_t stackSize);
    // Dropped silently when the list is full.
    void PushJob(void* job);
    void Clear() { m_count = 0; }
    // Only while no batch runs, and never to null.
    void SetJobFunction(JobFunction function);
    // 1 to 3; other values are ignored.
    void SetThreadCount(int32_t count);
    void Kick();
    void WaitAll();
    void Destroy();

    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return m_capacity; }
    int32_t GetThreadCount() const { return m_threadCount; }
    bool IsDone() const { return m_done; }

private:
    static void RunJobs(void* queue);

    CWorkerThread m_workers[kWorkerCount];
    JobFunction m_function = nullptr;
    void** m_jobs = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    int32_t m_threadCount = 0;
    bool m_done = true;
    bool m_created = false;
    std::atomic<int32_t> m_nextJob{0};
};
