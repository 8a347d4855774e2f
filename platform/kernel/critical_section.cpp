// Re-entrant critical section: an ordinary mutex plus the owner's id and a recursion count.
#include "platform/kernel/critical_section.h"

#include "platform/kernel/thread.h"

namespace plat {

// The owner word is written only by the thread that holds m_lock, and a thread compares it only with its
// own id, so relaxed reads suffice: no other thread can make it equal to the reader's id.
void CCriticalSection::Enter() {
    const uint32_t self = CurrentThreadId();
    if (m_owner.load(std::memory_order_relaxed) == self) {
        ++m_recursion;
        return;
    }
    m_lock.lock();
    m_owner.store(self, std::memory_order_relaxed);
    m_recursion = 1;
}

bool CCriticalSection::TryEnter() {
    const uint32_t self = CurrentThreadId();
    if (m_owner.load(std::memory_order_relaxed) == self) {
        ++m_recursion;
        return true;
    }
    if (!m_lock.try_lock()) {
        return false;
    }
    m_owner.store(self, std::memory_order_relaxed);
    m_recursion = 1;
    return true;
}

void CCriticalSection::Leave() {
    if (m_owner.load(std::memory_order_relaxed) != CurrentThreadId()) {
        return;
    }
    if (--m_recursion == 0) {
        m_owner.store(0, std::memory_order_relaxed);
        m_lock.unlock();
    }
}

bool CCriticalSection::IsOwnedByCurrentThread() const {
    return m_owner.load(std::memory_order_relaxed) == CurrentThreadId();
}

uint32_t CCriticalSection::GetRecursionCount() const {
    return IsOwnedByCurrentThread() ? m_recursion : 0;
}

} // namespace plat
