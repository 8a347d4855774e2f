// Contact record helpers.
#include "engine/physics/figure/collision_contact.h"

#include <utility>

#include "engine/physics/figure/figure_math.h"

namespace qhgl {

void FlipCollisionContact(S_COLLISION_CONTACT* contact) {
    std::swap(contact->pointOnFirst, contact->pointOnSecond);
    std::swap(contact->firstFeature, contact->secondFeature);
    fig::FlipNormal(&contact->normal);
}

ContactFeatureId TrimVertexFeature(ContactFeatureId id) {
    if (ContactFeatureClass(id) == E_CONTACT_FEATURE_VERTEX) {
        return id & 0x3FFFFFull;
    }
    return id;
}

} // namespace qhgl
