// Registrations of the render-object kinds (terrain, landscapes, stage statics, rivers, oceans, nature,
// WorldPQ effects, screen layouts): per-view chains of entry chunks under one lock per kind group, and the
// frame object list for the object that any view took.
#pragma once

#include <cstdint>

#include "engine/gfx/view/entry_chunk.h"

namespace wexo {
class CEngine;
class CObject;
} // namespace wexo

namespace wexo::impl_qhgl {

class CViewObject;
class CViewFrame;

enum E_RENDER_OBJECT_GROUP : std::uint32_t {
    GROUP_WORLD_PQ,
    GROUP_SCREEN_LAYOUTS,
    GROUP_EDIT_AND_STAGE_STATICS,
    GROUP_LANDSCAPES,
    GROUP_NATURE_STATICS,
    GROUP_STATISTICAL_RIVERS,
    GROUP_STATISTICAL_OCEANS,
};

enum E_ENTRY_CHAIN : std::uint32_t {
    CHAIN_EDIT_TERRAIN,
    CHAIN_LANDSCAPE_PATCHES,
    CHAIN_ATLAS_COPY,
    CHAIN_ATLAS_COMPOSITION,
    CHAIN_STAGE_STATIC,
    CHAIN_RIVER,
};

// Writes one entry of a chain for view `n`; false leaves the entry out.
using EntryFiller = bool (*)(std::uint8_t* entry, CViewFrame* frame, std::uint32_t n, void* argument);

// Appends one entry to chain `chain` of every view of the mask that took a frame. A view whose first chunk
// cannot be allocated is left out; a later full arena drops the entry but the view counts.
std::uint32_t RegisterChainEntryToViews(CViewObject* view, std::uint32_t mask, CObject* renderObject,
                                        E_ENTRY_CHAIN chain, EntryFiller fill, void* argument);

// The named registrations of the chain kinds; the owner's filler writes the entry.
inline std::uint32_t RegisterEditTerrainToViews(CViewObject* view, std::uint32_t mask, CObject* renderObject,
                                                EntryFiller fill, void* argument) {
    return RegisterChainEntryToViews(view, mask, renderObject, CHAIN_EDIT_TERRAIN, fill, argument);
}
inline std::uint32_t RegisterLandscapePatchesToViews(CViewObject* view, std::uint32_t mask,
                                                     CObject* renderObject, EntryFiller fill,
                                                     void* argument) {
    return RegisterChainEntryToViews(view, mask, renderObject, CHAIN_LANDSCAPE_PATCHES, fill, argument);
}
inline std::uint32_t RegisterLandscapeAtlasCopyToViews(CViewObject* view, std::uint32_t mask,
                                                       CObject* renderObject, EntryFiller fill,
                                                       void* argument) {
    return RegisterChainEntryToViews(view, mask, renderObject, CHAIN_ATLAS_COPY, fill, argument);
}
inline std::uint32_t RegisterLandscapeAtlasEntriesToViews(CViewObject* view, std::uint32_t mask,
                                                          CObject* renderObject, EntryFiller fill,
                                                          void* argument) {
    return RegisterChainEntryToViews(view, mask, renderObject, CHAIN_ATLAS_COMPOSITION, fill, argument);
}
inline std::uint32_t RegisterStageStaticToViews(CViewObject* view, std::uint32_t mask, CObject* renderObject,
                                                EntryFiller fill, void* argument) {
    return RegisterChainEntryToViews(view, mask, renderObject, CHAIN_STAGE_STATIC, fill, argument);
}
// The river's filler receives the view frame, whose occluders it may test its boxes against.
inline std::uint32_t RegisterStatisticalRiverToViews(CViewObject* view, std::uint32_t mask,
                                                     CObject* renderObject, EntryFiller fill,
                                                     void* argument) {
    return RegisterChainEntryToViews(view, mask, renderObject, CHAIN_RIVER, fill, argument);
}

inline constexpr std::uint32_t kNatureStaticRecordBytes = 2600;
// Copies the record into views that have none yet this frame.
std::uint32_t RegisterNatureStaticToViews(CViewObject* view, std::uint32_t mask, CObject* renderObject,
                                          const std::uint8_t* record);

// WorldPQ: the object's pointer into the main chain (layer < 0) or numbered chain `layer` of the group the
// view's camera maps render-table entry `entry` to; only views 0 to 15.
std::uint32_t RegisterWorldPQToViews(CViewObject* view, std::uint32_t mask, CObject* renderObject,
                                     std::uint32_t entry, std::int32_t layer = -1);
inline std::uint32_t RegisterWorldPQLayerToViews(CViewObject* view, std::uint32_t mask, CObject* renderObject,
                                                 std::uint32_t entry, std::uint32_t layer) {
    return RegisterWorldPQToViews(view, mask, renderObject, entry, static_cast<std::int32_t>(layer));
}

// A screen layout's texture entry: 40 bytes of content (the key is the first word), then the link.
struct S_SCREEN_TEXTURE_ENTRY {
    std::uint32_t key;
    std::uint8_t content[36];
    S_SCREEN_TEXTURE_ENTRY* next;
};
static_assert(sizeof(S_SCREEN_TEXTURE_ENTRY) == 48);
std::uint32_t RegisterScreenLayoutToViews(CViewObject* view, std::uint32_t mask, CObject* renderObject,
                                          const S_SCREEN_TEXTURE_ENTRY* textures, std::uint32_t textureCount,
                                          void* drawItem, bool secondChain);

// The statistical ocean's data object: its record size and the writer of its per-view record.
class IStatisticalOceanData {
public:
    virtual std::uint32_t GetRecordSize() = 0;
    virtual void WriteRecord(std::uint8_t* record, CViewFrame* frame) = 0;

protected:
    ~IStatisticalOceanData() = default;
};
std::uint32_t RegisterStatisticalOceanToViews(CViewObject* view, std::uint32_t mask, CObject* renderObject,
                                              IStatisticalOceanData* data);

// Hands every object of a pointer chain to `handle`, the oldest chunk first, and empties the chain's chunks.
using ObjectChainHandler = void (*)(void* object, void* argument);
void ProcessObjectChain(std::uint8_t* newest, ObjectChainHandler handle, void* argument);

} // namespace wexo::impl_qhgl
