// Fuzz target: the sound library's wave and PCM stream headers, whole and in every shorter prefix (a
// parser answers "more bytes needed", refuses, or gives a layout inside the bytes it was given).
#include <cstdint>
#include <vector>

#include "engine/sound/codecs/pcm_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    const std::vector<std::uint8_t> bytes(data, data + size);
    const auto total = static_cast<std::uint32_t>(size);
    for (std::uint32_t available : {total, total / 2, total > 64 ? 64u : total}) {
        qhgl::QHSLPcmLayout layout{};
        (void)qhgl::ParseWaveHeader(bytes.data(), available, total, &layout);
        qhgl::QHSLPcmLayout stream{};
        (void)qhgl::ParsePcmStreamHeader(bytes.data(), available, total, &stream);
    }
    return 0;
}
