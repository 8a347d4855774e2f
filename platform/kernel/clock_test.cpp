// Clocks and sleeping.
#include "platform/kernel/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace plat {
namespace {

TEST(ClockTest, PerformanceCounterIsMonotonicAt10MHz) {
    EXPECT_EQ(PerformanceFrequency(), 10'000'000);
    int64_t previous = ReadPerformanceCounter();
    for (int i = 0; i < 10000; ++i) {
        const int64_t now = ReadPerformanceCounter();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(ClockTest, SleepLastsAtLeastItsTimeOnBothClocks) {
    const int64_t counterBefore = ReadPerformanceCounter();
    const int64_t msBefore = MillisecondsSinceStart();
    ASSERT_GE(msBefore, 0);
    Sleep(25);
    const int64_t counterTicks = ReadPerformanceCounter() - counterBefore;
    const int64_t msElapsed = MillisecondsSinceStart() - msBefore;
    EXPECT_GE(counterTicks, 25 * PerformanceFrequency() / 1000);
    EXPECT_LT(counterTicks, 5 * PerformanceFrequency());
    EXPECT_GE(msElapsed, 24); // whole milliseconds on both ends
    EXPECT_LT(msElapsed, 5000);

    const int64_t microBefore = ReadPerformanceCounter();
    SleepMicroseconds(1500);
    EXPECT_GE(ReadPerformanceCounter() - microBefore, 15000);
}

TEST(ClockTest, TruncatedDifferencesStayValid) {
    // Callers subtract 32-bit truncations of two readings; that holds while the span is under 2^32 ticks.
    const int64_t a = ReadPerformanceCounter();
    Sleep(2);
    const int64_t b = ReadPerformanceCounter();
    const uint32_t truncated = static_cast<uint32_t>(b) - static_cast<uint32_t>(a);
    EXPECT_EQ(static_cast<int64_t>(truncated), b - a);
    EXPECT_GT(int64_t{1} << 32, 400 * PerformanceFrequency()) << "over six minutes of span";
}

TEST(ClockTest, ZeroSleepsOnlyYield) {
    // Zero-length sleeps give the processor away without sleeping. The shortest of 20 tries of each is
    // taken, so a loaded machine that delays some of them cannot make a yield look like a sleep.
    void (*const calls[])() = {[] { Sleep(0); }, [] { SleepMicroseconds(0); }, [] { YieldThread(); }};
    for (void (*call)() : calls) {
        int64_t shortest = INT64_MAX;
        for (int i = 0; i < 20; ++i) {
            const int64_t start = ReadPerformanceCounter();
            call();
            shortest = std::min(shortest, ReadPerformanceCounter() - start);
        }
        EXPECT_LT(shortest, PerformanceFrequency() / 2000) << "under half a millisecond";
    }
}

} // namespace
} // namespace plat
