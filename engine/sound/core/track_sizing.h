// Reading a sound's definition for a play request: its track information, the variant a switch value
// selects, and the memory of the track tree a voice will instantiate, sized by a dry run that makes the
// same random picks as the builder when it starts from the same seed.
#pragma once

#include <cstdint>

#include "engine/sound/core/result.h"

namespace qhgl {

struct QHSLSoundEntry;

enum class EQHSLVoiceKind : std::uint32_t { Memory = 1, Stream = 2, Code4 = 4 };

// Fixed parts of the three voice kinds, before the port list and the track memory.
inline constexpr std::uint32_t kQHSLMemoryVoiceFixed = 848;
inline constexpr std::uint32_t kQHSLStreamVoiceFixed = 1240;

struct QHSLTrackInfo {
    std::uint16_t flags; // bit 0: not found
    std::uint16_t trackerMode;
    std::uint32_t word4;
    std::uint32_t word8;
    std::uint32_t switchValue;
    std::uint32_t groupId;
    std::uint32_t trackerWord; // an interval id (mode 1) or seconds as a float (modes 2, 3)
};
inline constexpr std::uint16_t kQHSLTrackInfoNotFound = 0x1;

// A chunk as the bank holds it: its bytes from the kind word, and its stored size.
struct QHSLChunkView {
    const std::uint8_t* chunk;
    std::uint32_t size;
};
// The view of an entry's chunk; size 0 when the entry has none.
QHSLChunkView QHSLViewOf(const QHSLSoundEntry* entry);

// The variant of a variant chunk for the switch value (offset into the chunk), or 0 for none.
std::uint32_t QHSLFindVariant(QHSLChunkView chunk, std::uint32_t switchValue);
QHSLTrackInfo* QHSLGetTrackInfo(QHSLTrackInfo* out, QHSLChunkView chunk, std::uint32_t switchValue);

// A switch sound's case for the value: the case's sound id and value; the default case when no key matches
// (value 0 always takes it). False when the case table does not fit the chunk.
bool QHSLResolveSwitch(QHSLChunkView chunk, std::uint32_t switchValue, std::uint32_t* soundId,
                       std::uint32_t* caseValue);

struct QHSLTrackSizing {
    std::uint32_t ports;         // P
    std::uint32_t channelFigure; // C
    bool flag;
    std::int32_t index; // the request's explicit selection (top bit set: none)
};

// Bytes a node adds beside its kind's fixed figure; `available` bytes are readable at node.
std::uint32_t QHSLTrackNodeSize(const std::uint8_t* node, std::uint32_t available,
                                const QHSLTrackSizing& sizing);

// The track memory of a memory or stream voice: the sum over the track list (the variant's for a variant
// chunk) of every node instantiated. 0 when nothing plays, when a node or table lies outside the chunk,
// or when the tree asks for more nodes than a voice can hold. The seed advances as the builder's will.
std::uint32_t QHSLSizeTrackMemory(QHSLChunkView chunk, EQHSLVoiceKind kind, std::uint32_t switchValue,
                                  const QHSLTrackSizing& sizing, std::uint64_t* seed);

// A code-4 voice's block: -4 for a chunk of another kind, -52 when its element count is 0.
QHSLResult QHSLCode4VoiceSize(QHSLChunkView chunk, std::uint32_t ports, std::uint32_t* out);

// Picks over weight tables in bank data (little-endian uint32 weights).
std::uint32_t QHSLWeightedPick(std::uint64_t* seed, std::uint32_t count, std::int32_t totalWeight,
                               const std::uint8_t* weights);
std::uint32_t QHSLWeightedPickExcept(std::uint64_t* seed, std::uint32_t count, std::int32_t totalWeight,
                                     const std::uint8_t* weights, std::uint32_t previous);

} // namespace qhgl
