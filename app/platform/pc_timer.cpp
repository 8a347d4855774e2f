// Performance-counter timer.
#include "app/platform/pc_timer.h"

#include "platform/kernel/clock.h"
#include "platform/kernel/debug_output.h"

namespace {

PerformanceCounterSource g_source = nullptr;
int64_t g_frequency = 0;

int64_t ReadCounter() {
    return g_source != nullptr ? g_source() : plat::ReadPerformanceCounter();
}
int64_t ReadFrequency() {
    return g_source != nullptr ? g_frequency : plat::PerformanceFrequency();
}

} // namespace

void SetPerformanceCounterSource(PerformanceCounterSource source, int64_t frequency) {
    g_source = source;
    g_frequency = frequency;
}

int32_t PCTimer::Initialize() {
    frequency = ReadFrequency();
    if (frequency == 0) {
        plat::WriteDebugOutput("System does not support high resolution timers\n");
        return static_cast<int32_t>(0x80004005u);
    }
    secondsPerCount = 1.0f / static_cast<float>(frequency);
    lastCount = ReadCounter();
    initialised = true;
    return 0;
}

double PCTimer::Tick() {
    if (!initialised) {
        plat::WriteDebugOutput("PCTimer class not initialised.\n");
        return 0.0;
    }
    currentCount = ReadCounter();
    elapsedCounts = currentCount - lastCount;
    lastCount = currentCount;
    elapsedSeconds = static_cast<double>(secondsPerCount) * static_cast<double>(elapsedCounts);
    return paused ? 0.0 : elapsedSeconds;
}

void PCTimer::Restart() {
    lastCount = ReadCounter();
}

bool PCTimer::TogglePause() {
    paused = !paused;
    return paused;
}
