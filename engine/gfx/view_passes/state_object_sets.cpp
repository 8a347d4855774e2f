// Cached state-object sets.
#include "engine/gfx/view_passes/state_object_sets.h"

namespace wexo::impl_qhgl {

bool GetOrBuildStateObjectSet(S_STATE_OBJECT_SET_CACHE* cache, void* ownerAllocator, std::uint32_t key) {
    if (key == 0)
        return true;
    if (cache == nullptr || key >= cache->slotCount)
        return false;
    if (cache->slots[key] != nullptr)
        return true;
    const S_STATE_OBJECT_SOURCE* source = cache->source;
    if (source == nullptr)
        return true;
    S_STATE_OBJECT_SET* set =
        cache->create != nullptr ? cache->create(source->count, ownerAllocator) : nullptr;
    if (set == nullptr || set->count < source->count)
        return false;
    for (std::uint32_t i = 0; i < source->count; ++i) {
        const std::uint32_t index = cache->indexPairs != nullptr ? cache->indexPairs[2 * i] : i;
        // An index outside the source leaves its place empty rather than reading past the list.
        set->items[i] = index < source->count ? source->items[index] : nullptr;
    }
    cache->slots[key] = set;
    return true;
}

} // namespace wexo::impl_qhgl
