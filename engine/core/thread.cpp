// Engine threads and event-driven workers.
#include "engine/core/thread.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/global_lock.h"
#include "engine/core/system.h"

namespace qhgl {
namespace {

constexpr u32 kEventThreadStackSize = 0xFFFF;

} // namespace

CThread::CThread(IMemoryAllocator* allocator, EngineThreadEntryFunction entry, void* data, s32 priorityLevel)
    : m_allocator(allocator), m_data(data), m_entry(entry), m_priorityLevel(priorityLevel) {}

const char* CThread::GetName() const {
    return m_hasName ? reinterpret_cast<const char*>(this + 1) : "";
}

void CThread::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CThread();
    allocator->Free(this);
}

CThread* CreateEngineThread(EngineThreadEntryFunction entry, void* data, u32 stackSize, s32 priorityLevel,
                            u32 processorIndex, const char* name) {
    static_cast<void>(processorIndex);
    IMemoryAllocator* allocator = GetSystemAllocator();
    if (!allocator || !entry) {
        return nullptr;
    }
    const bool hasName = name != nullptr;
    const u64 nameBytes = hasName ? std::strlen(name) + 1 : 0;
    const AllocationTag tag(kTagSystem);
    void* memory = allocator->AllocateAligned(sizeof(CThread) + nameBytes, alignof(CThread), &tag);
    if (!memory) {
        return nullptr;
    }
    priorityLevel = std::clamp(priorityLevel, 0, plat::kPriorityLevelCount - 1);
    auto* thread = new (memory) CThread(allocator, entry, data, priorityLevel);
    if (hasName) {
        std::memcpy(thread->NameStorage(), name, nameBytes);
        thread->m_hasName = true;
    }
    plat::S_THREAD_START start;
    start.entry = &EngineThreadEntry;
    start.argument = thread;
    start.stackSize = stackSize;
    start.priorityLevel = priorityLevel;
    start.suspended = true;
    thread->m_handle = plat::CThread::Create(start);
    if (!thread->m_handle) {
        thread->DeleteThis();
        return nullptr;
    }
    thread->m_threadId = thread->m_handle->GetId();
    // The creator's reference and the thread's own, taken before the thread can run.
    thread->SetReferenceCount(2);
    thread->m_handle->Resume();
    return thread;
}

u32 EngineThreadEntry(void* record) {
    auto* thread = static_cast<CThread*>(record);
    if (thread->HasName()) {
        plat::SetCurrentThreadName(thread->GetName());
    }
    thread->WaitEvent(plat::kInfinite);
    const u32 result = thread->GetEntry()(thread, thread->GetData());
    ReleaseEngineObjectRef(thread);
    return result;
}

u32 CSystem::JoinThread(CThread* thread) {
    if (!thread || !thread->GetHandle()) {
        return 0;
    }
    return thread->GetHandle()->Join();
}

CEventThread::~CEventThread() {
    Stop();
}

u32 CEventThread::Trampoline(void* record) {
    auto* self = static_cast<CEventThread*>(record);
    return self->m_entry(self);
}

bool CEventThread::Create(EventThreadEntry entry, s32 priorityLevel, void* owner, const char* name) {
    if (m_thread || !entry) {
        return false;
    }
    m_startEvent.emplace(false, false);
    m_doneEvent.emplace(true, true);
    m_quit.store(0, std::memory_order_release);
    m_owner = owner;
    m_entry = entry;
    plat::S_THREAD_START start;
    start.entry = &CEventThread::Trampoline;
    start.argument = this;
    start.stackSize = kEventThreadStackSize;
    start.priorityLevel = std::clamp(priorityLevel, 0, plat::kPriorityLevelCount - 1);
    start.name = name;
    start.suspended = true;
    m_thread = plat::CThread::Create(start);
    if (!m_thread) {
        m_startEvent.reset();
        m_doneEvent.reset();
        return false;
    }
    return true;
}

bool CEventThread::Resume() {
    return m_thread && m_thread->Resume() != plat::kSuspendFailed;
}

void CEventThread::Signal() {
    if (m_doneEvent && m_startEvent) {
        m_doneEvent->Reset();
        m_startEvent->Set();
    }
}

void CEventThread::WaitDone() {
    if (m_doneEvent) {
        m_doneEvent->Wait(plat::kInfinite);
    }
}

void CEventThread::Stop() {
    if (m_thread) {
        m_quit.exchange(1, std::memory_order_acq_rel);
        m_doneEvent->Reset();
        m_startEvent->Set();
        // A thread never resumed is released without running; a running one is waited for.
        m_thread.reset();
    }
    m_startEvent.reset();
    m_doneEvent.reset();
}

void CEventThread::WaitStart() {
    if (m_startEvent) {
        m_startEvent->Wait(plat::kInfinite);
    }
}

void CEventThread::SetDone() {
    if (m_doneEvent) {
        m_doneEvent->Set();
    }
}

} // namespace qhgl
