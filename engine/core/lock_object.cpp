// Lock objects and mutex records.
#include "engine/core/lock_object.h"

#include <new>

#include "engine/core/allocator.h"
#include "engine/core/global_lock.h"
#include "engine/core/system.h"

namespace qhgl {

void CLockObject::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CLockObject();
    allocator->Free(this);
}

CLockObject* CreateCriticalSectionLock(IMemoryAllocator* allocator) {
    allocator = ResolveAllocator(allocator);
    if (!allocator) {
        return nullptr;
    }
    const AllocationTag tag(kTagSystem);
    // The plain cleared allocation: every allocator aligns its blocks at least as a lock object needs.
    static_assert(alignof(CLockObject) <= 8);
    void* memory = allocator->AllocateCleared(sizeof(CLockObject), &tag);
    if (!memory) {
        return nullptr;
    }
    auto* lock = new (memory) CLockObject(allocator);
    lock->SetReferenceCount(1);
    return lock;
}

CLockObject* CreateCriticalSectionLock(CSystem* system) {
    return system ? CreateCriticalSectionLock(system->GetDefaultAllocator()) : nullptr;
}

void EnterObjectOrSystemLock(CLockObject* lock) {
    if (lock) {
        lock->Enter();
    } else {
        EnterEngineGlobalLock();
    }
}

void LeaveObjectOrSystemLock(CLockObject* lock) {
    if (lock) {
        lock->Leave();
    } else {
        LeaveEngineGlobalLock();
    }
}

CMutexHandle* CMutexHandle::Create(IMemoryAllocator* allocator) {
    allocator = ResolveAllocator(allocator);
    if (!allocator) {
        return nullptr;
    }
    const AllocationTag tag(kTagPose);
    void* memory = allocator->AllocateAligned(sizeof(CMutexHandle), alignof(CMutexHandle), &tag);
    if (!memory) {
        return nullptr;
    }
    return new (memory) CMutexHandle(allocator);
}

void CMutexHandle::Destroy() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CMutexHandle();
    allocator->Free(this);
}

} // namespace qhgl
