// SDL2 audio output: 32-bit float frames in the mastering layout, the device list as SDL reports it with
// the system default first.
#include "platform/audio/sdl_audio_sink.h"

#include <SDL.h>

#include <cstring>

namespace plat {

namespace {

void CopyName(char16_t* out, const char* text) {
    std::size_t i = 0;
    for (; text != nullptr && text[i] != '\0' && i < 255; ++i) {
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    }
    out[i] = u'\0';
}

} // namespace

CSdlAudioSink::CSdlAudioSink() : m_initialised(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {}

CSdlAudioSink::~CSdlAudioSink() {
    Close();
    if (m_initialised) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

std::uint32_t CSdlAudioSink::GetDeviceCount() {
    if (!m_initialised) {
        return 0;
    }
    const int count = SDL_GetNumAudioDevices(0);
    // The default device comes first, and exists whenever any device does.
    return count > 0 ? static_cast<std::uint32_t>(count) + 1 : 0;
}

bool CSdlAudioSink::GetDeviceDetails(std::uint32_t index, S_XAUDIO2_DEVICE_DETAILS* out) {
    if (out == nullptr || index >= GetDeviceCount()) {
        return false;
    }
    *out = {};
    SDL_AudioSpec spec{};
    const char* name = index == 0 ? "default" : SDL_GetAudioDeviceName(static_cast<int>(index) - 1, 0);
    const bool known = index != 0 && SDL_GetAudioDeviceSpec(static_cast<int>(index) - 1, 0, &spec) == 0;
    CopyName(out->deviceId, name);
    CopyName(out->displayName, name);
    out->role = index == 0 ? 0xf : 0;
    const std::uint32_t channels = known && spec.channels > 0 ? spec.channels : 2;
    const std::uint32_t rate = known && spec.freq > 0 ? static_cast<std::uint32_t>(spec.freq) : 48000;
    out->outputFormat.format = {kWaveFormatExtensible,
                                static_cast<std::uint16_t>(channels),
                                rate,
                                rate * channels * 4,
                                static_cast<std::uint16_t>(channels * 4),
                                32,
                                22};
    out->outputFormat.validBitsPerSample = 32;
    out->outputFormat.subFormat = kSubtypeIeeeFloat;
    return true;
}

bool CSdlAudioSink::Open(std::uint32_t deviceIndex, std::uint32_t channels, std::uint32_t sampleRate,
                         RenderFunction render) {
    if (m_device != 0 || !render || deviceIndex >= GetDeviceCount() || channels > 255) {
        return false;
    }
    m_render = std::move(render);
    m_channels = channels;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(sampleRate);
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<std::uint8_t>(channels);
    want.samples = static_cast<std::uint16_t>(sampleRate / 100);
    want.callback = &CSdlAudioSink::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    const char* name =
        deviceIndex == 0 ? nullptr : SDL_GetAudioDeviceName(static_cast<int>(deviceIndex) - 1, 0);
    // SDL converts to the device's own format; the mixer keeps its layout.
    m_device = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    if (m_device == 0) {
        m_render = nullptr;
        return false;
    }
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void CSdlAudioSink::Close() {
    if (m_device != 0) {
        SDL_CloseAudioDevice(m_device); // waits for a callback in progress
        m_device = 0;
    }
    m_render = nullptr;
}

void CSdlAudioSink::Callback(void* self, std::uint8_t* stream, int bytes) {
    auto* sink = static_cast<CSdlAudioSink*>(self);
    const auto frames = static_cast<std::uint32_t>(bytes) / (4 * sink->m_channels);
    sink->m_render(reinterpret_cast<float*>(stream), frames);
}

} // namespace plat
