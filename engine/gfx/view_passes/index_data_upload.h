// The upload of pending index data before a view is drawn: each mesh pair of a draw entry whose destination
// index buffer does not hold its source's current data receives a copy of it and the source's stamp.
#pragma once

#include <cstdint>

#include "engine/gfx/view/entry_chunk.h"

namespace qhgl {
class CIndexBuffer;
}

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kPendingIndexSlots = 32;

// The pending index block of a stage static or Edit terrain draw entry. A destination's stamp is the
// index buffer's stored range stamp (its vertex-count word).
struct S_PENDING_INDEX_BLOCK {
    qhgl::CIndexBuffer* sources[kPendingIndexSlots];
    qhgl::CIndexBuffer* destinations[kPendingIndexSlots];
    std::uint32_t pendingCount;
    std::uint32_t stamps[kPendingIndexSlots];
};

// Where the block lies in the two kinds of draw entry (the stage static one ends with its translation).
inline constexpr std::uint32_t kStageStaticIndexBlockOffset = 144;
inline constexpr std::uint32_t kEditTerrainIndexBlockOffset = 0;
static_assert(kStageStaticIndexBlockOffset + sizeof(S_PENDING_INDEX_BLOCK) + 16 <=
              kStageStaticChunk.entryBytes);
static_assert(kEditTerrainIndexBlockOffset + sizeof(S_PENDING_INDEX_BLOCK) <= kEditTerrainChunk.entryBytes);

// Copies one pair when its stamp is set and differs from the destination's; true when it copied. Pairs of
// different index formats are left alone; a copy never writes past the destination.
bool UploadIndexPair(qhgl::CIndexBuffer* source, qhgl::CIndexBuffer* destination, std::uint32_t stamp);
// The pending slots of one entry's block (at most 32).
void UploadEntryIndexData(S_PENDING_INDEX_BLOCK& block);
// The same for entry `entry` of a stage static chunk, and of an Edit terrain chunk.
void UploadEntryIndexData(std::uint8_t* chunk, std::uint32_t entry);
void UploadEditTerrainEntryIndexData(std::uint8_t* chunk, std::uint32_t entry);
// The chain walkers: older chunks first, so entries go in registration order.
void UploadStageStaticChainIndexData(std::uint8_t* newest);
void UploadEditTerrainChainIndexData(std::uint8_t* newest);

} // namespace wexo::impl_qhgl
