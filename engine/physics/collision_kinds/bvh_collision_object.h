// The BVH collision kind: a static triangle-mesh collision shape whose mesh data comes from a loaded BVH
// file resource, and the display-set object it holds.
#pragma once

#include "engine/physics/collision_kinds/collision_placeable_object.h"

namespace wexo::impl_qhgl {

class CBVHCollisionPlaceableObject : public CCollisionPlaceableObject {
public:
    CBVHCollisionPlaceableObject(const qhgl::S_VECTOR4& position, const qhgl::S_QUATERNION& rotation,
                                 const qhgl::S_VECTOR4& scale, CObject* displayset);
    qhgl::CCollisionObject* CreateEngineObject(qhgl::CCollisionObjectManager* manager,
                                               const qhgl::S_VECTOR4& p,
                                               const qhgl::S_QUATERNION& q) override;
    void SetWorldScale(const qhgl::S_VECTOR4& s) override;
    bool GetLocalBounds(CEngine* engine, qhgl::S_VECTOR4* min, qhgl::S_VECTOR4* max) override;
    bool IsHitRay(CEngine* engine, qhgl::S_VECTOR4* hitPoint, qhgl::S_VECTOR4* hitNormal,
                  const qhgl::S_RAY& ray) override;
    bool IsInFrustum(CEngine* engine, const qhgl::S_FRUSTUM& frustum) override;
    bool Draw(CEngine*, ICollisionDebugDrawer*) override { return true; }
    void DrawBoundingFigure(CEngine* engine, ICollisionDebugDrawer* drawer, std::uint32_t colour) override;
    void DrawShapeFigure(CEngine*, ICollisionDebugDrawer*, std::uint32_t) override {}
    // The mesh figure of the resource's data with identity placement; false without a resource.
    bool GetMeshFigure(qhgl::S_TRIANGLE_MESH* out) const;

    // The loaded resource object (its first word is the mesh data); not counted here.
    void* m_bvhResource = nullptr;
    CObject* m_displayset = nullptr;
};

} // namespace wexo::impl_qhgl
