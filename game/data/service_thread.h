// A named service thread of the game data layer (the archive reader, the save writer): started once,
// woken through its event when work is queued, told to quit and joined by its owner.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/kernel/event.h"
#include "platform/kernel/thread.h"

class CServiceThread {
public:
    CServiceThread() = default;
    ~CServiceThread() { Stop(); }
    CServiceThread(const CServiceThread&) = delete;
    CServiceThread& operator=(const CServiceThread&) = delete;

    // Starts `entry(argument)` on a thread of the given name unless one runs; false when it cannot start.
    bool Start(const char* name, plat::ThreadEntry entry, void* argument) {
        if (m_thread != nullptr) {
            return true;
        }
        m_quit.store(false, std::memory_order_release);
        plat::S_THREAD_START start;
        start.entry = entry;
        start.argument = argument;
        start.name = name;
        start.suspended = false;
        m_thread = plat::CThread::Create(start);
        return m_thread != nullptr;
    }
    // Asks the thread to quit, wakes it and joins it. The entry quits once its queue is drained.
    void Stop() {
        if (m_thread == nullptr) {
            return;
        }
        m_quit.store(true, std::memory_order_release);
        m_wake.Set();
        m_thread->Join();
        m_thread.reset();
    }
    bool IsRunning() const { return m_thread != nullptr; }
    // Running and not asked to quit: work queued now will be served.
    bool IsServing() const { return m_thread != nullptr && !m_quit.load(std::memory_order_acquire); }
    bool IsQuitRequested() const { return m_quit.load(std::memory_order_acquire); }
    // Owner: work was queued. Thread: waits for that (or for the request to quit).
    void Wake() { m_wake.Set(); }
    void WaitForWork() { m_wake.Wait(plat::kInfinite); }

private:
    plat::CEvent m_wake{false, false};
    std::unique_ptr<plat::CThread> m_thread;
    std::atomic<bool> m_quit{false};
};
