// The descriptors of the render-voice pools: sample voices for sounds held in memory and stream voices for
// streamed sounds.
#pragma once

#include <cstdint>

namespace qhgl {

class CQHSLMixerGraph;

struct QHSLSampleVoicePoolDesc {
    std::uint32_t size; // 40
    std::uint32_t flags;
    CQHSLMixerGraph* graph;
    std::int32_t voiceCount;        // 1 to 1024
    std::int32_t maxSourceChannels; // 1 to 8
    std::int32_t maxOutputs;        // 1 to 8
    std::uint32_t maxEffects;       // 0 to 4
    std::uint32_t warmUpFormat;     // 1 or 3: 16-bit PCM, 4: float, 4096: ADPCM, other: none
    std::uint32_t reserved;
};
static_assert(sizeof(QHSLSampleVoicePoolDesc) == 40, "sample voice pool descriptor");

struct QHSLStreamVoicePoolDesc {
    std::uint32_t size;  // 40
    std::uint32_t flags; // bit 0 report peaks, bit 1 report RMS levels
    CQHSLMixerGraph* graph;
    std::int32_t voiceCount;          // 1 to 16
    std::int32_t maxChannelsPerTrack; // 1 to 8
    std::int32_t maxTracks;           // 1 to 8
    std::int32_t maxOutputs;          // 1 to 8
    std::uint32_t maxEffects;         // 0 to 4
    std::uint32_t queueDepth;         // 2 to 16
};
static_assert(sizeof(QHSLStreamVoicePoolDesc) == 40, "stream voice pool descriptor");

} // namespace qhgl
