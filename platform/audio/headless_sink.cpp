// The headless output device: pulls on demand or paced by the wall clock on its own named thread.
#include "platform/audio/headless_sink.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/audio/device_notifications.h"
#include "platform/kernel/event.h"
#include "platform/kernel/thread.h"

namespace plat {

namespace {

void CopyName(char16_t* out, const char* text) {
    std::size_t i = 0;
    for (; text[i] != '\0' && i < 255; ++i) {
        out[i] = static_cast<char16_t>(text[i]);
    }
    out[i] = u'\0';
}

} // namespace

CHeadlessSink::CHeadlessSink(std::uint32_t channels, std::uint32_t sampleRate)
    : m_channels(channels), m_sampleRate(sampleRate) {}

CHeadlessSink::~CHeadlessSink() {
    Close();
}

void CHeadlessSink::SetDevicePresent(bool present) {
    const std::uint32_t before = m_deviceCount.exchange(present ? 1 : 0);
    if (before == 1 && !present) {
        PostDeviceRemoved(u"headless");
    }
}

bool CHeadlessSink::GetDeviceDetails(std::uint32_t index, S_XAUDIO2_DEVICE_DETAILS* out) {
    if (out == nullptr || index >= GetDeviceCount()) {
        return false;
    }
    *out = {};
    CopyName(out->deviceId, "headless");
    CopyName(out->displayName, "Headless output");
    out->role = 0xf; // default device in every role
    S_WAVEFORMATEX& format = out->outputFormat.format;
    format = {kWaveFormatExtensible,
              static_cast<std::uint16_t>(m_channels),
              m_sampleRate,
              m_sampleRate * m_channels * 4,
              static_cast<std::uint16_t>(m_channels * 4),
              32,
              22};
    out->outputFormat.validBitsPerSample = 32;
    out->outputFormat.channelMask = 0; // derived from the channel count by the caller
    out->outputFormat.subFormat = kSubtypeIeeeFloat;
    return true;
}

bool CHeadlessSink::Open(std::uint32_t deviceIndex, std::uint32_t channels, std::uint32_t sampleRate,
                         RenderFunction render) {
    // No lock: the engine opens under its own lock, and a pull (sink lock, then engine lock) reads the
    // render function only after seeing the open flag set after it.
    if (m_open.load() || deviceIndex >= GetDeviceCount() || !render || channels == 0 || sampleRate == 0) {
        return false;
    }
    m_render = std::move(render);
    m_openChannels = channels;
    m_openRate = sampleRate;
    m_open.store(true);
    return true;
}

void CHeadlessSink::Close() {
    StopRealTime();
    CCriticalSectionGuard guard(m_lock);
    m_open.store(false);
    m_render = nullptr;
}

void CHeadlessSink::Pull(float* out, std::uint32_t frames) {
    CCriticalSectionGuard guard(m_lock);
    if (!m_open.load()) {
        std::fill(out, out + static_cast<std::size_t>(frames) * std::max<std::uint32_t>(m_openChannels, 1),
                  0.0f);
        return;
    }
    m_render(out, frames);
}

bool CHeadlessSink::StartRealTime(std::uint32_t blockFrames, Consumer consumer) {
    if (!m_open.load() || m_thread != nullptr || blockFrames == 0) {
        return false;
    }
    m_blockFrames = blockFrames;
    m_consumer = std::move(consumer);
    m_block.assign(static_cast<std::size_t>(blockFrames) * m_openChannels, 0.0f);
    m_quit = std::make_unique<CEvent>(true, false);
    S_THREAD_START start;
    start.entry = &CHeadlessSink::PaceMain;
    start.argument = this;
    start.name = "QhAudioHeadless";
    start.priorityLevel = kPriorityLevelNormal + 2;
    start.suspended = false;
    m_thread = CThread::Create(start);
    if (m_thread == nullptr) {
        m_quit.reset();
        return false;
    }
    return true;
}

void CHeadlessSink::StopRealTime() {
    if (m_thread == nullptr) {
        return;
    }
    m_quit->Set();
    m_thread->Join();
    m_thread.reset();
    m_quit.reset();
}

std::uint32_t CHeadlessSink::PaceMain(void* argument) {
    auto* self = static_cast<CHeadlessSink*>(argument);
    using Clock = std::chrono::steady_clock;
    const auto period =
        std::chrono::nanoseconds(std::uint64_t{self->m_blockFrames} * 1000000000u / self->m_openRate);
    auto deadline = Clock::now();
    for (;;) {
        self->Pull(self->m_block.data(), self->m_blockFrames);
        if (self->m_consumer) {
            self->m_consumer(self->m_block.data(), self->m_blockFrames);
        }
        deadline += period;
        const auto now = Clock::now();
        // After a stall the clock restarts from now instead of rushing to catch up.
        if (deadline < now) {
            deadline = now;
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        if (self->m_quit->Wait(static_cast<std::uint32_t>(wait)) == kWaitObject0) {
            return 0;
        }
    }
}

} // namespace plat
