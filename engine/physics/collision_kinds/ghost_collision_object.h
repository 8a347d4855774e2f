// The Ghost collision kind: an editing preview holding a copy of another collision object's debug triangles,
// moving the vertices of one control point, edge or face by an accumulated offset.
#pragma once

#include "engine/physics/collision_kinds/collision_placeable_object.h"

namespace wexo::impl_qhgl {

class CGhostCollisionPlaceableObject : public CCollisionPlaceableObject {
public:
    CGhostCollisionPlaceableObject() : CCollisionPlaceableObject(nullptr, nullptr, nullptr, 0, 0) {}
    qhgl::CCollisionObject* CreateEngineObject(qhgl::CCollisionObjectManager* manager,
                                               const qhgl::S_VECTOR4& p,
                                               const qhgl::S_QUATERNION& q) override;
    // Turns the world delta into the unscaled local frame and accumulates it; answers true.
    bool AddEditOffset(const qhgl::S_VECTOR4& worldDelta) override;
    bool Draw(CEngine* engine, ICollisionDebugDrawer* drawer) override;
    void DrawBoundingFigure(CEngine* engine, ICollisionDebugDrawer* drawer, std::uint32_t colour) override;
    void DrawShapeFigure(CEngine* engine, ICollisionDebugDrawer* drawer, std::uint32_t colour) override;
    // Moves vertex k of `positions` by the current offset when the edit rule selects it.
    void ApplyEditRule(std::uint32_t k);

    qhgl::S_VECTOR4 m_targetHalfExtents{0, 0, 0, 0};
    qhgl::S_VECTOR4 m_editOffset{0, 0, 0, 0};
    std::uint32_t m_targetId = 0;
    std::uint32_t m_targetId2 = 0;
    std::uint32_t m_operationFlag = 0;
    std::uint32_t m_triangleCount = 0;
    CObject* m_mesh = nullptr;
    float* m_positions = nullptr;
    float* m_normals = nullptr;
    std::uint32_t* m_controlIds = nullptr;
    std::uint32_t m_controlIdCount = 0;
    std::uint32_t m_targetKind = 0;

    static constexpr std::uint32_t kEdgeMode = 32;
};

} // namespace wexo::impl_qhgl
