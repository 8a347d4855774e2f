// Engine threads (counted records whose thread waits for a start signal before running its entry), the
// event-driven worker record, and the task interfaces handed to code that fans work out.
#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "engine/core/resource.h"
#include "platform/kernel/event.h"
#include "platform/kernel/thread.h"

namespace qhgl {

class CThread;
class IMemoryAllocator;

// Entry of an engine thread; its result becomes the thread's exit code.
using EngineThreadEntryFunction = u32 (*)(CThread* thread, void* data);

// Record of an engine thread: counted under the global lock; the last release destroys it and returns
// its memory to the allocator it came from. The creator signals the record's event to let the thread
// run its entry; owners may keep using the same event as the thread's wake-up event afterwards. Join
// (CSystem::JoinThread) before dropping the last reference held outside the thread.
class CThread final : public CLockedResource {
public:
    u32 GetThreadId() const { return m_threadId; }
    plat::CThread* GetHandle() const { return m_handle.get(); }
    // Auto-reset, created unsignalled.
    plat::CEvent& GetEvent() { return m_event; }
    void Signal() { m_event.Set(); }
    // plat::kWaitObject0 when signalled, plat::kWaitTimeout after timeoutMs (plat::kInfinite: no limit).
    u32 WaitEvent(u32 timeoutMs) { return m_event.Wait(timeoutMs); }
    bool HasName() const { return m_hasName; }
    // The full name as given ("" without one).
    const char* GetName() const;
    void* GetData() const { return m_data; }
    EngineThreadEntryFunction GetEntry() const { return m_entry; }
    s32 GetPriorityLevel() const { return m_priorityLevel; }

    void DeleteThis() override;

private:
    friend CThread* CreateEngineThread(EngineThreadEntryFunction, void*, u32, s32, u32, const char*);
    friend u32 EngineThreadEntry(void* record);

    CThread(IMemoryAllocator* allocator, EngineThreadEntryFunction entry, void* data, s32 priorityLevel);
    ~CThread() override = default;
    char* NameStorage() { return reinterpret_cast<char*>(this + 1); }

    IMemoryAllocator* m_allocator;
    u32 m_threadId = 0;
    std::unique_ptr<plat::CThread> m_handle;
    plat::CEvent m_event{false, false};
    bool m_hasName = false;
    void* m_data;
    EngineThreadEntryFunction m_entry;
    s32 m_priorityLevel;
};

// Allocates the record from the system's default allocator (tag 2, with room for the copied name),
// creates the thread suspended with the stack size, sets the priority from the level (0 to 6 stand for
// -15, -2, -1, 0, 1, 2, 15), resumes it and returns the record. The thread holds a reference of its own
// from before it is resumed, so the record outlives the thread even when the creator lets go first.
// Null when there is no system or entry, or the record or thread cannot be made (nothing is left behind).
// The processor index is accepted and not used.
CThread* CreateEngineThread(EngineThreadEntryFunction entry, void* data, u32 stackSize, s32 priorityLevel,
                            u32 processorIndex, const char* name);

// Start routine of every engine thread: names the thread, waits on the record's event without time-out,
// runs entry(record, data), drops its reference and returns the entry's result.
u32 EngineThreadEntry(void* record);

// A worker parked on a start event that runs one pass per signal and reports on a done event.
class CEventThread;
using EventThreadEntry = u32 (*)(CEventThread* record);

class CEventThread {
public:
    CEventThread() = default;
    // Stops the thread when one exists.
    ~CEventThread();
    CEventThread(const CEventThread&) = delete;
    CEventThread& operator=(const CEventThread&) = delete;

    // Creates the start event (auto-reset), the done event (manual reset, set) and a suspended thread
    // (stack 0xffff) running entry(this) at the priority level (0 to 6). The caller resumes it.
    // False, with nothing left behind, when the thread cannot be made or one exists already.
    bool Create(EventThreadEntry entry, s32 priorityLevel, void* owner = nullptr, const char* name = nullptr);
    // Lets the created thread run; false without a thread.
    bool Resume();

    // Owner side: reset done, set start.
    void Signal();
    // Owner side: waits without limit for the done event.
    void WaitDone();
    // Sets the quit flag, wakes the worker, waits for it to end and closes it; then closes both events.
    void Stop();

    // Worker side: waits without limit for the start event.
    void WaitStart();
    void SetDone();
    bool IsQuitRequested() const { return m_quit.load(std::memory_order_acquire) != 0; }

    bool HasThread() const { return m_thread != nullptr; }
    plat::CThread* GetThread() const { return m_thread.get(); }
    void* GetOwner() const { return m_owner; }

private:
    static u32 Trampoline(void* record);

    std::optional<plat::CEvent> m_startEvent;
    std::unique_ptr<plat::CThread> m_thread;
    std::optional<plat::CEvent> m_doneEvent;
    std::atomic<s32> m_quit{0};
    void* m_owner = nullptr;
    EventThreadEntry m_entry = nullptr;
};

// Unit of work given to a task group. Destruction through the virtual destructor frees nothing by
// itself; a task made on the heap is deleted by whoever made it.
class CTask {
public:
    CTask() = default;
    virtual ~CTask() = default;
    virtual void Run() = 0;
};

// Fan-out facility: Begin with the number of tasks to come, Submit each, WaitAll until every submitted
// task has run. Tasks may run on any thread and in any order.
class ITaskGroup {
public:
    virtual ~ITaskGroup() = default;
    virtual void Begin(u32 taskCount) = 0;
    virtual void Submit(CTask* task) = 0;
    virtual void WaitAll() = 0;
};

} // namespace qhgl
