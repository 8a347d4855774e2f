// Entry transforms and the statistical river entry.
#include "engine/gfx/view/draw_entry_fill.h"

namespace wexo::impl_qhgl {

void FillEntryTransform(S_ENTRY_TRANSFORM& out, const IPlaceableTransform& object) {
    object.GetTranslation(out.translation);
    object.GetRotation(out.rotation);
    object.GetScale(out.scale);
}

bool FillStatisticalRiverEntry(S_STATISTICAL_RIVER_ENTRY* entry, CEngine*, const IPlaceableTransform& river,
                               S_FRAME_WINDOW& arena, CRenderGraphContext*,
                               const S_TERRAIN_DRAW_RECORD& riverFrameData, std::uint32_t value) {
    FillEntryTransform(entry->transform, river);
    entry->value = value;
    entry->reserved = 0;
    return CopyTerrainDrawEntry(&entry->draw, riverFrameData, arena);
}

} // namespace wexo::impl_qhgl
