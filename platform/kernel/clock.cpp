// Monotonic clocks and sleeping.
#include "platform/kernel/clock.h"

#include <sched.h>
#include <time.h>

#include <cerrno>

namespace plat {

namespace {

// Nanoseconds of the monotonic clock, or -1 when it cannot be read.
int64_t MonotonicNanoseconds() {
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
        return -1;
    }
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

int64_t StartNanoseconds() {
    static const int64_t start = MonotonicNanoseconds();
    return start;
}

// Taken while the program loads, so "since start" does not mean "since the first call".
[[maybe_unused]] const int64_t g_startTaken = StartNanoseconds();

void SleepNanoseconds(int64_t nanoseconds) {
    timespec request{static_cast<time_t>(nanoseconds / 1'000'000'000),
                     static_cast<long>(nanoseconds % 1'000'000'000)};
    timespec remaining{};
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR) {
        request = remaining;
    }
}

} // namespace

int64_t ReadPerformanceCounter() {
    const int64_t ns = MonotonicNanoseconds();
    return ns < 0 ? 0 : ns / (1'000'000'000 / kPerformanceFrequency);
}

int64_t PerformanceFrequency() {
    return kPerformanceFrequency;
}

int64_t MillisecondsSinceStart() {
    const int64_t start = StartNanoseconds();
    const int64_t now = MonotonicNanoseconds();
    if (start < 0 || now < 0) {
        return -1;
    }
    return (now - start) / 1'000'000;
}

void YieldThread() {
    sched_yield();
}

void Sleep(uint32_t milliseconds) {
    if (milliseconds == 0) {
        YieldThread();
        return;
    }
    if (milliseconds == 0xFFFFFFFFu) {
        for (;;) {
            SleepNanoseconds(3600LL * 1'000'000'000);
        }
    }
    SleepNanoseconds(static_cast<int64_t>(milliseconds) * 1'000'000);
}

void SleepMicroseconds(uint32_t microseconds) {
    if (microseconds == 0) {
        YieldThread();
        return;
    }
    SleepNanoseconds(static_cast<int64_t>(microseconds) * 1'000);
}

} // namespace plat
