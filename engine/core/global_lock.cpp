// Process-wide locks of the engine.
#include "engine/core/global_lock.h"

namespace qhgl {

plat::CCriticalSection& GetEngineGlobalLock() {
    static plat::CCriticalSection lock;
    return lock;
}

void EnterEngineGlobalLock() {
    GetEngineGlobalLock().Enter();
}
void LeaveEngineGlobalLock() {
    GetEngineGlobalLock().Leave();
}

plat::CCriticalSection& GetSharedAllocatorLock() {
    static plat::CCriticalSection lock;
    return lock;
}

} // namespace qhgl
