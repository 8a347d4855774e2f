// The reflection pass node's light choice and view-space light direction.
#include "engine/gfx/rendergraph/nodes/reflection_pass_values.h"

namespace wexo::impl_qhgl {

std::int32_t SelectReflectionLight(const S_REFLECTION_LIGHT* lights, std::uint32_t count,
                                   std::uint8_t lightGroupId) {
    const std::uint32_t own = 1u << ((lightGroupId - 1u) & 31u);
    for (std::uint32_t i = 0; lights != nullptr && i < count; ++i) {
        if (lights[i].kind == 1 && (lights[i].groupMask & ~own) == 0 && lights[i].hasReflectionResources) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

void ToViewSpaceDirection(const float (&d)[4], const float (&view)[4][4], float (&out)[4]) {
    for (int c = 0; c < 3; ++c) {
        out[c] = d[0] * view[0][c] + d[1] * view[1][c] + d[2] * view[2][c];
    }
    out[3] = d[3];
}

} // namespace wexo::impl_qhgl
