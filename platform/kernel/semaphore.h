// Counting semaphore with an initial and a maximum count; a wait takes one unit.
#pragma once

#include <cstdint>

#include "platform/kernel/wait_object.h"

namespace plat {

class CSemaphore final : public CWaitObject {
public:
    // Counts are clamped into a valid range: maximum at least 1, initial between 0 and maximum.
    // IsValid() reports whether the given values were already valid (as creation would have checked).
    CSemaphore(int32_t initialCount, int32_t maximumCount) noexcept;
    ~CSemaphore() override;

    bool IsValid() const { return m_valid; }

    // Adds releaseCount. Fails (false, count unchanged) when releaseCount <= 0 or the count would pass
    // the maximum. previousCount, when given, receives the count before the release.
    bool Release(int32_t releaseCount, int32_t* previousCount = nullptr);
    int32_t GetCount() const;
    int32_t GetMaximumCount() const { return m_maximum; }

protected:
    bool IsSignaledLocked() const override;
    void TakeLocked() override;

private:
    int32_t m_count;
    int32_t m_maximum;
    bool m_valid;
};

} // namespace plat
