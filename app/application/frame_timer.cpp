// Frame-timer list and its per-frame pass.
#include "app/application/frame_timer.h"

#include <new>

#include "app/application/frame_interval.h"
#include "app/game/main_game.h"
#include "engine/core/lock_object.h"

namespace {

CFrameTimerUpdater* g_updater = nullptr;

constexpr uint64_t kBlockingStateBits = 0x10000003701C8000ull;
constexpr uint64_t kEventStateBits = 0x6000000000ull;

} // namespace

float GetGameTimeControlScale() {
    return 1.0f;
}
float GetGameSpeedScale() {
    return 1.0f;
}
uint64_t GetGameEnvironmentStateBits() {
    return 0;
}

void CFrameTimer::Advance(float delta) {
    if (registered != 0) {
        if (delay > 0.0f) {
            delay -= delta;
        } else {
            count += delta;
        }
    } else if (kind != 6) {
        if (CFrameTimerUpdater* updater = CFrameTimerUpdater::GetInstance()) {
            updater->RemoveTimer(this);
        }
    }
}

CFrameTimerUpdater* CFrameTimerUpdater::GetInstance() {
    return g_updater;
}

bool CFrameTimerUpdater::CreateInstance() {
    if (g_updater == nullptr) {
        g_updater = new (std::nothrow) CFrameTimerUpdater();
        if (g_updater != nullptr) {
            g_updater->Init();
        }
    }
    return g_updater != nullptr;
}

void CFrameTimerUpdater::DestroyInstance() {
    if (g_updater != nullptr) {
        g_updater->Term();
        delete g_updater;
        g_updater = nullptr;
    }
}

void CFrameTimerUpdater::Init() {
    m_count = 0;
    for (CFrameTimer*& timer : m_timers) {
        timer = nullptr;
    }
    m_flags = 0;
    m_updateLock = qhgl::CreateCriticalSectionLock(static_cast<qhgl::IMemoryAllocator*>(nullptr));
}

void CFrameTimerUpdater::Term() {
    if (m_updateLock != nullptr) {
        qhgl::ReleaseEngineObjectRef(m_updateLock);
        m_updateLock = nullptr;
    }
    m_flags = 0;
}

void CFrameTimerUpdater::SetGameplay(bool on) {
    m_flags =
        on ? static_cast<uint8_t>(m_flags | kGameplayFlag) : static_cast<uint8_t>(m_flags & ~kGameplayFlag);
}

bool CFrameTimerUpdater::IsListed(const CFrameTimer* timer) const {
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_timers[i] == timer) {
            return true;
        }
    }
    return false;
}

bool CFrameTimerUpdater::AddTimer(CFrameTimer* timer) {
    if (timer == nullptr || m_count >= kCapacity || IsListed(timer)) {
        return false;
    }
    m_timers[m_count++] = timer;
    return true;
}

bool CFrameTimerUpdater::RemoveTimer(CFrameTimer* timer) {
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_timers[i] == timer) {
            for (int32_t j = i; j + 1 < m_count; ++j) {
                m_timers[j] = m_timers[j + 1];
            }
            m_timers[--m_count] = nullptr;
            return true;
        }
    }
    return false;
}

void CFrameTimerUpdater::Update() {
    qhgl::EnterObjectOrSystemLock(m_updateLock);
    const float n = static_cast<float>(GetFrameInterval());
    float d0 = n * GetGameTimeControlScale();
    float d1 = n * GetGameSpeedScale();
    const float d2 = n;
    const CMain& main = CMain::GetInstance();
    if (main.IsFocusPaused() || main.IsSuspended()) {
        d0 = 0.0f;
        d1 = 0.0f;
    }
    const uint64_t state = GetGameEnvironmentStateBits();
    const bool gameplay = IsGameplay();
    const bool unblocked = gameplay && (state & kBlockingStateBits) == 0;
    const int32_t count = m_count;
    // A timer removed during the pass lets the next one move into its index; that one waits for the next
    // pass.
    for (int32_t i = 0; i < count; ++i) {
        CFrameTimer* timer = Entry(i);
        if (timer == nullptr || timer->kind < 0 || timer->kind > 7) {
            continue;
        }
        switch (timer->kind) {
        case 0:
        case 1:
        case 7: {
            const float delta = timer->kind == 0 ? d0 : (timer->kind == 1 ? d1 : d2);
            if (timer->registered != 0) {
                if (timer->delay > 0.0f) {
                    timer->delay -= delta;
                } else {
                    timer->count += delta;
                }
            } else {
                RemoveTimer(timer);
            }
            break;
        }
        case 2:
            if (gameplay) {
                timer->Advance(d0);
            }
            break;
        case 3:
            if (unblocked) {
                timer->Advance(d0);
            }
            break;
        case 4:
            if (unblocked) {
                timer->Advance(d1);
            }
            break;
        case 5:
            if ((state & kEventStateBits) == 0) {
                timer->Advance(d0);
            }
            break;
        default:
            break;
        }
    }
    qhgl::LeaveObjectOrSystemLock(m_updateLock);
}
