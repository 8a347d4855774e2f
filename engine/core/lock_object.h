// Counted critical-section lock objects shared by several owners, the enter/leave pair that falls back
// to the engine's global lock, and the unnamed mutex record.
#pragma once

#include "engine/core/resource.h"
#include "platform/kernel/critical_section.h"
#include "platform/kernel/mutex.h"

namespace qhgl {

class IMemoryAllocator;

// A re-entrant critical section with a reference count changed under the engine's global lock; it
// destroys itself and returns its memory to its allocator when the count reaches 0.
class CLockObject final : public CLockedResource {
public:
    void Enter() { m_section.Enter(); }
    bool TryEnter() { return m_section.TryEnter(); }
    void Leave() { m_section.Leave(); }
    plat::CCriticalSection& GetCriticalSection() { return m_section; }

    void DeleteThis() override;

private:
    friend CLockObject* CreateCriticalSectionLock(IMemoryAllocator* allocator);
    explicit CLockObject(IMemoryAllocator* allocator) : m_allocator(allocator) {}
    ~CLockObject() override = default;

    IMemoryAllocator* m_allocator;
    plat::CCriticalSection m_section;
};

// Allocates (cleared, tag 2) and builds a lock object with count 1 from `allocator`, or from the system's
// default allocator when null. Null when no allocator exists or the allocation fails.
CLockObject* CreateCriticalSectionLock(IMemoryAllocator* allocator = nullptr);
// Same, from the default allocator of the given system object (null system: null).
CLockObject* CreateCriticalSectionLock(class CSystem* system);

// Enter or leave the object's critical section, or the engine's global lock when there is no object.
void EnterObjectOrSystemLock(CLockObject* lock);
void LeaveObjectOrSystemLock(CLockObject* lock);

// Record holding an unnamed owned mutex and the allocator it came from.
class CMutexHandle {
public:
    // Allocates the record (tag 18) from `allocator` (system default when null); null on failure.
    static CMutexHandle* Create(IMemoryAllocator* allocator = nullptr);
    // Waits without limit; the owner may lock again.
    void Lock() { m_mutex.Lock(); }
    // False when the caller does not own the mutex.
    bool Unlock() { return m_mutex.Unlock(); }
    // Closes the mutex and frees the record through its allocator.
    void Destroy();

private:
    explicit CMutexHandle(IMemoryAllocator* allocator) : m_allocator(allocator) {}
    ~CMutexHandle() = default;

    IMemoryAllocator* m_allocator;
    plat::CMutex m_mutex;
};

} // namespace qhgl
