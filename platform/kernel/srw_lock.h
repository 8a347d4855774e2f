// Slim reader-writer lock: many readers or one writer.
#pragma once

#include <shared_mutex>

namespace plat {

// Slim reader-writer lock: shared or exclusive, not re-entrant in either mode.
class CSrwLock {
public:
    CSrwLock() noexcept = default;
    CSrwLock(const CSrwLock&) = delete;
    CSrwLock& operator=(const CSrwLock&) = delete;

    void AcquireExclusive() { m_lock.lock(); }
    bool TryAcquireExclusive() { return m_lock.try_lock(); }
    void ReleaseExclusive() { m_lock.unlock(); }
    void AcquireShared() { m_lock.lock_shared(); }
    bool TryAcquireShared() { return m_lock.try_lock_shared(); }
    void ReleaseShared() { m_lock.unlock_shared(); }

private:
    std::shared_mutex m_lock;
};

} // namespace plat
