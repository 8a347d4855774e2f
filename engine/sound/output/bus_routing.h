// The shape of a bus: the format a graph hands to a bus creator, which formats each of the eight bus kinds
// accept, and the level matrix with which one bus sends to another.
#pragma once

#include <cstdint>

#include "engine/sound/core/result.h"

namespace qhgl {

enum class EQHSLBusKind : std::uint32_t {
    Mix,
    Reverb,
    Compressor,
    Equalizer,
    ActivityDetector,
    GatedCompressor,
    ChannelStrip,
    Master,
};

struct QHSLBusFormat {
    std::uint32_t channels;
    std::uint32_t sampleRate; // 48000
    std::uint32_t processingStage;
    std::uint8_t option[4];
};

inline constexpr std::uint32_t kQHSLBusSampleRate = 48000;

// The processing stage of a bus at this depth (1 + the largest depth of its outputs): deeper buses run
// earlier, so every bus runs after the buses that feed it.
constexpr std::uint32_t QHSLBusProcessingStage(std::uint32_t depth) {
    return (256 - depth) * 256;
}

// -24 when the kind does not take the format (channels 2, 6 or 8, the activity detector 1; 48000 Hz), or
// when a mix bus's key-source option does not match its variant (set exactly for variants 2, 3 and 5).
QHSLResult QHSLCheckBusFormat(EQHSLBusKind kind, std::uint32_t variant, const QHSLBusFormat& format);

// The level matrix (row = destination channel, column = source channel, zeroed first) with which a bus of
// `sources` output channels sends to one of `destinations` channels at `level`; the LFE channel folds into
// the fronts with `lfeFoldDownGain`. `out` holds destinations x sources floats.
void QHSLBuildSendMatrix(std::uint32_t sources, std::uint32_t destinations, float level,
                         float lfeFoldDownGain, float* out);

} // namespace qhgl
