// Timing tools of the application shell on the engine clock: a frame pacer that sleeps to a deadline,
// stopwatches, and count-down timers counted in frames of 1/60 s.
#pragma once

#include <cstdint>

class FramePacer {
public:
    void Clear() {
        m_anchor = 0;
        m_carry = 0;
    }
    void Start();
    // Sleeps until frames/60 s after the last deadline (plus ticks owed from an early wake); returns the
    // clock value read last.
    uint64_t Wait(uint32_t frames);

    uint64_t m_anchor = 0;
    uint64_t m_carry = 0;
};

inline constexpr uint64_t kClockNotTaken = ~uint64_t{0};

class Stopwatch {
public:
    void Reset() {
        m_start = kClockNotTaken;
        m_end = kClockNotTaken;
    }
    void Start();
    void Stop();
    uint64_t ElapsedMicroseconds() const;
    uint64_t ElapsedMilliseconds() const;
    uint64_t ElapsedSeconds() const;
    float ElapsedMicrosecondsF() const;
    // Share of one 60 Hz frame in percent.
    float FramePercent() const;

    uint64_t m_start = kClockNotTaken;
    uint64_t m_end = kClockNotTaken;
};

float MicrosecondsToFramePercent(uint32_t microseconds);

class ProfileStopwatch {
public:
    void Reset();
    void Start();
    // End = now; records the lap; returns the maximum.
    uint64_t Lap();
    float LastMicroseconds() const { return static_cast<float>(m_last); }
    float MaximumMicroseconds() const { return static_cast<float>(m_maximum); }
    float TotalMicroseconds() const { return static_cast<float>(m_total); }
    float AverageMicroseconds() const;
    float LastMilliseconds() const { return LastMicroseconds() / 1000.0f; }
    float AverageMilliseconds() const { return AverageMicroseconds() / 1000.0f; }
    float LastFramePercent() const;
    float AverageFramePercent() const;

    uint64_t m_start = kClockNotTaken;
    uint64_t m_end = kClockNotTaken;
    uint64_t m_last = 0;
    uint64_t m_maximum = 0;
    uint64_t m_total = 0;
    uint64_t m_laps = 0;
};

// Count-down timers in frames; dt is usually the frame interval.
void ZeroFloat(float* target);
// True once the timer has run out (it is then 0.0).
bool CountDownTimer(float* remaining, float dt);

struct CountDownPair {
    float duration = 0.0f;
    float remaining = 0.0f;
    bool Tick(float dt);
};
void ClearCountDownPair(CountDownPair* timer);

struct RepeatTimer {
    float period = 0.0f;
    float remaining = 0.0f;
    // Adds the period once each time the remaining time runs out; true only without a period.
    bool Tick(float dt);
};
void ClearRepeatTimer(RepeatTimer* timer);

// Test face: the clock the pacer and stopwatches read (null: the engine clock) and its frequency.
using TimingClockSource = uint64_t (*)();
void SetTimingClockSource(TimingClockSource source, uint64_t frequency);
