// The library's lock objects: an abstract lock, the critical-section lock that pools, graphs and cachers
// embed, the scoped guard whose release is a no-op unless it holds the lock, and reader-writer holds.
#pragma once

#include "platform/kernel/critical_section.h"
#include "platform/kernel/srw_lock.h"

namespace qhgl {

class IQHSLLock {
public:
    virtual ~IQHSLLock() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

// Re-entrant on one thread, being a critical section.
class CQHSLCriticalSectionLock final : public IQHSLLock {
public:
    CQHSLCriticalSectionLock();
    ~CQHSLCriticalSectionLock() override;
    CQHSLCriticalSectionLock(const CQHSLCriticalSectionLock&) = delete;
    CQHSLCriticalSectionLock& operator=(const CQHSLCriticalSectionLock&) = delete;
    void Lock() override;
    void Unlock() override;

private:
    plat::CCriticalSection m_section;
};

// Takes the lock at construction; every exit path releases it exactly once through ReleaseScopedLock or
// the destructor.
class CQHSLScopedLock {
public:
    explicit CQHSLScopedLock(IQHSLLock* lock) : m_lock(lock), m_held(lock != nullptr) {
        if (m_held) {
            m_lock->Lock();
        }
    }
    ~CQHSLScopedLock() { ReleaseScopedLock(); }
    CQHSLScopedLock(const CQHSLScopedLock&) = delete;
    CQHSLScopedLock& operator=(const CQHSLScopedLock&) = delete;

    void ReleaseScopedLock() {
        if (m_held) {
            m_held = false;
            m_lock->Unlock();
        }
    }
    bool IsHeld() const { return m_held; }

private:
    IQHSLLock* m_lock;
    bool m_held;
};

// Scoped shared and exclusive holds of a reader-writer lock.
class CQHSLSharedHold {
public:
    explicit CQHSLSharedHold(plat::CSrwLock& lock) : m_lock(lock) { m_lock.AcquireShared(); }
    ~CQHSLSharedHold() { m_lock.ReleaseShared(); }
    CQHSLSharedHold(const CQHSLSharedHold&) = delete;
    CQHSLSharedHold& operator=(const CQHSLSharedHold&) = delete;

private:
    plat::CSrwLock& m_lock;
};

class CQHSLExclusiveHold {
public:
    explicit CQHSLExclusiveHold(plat::CSrwLock& lock) : m_lock(lock) { m_lock.AcquireExclusive(); }
    ~CQHSLExclusiveHold() { m_lock.ReleaseExclusive(); }
    CQHSLExclusiveHold(const CQHSLExclusiveHold&) = delete;
    CQHSLExclusiveHold& operator=(const CQHSLExclusiveHold&) = delete;

private:
    plat::CSrwLock& m_lock;
};

} // namespace qhgl
