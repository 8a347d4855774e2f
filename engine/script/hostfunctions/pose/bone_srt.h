// The bone record of script poses: scale with the parent index, rotation quaternion, translation.
#pragma once

#include "engine/core/math/math_types.h"

#include <cstddef>
#include <cstdint>

namespace wexo::pose {

// Three vector elements: scale x, y, z with the parent bone's index in the fourth word (negative for a
// root), the unit rotation quaternion, and the translation in the parent's space (its fourth word is
// carried along unchanged).
struct alignas(16) S_BONE_SRT {
    float m_scale[3];
    int32_t m_parent;
    qhgl::S_QUATERNION m_rotation;
    qhgl::S_VECTOR4 m_translation;
};
static_assert(sizeof(S_BONE_SRT) == 48);
static_assert(offsetof(S_BONE_SRT, m_parent) == 12);
static_assert(offsetof(S_BONE_SRT, m_rotation) == 16);
static_assert(offsetof(S_BONE_SRT, m_translation) == 32);

} // namespace wexo::pose
