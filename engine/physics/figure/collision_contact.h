// Contact records filled by the contact-point generators, the packed feature word, and the flip applied
// when the collision world swapped a pair.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/physics/figure/figure_math.h"

namespace qhgl {

// bits 0-7 class, bits 8-63 index (layout per figure kind).
using ContactFeatureId = std::uint64_t;

enum E_CONTACT_FEATURE_CLASS : std::uint8_t {
    E_CONTACT_FEATURE_FACE = 0,
    E_CONTACT_FEATURE_EDGE = 1,
    E_CONTACT_FEATURE_VERTEX = 2,
    E_CONTACT_FEATURE_HEIGHTFIELD_TRIANGLE = 3,
    E_CONTACT_FEATURE_END_DISC = 4,
    E_CONTACT_FEATURE_TRIANGLE_VERTICES = 5,
    E_CONTACT_FEATURE_MESH_OFF_FACE = 6,
};

struct S_COLLISION_CONTACT {
    S_VECTOR4 pointOnFirst;
    S_VECTOR4 pointOnSecond;
    S_VECTOR4 normal; // from the first figure toward the second
    ContactFeatureId firstFeature;
    ContactFeatureId secondFeature;
};
static_assert(sizeof(S_COLLISION_CONTACT) == 64);
static_assert(offsetof(S_COLLISION_CONTACT, firstFeature) == 48);

struct S_COLLISION_CONTACT_SET {
    static constexpr int kCapacity = 4;
    S_COLLISION_CONTACT records[kCapacity];
    std::int32_t count;
    std::uint8_t reserved;
    std::uint8_t hasContact;
};

inline std::uint8_t ContactFeatureClass(ContactFeatureId id) {
    return static_cast<std::uint8_t>(id & 0xFFu);
}

// Exchanges the two points and the two feature words and flips the sign bits of the normal's x, y, z.
void FlipCollisionContact(S_COLLISION_CONTACT* contact);

// Keeps only bits 0-21 of a vertex word (class 2); other classes are returned unchanged.
ContactFeatureId TrimVertexFeature(ContactFeatureId id);

} // namespace qhgl
