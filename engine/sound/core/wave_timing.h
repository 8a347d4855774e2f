// The timing of the wave a track plays, read from a wave table in bank data: channels, frame rate, the
// playable frames and the loop start.
#pragma once

#include <cstdint>

#include "engine/sound/core/result.h"

namespace qhgl {

struct QHSLWaveTiming {
    std::uint32_t channels;
    std::uint32_t sampleRate;
    std::uint32_t endFrame;
    std::uint32_t firstFrame;
    std::int32_t loopStart; // -1: no loop
};

// -53 unless the table holds exactly one entry; -54 for an entry kind without timing; -1 for a null
// argument or a table or entry that does not fit the available bytes.
QHSLResult QHSLReadWaveTiming(const std::uint8_t* table, std::uint32_t available, QHSLWaveTiming* out);

} // namespace qhgl
