// Device state switches of the view passes, recorded only when they differ from the device's recorded state,
// and the six clip planes of a view setting.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"

namespace qhgl {
class CGraphicsDevice;
}

namespace wexo::impl_qhgl {

// Command 23 with the byte as argument.
void RecordAlphaTestEnable(qhgl::CGraphicsDevice* device, std::uint8_t on);
// Command 6 with the byte as argument.
void RecordDepthWriteEnable(qhgl::CGraphicsDevice* device, std::uint8_t on);
// Command 36 and the mask word (one 4-bit group per plane 0-7).
void RecordClipPlaneMask(qhgl::CGraphicsDevice* device, std::uint32_t mask);
// Command 37 with the plane index as argument and the four floats; nothing when equal to the cached plane.
void RecordClipPlane(qhgl::CGraphicsDevice* device, std::uint32_t index, const float (&plane)[4]);

// Command 21 with the switch as argument.
void RecordDepthTestEnable(qhgl::CGraphicsDevice* device, std::uint8_t on);
// Command 11 with the target in bits 16-23 and the switch above it; targets outside 0-7 do nothing.
void RecordBlendEnable(qhgl::CGraphicsDevice* device, std::uint32_t target, std::uint8_t on);
// Command 10 with argument 255 and the mode word, for all eight targets; nothing when every target has it.
void RecordBlendModeAllTargets(qhgl::CGraphicsDevice* device, std::uint32_t mode);
// The stencil test switch, recorded only when it differs from the device's recorded value (the stencil
// function, operations and write mask have their recorders in the view passes' helpers).
void RecordStencilEnable(qhgl::CGraphicsDevice* device, std::uint8_t on);
// Command 4: the mask (bits 0-3 colour, 4 depth, 5 stencil) and the stencil byte as argument, then the colour
// word and the depth value. Always recorded: a clear is work, not state.
void RecordClear(qhgl::CGraphicsDevice* device, std::uint32_t mask, std::uint32_t colour, float depth,
                 std::uint32_t stencil);

// The device mask of a view setting's six enable bits: bit i moves to bit 4i + 1 (group value 2).
constexpr std::uint32_t BuildClipPlaneDeviceMask(std::uint32_t enableBits) {
    std::uint32_t mask = 0;
    for (std::uint32_t i = 0; i < 6; ++i) {
        if ((enableBits >> i & 1u) != 0) {
            mask |= 1u << (4 * i + 1);
        }
    }
    return mask;
}

// The six clip planes of a view setting: enable bits 0-5 for the planes +X, -X, +Y, -Y, +Z, -Z at their
// distances. With any bit set every plane i becomes (n, -distance) for its axis normal n, taken into view
// space with the inverse of the view camera's transform, `viewToWorld` (row vectors: p_world = p_view x M,
// so a plane maps as M x plane), and set as device plane i; then the device mask is recorded (0 when no bit
// is set).
void ApplyViewSettingClipPlanes(qhgl::CGraphicsDevice* device, std::uint32_t enableBits,
                                const float (&distances)[6], const qhgl::S_MATRIX& viewToWorld);

} // namespace wexo::impl_qhgl
