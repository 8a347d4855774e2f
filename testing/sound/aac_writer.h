// Writer of the sound library's AAC container ("QHAC" header, frame-size table, raw AAC LC frames), the
// frames encoded from 16-bit PCM by the system's AAC encoder.
#pragma once

#include <cstdint>
#include <vector>

namespace qhgl::test {

struct S_QHAC_DESC {
    std::uint16_t channels = 2;
    std::uint32_t sampleRate = 44100;
    bool sbr = false; // flags the container only; the frames stay plain AAC LC
    // An explicit loop over [loopStart, loopEnd) in samples counted from the first playable sample.
    bool loop = false;
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 0;
};

// The whole container; empty when the encoder refuses the format.
std::vector<std::uint8_t> WriteQhac(const S_QHAC_DESC& desc, const std::vector<std::int16_t>& interleaved);

// The encoder's priming samples at the start (the container's delay).
std::uint32_t QhacDelay(const std::vector<std::uint8_t>& container);

} // namespace qhgl::test
