// Unnamed owned mutex: re-entrant for its owner, waitable like any kernel object.
#pragma once

#include <cstdint>

#include "platform/kernel/wait_object.h"

namespace plat {

class CMutex final : public CWaitObject {
public:
    explicit CMutex(bool initiallyOwned = false) noexcept;
    ~CMutex() override;

    // Waits without limit; the owner may lock again (each lock needs one unlock).
    void Lock() { Wait(kInfinite); }
    bool TryLock() { return Wait(0) == kWaitObject0; }
    // False when the calling thread does not own the mutex.
    bool Unlock();

    bool IsOwnedByCurrentThread() const;
    uint32_t GetRecursionCount() const;

protected:
    bool IsSignaledLocked() const override;
    void TakeLocked() override;

private:
    uint32_t m_owner = 0; // thread id of the owner, 0 = free
    uint32_t m_recursion = 0;
};

} // namespace plat
