// Manual- and auto-reset events.
#include "platform/kernel/event.h"

namespace plat {

CEvent::CEvent(bool manualReset, bool initialState) noexcept
    : m_manualReset(manualReset), m_signaled(initialState) {}

CEvent::~CEvent() = default;

void CEvent::Set() {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_signaled) {
        // Already set: the pending wake is not doubled.
        return;
    }
    m_signaled = true;
    WakeLocked(m_manualReset);
}

void CEvent::Reset() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_signaled = false;
}

bool CEvent::IsSet() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_signaled;
}

bool CEvent::IsSignaledLocked() const {
    return m_signaled;
}

void CEvent::TakeLocked() {
    if (!m_manualReset) {
        m_signaled = false;
    }
}

} // namespace plat
