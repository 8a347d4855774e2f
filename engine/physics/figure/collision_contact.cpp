// Contact record helpers.
#include "engine/physics/figure/collision_contact.h"

#include <cstring>
#include <utility>

namespace qhgl {

namespace {
float FlipSign(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits ^= 0x80000000u;
    std::memcpy(&v, &bits, sizeof bits);
    return v;
}
} // namespace

void FlipCollisionContact(S_COLLISION_CONTACT* contact) {
    std::swap(contact->pointOnFirst, contact->pointOnSecond);
    std::swap(contact->firstFeature, contact->secondFeature);
    contact->normal.x = FlipSign(contact->normal.x);
    contact->normal.y = FlipSign(contact->normal.y);
    contact->normal.z = FlipSign(contact->normal.z);
}

ContactFeatureId TrimVertexFeature(ContactFeatureId id) {
    if (ContactFeatureClass(id) == E_CONTACT_FEATURE_VERTEX) {
        return id & 0x3FFFFFull;
    }
    return id;
}

} // namespace qhgl
