// Source voices that play test frames into a bus.
#include "testing/sound/voice_feed.h"

namespace qhgl::test {

plat::IXAudio2SourceVoice* FeedFloatFrames(plat::CAudioEngine* engine, plat::IXAudio2Voice* destination,
                                           const std::vector<float>& frames, std::uint32_t channels) {
    const plat::S_WAVEFORMATEX format{plat::kWaveFormatIeeeFloat,
                                      static_cast<std::uint16_t>(channels),
                                      48000,
                                      48000 * 4 * channels,
                                      static_cast<std::uint16_t>(4 * channels),
                                      32,
                                      0};
    const plat::S_XAUDIO2_SEND_DESCRIPTOR send{0, destination};
    const plat::S_XAUDIO2_VOICE_SENDS sends{1, &send};
    plat::IXAudio2SourceVoice* voice = nullptr;
    if (engine->CreateSourceVoice(&voice, &format, 0, 1.0f, nullptr, &sends, nullptr) != plat::kS_OK) {
        return nullptr;
    }
    plat::S_XAUDIO2_BUFFER buffer{};
    buffer.audioData = reinterpret_cast<const std::uint8_t*>(frames.data());
    buffer.audioBytes = static_cast<std::uint32_t>(frames.size() * 4);
    if (voice->SubmitSourceBuffer(&buffer) != plat::kS_OK || voice->Start() != plat::kS_OK) {
        voice->DestroyVoice();
        return nullptr;
    }
    return voice;
}

} // namespace qhgl::test
