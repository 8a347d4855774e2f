// Synchronisation wrappers over the platform's kernel objects.
#include "engine/sound/core/sync.h"

#include <new>

#include "platform/kernel/wait_object.h"

namespace qhgl {

QHSLResult QHSLInitCriticalSection(plat::CCriticalSection*, std::uint32_t) {
    return kQHSLOk;
}
QHSLResult QHSLDeleteCriticalSection(plat::CCriticalSection*) {
    return kQHSLOk;
}
void QHSLEnterCriticalSection(plat::CCriticalSection* section) {
    section->Enter();
}
void QHSLLeaveCriticalSection(plat::CCriticalSection* section) {
    section->Leave();
}
QHSLResult QHSLTryEnterCriticalSection(plat::CCriticalSection* section) {
    return section->TryEnter() ? kQHSLOk : kQHSLBusy;
}

QHSLResult QHSLInitReaderWriterLock(plat::CSrwLock*) {
    return kQHSLOk;
}
QHSLResult QHSLDestroyReaderWriterLock(plat::CSrwLock*) {
    return kQHSLOk;
}
QHSLResult QHSLAcquireShared(plat::CSrwLock* lock) {
    lock->AcquireShared();
    return kQHSLOk;
}
QHSLResult QHSLAcquireExclusive(plat::CSrwLock* lock) {
    lock->AcquireExclusive();
    return kQHSLOk;
}
QHSLResult QHSLReleaseShared(plat::CSrwLock* lock) {
    lock->ReleaseShared();
    return kQHSLOk;
}
QHSLResult QHSLReleaseExclusive(plat::CSrwLock* lock) {
    lock->ReleaseExclusive();
    return kQHSLOk;
}
QHSLResult QHSLTryAcquireShared(plat::CSrwLock* lock) {
    return lock->TryAcquireShared() ? kQHSLOk : kQHSLBusy;
}
QHSLResult QHSLTryAcquireExclusive(plat::CSrwLock* lock) {
    return lock->TryAcquireExclusive() ? kQHSLOk : kQHSLBusy;
}

QHSLResult QHSLCreateEvent(QHSLEventHandle* out, bool initiallySet, bool manualReset, const char*) {
    *out = new (std::nothrow) plat::CEvent(manualReset, initiallySet);
    return *out != nullptr ? kQHSLOk : kQHSLPlatformFailed;
}

QHSLResult QHSLCloseHandle(QHSLEventHandle* handle) {
    if (*handle == nullptr) {
        return kQHSLPlatformFailed;
    }
    delete *handle;
    *handle = nullptr;
    return kQHSLOk;
}

QHSLResult QHSLSetEvent(QHSLEventHandle* handle) {
    if (*handle == nullptr) {
        return kQHSLPlatformFailed;
    }
    (*handle)->Set();
    return kQHSLOk;
}

QHSLResult QHSLResetEvent(QHSLEventHandle* handle) {
    if (*handle == nullptr) {
        return kQHSLPlatformFailed;
    }
    (*handle)->Reset();
    return kQHSLOk;
}

QHSLResult QHSLPollEvent(QHSLEventHandle* handle) {
    switch (plat::WaitForObject(*handle, 0)) {
    case plat::kWaitObject0:
        return kQHSLOk;
    case plat::kWaitTimeout:
        return kQHSLBusy;
    default:
        return kQHSLPlatformFailed;
    }
}

QHSLResult QHSLWaitEvent(QHSLEventHandle* handle, std::uint32_t milliseconds) {
    switch (plat::WaitForObject(*handle, milliseconds == 0 ? plat::kInfinite : milliseconds)) {
    case plat::kWaitObject0:
        return kQHSLOk;
    case plat::kWaitTimeout:
        return kQHSLTimedOut;
    default:
        return kQHSLPlatformFailed;
    }
}

} // namespace qhgl
