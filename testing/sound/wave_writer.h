// Writer of RIFF WAVE files: plain PCM or float, the extensible form with valid bits and a channel mask, an
// optional "smpl" loop and filler chunks before the data.
#pragma once

#include <cstdint>
#include <vector>

namespace qhgl::test {

struct S_WAVE_DESC {
    std::uint16_t channels = 2;
    std::uint32_t sampleRate = 48000;
    std::uint16_t bitsPerSample = 16;
    bool floatSamples = false;
    bool extensible = false;
    std::uint16_t validBits = 0;
    std::uint32_t channelMask = 0;
    bool loop = false;
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 0;     // inclusive
    std::uint32_t fillerBytes = 0; // an unknown chunk of this size before "data"
};

std::vector<std::uint8_t> WriteWave(const S_WAVE_DESC& desc, const std::vector<std::uint8_t>& sampleBytes);

} // namespace qhgl::test

namespace qhgl::test {

// An xWMA file: "fmt " (18 bytes), then "data" with the packets and "dpds" with the cumulative decoded
// bytes after each packet, in either order. Packets are opaque here: packet i is block-align bytes of i.
struct S_XWMA_DESC {
    std::uint16_t formatTag = 0x161;
    std::uint16_t channels = 2;
    std::uint32_t sampleRate = 44100;
    std::uint16_t bitsPerSample = 16;
    std::uint16_t blockAlign = 2230;
    bool tableFirst = false;
    std::vector<std::uint32_t> decodedBytes; // per packet, not cumulative
};

std::vector<std::uint8_t> WriteXwma(const S_XWMA_DESC& desc);

} // namespace qhgl::test
