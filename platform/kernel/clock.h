// Sleeping and the process clocks: a 10 MHz monotonic performance counter and a millisecond clock
// counted from process start (the low-resolution fallback).
#pragma once

#include <cstdint>

namespace plat {

// Ticks per second of ReadPerformanceCounter. 10 MHz keeps differences of 32-bit truncated readings
// valid for about seven minutes.
inline constexpr int64_t kPerformanceFrequency = 10'000'000;

// Monotonic ticks of 100 ns; never decreases.
int64_t ReadPerformanceCounter();
int64_t PerformanceFrequency();

// Milliseconds since the process started (monotonic), -1 when the clock cannot be read.
int64_t MillisecondsSinceStart();

// 0 gives the processor to another ready thread; kInfinite (0xFFFFFFFF) never returns.
void Sleep(uint32_t milliseconds);
// Microsecond sleep; 0 yields.
void SleepMicroseconds(uint32_t microseconds);
void YieldThread();

} // namespace plat
