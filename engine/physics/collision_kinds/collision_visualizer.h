// The "CollisionVisualizer" object: two keyed tables behind reader-writer locks, a colour table by shape
// kind and display flags; and its release.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/physics/collision/collision_object.h"
#include "engine/physics/collision_kinds/collision_placeable_object.h"
#include "engine/physics/collision_kinds/ordered_tree_map.h"

namespace wexo::impl_qhgl {

class ICollisionColorTable {
public:
    virtual ~ICollisionColorTable() = default;
    virtual void GetColor(std::uint32_t* out, const qhgl::CCollisionObject* object) const = 0;
    virtual bool IsAvailable() const = 0;
};

// Colour by the engine object's shape kind.
class CDefaultCollisionColorTable final : public ICollisionColorTable {
public:
    void GetColor(std::uint32_t* out, const qhgl::CCollisionObject* object) const override;
    bool IsAvailable() const override { return true; }
};

// A map behind its holder's reader-writer lock word.
struct S_TREE_MAP_HOLDER {
    std::atomic<std::uint32_t> lock{0};
    COrderedTreeMap* map = nullptr;
};

class CCollisionVisualizerObject final : public CPlaceableObjectBase {
public:
    CCollisionVisualizerObject() = default;
    // Sets or clears mask bits; answers the new value when setting, the old value when clearing.
    std::uint32_t SetDisplayFlags(std::uint32_t mask, bool on);
    bool GetLocalBounds(CEngine* engine, qhgl::S_VECTOR4* min, qhgl::S_VECTOR4* max) override;
    bool Draw(CEngine*, ICollisionDebugDrawer*) override { return true; }
    // Gives back everything the tables and the reference array hold and frees the tables.
    void ReleaseHeld(CWorkerContext* context, CEngine* engine);

    qhgl::S_VECTOR4 m_position{0, 0, 0, 1};
    qhgl::S_QUATERNION m_rotation{0, 0, 0, 1};
    qhgl::S_VECTOR4 m_scale{1, 1, 1, 0};
    S_TREE_MAP_HOLDER* m_displaysets = nullptr;      // values: framework objects
    S_TREE_MAP_HOLDER* m_collisionObjects = nullptr; // keys and values: engine collision objects
    CDefaultCollisionColorTable m_colorTable;
    std::uint32_t m_displayFlags = 0xFFFFFFFFu;
    qhgl::CCollisionObject** m_engineReferences = nullptr;
    std::uint32_t m_engineReferenceCount = 0;
    CObject* m_heldObject = nullptr;
};

} // namespace wexo::impl_qhgl
