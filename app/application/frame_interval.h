// Process-wide frame interval: a rendered frame lasts n frames of 1/60 s; the frame rate is 60 / n in
// integer division. Written on the main thread, read everywhere.
#pragma once

#include <cstdint>

// Sets the base and the current interval and rates; returns the float rate.
float SetBaseFrameInterval(uint32_t interval);
// Sets only the current interval and rates; returns the float rate.
float SetFrameInterval(uint32_t interval);
uint32_t GetBaseFrameInterval();
uint32_t GetFrameInterval();
uint32_t GetBaseFrameRate();
uint32_t GetFrameRate();
float GetBaseFrameRateF();
float GetFrameRateF();
float GetTimeScale();

// Sleep of (us + 999) / 1000 ms from 1000 us on, else a yield.
void SleepInMicroseconds(uint32_t microseconds);
// Gives up the rest of the time slice; the polling loops of the file, save and sound code use it.
void ShortSleep();
void SleepInMilliseconds(uint32_t milliseconds);
