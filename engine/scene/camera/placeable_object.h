// The root of the placeable objects' class tree: an operation table and no data. Camera and location
// objects derive from it; the placeable operations themselves belong to the placeable kinds.
#pragma once

namespace wexo::impl_qhgl {

class CPlaceableObject {
public:
    CPlaceableObject() = default;
    virtual ~CPlaceableObject() = default;
    CPlaceableObject(const CPlaceableObject&) = delete;
    CPlaceableObject& operator=(const CPlaceableObject&) = delete;
};

} // namespace wexo::impl_qhgl
