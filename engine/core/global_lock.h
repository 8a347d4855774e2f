// The engine's global lock (a re-entrant critical section guarding the shared reference counts and
// one-time set-up) and the shared allocator lock of the system-safe allocators. Both exist for the
// whole process, so objects released after the system object is gone still find them.
#pragma once

#include "platform/kernel/critical_section.h"

namespace qhgl {

plat::CCriticalSection& GetEngineGlobalLock();
void EnterEngineGlobalLock();
void LeaveEngineGlobalLock();

// Serialises every operation of the system-safe allocators.
plat::CCriticalSection& GetSharedAllocatorLock();

// The same lock under the names callers use for it.
inline plat::CCriticalSection& EngineGlobalLock() {
    return GetEngineGlobalLock();
}
inline plat::CCriticalSection& EngineSystemLock() {
    return GetEngineGlobalLock();
}
inline plat::CCriticalSection& EngineResourceLock() {
    return GetEngineGlobalLock();
}

class CEngineGlobalLockGuard {
public:
    CEngineGlobalLockGuard() { EnterEngineGlobalLock(); }
    ~CEngineGlobalLockGuard() { LeaveEngineGlobalLock(); }
    CEngineGlobalLockGuard(const CEngineGlobalLockGuard&) = delete;
    CEngineGlobalLockGuard& operator=(const CEngineGlobalLockGuard&) = delete;
};

} // namespace qhgl
