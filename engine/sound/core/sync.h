// The library's synchronisation wrappers: critical sections, reader/writer locks, events and waits over
// the platform's kernel objects, with outcomes as result codes (-2 not acquired or not signalled, -3 a
// timed wait ran out, -5 the platform call failed).
#pragma once

#include <cstdint>

#include "engine/sound/core/result.h"
#include "platform/kernel/critical_section.h"
#include "platform/kernel/event.h"
#include "platform/kernel/srw_lock.h"

namespace qhgl {

// Sections are re-entrant on one thread; initialising and deleting them cannot fail.
QHSLResult QHSLInitCriticalSection(plat::CCriticalSection* section, std::uint32_t ignored);
QHSLResult QHSLDeleteCriticalSection(plat::CCriticalSection* section);
void QHSLEnterCriticalSection(plat::CCriticalSection* section);
void QHSLLeaveCriticalSection(plat::CCriticalSection* section);
QHSLResult QHSLTryEnterCriticalSection(plat::CCriticalSection* section);

// Reader/writer locks are not re-entrant in either mode.
QHSLResult QHSLInitReaderWriterLock(plat::CSrwLock* lock);
QHSLResult QHSLDestroyReaderWriterLock(plat::CSrwLock* lock);
QHSLResult QHSLAcquireShared(plat::CSrwLock* lock);
QHSLResult QHSLAcquireExclusive(plat::CSrwLock* lock);
QHSLResult QHSLReleaseShared(plat::CSrwLock* lock);
QHSLResult QHSLReleaseExclusive(plat::CSrwLock* lock);
QHSLResult QHSLTryAcquireShared(plat::CSrwLock* lock);
QHSLResult QHSLTryAcquireExclusive(plat::CSrwLock* lock);

// An event handle is a field of its owner, null when closed. The label is for the caller's records only.
using QHSLEventHandle = plat::CEvent*;
QHSLResult QHSLCreateEvent(QHSLEventHandle* out, bool initiallySet, bool manualReset, const char* label);
// -5 for a handle already closed (the field stays null).
QHSLResult QHSLCloseHandle(QHSLEventHandle* handle);
QHSLResult QHSLSetEvent(QHSLEventHandle* handle);
QHSLResult QHSLResetEvent(QHSLEventHandle* handle);
// 0 when signalled, -2 when not; never blocks.
QHSLResult QHSLPollEvent(QHSLEventHandle* handle);
// 0 milliseconds waits without limit; -3 when the time ran out.
QHSLResult QHSLWaitEvent(QHSLEventHandle* handle, std::uint32_t milliseconds);

// RAII guard over the API and bank locks.
class CQHSLSectionGuard {
public:
    explicit CQHSLSectionGuard(plat::CCriticalSection* section) : m_section(section) {
        QHSLEnterCriticalSection(m_section);
    }
    ~CQHSLSectionGuard() { QHSLLeaveCriticalSection(m_section); }
    CQHSLSectionGuard(const CQHSLSectionGuard&) = delete;
    CQHSLSectionGuard& operator=(const CQHSLSectionGuard&) = delete;

private:
    plat::CCriticalSection* m_section;
};

} // namespace qhgl
