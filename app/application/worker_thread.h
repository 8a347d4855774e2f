// A named engine thread that runs one pass of a callback per kick and lets its owner wait until the pass
// is over.
#pragma once

#include <atomic>
#include <cstdint>

namespace qhgl {
class CThread;
class CLockObject;
} // namespace qhgl

class CDX11WorkerThread {
public:
    virtual ~CDX11WorkerThread() = default;
    virtual bool IsIdle() { return true; }
};

class CWorkerThread : public CDX11WorkerThread {
public:
    using Callback = void (*)(void* userData);

    CWorkerThread() = default;
    ~CWorkerThread() override;
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Creates the parked thread (priority level 0..6, null name for none) and the lock. A thread that
    // cannot be made leaves the worker without one: kicks then do nothing and waits return at once.
    void Start(Callback callback, void* userData, const char* name, int32_t priorityLevel,
               uint32_t stackSize);
    // Not idle from now on; one more pass follows (after the running one, if any).
    void Kick();
    bool IsIdle() override;
    // After a kick: yields until the worker is idle, then forgets the kick.
    void WaitIdle();
    // Waits for a kicked pass, wakes the thread with the exit flag, joins it, releases thread and lock.
    void Stop();

    bool HasThread() const { return m_thread != nullptr; }
    // Marks the worker idle from inside its pass, under the owner's own lock: the pass found no work, so
    // a producer that looks at the idle flag after this must kick it again.
    void MarkIdleFromPass();

private:
    static uint32_t Body(qhgl::CThread* thread, void* worker);

    qhgl::CThread* m_thread = nullptr;
    qhgl::CLockObject* m_lock = nullptr;
    Callback m_callback = nullptr;
    void* m_userData = nullptr;
    std::atomic<bool> m_started{false}; // set by whoever kicks, cleared by the waiting owner
    bool m_idle = true;                 // under the lock
    uint32_t m_kickCount = 0; // under the lock: kicks so far, so a kick during a pass keeps the worker busy
    std::atomic<bool> m_exit{false};
};
