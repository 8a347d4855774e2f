// Pending index data upload: one whole-buffer copy per out-of-date pair, then the destination's range scan
// stores the new stamp, so another entry or view naming the same pair finds it current.
#include "engine/gfx/view_passes/index_data_upload.h"

#include <algorithm>
#include <cstring>

#include "engine/gfx/device/gpu_buffer.h"

namespace wexo::impl_qhgl {

namespace {

S_PENDING_INDEX_BLOCK* BlockOf(std::uint8_t* chunk, S_ENTRY_CHUNK_KIND kind, std::uint32_t entry,
                               std::uint32_t offset) {
    return reinterpret_cast<S_PENDING_INDEX_BLOCK*>(GetChunkEntry(chunk, kind, entry) + offset);
}

template <class PerEntry> void WalkChain(std::uint8_t* chunk, S_ENTRY_CHUNK_KIND kind, PerEntry&& perEntry) {
    if (chunk == nullptr) {
        return;
    }
    WalkChain(GetChunkLink(chunk, kind), kind, perEntry);
    const std::uint32_t count = std::min(GetChunkCount(chunk, kind), kind.capacity);
    for (std::uint32_t i = 0; i < count; ++i) {
        perEntry(chunk, i);
    }
}

} // namespace

bool UploadIndexPair(qhgl::CIndexBuffer* source, qhgl::CIndexBuffer* destination, std::uint32_t stamp) {
    if (source == nullptr || destination == nullptr || stamp == 0 ||
        stamp == static_cast<std::uint32_t>(destination->m_vertexCount) ||
        source->m_format != destination->m_format || destination->m_indexCount == 0) {
        return false;
    }
    void* from = nullptr;
    void* to = nullptr;
    source->Lock(&from, qhgl::BUFFER_LOCK_READ);
    destination->Lock(&to, qhgl::BUFFER_LOCK_WRITE_DISCARD);
    const bool locked = from != nullptr && to != nullptr;
    if (locked) {
        std::memcpy(to, from, std::min(source->ByteSize(), destination->ByteSize()));
    }
    if (from != nullptr) {
        source->Unlock();
    }
    if (to != nullptr) {
        destination->Unlock();
    }
    // The destination keeps its old stamp when anything failed, so the pair is listed again next frame.
    return locked && destination->UpdateIndexRange(static_cast<qhgl::s32>(stamp), 0);
}

void UploadEntryIndexData(S_PENDING_INDEX_BLOCK& block) {
    for (std::uint32_t i = 0; i < std::min(block.pendingCount, kPendingIndexSlots); ++i) {
        UploadIndexPair(block.sources[i], block.destinations[i], block.stamps[i]);
    }
}

void UploadEntryIndexData(std::uint8_t* chunk, std::uint32_t entry) {
    UploadEntryIndexData(*BlockOf(chunk, kStageStaticChunk, entry, kStageStaticIndexBlockOffset));
}

void UploadEditTerrainEntryIndexData(std::uint8_t* chunk, std::uint32_t entry) {
    UploadEntryIndexData(*BlockOf(chunk, kEditTerrainChunk, entry, kEditTerrainIndexBlockOffset));
}

void UploadStageStaticChainIndexData(std::uint8_t* newest) {
    WalkChain(newest, kStageStaticChunk,
              [](std::uint8_t* chunk, std::uint32_t i) { UploadEntryIndexData(chunk, i); });
}

void UploadEditTerrainChainIndexData(std::uint8_t* newest) {
    WalkChain(newest, kEditTerrainChunk,
              [](std::uint8_t* chunk, std::uint32_t i) { UploadEditTerrainEntryIndexData(chunk, i); });
}

} // namespace wexo::impl_qhgl
