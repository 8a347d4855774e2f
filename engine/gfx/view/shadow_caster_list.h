// The shadow-caster list of a shadow pass: its caster matrices kept inline in the display list being
// written, and the three set-ups (one split, top-down, two-sided splits) that prepare the pass's camera.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"

namespace qhgl {
class CDisplayListContext;
}

namespace wexo::impl_qhgl {

// The camera record a shadow pass draws with: 21 sixteen-byte blocks laid out as the shader camera (eye,
// axis, up, four matrices, then near, far, field of view, aspect and four extra floats).
struct S_SHADOW_PASS_CAMERA {
    qhgl::S_VECTOR4 blocks[21];
};
static_assert(sizeof(S_SHADOW_PASS_CAMERA) == 21 * 16);

inline constexpr std::uint32_t kShadowCasterMatrixBytes = 64;

class CShadowCasterListContext {
public:
    virtual ~CShadowCasterListContext() = default;
    // The owner's own preparation of the pass; false refuses the list. Without an owner there is nothing
    // to prepare.
    virtual bool BeginPass() { return true; }

    S_SHADOW_PASS_CAMERA camera{};
    // 1: one split along the first split vector; 2: top-down; 3: two-sided along the second.
    std::uint32_t mode = 0;
    qhgl::S_VECTOR4 splits[6] = {};
    // The projection axes: two across the projection direction, then the direction, each of length `size`.
    qhgl::S_VECTOR4 axes[3] = {};
    float size = 1.0f;
    std::uint32_t capacity = 0;
    std::uint32_t used = 0;
    const void* lastCaster = nullptr;
    // Per-caster 64-byte matrices inside the display list; null without casters or room.
    std::uint8_t* matrices = nullptr;
};

// Begins a list for up to `capacity` casters: the matrices are reserved as inline data of the list `writer`
// is recording, 16-byte aligned. False when the owner refuses, or when casters are asked for and the list
// cannot carry them (no writer, or more than one inline block can span).
bool BeginShadowCasterList(CShadowCasterListContext* context, qhgl::CDisplayListContext* writer,
                           std::uint32_t capacity);

// Copy `camera`, set its two extra scale floats to 1, take the mode's split vectors (A: 2, B: 4, C: 6),
// recompute the projection axes and begin the caster list.
bool SetupShadowContextA(CShadowCasterListContext* context, qhgl::CDisplayListContext* writer,
                         std::uint32_t capacity, const S_SHADOW_PASS_CAMERA& camera,
                         const qhgl::S_VECTOR4* splits);
bool SetupShadowContextB(CShadowCasterListContext* context, qhgl::CDisplayListContext* writer,
                         std::uint32_t capacity, const S_SHADOW_PASS_CAMERA& camera,
                         const qhgl::S_VECTOR4* splits);
bool SetupShadowContextC(CShadowCasterListContext* context, qhgl::CDisplayListContext* writer,
                         std::uint32_t capacity, const S_SHADOW_PASS_CAMERA& camera,
                         const qhgl::S_VECTOR4* splits);

// The axes from the mode's direction: the first split vector (mode 1), the second (mode 3), straight down
// (mode 2); a zero-length direction is taken as straight down.
void UpdateShadowProjectionAxes(CShadowCasterListContext* context);

} // namespace wexo::impl_qhgl
