// Frame-interval store and the short sleeps of the polling loops.
#include "app/application/frame_interval.h"

#include <atomic>

#include "platform/kernel/clock.h"

namespace {

// Written by the main thread; relaxed atomics so worker threads may read a consistent word.
struct S_FRAME_RATE_STORE {
    std::atomic<uint32_t> interval{1};
    std::atomic<uint32_t> rate{60};
    std::atomic<float> rateF{60.0f};
};

S_FRAME_RATE_STORE g_base;
S_FRAME_RATE_STORE g_current;

float Store(S_FRAME_RATE_STORE* store, uint32_t interval) {
    // An interval of 0 would divide by zero; it leaves the rate at 0 as an unsigned division guard.
    const uint32_t rate = interval != 0 ? 60u / interval : 0u;
    const float rateF = static_cast<float>(rate);
    store->interval.store(interval, std::memory_order_relaxed);
    store->rate.store(rate, std::memory_order_relaxed);
    store->rateF.store(rateF, std::memory_order_relaxed);
    return rateF;
}

} // namespace

float SetBaseFrameInterval(uint32_t interval) {
    Store(&g_base, interval);
    return Store(&g_current, interval);
}

float SetFrameInterval(uint32_t interval) {
    return Store(&g_current, interval);
}

uint32_t GetBaseFrameInterval() {
    return g_base.interval.load(std::memory_order_relaxed);
}
uint32_t GetFrameInterval() {
    return g_current.interval.load(std::memory_order_relaxed);
}
uint32_t GetBaseFrameRate() {
    return g_base.rate.load(std::memory_order_relaxed);
}
uint32_t GetFrameRate() {
    return g_current.rate.load(std::memory_order_relaxed);
}
float GetBaseFrameRateF() {
    return g_base.rateF.load(std::memory_order_relaxed);
}
float GetFrameRateF() {
    return g_current.rateF.load(std::memory_order_relaxed);
}
float GetTimeScale() {
    return 1.0f;
}

void SleepInMicroseconds(uint32_t microseconds) {
    plat::Sleep(microseconds >= 1000 ? (microseconds + 999) / 1000 : 0);
}

void ShortSleep() {
    SleepInMicroseconds(30);
}

void SleepInMilliseconds(uint32_t milliseconds) {
    plat::Sleep(milliseconds);
}
