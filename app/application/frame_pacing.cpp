// Frame pacer, stopwatches and count-down timers.
#include "app/application/frame_pacing.h"

#include "engine/core/clock.h"
#include "platform/kernel/clock.h"

namespace {

TimingClockSource g_source = nullptr;
uint64_t g_frequency = 0;

uint64_t Now() {
    return g_source != nullptr ? g_source() : static_cast<uint64_t>(qhgl::GetSystemClockCount());
}
uint64_t Frequency() {
    return g_source != nullptr ? g_frequency : qhgl::GetSystemClockFrequency();
}

float TicksPerMicrosecond() {
    const uint64_t ticks = Frequency() / 1000000;
    if (ticks != 0) {
        return static_cast<float>(ticks);
    }
    // A clock slower than 1 MHz (the millisecond fall-back) would give 0 and divide by zero.
    return Frequency() != 0 ? static_cast<float>(Frequency()) / 1000000.0f : 1.0f;
}

constexpr float kFrameMicroseconds = 16666.666f;

} // namespace

void SetTimingClockSource(TimingClockSource source, uint64_t frequency) {
    g_source = source;
    g_frequency = frequency;
}

void FramePacer::Start() {
    m_anchor = Now();
    m_carry = 0;
}

uint64_t FramePacer::Wait(uint32_t frames) {
    const uint64_t now = Now();
    const uint64_t frequency = Frequency();
    const auto step =
        static_cast<uint64_t>(static_cast<double>(frames) * static_cast<double>(frequency) / 60.0);
    const uint64_t deadline = m_anchor + step + m_carry;
    uint64_t target = now;
    if (now < deadline) {
        const uint64_t wait = deadline - now < step ? deadline - now : step;
        plat::Sleep(frequency != 0 ? static_cast<uint32_t>(wait * 1000 / frequency) : 0);
        target = deadline;
    }
    uint64_t read = Now();
    if (read > target) {
        m_anchor = target;
        m_carry = 0;
    } else {
        read = Now();
        m_anchor = read;
        m_carry = m_anchor < target ? target - m_anchor : 0;
    }
    return read;
}

void Stopwatch::Start() {
    m_start = Now();
}
void Stopwatch::Stop() {
    m_end = Now();
}

float Stopwatch::ElapsedMicrosecondsF() const {
    if (m_start == kClockNotTaken || m_end == kClockNotTaken) {
        return 0.0f;
    }
    return static_cast<float>(m_end - m_start) / TicksPerMicrosecond();
}

uint64_t Stopwatch::ElapsedMicroseconds() const {
    return static_cast<uint64_t>(ElapsedMicrosecondsF());
}
uint64_t Stopwatch::ElapsedMilliseconds() const {
    return static_cast<uint64_t>(ElapsedMicrosecondsF() / 1000.0f);
}
uint64_t Stopwatch::ElapsedSeconds() const {
    return static_cast<uint64_t>(ElapsedMicrosecondsF() / 1000000.0f);
}

float Stopwatch::FramePercent() const {
    return MicrosecondsToFramePercent(static_cast<uint32_t>(ElapsedMicroseconds()));
}

float MicrosecondsToFramePercent(uint32_t microseconds) {
    return static_cast<float>(microseconds) / kFrameMicroseconds * 100.0f;
}

void ProfileStopwatch::Reset() {
    m_start = kClockNotTaken;
    m_end = kClockNotTaken;
    m_last = 0;
    m_maximum = 0;
    m_total = 0;
    m_laps = 0;
}

void ProfileStopwatch::Start() {
    m_start = Now();
}

uint64_t ProfileStopwatch::Lap() {
    m_end = Now();
    Stopwatch watch;
    watch.m_start = m_start;
    watch.m_end = m_end;
    m_last = static_cast<uint32_t>(watch.ElapsedMicroseconds());
    m_total += m_last;
    ++m_laps;
    if (m_last > m_maximum) {
        m_maximum = m_last;
    }
    return m_maximum;
}

float ProfileStopwatch::AverageMicroseconds() const {
    return static_cast<float>(m_total) / static_cast<float>(m_laps < 2 ? 1 : m_laps);
}

float ProfileStopwatch::LastFramePercent() const {
    return static_cast<float>(m_last) / kFrameMicroseconds * 100.0f;
}

float ProfileStopwatch::AverageFramePercent() const {
    const uint64_t average = m_total / (m_laps < 2 ? 1 : m_laps);
    return static_cast<float>(average) / kFrameMicroseconds * 100.0f;
}

void ZeroFloat(float* target) {
    *target = 0.0f;
}

bool CountDownTimer(float* remaining, float dt) {
    if (*remaining > 0.0f) {
        *remaining -= dt;
        if (*remaining > 0.0f) {
            return false;
        }
        *remaining = 0.0f;
    }
    return true;
}

bool CountDownPair::Tick(float dt) {
    if (!(duration > 0.0f)) {
        return true;
    }
    remaining -= dt;
    if (remaining > 0.0f) {
        return false;
    }
    duration = 0.0f;
    remaining = 0.0f;
    return true;
}

void ClearCountDownPair(CountDownPair* timer) {
    *timer = CountDownPair{};
}

bool RepeatTimer::Tick(float dt) {
    if (!(period > 0.0f)) {
        return true;
    }
    remaining -= dt;
    if (remaining <= 0.0f) {
        remaining += period;
    }
    return false;
}

void ClearRepeatTimer(RepeatTimer* timer) {
    *timer = RepeatTimer{};
}
