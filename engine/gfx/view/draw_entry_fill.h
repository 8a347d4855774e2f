// Filling of the draw entries that terrain-like objects register with a view frame: the transform every
// entry starts with and the statistical river entry.
#pragma once

#include <cstdint>

#include "engine/gfx/view/entry_chunk.h"
#include "engine/gfx/view/view_queries.h"

namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

// The three attachment accessors of a placeable object.
class IPlaceableTransform {
public:
    virtual void GetTranslation(float out[3]) const = 0;
    virtual void GetRotation(float out[4]) const = 0;
    virtual void GetScale(float out[3]) const = 0;

protected:
    ~IPlaceableTransform() = default;
};

// Translation, rotation quaternion and scale of an entry.
struct S_ENTRY_TRANSFORM {
    float translation[3];
    float rotation[4];
    float scale[3];
};
static_assert(sizeof(S_ENTRY_TRANSFORM) == 40);
void FillEntryTransform(S_ENTRY_TRANSFORM& out, const IPlaceableTransform& object);

// The statistical river entry: transform, the registration's value, then the river's draw record.
struct S_STATISTICAL_RIVER_ENTRY {
    S_ENTRY_TRANSFORM transform;
    std::uint32_t value;
    std::uint32_t reserved;
    S_TERRAIN_DRAW_RECORD draw;
};
static_assert(sizeof(S_STATISTICAL_RIVER_ENTRY) == kRiverChunk.entryBytes);

// Writes the transform and the value, then copies the river's draw record with its extra data into frame
// memory; the copy's result (false when the window has no room for the extra data).
bool FillStatisticalRiverEntry(S_STATISTICAL_RIVER_ENTRY* entry, CEngine* engine,
                               const IPlaceableTransform& river, S_FRAME_WINDOW& arena,
                               CRenderGraphContext* context, const S_TERRAIN_DRAW_RECORD& riverFrameData,
                               std::uint32_t value);

} // namespace wexo::impl_qhgl
