// Game timers counted in frames of 1/60 s, registered with the one updater that advances every listed
// timer once per frame by the delta of its kind.
#pragma once

#include <cstdint>

namespace qhgl {
class CLockObject;
}

// Kinds: 0 scaled game time, 1 speed-scaled time, 2 scaled time during gameplay, 3 and 4 the same while
// no blocking game-environment state is set, 5 scaled time while no event state is set, 6 manual (never
// listed), 7 unscaled time.
struct CFrameTimer {
    int32_t kind = 0;
    uint8_t registered = 0;
    float count = 0.0f;
    float limit = -1.0f;
    float delay = 0.0f;

    // Registered: a positive delay shrinks (no carry into the count), else the count grows. Not
    // registered (and not manual): taken off the updater's list.
    void Advance(float delta);
};

class CFrameTimerUpdater {
public:
    static constexpr int32_t kCapacity = 5120;
    static constexpr uint8_t kGameplayFlag = 1;

    static CFrameTimerUpdater* GetInstance();
    static bool CreateInstance();
    static void DestroyInstance();

    void Init();
    void Term();
    // The per-frame pass.
    void Update();
    bool AddTimer(CFrameTimer* timer);
    bool RemoveTimer(CFrameTimer* timer);
    int32_t GetCount() const { return m_count; }
    bool IsListed(const CFrameTimer* timer) const;
    void SetGameplay(bool on);
    bool IsGameplay() const { return (m_flags & kGameplayFlag) != 0; }
    qhgl::CLockObject* GetUpdateLock() const { return m_updateLock; }

private:
    CFrameTimer* Entry(int32_t index) const {
        return index >= 0 && index < m_count ? m_timers[index] : nullptr;
    }

    int32_t m_count = 0;
    CFrameTimer* m_timers[kCapacity] = {};
    uint8_t m_flags = 0;
    qhgl::CLockObject* m_updateLock = nullptr;
};

// The game-environment answers the pass needs. Without a game environment: no time control or speed
// factor (1.0) and no state bits set.
float GetGameTimeControlScale();
float GetGameSpeedScale();
uint64_t GetGameEnvironmentStateBits();
