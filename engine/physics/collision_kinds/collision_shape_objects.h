// The simple collision shape kinds: Box, Sphere, Capsule, Point, Line and Prism placeables, each fixing its
// engine shape, scale mapping, bounds, ray and frustum tests, control points and debug geometry.
#pragma once

#include <cstdint>

#include "engine/physics/collision_kinds/collision_placeable_object.h"

namespace wexo::impl_qhgl {

// Corner ids: 0 (+1,-1,+1) 1 (+1,-1,-1) 2 (-1,-1,-1) 3 (-1,-1,+1) 4 (+1,+1,+1) 5 (+1,+1,-1) 6 (-1,+1,-1)
// 7 (-1,+1,+1).
extern const float kBoxCornerSigns[8][3];
// The 12 unit-box triangles (36 vertices) and the corner id of each vertex.
extern const float kUnitBoxTriangles[108];
extern const std::uint32_t kUnitBoxCornerIds[36];

inline constexpr float kPointSphereRadius = 20.0f;
inline constexpr float kLineTubeRadius = 5.0f;
inline constexpr std::uint32_t kLineRingPoints = 32;

class CBoxCollisionPlaceableObject : public CCollisionPlaceableObject {
public:
    using CCollisionPlaceableObject::CCollisionPlaceableObject;
    qhgl::CCollisionObject* CreateEngineObject(qhgl::CCollisionObjectManager* manager,
                                               const qhgl::S_VECTOR4& p,
                                               const qhgl::S_QUATERNION& q) override;
    bool GetLocalBounds(CEngine* engine, qhgl::S_VECTOR4* min, qhgl::S_VECTOR4* max) override;
    bool IsHitRay(CEngine* engine, qhgl::S_VECTOR4* hitPoint, qhgl::S_VECTOR4* hitNormal,
                  const qhgl::S_RAY& ray) override;
    bool IsInFrustum(CEngine* engine, const qhgl::S_FRUSTUM& frustum) override;
    bool PickControlPoint(S_CONTROL_PICK* out, CEngine* engine, const qhgl::S_RAY& ray, std::uint32_t mode,
                          float pickDiameter) override;
    bool Draw(CEngine* engine, ICollisionDebugDrawer* drawer) override;
    void DrawBoundingFigure(CEngine* engine, ICollisionDebugDrawer* drawer, std::uint32_t colour) override;
    void DrawShapeFigure(CEngine* engine, ICollisionDebugDrawer* drawer, std::uint32_t colour) override;
    // A new unit-box triangle mesh; the caller receives its creation reference.
    CObject* GetDebugMesh(CEngine* engine) override;
    void GetVertexControlIds(std::uint32_t* out) const override;
    std::uint32_t GetVertexControlIdCount() const override { return 36; }
    void BuildDebugTriangles(CEngine* engine, float* positions, float* normals, std::uint32_t count) override;
    std::uint32_t GetDebugTriangleCount() const override { return 12; }
    qhgl::S_ORIENTED_BOX WorldBox() const;
};

class CSphereCollisionPlaceableObject : public CCollisionPlaceableObject {
public:
    CSphereCollisionPlaceableObject(float radius);
    ~CSphereCollisionPlaceableObject() override;
    qhgl::CCollisionObject* CreateEngineObject(qhgl::CCollisionObjectManager* manager,
                                               const qhgl::S_VECTOR4& p,
                                               const qhgl::S_QUATERNION& q) override;
    void SetWorldScale(const qhgl::S_VECTOR4& s) override;
    bool GetLocalBounds(CEngine* engine, qhgl::S_VECTOR4* min, qhgl::S_VECTOR4* max) override;
    bool IsHitRay(CEngine* engine, qhgl::S_VECTOR4* hitPoint, qhgl::S_VECTOR4* hitNormal,
                  const qhgl::S_RAY& ray) override;
    bool IsInFrustum(CEngine* engine, const qhgl::S_FRUSTUM& frustum) override;
    bool Draw(CEngine* engine, ICollisionDebugDrawer* drawer) override;
    void DrawBoundingFigure(CEngine* engine, ICollisionDebugDrawer* drawer, std::uint32_t colour) override;
    void DrawShapeFigure(CEngine* engine, ICollisionDebugDrawer* drawer, std::uint32_t colour) override;
    qhgl::S_SPHERE EngineSphere() const;
};

class CCapsuleCollisionPlaceableObject : public CCollisionPlaceableObject {
public:
    CCapsuleCollisionPlaceableObject(float radius, float halfHeight);
    qhgl::CCollisionObject* CreateEngineObject(qhgl::CCollisionObjectManager* manager,
                                               const qhgl::S_VECTOR4& p,
                                               const qhgl::S_QUATERNION& q) override;
    void SetWorldScale(const qhgl::S_VECTOR4& s) override;
    bool GetLocalBounds(CEngine* engine, qhgl::S_VECTOR4* min, qhgl::S_VECTOR4* max) override;
    bool IsHitRay(CEngine* engine, qhgl::S_VECTOR4* hitPoint, qhgl::S_VECTOR4* hitNormal,
                  const qhgl::S_RAY& ray) override;
    bool IsInFrustum(CEngine* engine, const qhgl::S_FRUSTUM& frustum) override;
    bool Draw(CEngine* engine, ICollisionDebugDrawer* drawer) override;
    void DrawBoundingFigure(CEngine* engine, ICollisionDebugDrawer* drawer, std::uint32_t colour) override;
    void DrawShapeFigure(CEngine* engine, ICollisionDebugDrawer* drawer, std::uint32_t colour) override;
    qhgl::S_CAPSULE EngineCapsule() const;
    qhgl::S_CAPSULE WorldCapsule() const;
};

class CPointCollisionPlaceableObject : public CCollisionPlaceableObject {
public:
    CPointCollisionPlaceableObject() : CCollisionPlaceableObject(nullptr, nullptr, nullptr, 0, 0) {}
    qhgl::CCollisionObject* CreateEngineObject(qhgl::CCollisionObjectManager* manager,
                                               const qhgl::S_VECTOR4& p,
                                               const qhgl::S_QUATERNION& q) override;
    void SetWorldScale(const qhgl::S_VECTOR4& s) override;
    bool GetLocalBounds(CEngine* engine, qhgl::S_VECTOR4* min, qhgl::S_VECTOR4* max) override;
    bool IsHitRay(CEngine* engine, qhgl::S_VECTOR4* hitPoint, qhgl::S_VECTOR4* hitNormal,
                  const qhgl::S_RAY& ray) override;
    bool IsInFrustum(CEngine* engine, const qhgl::S_FRUSTUM& frustum) override;
    bool Draw(CEngine* engine, ICollisionDebugDrawer* drawer) override;
    void DrawBoundingFigure(CEngine* engine, ICollisionDebugDrawer* drawer, std::uint32_t colour) override;
    void DrawShapeFigure(CEngine* engine, ICollisionDebugDrawer* drawer, std::uint32_t colour) override;
    qhgl::S_SPHERE GetEngineSphere() const;
    qhgl::S_SPHERE GetWorldSphere() const;
};

class CLineCollisionPlaceableObject : public CCollisionPlaceableObject {
public:
    CLineCollisionPlaceableObject() : CCollisionPlaceableObject(nullptr, nullptr, nullptr, 0, 0) {}
    qhgl::CCollisionObject* CreateEngineObject(qhgl::CCollisionObjectManager* manager,
                                               const qhgl::S_VECTOR4& p,
                                               const qhgl::S_QUATERNION& q) override;
    // Takes copies of both arrays, computes the point bounds and builds the tube mesh; false on failure
    // (allocation, or the mesh could not be made).
    bool SetArrays(CEngine* engine, CWorkerContext* context, const float* points,
                   std::uint32_t pointFloatCount, const std::uint32_t* segments, std::uint32_t indexCount);
    // Frees the arrays and drops the mesh (release path).
    void ReleaseArrays(CEngine* engine, CWorkerContext* context);
    CObject* RebuildMesh(CEngine* engine, CWorkerContext* context = nullptr);
    void SetWorldScale(const qhgl::S_VECTOR4& s) override;
    bool GetLocalBounds(CEngine* engine, qhgl::S_VECTOR4* min, qhgl::S_VECTOR4* max) override;
    bool IsHitRay(CEngine* engine, qhgl::S_VECTOR4* hitPoint, qhgl::S_VECTOR4* hitNormal,
                  const qhgl::S_RAY& ray) override;
    bool IsInFrustum(CEngine* engine, const qhgl::S_FRUSTUM& frustum) override;
    bool PickControlPoint(S_CONTROL_PICK* out, CEngine* engine, const qhgl::S_RAY& ray, std::uint32_t mode,
                          float pickDiameter) override;
    bool Draw(CEngine* engine, ICollisionDebugDrawer* drawer) override;
    void DrawBoundingFigure(CEngine* engine, ICollisionDebugDrawer* drawer, std::uint32_t colour) override;
    void DrawShapeFigure(CEngine* engine, ICollisionDebugDrawer* drawer, std::uint32_t colour) override;
    CObject* GetDebugMesh(CEngine*) override { return m_mesh; }
    void GetVertexControlIds(std::uint32_t* out) const override;
    std::uint32_t GetVertexControlIdCount() const override { return m_indexCount * 96; }
    void BuildDebugTriangles(CEngine* engine, float* positions, float* normals, std::uint32_t count) override;
    std::uint32_t GetDebugTriangleCount() const override { return m_indexCount * 32; }
    qhgl::S_ORIENTED_BOX LineBox() const;
    // Writes the tube of every segment (positions, normals and ids, each optional).
    void BuildTube(const qhgl::S_VECTOR4& worldScale, float* positions, float* normals,
                   std::uint32_t* ids) const;

    std::uint32_t m_pointFloatCount = 0;
    std::uint32_t m_indexCount = 0;
    float* m_points = nullptr;
    std::uint32_t* m_segments = nullptr;
    CObject* m_mesh = nullptr;
    std::uint32_t* m_controlIds = nullptr;
    qhgl::S_VECTOR4 m_pointsMin{0, 0, 0, 0};
    qhgl::S_VECTOR4 m_pointsMax{0, 0, 0, 0};
    float m_radius = kLineTubeRadius;
};

class CPrismCollisionPlaceableObject : public CCollisionPlaceableObject {
public:
    explicit CPrismCollisionPlaceableObject(float height)
        : CCollisionPlaceableObject(nullptr, nullptr, nullptr, 0, 0), m_height(height) {}
    qhgl::CCollisionObject* CreateEngineObject(qhgl::CCollisionObjectManager* manager,
                                               const qhgl::S_VECTOR4& p,
                                               const qhgl::S_QUATERNION& q) override;
    // Takes a copy of the points and sizes the control-id array; false when allocation fails.
    bool SetArrays(CEngine* engine, const float* points, std::uint32_t pointFloatCount);
    // Makes the solid mesh (required) and the wireframe (optional); false when the solid mesh fails.
    bool CreateMeshes(CEngine* engine, CWorkerContext* context);
    void ReleaseArrays(CEngine* engine, CWorkerContext* context);
    void SetWorldScale(const qhgl::S_VECTOR4& s) override;
    bool GetLocalBounds(CEngine* engine, qhgl::S_VECTOR4* min, qhgl::S_VECTOR4* max) override;
    bool IsHitRay(CEngine* engine, qhgl::S_VECTOR4* hitPoint, qhgl::S_VECTOR4* hitNormal,
                  const qhgl::S_RAY& ray) override;
    bool IsInFrustum(CEngine* engine, const qhgl::S_FRUSTUM& frustum) override;
    bool PickControlPoint(S_CONTROL_PICK* out, CEngine* engine, const qhgl::S_RAY& ray, std::uint32_t mode,
                          float pickDiameter) override;
    bool Draw(CEngine* engine, ICollisionDebugDrawer* drawer) override;
    void DrawBoundingFigure(CEngine* engine, ICollisionDebugDrawer* drawer, std::uint32_t colour) override;
    void DrawShapeFigure(CEngine* engine, ICollisionDebugDrawer* drawer, std::uint32_t colour) override;
    CObject* GetDebugMesh(CEngine*) override { return m_mesh; }
    void GetVertexControlIds(std::uint32_t* out) const override;
    std::uint32_t GetVertexControlIdCount() const override {
        return m_pointFloatCount >= 3 ? m_pointFloatCount * 4 - 12 : 0;
    }
    void BuildDebugTriangles(CEngine* engine, float* positions, float* normals, std::uint32_t count) override;
    std::uint32_t GetDebugTriangleCount() const override { return GetVertexControlIdCount() / 3; }
    bool GetWorldPoint(qhgl::S_VECTOR4* out, std::uint32_t index, bool base) const;
    // Walls and caps: writes up to `maxTriangles` triangles; answers how many were written.
    std::uint32_t BuildSolid(float* positions, float* normals, std::uint32_t* ids,
                             std::uint32_t maxTriangles) const;
    qhgl::S_ORIENTED_BOX BoundsBox(CEngine* engine, bool scaleHalfExtents) const;

    float m_height = 1.0f;
    std::uint32_t m_pointFloatCount = 0;
    qhgl::S_VECTOR4 m_scaleCopy{1, 1, 1, 0};
    CObject* m_mesh = nullptr;
    CObject* m_wireMesh = nullptr;
    std::uint32_t* m_controlIds = nullptr;
    float* m_points = nullptr;
};

} // namespace wexo::impl_qhgl
