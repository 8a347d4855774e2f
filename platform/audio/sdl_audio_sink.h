// The output device on a machine with sound: SDL2 audio devices, pulled by SDL's own audio thread, and the
// device list that default-device and removal notices are checked against.
#pragma once

#include <cstdint>

#include "platform/audio/audio_engine.h"

namespace plat {

class CSdlAudioSink final : public IAudioSink {
public:
    CSdlAudioSink();
    ~CSdlAudioSink() override;

    // False when SDL's audio could not start (no driver); the device count is then 0.
    bool IsAvailable() const { return m_initialised; }
    std::uint32_t GetDeviceCount() override;
    bool GetDeviceDetails(std::uint32_t index, S_XAUDIO2_DEVICE_DETAILS* out) override;
    // Index 0 is the system's default device.
    bool Open(std::uint32_t deviceIndex, std::uint32_t channels, std::uint32_t sampleRate,
              RenderFunction render) override;
    void Close() override;

private:
    static void Callback(void* self, std::uint8_t* stream, int bytes);

    bool m_initialised = false;
    std::uint32_t m_device = 0;
    std::uint32_t m_channels = 0;
    RenderFunction m_render;
};

} // namespace plat
