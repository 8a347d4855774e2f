// The application object's state word.
#include "app/application/zevra_application.h"

CZevraApplication& CZevraApplication::GetInstance() {
    static CZevraApplication instance;
    return instance;
}

uint32_t CZevraApplication::SetStateBits(uint32_t bits) {
    uint32_t previous = m_state.load(std::memory_order_relaxed);
    while (!m_state.compare_exchange_weak(previous, previous | bits, std::memory_order_acq_rel)) {
    }
    return previous;
}

uint32_t CZevraApplication::ClearStateBits(uint32_t bits) {
    uint32_t previous = m_state.load(std::memory_order_relaxed);
    while (!m_state.compare_exchange_weak(previous, previous & ~bits, std::memory_order_acq_rel)) {
    }
    return previous;
}

void CZevraApplication::ResetForTest() {
    m_state.store(kAppStateCameraReset, std::memory_order_release);
    m_window = nullptr;
}
