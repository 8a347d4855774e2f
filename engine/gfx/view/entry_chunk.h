// Entry chunks: frame-memory chunks of draw entries (four of a kind's size, or 31 object pointers) chained
// newest first, the link and the count after the entries; the render-object registrations keep one chain per
// view and kind.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/gfx/view/render_graph_context.h"

namespace wexo::impl_qhgl {

struct S_ENTRY_CHUNK_KIND {
    std::uint32_t entryBytes;
    std::uint32_t capacity;
};

inline constexpr S_ENTRY_CHUNK_KIND kEditTerrainChunk{1392, 4};
inline constexpr S_ENTRY_CHUNK_KIND kLandscapePatchChunk{528, 4};
inline constexpr S_ENTRY_CHUNK_KIND kAtlasCopyChunk{56, 4};
inline constexpr S_ENTRY_CHUNK_KIND kAtlasCompositionChunk{96, 4};
inline constexpr S_ENTRY_CHUNK_KIND kStageStaticChunk{808, 4};
inline constexpr S_ENTRY_CHUNK_KIND kRiverChunk{34304, 4};
inline constexpr S_ENTRY_CHUNK_KIND kPointerChunk{8, 31};

// The entries, an 8-byte link and a 32-bit count, rounded up to 16 bytes.
constexpr std::uint32_t GetChunkBytes(S_ENTRY_CHUNK_KIND kind) {
    return (kind.entryBytes * kind.capacity + 12u + 15u) & ~15u;
}
static_assert(GetChunkBytes(kEditTerrainChunk) == 5584 && GetChunkBytes(kRiverChunk) == 137232 &&
              GetChunkBytes(kPointerChunk) == 272 && GetChunkBytes(kAtlasCopyChunk) == 240);

inline std::uint8_t* GetChunkEntry(std::uint8_t* chunk, S_ENTRY_CHUNK_KIND kind, std::uint32_t index) {
    return chunk + static_cast<std::uint64_t>(kind.entryBytes) * index;
}
inline std::uint8_t* GetChunkLink(const std::uint8_t* chunk, S_ENTRY_CHUNK_KIND kind) {
    std::uint8_t* link;
    std::memcpy(&link, chunk + kind.entryBytes * kind.capacity, sizeof(link));
    return link;
}
inline std::uint32_t GetChunkCount(const std::uint8_t* chunk, S_ENTRY_CHUNK_KIND kind) {
    std::uint32_t count;
    std::memcpy(&count, chunk + kind.entryBytes * kind.capacity + 8, sizeof(count));
    return count;
}
inline void SetChunkCount(std::uint8_t* chunk, S_ENTRY_CHUNK_KIND kind, std::uint32_t count) {
    std::memcpy(chunk + kind.entryBytes * kind.capacity + 8, &count, sizeof(count));
}

// Appends one entry to the chain whose newest chunk is `newest` (null: an empty chain); `fill` writes the
// entry and answers whether it holds one. Answers the newest chunk afterwards: the same one while it has
// room, a new one linked to it otherwise; when the window has no room for a new chunk the entry is dropped
// and `newest` comes back unchanged (`*appended` tells which).
template <class Fill>
std::uint8_t* AppendEntryChunk(S_FRAME_WINDOW& window, std::uint8_t* newest, S_ENTRY_CHUNK_KIND kind,
                               Fill&& fill, bool* appended) {
    *appended = false;
    if (newest != nullptr) {
        const std::uint32_t count = GetChunkCount(newest, kind);
        if (count < kind.capacity) {
            if (fill(GetChunkEntry(newest, kind, count))) {
                SetChunkCount(newest, kind, count + 1);
                *appended = true;
            }
            return newest;
        }
    }
    std::uint8_t* chunk = window.Take(GetChunkBytes(kind));
    if (chunk == nullptr) {
        return newest;
    }
    if (kind.capacity == kPointerChunk.capacity) {
        std::memset(chunk, 0, GetChunkBytes(kind));
    }
    std::memcpy(chunk + kind.entryBytes * kind.capacity, &newest, sizeof(newest));
    SetChunkCount(chunk, kind, 0);
    if (!fill(GetChunkEntry(chunk, kind, 0))) {
        // The chunk stays unused in frame memory; the chain keeps its old head.
        return newest;
    }
    SetChunkCount(chunk, kind, 1);
    *appended = true;
    return chunk;
}

// Visits every entry of a chain, the oldest chunk first and each chunk's entries in order.
template <class Visit> void ForEachChunkEntry(std::uint8_t* newest, S_ENTRY_CHUNK_KIND kind, Visit&& visit) {
    if (newest == nullptr) {
        return;
    }
    ForEachChunkEntry(GetChunkLink(newest, kind), kind, visit);
    const std::uint32_t count = GetChunkCount(newest, kind);
    for (std::uint32_t i = 0; i < count && i < kind.capacity; ++i) {
        visit(GetChunkEntry(newest, kind, i));
    }
}

} // namespace wexo::impl_qhgl
