// Owned, re-entrant, waitable mutex.
#include "platform/kernel/mutex.h"

#include "platform/kernel/thread.h"

namespace plat {

CMutex::CMutex(bool initiallyOwned) noexcept {
    if (initiallyOwned) {
        m_owner = CurrentThreadId();
        m_recursion = 1;
    }
}

CMutex::~CMutex() = default;

bool CMutex::Unlock() {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_recursion == 0 || m_owner != CurrentThreadId()) {
        return false;
    }
    if (--m_recursion == 0) {
        m_owner = 0;
        WakeLocked(false);
    }
    return true;
}

bool CMutex::IsOwnedByCurrentThread() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_recursion != 0 && m_owner == CurrentThreadId();
}

uint32_t CMutex::GetRecursionCount() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_recursion;
}

bool CMutex::IsSignaledLocked() const {
    return m_recursion == 0 || m_owner == CurrentThreadId();
}

void CMutex::TakeLocked() {
    m_owner = CurrentThreadId();
    ++m_recursion;
}

} // namespace plat
