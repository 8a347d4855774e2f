// The output device used when there is none, or when tests ask: it consumes mixed frames on the caller's
// pull, or in real time on a pacing thread of its own, handing each block to an optional consumer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/audio/audio_engine.h"
#include "platform/kernel/critical_section.h"

namespace plat {

class CEvent;
class CThread;

class CHeadlessSink final : public IAudioSink {
public:
    // The one device it offers reports this layout.
    explicit CHeadlessSink(std::uint32_t channels = 2, std::uint32_t sampleRate = 48000);
    ~CHeadlessSink() override;

    std::uint32_t GetDeviceCount() override { return m_deviceCount.load(); }
    bool GetDeviceDetails(std::uint32_t index, S_XAUDIO2_DEVICE_DETAILS* out) override;
    bool Open(std::uint32_t deviceIndex, std::uint32_t channels, std::uint32_t sampleRate,
              RenderFunction render) override;
    void Close() override;

    // As fast as the test asks: mixes frames into out (channels of the opened layout), zeros when closed.
    void Pull(float* out, std::uint32_t frames);

    // Real time: a thread "QhAudioHeadless" pulls blockFrames every block period of the wall clock and
    // hands each block to the consumer (on that thread). False when not open or already running.
    using Consumer = std::function<void(const float* frames, std::uint32_t count)>;
    bool StartRealTime(std::uint32_t blockFrames, Consumer consumer);
    // Ends and joins the pacing thread.
    void StopRealTime();

    // Test face: the device vanishes (count 0, and its removal is posted to the endpoint notices) or returns
    // (count 1).
    void SetDevicePresent(bool present);
    bool IsOpen() const { return m_open.load(); }

private:
    static std::uint32_t PaceMain(void* self);

    std::uint32_t m_channels;
    std::uint32_t m_sampleRate;
    std::atomic<std::uint32_t> m_deviceCount{1};
    CCriticalSection m_lock; // guards the render function against Close
    RenderFunction m_render;
    std::atomic<bool> m_open{false};
    std::uint32_t m_openChannels = 0;
    std::uint32_t m_openRate = 0;
    std::uint32_t m_blockFrames = 0;
    Consumer m_consumer;
    std::vector<float> m_block;
    std::unique_ptr<CEvent> m_quit;
    std::unique_ptr<CThread> m_thread;
};

} // namespace plat
