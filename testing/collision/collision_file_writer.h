// Writer of collision data files ("OC1G"): primitive lists, or one mesh or hull block.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math/math_types.h"

namespace qhgl::test {

struct S_COLLISION_FILE_PRIMITIVE {
    std::uint8_t type; // 0 box, 1 sphere, 2 cylinder, 3 capsule; other values write a type byte only
    S_VECTOR4 centre;
    S_VECTOR4 axis[3]; // box axes; axis[0] is the cylinder and capsule axis
    S_VECTOR4 halfExtents;
    float radius;
    float halfLength;
};

// version, content byte and body distance as stored; the total size is filled in.
std::vector<std::uint8_t>
WriteCollisionPrimitiveFile(const std::vector<S_COLLISION_FILE_PRIMITIVE>& primitives,
                            std::uint32_t version = 50, std::int8_t bodyDistance = 0);
// content 1 (mesh) or 2 (hull) around one data block.
std::vector<std::uint8_t> WriteCollisionBlockFile(std::uint8_t content,
                                                  const std::vector<std::uint8_t>& block,
                                                  std::uint32_t version = 50);

} // namespace qhgl::test
