// Counting semaphore.
#include "platform/kernel/semaphore.h"

#include <algorithm>

namespace plat {

CSemaphore::CSemaphore(int32_t initialCount, int32_t maximumCount) noexcept
    : m_count(0), m_maximum(std::max(maximumCount, 1)),
      m_valid(maximumCount > 0 && initialCount >= 0 && initialCount <= maximumCount) {
    m_count = std::clamp(initialCount, 0, m_maximum);
}

CSemaphore::~CSemaphore() = default;

bool CSemaphore::Release(int32_t releaseCount, int32_t* previousCount) {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (previousCount != nullptr) {
        *previousCount = m_count;
    }
    // Written without overflow: m_count <= m_maximum always holds.
    if (releaseCount <= 0 || releaseCount > m_maximum - m_count) {
        return false;
    }
    m_count += releaseCount;
    WakeLocked(releaseCount > 1);
    return true;
}

int32_t CSemaphore::GetCount() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_count;
}

bool CSemaphore::IsSignaledLocked() const {
    return m_count > 0;
}

void CSemaphore::TakeLocked() {
    --m_count;
}

} // namespace plat
