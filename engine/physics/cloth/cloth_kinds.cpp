// The creators of the further cloth kinds that sets use.
#include "engine/physics/cloth/cloth_kinds.h"

namespace qhgl {

namespace {

S_CLOTH_KIND_CREATORS g_creators;

} // namespace

void SetClothKindCreators(const S_CLOTH_KIND_CREATORS* creators) {
    g_creators = creators != nullptr ? *creators : S_CLOTH_KIND_CREATORS{};
}

const S_CLOTH_KIND_CREATORS& GetClothKindCreators() {
    return g_creators;
}

} // namespace qhgl
