// Readers of the output configuration in the main bank: the mixer graph description, the render-voice pool
// descriptors and the stream buffers of a stream channel group. Every offset and count is checked against
// the bank's resident bytes.
#pragma once

#include <cstdint>

#include "engine/sound/codecs/file_cacher.h"
#include "engine/sound/output/mixer_graph.h"
#include "engine/sound/output/voice_pool_desc.h"

namespace qhgl {

inline constexpr std::uint32_t kQHSRChunkSpeakerSetup = 0x1326cfa5; // word 8: speaker channels
inline constexpr std::uint32_t kQHSRChunkMixerSetup = 0xe0736214;

// The shape of a stream channel group: its channels (voices), channels per track and tracks.
struct QHSLStreamGroupShape {
    std::uint32_t channelCount;
    std::uint32_t channelsPerTrack;
    std::uint32_t tracks;
};

// A "QHSR" mixing bank of version 1 and platform 256 whose resident size fits the given size.
bool QHSLIsOutputBank(const void* bank, std::uint32_t size);
// The first chunk of the kind at or after `from` (offset 64 when null); null when none. The walk stops at a
// chunk of kind 0, fewer than 8 resident bytes, or a chunk whose size does not fit what is left.
const std::uint8_t* QHSLFindOutputChunk(const void* bank, std::uint32_t size, std::uint32_t kind,
                                        const std::uint8_t* from = nullptr);

// -1 for a null bank or one below 64 bytes, -52 for a bank that is not an output bank or lacks a required
// chunk (or has no node, or more than 16), -53 for a chunk below its minimum or a node outside it. Variants
// are raised by the system's meter flags; the bus callback is left to the caller.
// nodeIds (when given) receives each node record's id word.
QHSLResult QHSLReadMixerGraphDesc(std::uint32_t systemFlags, const void* bank, std::uint32_t size,
                                  QHSLMixerGraphDesc* desc, QHSLBusNodeDesc nodes[kQHSLMaxBuses],
                                  std::uint32_t* nodeIds = nullptr);
QHSLResult QHSLReadSampleVoicePoolDesc(const void* bank, std::uint32_t size, QHSLSampleVoicePoolDesc* out);
QHSLResult QHSLReadStreamVoicePoolDesc(const void* bank, std::uint32_t size,
                                       const QHSLStreamGroupShape& group, QHSLStreamVoicePoolDesc* out);
// The reader thread of a group's channels and (when asked) its read-ahead buffer: tracks x channels per
// track x 96256 bytes.
void QHSLReadStreamBufferDesc(const QHSLStreamGroupShape& group, QHSLThreadDesc* thread,
                              std::uint32_t* bufferSize);

} // namespace qhgl
