// Time between two calls measured with the performance counter; embedded in the input devices to time
// key and button auto-repeat.
#pragma once

#include <cstdint>

struct PCTimer {
    int64_t frequency = 0;
    int64_t lastCount = 0;
    int64_t currentCount = 0;
    int64_t elapsedCounts = 0;
    float secondsPerCount = 0.0f;
    double elapsedSeconds = 0.0;
    bool paused = false;
    bool initialised = false;

    // 0 on success; E_FAIL (0x80004005) when the counter has no frequency.
    int32_t Initialize();
    // Seconds since the previous tick (0.0 while paused or before Initialize).
    double Tick();
    void Restart();
    bool TogglePause();
    bool IsPaused() const { return paused; }
};

// Test face: the counter the timers read (null: the process's performance counter).
using PerformanceCounterSource = int64_t (*)();
void SetPerformanceCounterSource(PerformanceCounterSource source, int64_t frequency);
