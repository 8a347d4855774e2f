// Writers of Ogg Vorbis files (through the Vorbis encoder) and of the "NOVS" container around them, for
// stream tests and sample data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qhgl::test {

// Encodes interleaved 16-bit samples (frames x channels) at quality 0.4 with the given comments
// ("LOOP=44100" and the like).
std::vector<std::uint8_t> WriteOggVorbis(const std::vector<std::int16_t>& samples, int channels, long rate,
                                         const std::vector<std::string>& comments = {});

// A test tone: per channel a sine of its own frequency.
std::vector<std::int16_t> ToneSamples(std::uint32_t frames, int channels, long rate);

struct S_NOVS_HEADER {
    std::uint32_t loopStart = 0;
    std::uint32_t userWord = 0;
    std::uint32_t flags = 0; // bit 0 no loop, bit 4 Vorbis channel order, bit 8 tracks
    std::uint8_t trackCount = 0;
};

// The container around an Ogg payload, its first 256 payload bytes masked.
std::vector<std::uint8_t> WriteNovs(const std::vector<std::uint8_t>& ogg, const S_NOVS_HEADER& header);

} // namespace qhgl::test
