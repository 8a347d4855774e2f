// The platform's AAC decoder transform: raw AAC frames in, one block of interleaved 16-bit PCM out per
// frame, described to it by an AudioSpecificConfig built from the channel count and the core and output
// rates (explicit SBR signalling when the output rate differs).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace plat {

enum class EAacStatus : std::int32_t { Ok = 0, NeedMoreInput = 1, Failed = 2 };

// The 2-byte AudioSpecificConfig of AAC LC, or 5 bytes with SBR signalled when outputRate != coreRate;
// empty for a rate outside the standard's table or a channel count other than 1 to 6 or 8.
std::vector<std::uint8_t> BuildAacAudioSpecificConfig(std::uint32_t channels, std::uint32_t coreRate,
                                                      std::uint32_t outputRate);

class CAacTransform {
public:
    // Null when the configuration cannot be expressed or the decoder refuses it.
    static std::unique_ptr<CAacTransform> Create(std::uint32_t channels, std::uint32_t coreRate,
                                                 std::uint32_t outputRate);
    ~CAacTransform();
    CAacTransform(const CAacTransform&) = delete;
    CAacTransform& operator=(const CAacTransform&) = delete;

    // False while a decoded block waits to be taken (or after a drain).
    bool AcceptsInput();
    EAacStatus ProcessInput(const std::uint8_t* frame, std::uint32_t size);
    // Replaces *pcm with the next decoded block (the configured channels x 16-bit, interleaved; channels the
    // decoder adds are left out, fewer than configured fail); NeedMoreInput when none.
    EAacStatus ProcessOutput(std::vector<std::uint8_t>* pcm);
    // Forgets everything fed (a seek); the transform accepts input again.
    bool Flush();
    // No more input: what is still inside comes out through ProcessOutput.
    bool Drain();

private:
    struct SCodec;
    CAacTransform(std::unique_ptr<SCodec> codec, std::uint32_t channels);
    bool TakeFrame();

    std::unique_ptr<SCodec> m_codec;
    std::uint32_t m_channels;
    bool m_hasFrame = false;
    bool m_drained = false;
};

} // namespace plat
