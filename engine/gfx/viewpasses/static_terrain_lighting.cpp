// The static terrain lighting step's light walk and light-map values.
#include "engine/gfx/viewpasses/static_terrain_lighting.h"

#include <algorithm>

namespace wexo::impl_qhgl {

void ResetLightMapValues(S_LIGHT_MAP_VALUES* values) {
    for (int i = 0; i < 8; ++i) {
        // Colours 2, 4 and 6 (indexes 1, 3 and 5) rest white, the others black; alpha 1 throughout.
        const float rest = i == 1 || i == 3 || i == 5 ? 1.0f : 0.0f;
        values->colours[i][0] = rest;
        values->colours[i][1] = rest;
        values->colours[i][2] = rest;
        values->colours[i][3] = 1.0f;
    }
    values->nearDistance = 32000.0f;
    values->farDistance = 32000.0f;
    values->density = 0.0f;
    values->further[0] = 1.0f;
    values->allowed = true;
}

void ApplyLightMapBlock(S_LIGHT_MAP_VALUES* values, const S_LIGHT_MAP_BLOCK& block, bool allowed,
                        bool drawPath1) {
    values->allowed = allowed;
    values->drawPath1 = drawPath1;
    if ((block.flags & 0x2u) != 0) {
        return;
    }
    for (int i = 0; i < 8; ++i) {
        values->colours[i][0] = block.colours[i][0];
        values->colours[i][1] = block.colours[i][1];
        values->colours[i][2] = block.colours[i][2];
        values->colours[i][3] = 1.0f;
    }
    values->nearDistance = block.nearDistance;
    values->farDistance = block.farDistance;
    // A NaN transparency gives density 0.
    const float density = 1.0f - block.transparency;
    values->density = density > 0.0f ? std::min(density, 1.0f) : 0.0f;
    values->further[0] = block.further[0];
    values->further[1] = block.further[1];
}

std::uint32_t CountTerrainLightWalk(const S_TERRAIN_LIGHT_ENTRY* entries, std::uint32_t count) {
    std::uint32_t walked = 0;
    for (; entries != nullptr && walked < count; ++walked) {
        if (entries[walked].hasRecord && entries[walked].kind != 1) {
            break;
        }
    }
    return walked;
}

} // namespace wexo::impl_qhgl
