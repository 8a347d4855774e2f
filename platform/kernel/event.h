// Events: manual-reset (stay set until reset, wake every waiter) and auto-reset (one waiter passes,
// then the event is unset again; sets while already set are not counted).
#pragma once

#include "platform/kernel/wait_object.h"

namespace plat {

class CEvent final : public CWaitObject {
public:
    CEvent(bool manualReset, bool initialState) noexcept;
    ~CEvent() override;

    void Set();
    void Reset();
    // True when set now (does not take the signal).
    bool IsSet() const;
    bool IsManualReset() const { return m_manualReset; }

protected:
    bool IsSignaledLocked() const override;
    void TakeLocked() override;

private:
    const bool m_manualReset;
    bool m_signaled;
};

} // namespace plat
