// Box, Sphere, Capsule, Point, Line and Prism collision placeables.
#include "engine/physics/collision_kinds/collision_shape_objects.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/math/quaternion.h"
#include "engine/framework/engine.h"
#include "engine/physics/collision_kinds/collision_debug_mesh.h"
#include "engine/physics/collision_kinds/collision_kind_hashes.h"
#include "engine/physics/collision_kinds/internal/kind_math.h"
#include "engine/physics/figure/ray_queries.h"

namespace wexo::impl_qhgl {

using namespace kmath;
using qhgl::S_ORIENTED_BOX;
using qhgl::S_QUATERNION;
using qhgl::S_VECTOR4;

const float kBoxCornerSigns[8][3] = {{1, -1, 1}, {1, -1, -1}, {-1, -1, -1}, {-1, -1, 1},
                                     {1, 1, 1},  {1, 1, -1},  {-1, 1, -1},  {-1, 1, 1}};

const float kUnitBoxTriangles[108] = {
    1,  1,  1,  1,  -1, 1,  1,  -1, -1, 1,  1,  1,  1,  -1, -1, 1,  1,  -1, // +X
    1,  1,  -1, 1,  -1, -1, -1, -1, -1, 1,  1,  -1, -1, -1, -1, -1, 1,  -1, // -Z
    -1, 1,  -1, -1, -1, -1, -1, -1, 1,  -1, 1,  -1, -1, -1, 1,  -1, 1,  1,  // -X
    -1, 1,  1,  -1, -1, 1,  1,  -1, 1,  -1, 1,  1,  1,  -1, 1,  1,  1,  1,  // +Z
    1,  1,  1,  1,  1,  -1, -1, 1,  -1, 1,  1,  1,  -1, 1,  -1, -1, 1,  1,  // +Y
    1,  -1, 1,  -1, -1, 1,  -1, -1, -1, 1,  -1, 1,  -1, -1, -1, 1,  -1, -1, // -Y
};
const std::uint32_t kUnitBoxCornerIds[36] = {4, 0, 1, 4, 1, 5, 5, 1, 2, 5, 2, 6, 6, 2, 3, 6, 3, 7,
                                             7, 3, 0, 7, 0, 4, 4, 5, 6, 4, 6, 7, 0, 3, 2, 0, 2, 1};

namespace {

S_ORIENTED_BOX MakeBox(const S_VECTOR4& centre, const S_QUATERNION& q, const S_VECTOR4& half) {
    S_ORIENTED_BOX box{};
    box.centre = WithW1(centre);
    box.axis[0] = Rotate(q, V(1, 0, 0));
    box.axis[1] = Rotate(q, V(0, 1, 0));
    box.axis[2] = Rotate(q, V(0, 0, 1));
    box.halfExtents = WithW0(half);
    return box;
}

qhgl::S_RAY UnitRay(const qhgl::S_RAY& ray) {
    return qhgl::S_RAY{WithW1(ray.origin), NormalizeKeepWByReciprocal(WithW0(ray.direction))};
}

// A figure's answer to a ray as the kinds report it: the ray's direction made unit first, the hit point as a
// point (w 1), the normal as the figure gives it.
template <class TFigure, class TRaycast>
bool HitByRay(TRaycast raycast, const TFigure& figure, const qhgl::S_RAY& ray, S_VECTOR4* hitPoint,
              S_VECTOR4* hitNormal) {
    const qhgl::S_RAY r = UnitRay(ray);
    S_VECTOR4 point{};
    S_VECTOR4 normal{};
    if (!raycast(&point, &normal, &figure, &r)) {
        return false;
    }
    *hitPoint = WithW1(point);
    *hitNormal = normal;
    return true;
}

qhgl::S_MATRIX WorldMatrix(const S_VECTOR4& scale, const S_QUATERNION& q, const S_VECTOR4& position) {
    qhgl::S_MATRIX m{};
    m.r[0] = ScaleKeepW(Rotate(q, V(1, 0, 0)), scale.x);
    m.r[1] = ScaleKeepW(Rotate(q, V(0, 1, 0)), scale.y);
    m.r[2] = ScaleKeepW(Rotate(q, V(0, 0, 1)), scale.z);
    m.r[3] = WithW1(position);
    return m;
}

S_VECTOR4 TransformPoint(const qhgl::S_MATRIX& m, const S_VECTOR4& p) {
    return WithW1(AddKeepW(
        AddKeepW(AddKeepW(ScaleKeepW(m.r[0], p.x), ScaleKeepW(m.r[1], p.y)), ScaleKeepW(m.r[2], p.z)),
        m.r[3]));
}

// A ray taken into a frame of (scale, rotation, position): origin and direction in local units.
struct S_LOCAL_RAY {
    S_VECTOR4 origin;
    S_VECTOR4 direction;
};

S_LOCAL_RAY ToLocal(const qhgl::S_RAY& ray, const S_VECTOR4& scale, const S_QUATERNION& q,
                    const S_VECTOR4& pos) {
    const S_QUATERNION inverse = QConj(q);
    S_LOCAL_RAY out{};
    out.origin = WithW1(DivideKeepW(Rotate(inverse, SubtractW0(ray.origin, pos)), scale));
    out.direction = WithW0(DivideKeepW(Rotate(inverse, WithW0(ray.direction)), scale));
    return out;
}

// Parameter of the ray point nearest to p (t >= 0) and the distance between them.
float RayPointDistance(const S_LOCAL_RAY& ray, const S_VECTOR4& p, float* t) {
    const float dd = Vector3Dot(ray.direction, ray.direction);
    float s = dd > 0.0f ? Vector3Dot(SubtractW0(p, ray.origin), ray.direction) / dd : 0.0f;
    if (s < 0.0f) {
        s = 0.0f;
    }
    *t = s;
    return Vector3Length(SubtractW0(p, AddKeepW(ray.origin, ScaleKeepW(ray.direction, s))));
}

// Closest point of the segment a-b to the ray: segment parameter u (0..1), the point and its distance.
float RaySegmentDistance(const S_LOCAL_RAY& ray, const S_VECTOR4& a, const S_VECTOR4& b, float* u, float* t,
                         S_VECTOR4* point) {
    const S_VECTOR4 e = SubtractW0(b, a);
    const S_VECTOR4 r = SubtractW0(a, ray.origin);
    const float ee = Vector3Dot(e, e);
    const float dd = Vector3Dot(ray.direction, ray.direction);
    const float ed = Vector3Dot(e, ray.direction);
    const float denom = ee * dd - ed * ed;
    float s = 0.0f;
    if (denom > 0.0f) {
        s = (ed * Vector3Dot(r, ray.direction) - dd * Vector3Dot(r, e)) / denom;
    }
    s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    S_VECTOR4 onSegment = WithW1(AddKeepW(a, ScaleKeepW(e, s)));
    float tt = 0.0f;
    RayPointDistance(ray, onSegment, &tt);
    // Refine the segment parameter for the clamped ray point.
    const S_VECTOR4 onRay = AddKeepW(ray.origin, ScaleKeepW(ray.direction, tt));
    if (ee > 0.0f) {
        s = Vector3Dot(SubtractW0(onRay, a), e) / ee;
        s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
        onSegment = WithW1(AddKeepW(a, ScaleKeepW(e, s)));
    }
    const float distance = RayPointDistance(ray, onSegment, &tt);
    *u = s;
    *t = tt;
    *point = onSegment;
    return distance;
}

void TriangleNormal(const float* a, const float* b, const float* c, bool normalise, float* out) {
    const S_VECTOR4 va = V(a[0], a[1], a[2]);
    const S_VECTOR4 vb = V(b[0], b[1], b[2]);
    const S_VECTOR4 vc = V(c[0], c[1], c[2]);
    S_VECTOR4 n = Vector3Cross(SubtractW0(va, vc), SubtractW0(vb, vc));
    if (normalise) {
        n = NormalizeKeepWByReciprocal(n);
    }
    for (int v = 0; v < 3; ++v) {
        out[v * 3 + 0] = n.x;
        out[v * 3 + 1] = n.y;
        out[v * 3 + 2] = n.z;
    }
}

void WriteVertex(float* out, const S_VECTOR4& p) {
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

float DebugPointSize(ICollisionDebugDrawer* drawer, std::uint32_t* flags = nullptr) {
    float size = 0.0f;
    std::uint32_t f = 0;
    if (drawer == nullptr || !drawer->GetDebugSettings(&size, &f)) {
        size = 0.0f;
        f = 0;
    }
    if (flags != nullptr) {
        *flags = f;
    }
    return size;
}

template <typename T> T* AllocateArray(CEngine* engine, std::uint64_t count) {
    if (count == 0) {
        return nullptr;
    }
    return static_cast<T*>(engine->GetObjectAllocator()->AllocateCleared(count * sizeof(T), &kFrameworkTag));
}

void FreeArray(CEngine* engine, void* block) {
    if (block != nullptr) {
        engine->GetObjectAllocator()->Free(block);
    }
}

qhgl::CCollisionObject* NewUnitBox(qhgl::CCollisionObjectManager* manager) {
    qhgl::S_BOX_DESC desc{V(0, 0, 0, 1), {V(1, 0, 0), V(0, 1, 0), V(0, 0, 1)}, V(1, 1, 1)};
    return manager->CreateBox(&desc);
}

} // namespace

// ---------------------------------------------------------------------------------------------- Box

qhgl::CCollisionObject*
CBoxCollisionPlaceableObject::CreateEngineObject(qhgl::CCollisionObjectManager* manager, const S_VECTOR4&,
                                                 const S_QUATERNION&) {
    return NewUnitBox(manager);
}

S_ORIENTED_BOX CBoxCollisionPlaceableObject::WorldBox() const {
    return MakeBox(GetWorldPosition(), GetWorldQuaternion(), GetWorldScale());
}

bool CBoxCollisionPlaceableObject::GetLocalBounds(CEngine*, S_VECTOR4* min, S_VECTOR4* max) {
    *min = V(-m_localScale.x, -m_localScale.y, -m_localScale.z, 1.0f);
    *max = V(m_localScale.x, m_localScale.y, m_localScale.z, 1.0f);
    return true;
}

bool CBoxCollisionPlaceableObject::IsHitRay(CEngine*, S_VECTOR4* hitPoint, S_VECTOR4* hitNormal,
                                            const qhgl::S_RAY& ray) {
    const S_ORIENTED_BOX box = MakeBox(EngineCentre(), EngineOrientation(), EngineHalfExtents());
    return HitByRay(qhgl::RaycastOrientedBox, box, ray, hitPoint, hitNormal);
}

bool CBoxCollisionPlaceableObject::IsInFrustum(CEngine*, const qhgl::S_FRUSTUM& frustum) {
    const S_ORIENTED_BOX box = MakeBox(EngineCentre(), EngineOrientation(), EngineHalfExtents());
    return qhgl::TestOrientedBoxAgainstFrustum(&box, &frustum);
}

bool CBoxCollisionPlaceableObject::PickControlPoint(S_CONTROL_PICK* out, CEngine*, const qhgl::S_RAY& ray,
                                                    std::uint32_t mode, float pickDiameter) {
    out->flags = 0;
    if ((mode & 6u) == 0) {
        return false;
    }
    const S_QUATERNION q = GetWorldQuaternion();
    const S_VECTOR4 pos = GetWorldPosition();
    const S_LOCAL_RAY local = ToLocal(ray, V(1, 1, 1), q, pos);
    float bestT = 0.0f;
    for (std::uint32_t id = 0; id < 8; ++id) {
        const S_VECTOR4 corner =
            V(kBoxCornerSigns[id][0] * m_localScale.x, kBoxCornerSigns[id][1] * m_localScale.y,
              kBoxCornerSigns[id][2] * m_localScale.z, 1.0f);
        float t = 0.0f;
        if (RayPointDistance(local, corner, &t) < pickDiameter * 0.5f && (out->flags == 0 || t < bestT)) {
            bestT = t;
            out->flags = 1u;
            out->id = id;
            out->hitPoint = WithW1(AddKeepW(Rotate(q, WithW0(corner)), pos));
        }
    }
    return out->flags != 0;
}

bool CBoxCollisionPlaceableObject::Draw(CEngine* engine, ICollisionDebugDrawer* drawer) {
    std::uint32_t colour = 0;
    GetDebugColour(&colour);
    if (drawer != nullptr) {
        drawer->DrawBox(WorldBox(), colour, false);
        const float size = DebugPointSize(drawer);
        if (size > 0.0f) {
            const qhgl::S_MATRIX m = WorldMatrix(GetWorldScale(), GetWorldQuaternion(), GetWorldPosition());
            for (const auto& sign : kBoxCornerSigns) {
                const qhgl::S_SPHERE sphere{TransformPoint(m, V(sign[0], sign[1], sign[2], 1.0f)),
                                            0.4f * size};
                drawer->DrawSphere(sphere, colour, false);
            }
        }
    }
    SyncEngineObject(engine);
    return true;
}

void CBoxCollisionPlaceableObject::DrawBoundingFigure(CEngine*, ICollisionDebugDrawer* drawer,
                                                      std::uint32_t colour) {
    drawer->DrawBox(WorldBox(), colour, true);
}

void CBoxCollisionPlaceableObject::DrawShapeFigure(CEngine*, ICollisionDebugDrawer* drawer,
                                                   std::uint32_t colour) {
    drawer->DrawBox(WorldBox(), colour, true);
}

CObject* CBoxCollisionPlaceableObject::GetDebugMesh(CEngine* engine) {
    return CreateDebugMesh(engine, nullptr, kTriangleListTypeHash, kUnitBoxTriangles, 108);
}

void CBoxCollisionPlaceableObject::GetVertexControlIds(std::uint32_t* out) const {
    std::memcpy(out, kUnitBoxCornerIds, sizeof(kUnitBoxCornerIds));
}

void CBoxCollisionPlaceableObject::BuildDebugTriangles(CEngine*, float* positions, float* normals,
                                                       std::uint32_t count) {
    const std::uint32_t n = count < 12 ? count : 12;
    std::memcpy(positions, kUnitBoxTriangles, n * 9 * sizeof(float));
    for (std::uint32_t t = 0; t < n; ++t) {
        const float* p = kUnitBoxTriangles + t * 9;
        TriangleNormal(p, p + 3, p + 6, true, normals + t * 9);
    }
}

// ---------------------------------------------------------------------------------------------- Sphere

CSphereCollisionPlaceableObject::CSphereCollisionPlaceableObject(float radius)
    : CCollisionPlaceableObject(nullptr, nullptr, nullptr, 0, 0) {
    m_localScale.x = radius;
}

CSphereCollisionPlaceableObject::~CSphereCollisionPlaceableObject() {
    if (m_engineObject != nullptr) {
        m_engineObject->Release();
        m_engineObject = nullptr;
    }
}

qhgl::CCollisionObject*
CSphereCollisionPlaceableObject::CreateEngineObject(qhgl::CCollisionObjectManager* manager, const S_VECTOR4&,
                                                    const S_QUATERNION&) {
    qhgl::S_SPHERE_DESC desc{V(0, 0, 0, 1), V(1, 0, 0)};
    return manager->CreateSphere(&desc);
}

void CSphereCollisionPlaceableObject::SetWorldScale(const S_VECTOR4& s) {
    m_localScale = V(s.x, s.x, s.x, 0.0f);
    ApplyWorldScaleToEngine(s);
}

bool CSphereCollisionPlaceableObject::GetLocalBounds(CEngine*, S_VECTOR4* min, S_VECTOR4* max) {
    const float r = m_localScale.x;
    *min = V(-r, -r, -r, 1.0f);
    *max = V(r, r, r, 1.0f);
    return true;
}

qhgl::S_SPHERE CSphereCollisionPlaceableObject::EngineSphere() const {
    return qhgl::S_SPHERE{EngineCentre(), EngineHalfExtents().x};
}

bool CSphereCollisionPlaceableObject::IsHitRay(CEngine*, S_VECTOR4* hitPoint, S_VECTOR4* hitNormal,
                                               const qhgl::S_RAY& ray) {
    const qhgl::S_SPHERE sphere = EngineSphere();
    return HitByRay(qhgl::RaycastSphere, sphere, ray, hitPoint, hitNormal);
}

bool CSphereCollisionPlaceableObject::IsInFrustum(CEngine*, const qhgl::S_FRUSTUM& frustum) {
    const qhgl::S_SPHERE sphere = EngineSphere();
    return qhgl::TestSphereAgainstFrustum(&sphere, &frustum);
}

bool CSphereCollisionPlaceableObject::Draw(CEngine* engine, ICollisionDebugDrawer* drawer) {
    std::uint32_t colour = 0;
    GetDebugColour(&colour);
    if (drawer != nullptr) {
        drawer->DrawSphere(qhgl::S_SPHERE{GetWorldPosition(), GetWorldScale().x}, colour, false);
    }
    SyncEngineObject(engine);
    return true;
}

void CSphereCollisionPlaceableObject::DrawBoundingFigure(CEngine*, ICollisionDebugDrawer* drawer,
                                                         std::uint32_t colour) {
    const float r = GetWorldScale().x;
    drawer->DrawBox(MakeBox(GetWorldPosition(), S_QUATERNION{0, 0, 0, 1}, V(r, r, r)), colour, true);
}

void CSphereCollisionPlaceableObject::DrawShapeFigure(CEngine*, ICollisionDebugDrawer* drawer,
                                                      std::uint32_t colour) {
    drawer->DrawSphere(qhgl::S_SPHERE{GetWorldPosition(), GetWorldScale().x}, colour, true);
}

// ---------------------------------------------------------------------------------------------- Capsule

CCapsuleCollisionPlaceableObject::CCapsuleCollisionPlaceableObject(float radius, float halfHeight)
    : CCollisionPlaceableObject(nullptr, nullptr, nullptr, 0, 0) {
    m_localScale = V(radius, halfHeight, radius, 0.0f);
}

qhgl::CCollisionObject*
CCapsuleCollisionPlaceableObject::CreateEngineObject(qhgl::CCollisionObjectManager* manager, const S_VECTOR4&,
                                                     const S_QUATERNION&) {
    qhgl::S_AXIS_SHAPE_DESC desc{V(0, 0, 0, 1), V(0, 1, 0), V(1, 1, 0)};
    return manager->CreateCapsule(&desc);
}

void CCapsuleCollisionPlaceableObject::SetWorldScale(const S_VECTOR4& s) {
    m_localScale = V(s.x, s.y > 0.0f ? s.y : 1.0f, s.x, 0.0f);
    ApplyWorldScaleToEngine(s);
}

bool CCapsuleCollisionPlaceableObject::GetLocalBounds(CEngine*, S_VECTOR4* min, S_VECTOR4* max) {
    S_VECTOR4 half = V(1, 1, 1);
    if (m_engineObject != nullptr) {
        qhgl::S_AABB box{};
        m_engineObject->CalcAabb(&box);
        half = ScaleKeepW(SubtractW0(box.max, box.min), 0.5f);
    }
    *min = V(-half.x, -half.y, -half.z, 1.0f);
    *max = V(half.x, half.y, half.z, 1.0f);
    return true;
}

qhgl::S_CAPSULE CCapsuleCollisionPlaceableObject::EngineCapsule() const {
    if (m_engineObject != nullptr) {
        return m_engineObject->Shape().capsule;
    }
    return qhgl::S_CAPSULE{V(0, 0, 0, 1), V(0, 1, 0), 1.0f, 1.0f};
}

qhgl::S_CAPSULE CCapsuleCollisionPlaceableObject::WorldCapsule() const {
    const S_VECTOR4 scale = GetWorldScale();
    return qhgl::S_CAPSULE{GetWorldPosition(), Rotate(GetWorldQuaternion(), V(0, 1, 0)), scale.y, scale.x};
}

bool CCapsuleCollisionPlaceableObject::IsHitRay(CEngine*, S_VECTOR4* hitPoint, S_VECTOR4* hitNormal,
                                                const qhgl::S_RAY& ray) {
    const qhgl::S_CAPSULE capsule = EngineCapsule();
    return HitByRay(qhgl::RaycastCapsule, capsule, ray, hitPoint, hitNormal);
}

bool CCapsuleCollisionPlaceableObject::IsInFrustum(CEngine*, const qhgl::S_FRUSTUM& frustum) {
    const qhgl::S_CAPSULE capsule = EngineCapsule();
    return qhgl::TestCapsuleAgainstFrustum(&capsule, &frustum);
}

bool CCapsuleCollisionPlaceableObject::Draw(CEngine* engine, ICollisionDebugDrawer* drawer) {
    std::uint32_t colour = 0;
    GetDebugColour(&colour);
    if (drawer != nullptr) {
        const qhgl::S_CAPSULE c = WorldCapsule();
        drawer->DrawCapsuleBody(c, colour, colour);
        drawer->DrawSphere(
            qhgl::S_SPHERE{WithW1(AddKeepW(c.centre, ScaleKeepW(c.axis, c.halfLength))), c.radius}, colour,
            false);
        drawer->DrawSphere(
            qhgl::S_SPHERE{WithW1(SubtractW0(c.centre, ScaleKeepW(c.axis, c.halfLength))), c.radius}, colour,
            false);
    }
    SyncEngineObject(engine);
    return true;
}

void CCapsuleCollisionPlaceableObject::DrawBoundingFigure(CEngine*, ICollisionDebugDrawer* drawer,
                                                          std::uint32_t colour) {
    const qhgl::S_CAPSULE c = WorldCapsule();
    S_QUATERNION q{};
    const S_VECTOR4 up = V(0, 1, 0);
    const S_VECTOR4 axis = NormalizeKeepWByReciprocal(c.axis);
    qhgl::QuaternionFromTwoVectors(&q, &up, &axis);
    drawer->DrawBox(MakeBox(c.centre, q, V(c.radius, c.halfLength + c.radius, c.radius)), colour, true);
}

void CCapsuleCollisionPlaceableObject::DrawShapeFigure(CEngine*, ICollisionDebugDrawer* drawer,
                                                       std::uint32_t colour) {
    drawer->DrawCylinder(WorldCapsule(), colour);
}

// ---------------------------------------------------------------------------------------------- Point

qhgl::CCollisionObject*
CPointCollisionPlaceableObject::CreateEngineObject(qhgl::CCollisionObjectManager* manager, const S_VECTOR4&,
                                                   const S_QUATERNION&) {
    qhgl::S_SPHERE_DESC desc{V(0, 0, 0, 1), V(kPointSphereRadius, 0, 0)};
    return manager->CreateSphere(&desc);
}

void CPointCollisionPlaceableObject::SetWorldScale(const S_VECTOR4& s) {
    ApplyWorldScaleToEngine(s);
}

bool CPointCollisionPlaceableObject::GetLocalBounds(CEngine*, S_VECTOR4* min, S_VECTOR4* max) {
    const float r = kPointSphereRadius;
    *min = V(-r, -r, -r, 1.0f);
    *max = V(r, r, r, 1.0f);
    return true;
}

qhgl::S_SPHERE CPointCollisionPlaceableObject::GetEngineSphere() const {
    const S_VECTOR4 c = EngineCentre();
    return qhgl::S_SPHERE{WithW0(c), kPointSphereRadius};
}

qhgl::S_SPHERE CPointCollisionPlaceableObject::GetWorldSphere() const {
    return qhgl::S_SPHERE{WithW0(GetWorldPosition()), kPointSphereRadius};
}

bool CPointCollisionPlaceableObject::IsHitRay(CEngine*, S_VECTOR4* hitPoint, S_VECTOR4* hitNormal,
                                              const qhgl::S_RAY& ray) {
    qhgl::S_SPHERE sphere = GetEngineSphere();
    sphere.centre.w = 1.0f;
    return HitByRay(qhgl::RaycastSphere, sphere, ray, hitPoint, hitNormal);
}

bool CPointCollisionPlaceableObject::IsInFrustum(CEngine*, const qhgl::S_FRUSTUM& frustum) {
    qhgl::S_SPHERE sphere = GetEngineSphere();
    sphere.centre.w = 1.0f;
    return qhgl::TestSphereAgainstFrustum(&sphere, &frustum);
}

bool CPointCollisionPlaceableObject::Draw(CEngine* engine, ICollisionDebugDrawer* drawer) {
    std::uint32_t colour = 0;
    GetDebugColour(&colour);
    if (drawer != nullptr) {
        qhgl::S_SPHERE sphere = GetWorldSphere();
        sphere.centre.w = 1.0f;
        drawer->DrawSphere(sphere, colour, false);
    }
    SyncEngineObject(engine);
    return true;
}

void CPointCollisionPlaceableObject::DrawBoundingFigure(CEngine*, ICollisionDebugDrawer* drawer,
                                                        std::uint32_t colour) {
    drawer->DrawBox(MakeBox(GetWorldPosition(), GetWorldQuaternion(), GetWorldScale()), colour, true);
    std::uint32_t flags = 0;
    DebugPointSize(drawer, &flags);
    if ((flags & (1u << 19)) != 0) {
        drawer->RegisterDrawItem(GetWorldPosition(), GetWorldQuaternion());
    }
}

void CPointCollisionPlaceableObject::DrawShapeFigure(CEngine*, ICollisionDebugDrawer* drawer,
                                                     std::uint32_t colour) {
    qhgl::S_SPHERE sphere = GetWorldSphere();
    sphere.centre.w = 1.0f;
    drawer->DrawSphere(sphere, colour, true);
}

// ---------------------------------------------------------------------------------------------- Line

qhgl::CCollisionObject*
CLineCollisionPlaceableObject::CreateEngineObject(qhgl::CCollisionObjectManager* manager, const S_VECTOR4&,
                                                  const S_QUATERNION&) {
    return NewUnitBox(manager);
}

bool CLineCollisionPlaceableObject::SetArrays(CEngine* engine, CWorkerContext* context, const float* points,
                                              std::uint32_t pointFloatCount, const std::uint32_t* segments,
                                              std::uint32_t indexCount) {
    m_points = AllocateArray<float>(engine, pointFloatCount);
    m_segments = AllocateArray<std::uint32_t>(engine, indexCount);
    m_controlIds = AllocateArray<std::uint32_t>(engine, static_cast<std::uint64_t>(indexCount) * 96);
    if ((pointFloatCount != 0 && m_points == nullptr) ||
        (indexCount != 0 && (m_segments == nullptr || m_controlIds == nullptr))) {
        return false;
    }
    if (pointFloatCount != 0) {
        std::memcpy(m_points, points, pointFloatCount * sizeof(float));
    }
    if (indexCount != 0) {
        std::memcpy(m_segments, segments, indexCount * sizeof(std::uint32_t));
    }
    m_pointFloatCount = pointFloatCount;
    m_indexCount = indexCount;

    S_VECTOR4 lo = V(qhgl::kCollisionFltMax, qhgl::kCollisionFltMax, qhgl::kCollisionFltMax);
    S_VECTOR4 hi = V(-qhgl::kCollisionFltMax, -qhgl::kCollisionFltMax, -qhgl::kCollisionFltMax);
    for (std::uint32_t i = 0; i + 2 < pointFloatCount; i += 3) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::fmin(lo[a], m_points[i + a]);
            hi[a] = std::fmax(hi[a], m_points[i + a]);
        }
    }
    for (int a = 0; a < 3; ++a) {
        if (!(lo[a] < hi[a])) {
            hi[a] = lo[a];
        }
    }
    m_pointsMin = lo;
    m_pointsMax = hi;
    return RebuildMesh(engine, context) != nullptr;
}

void CLineCollisionPlaceableObject::ReleaseArrays(CEngine* engine, CWorkerContext* context) {
    DropObject(m_mesh, context, engine);
    m_mesh = nullptr;
    FreeArray(engine, m_points);
    FreeArray(engine, m_segments);
    FreeArray(engine, m_controlIds);
    m_points = nullptr;
    m_segments = nullptr;
    m_controlIds = nullptr;
}

void CLineCollisionPlaceableObject::BuildTube(const S_VECTOR4& worldScale, float* positions, float* normals,
                                              std::uint32_t* ids) const {
    const std::uint32_t pointCount = m_pointFloatCount / 3;
    auto pointAt = [&](std::uint32_t index) {
        // An index past the points stands for the origin: the arrays are never read past their end.
        return index < pointCount
                   ? V(m_points[index * 3], m_points[index * 3 + 1], m_points[index * 3 + 2], 1.0f)
                   : V(0, 0, 0, 1);
    };
    const float twoPi = 6.2831853f;
    std::uint32_t vertex = 0;
    for (std::uint32_t s = 0; s + 1 < m_indexCount; s += 2) {
        const std::uint32_t i0 = m_segments[s];
        const std::uint32_t i1 = m_segments[s + 1];
        const S_VECTOR4 p0 = pointAt(i0);
        const S_VECTOR4 p1 = pointAt(i1);
        const S_VECTOR4 span = SubtractW0(p1, p0);
        const float len = Vector3Length(span);
        const S_VECTOR4 d = len >= qhgl::kCollisionZeroLength ? ScaleKeepW(span, 1.0f / len) : V(0, 1, 0);
        S_QUATERNION q{};
        const S_VECTOR4 up = V(0, 1, 0);
        qhgl::QuaternionFromTwoVectors(&q, &up, &d);
        S_VECTOR4 offsets[kLineRingPoints];
        for (std::uint32_t j = 0; j < kLineRingPoints; ++j) {
            const float a = static_cast<float>(j) * twoPi / static_cast<float>(kLineRingPoints);
            const S_VECTOR4 ring = V(std::sin(a) * m_radius, 0.0f, std::cos(a) * m_radius);
            offsets[j] = DivideKeepW(Rotate(q, ring), worldScale);
        }
        for (std::uint32_t j = 0; j < kLineRingPoints; ++j) {
            const std::uint32_t k = (j + 1) % kLineRingPoints;
            const S_VECTOR4 corners[6] = {AddKeepW(p0, offsets[j]), AddKeepW(p0, offsets[k]),
                                          AddKeepW(p1, offsets[j]), AddKeepW(p1, offsets[j]),
                                          AddKeepW(p0, offsets[k]), AddKeepW(p1, offsets[k])};
            const std::uint32_t cornerIds[6] = {i0, i0, i1, i1, i0, i1};
            for (int c = 0; c < 6; ++c) {
                if (positions != nullptr) {
                    WriteVertex(positions + (vertex + c) * 3, corners[c]);
                }
                if (ids != nullptr) {
                    ids[vertex + c] = cornerIds[c];
                }
            }
            if (normals != nullptr && positions != nullptr) {
                for (int t = 0; t < 2; ++t) {
                    const float* p = positions + (vertex + t * 3) * 3;
                    TriangleNormal(p, p + 3, p + 6, false, normals + (vertex + t * 3) * 3);
                }
            }
            vertex += 6;
        }
    }
}

CObject* CLineCollisionPlaceableObject::RebuildMesh(CEngine* engine, CWorkerContext* context) {
    const std::uint64_t floats = static_cast<std::uint64_t>(m_indexCount) * 288;
    std::vector<float> positions(floats);
    BuildTube(GetWorldScale(), positions.data(), nullptr, m_controlIds);
    CObject* mesh = CreateDebugMesh(engine, context, kTriangleListTypeHash, positions.data(),
                                    static_cast<std::uint32_t>(floats));
    if (mesh == nullptr) {
        return nullptr;
    }
    DropObject(m_mesh, context, engine);
    m_mesh = mesh;
    return mesh;
}

void CLineCollisionPlaceableObject::SetWorldScale(const S_VECTOR4& s) {
    ApplyWorldScaleToEngine(s);
}

bool CLineCollisionPlaceableObject::GetLocalBounds(CEngine*, S_VECTOR4* min, S_VECTOR4* max) {
    const S_VECTOR4 ws = GetWorldScale();
    const S_VECTOR4 r = V(m_radius, m_radius, m_radius);
    *min = WithW1(SubtractW0(MultiplyKeepW(ws, m_pointsMin), r));
    *max = WithW1(AddKeepW(MultiplyKeepW(ws, m_pointsMax), r));
    return true;
}

S_ORIENTED_BOX CLineCollisionPlaceableObject::LineBox() const {
    const S_VECTOR4 ws = GetWorldScale();
    const S_QUATERNION q = GetWorldQuaternion();
    const S_VECTOR4 half = AddKeepW(ScaleKeepW(MultiplyKeepW(ws, SubtractW0(m_pointsMax, m_pointsMin)), 0.5f),
                                    V(m_radius, m_radius, m_radius));
    const S_VECTOR4 mid = ScaleKeepW(MultiplyKeepW(ws, AddKeepW(m_pointsMin, m_pointsMax)), 0.5f);
    const S_VECTOR4 centre = AddKeepW(GetWorldPosition(), Rotate(q, WithW0(mid)));
    return MakeBox(centre, q, half);
}

bool CLineCollisionPlaceableObject::IsHitRay(CEngine*, S_VECTOR4* hitPoint, S_VECTOR4* hitNormal,
                                             const qhgl::S_RAY& ray) {
    const S_ORIENTED_BOX box = LineBox();
    return HitByRay(qhgl::RaycastOrientedBox, box, ray, hitPoint, hitNormal);
}

bool CLineCollisionPlaceableObject::IsInFrustum(CEngine*, const qhgl::S_FRUSTUM& frustum) {
    const S_ORIENTED_BOX box = LineBox();
    return qhgl::TestOrientedBoxAgainstFrustum(&box, &frustum);
}

bool CLineCollisionPlaceableObject::PickControlPoint(S_CONTROL_PICK* out, CEngine*, const qhgl::S_RAY& ray,
                                                     std::uint32_t mode, float pickDiameter) {
    out->flags = 0;
    const S_VECTOR4 ws = GetWorldScale();
    const S_QUATERNION q = GetWorldQuaternion();
    const S_VECTOR4 pos = GetWorldPosition();
    const qhgl::S_MATRIX world = WorldMatrix(ws, q, pos);
    const S_LOCAL_RAY local = ToLocal(ray, ws, q, pos);
    const float limit = pickDiameter * 0.5f;
    const std::uint32_t pointCount = m_pointFloatCount / 3;
    float bestT = 0.0f;
    auto tryPoint = [&](std::uint32_t index) {
        if (index >= pointCount) {
            return;
        }
        const S_VECTOR4 p = V(m_points[index * 3], m_points[index * 3 + 1], m_points[index * 3 + 2], 1.0f);
        float t = 0.0f;
        if (RayPointDistance(local, p, &t) < limit && (out->flags == 0 || t < bestT)) {
            bestT = t;
            out->flags = 1u << 3;
            out->id = index;
            out->hitPoint = TransformPoint(world, p);
        }
    };
    if ((mode & 2u) != 0) {
        for (std::uint32_t i = 0; i < pointCount; ++i) {
            tryPoint(i);
        }
        return out->flags != 0;
    }
    if ((mode & 4u) == 0 || m_indexCount < 2) {
        return false;
    }
    for (std::uint32_t s = 0; s + 1 < m_indexCount; s += 2) {
        tryPoint(m_segments[s]);
        tryPoint(m_segments[s + 1]);
    }
    if (out->flags != 0) {
        return true;
    }
    for (std::uint32_t s = 0; s + 1 < m_indexCount; s += 2) {
        const std::uint32_t i0 = m_segments[s];
        const std::uint32_t i1 = m_segments[s + 1];
        if (i0 >= pointCount || i1 >= pointCount) {
            continue;
        }
        const S_VECTOR4 a = V(m_points[i0 * 3], m_points[i0 * 3 + 1], m_points[i0 * 3 + 2], 1.0f);
        const S_VECTOR4 b = V(m_points[i1 * 3], m_points[i1 * 3 + 1], m_points[i1 * 3 + 2], 1.0f);
        float u = 0.0f;
        float t = 0.0f;
        S_VECTOR4 point{};
        if (RaySegmentDistance(local, a, b, &u, &t, &point) < limit && (out->flags == 0 || t < bestT)) {
            bestT = t;
            out->flags = 1u << 5;
            out->id = s / 2;
            out->hitPoint = TransformPoint(world, point);
        }
    }
    return out->flags != 0;
}

bool CLineCollisionPlaceableObject::Draw(CEngine* engine, ICollisionDebugDrawer* drawer) {
    std::uint32_t colour = 0;
    GetDebugColour(&colour);
    if (drawer != nullptr) {
        const qhgl::S_MATRIX world = WorldMatrix(GetWorldScale(), GetWorldQuaternion(), GetWorldPosition());
        if (m_mesh != nullptr) {
            drawer->SubmitMesh(m_mesh, world, colour, LineBox());
        }
        const float size = DebugPointSize(drawer);
        if (size > 0.0f) {
            for (std::uint32_t i = 0; i + 2 < m_pointFloatCount; i += 3) {
                const S_VECTOR4 p = V(m_points[i], m_points[i + 1], m_points[i + 2], 1.0f);
                drawer->DrawSphere(qhgl::S_SPHERE{TransformPoint(world, p), 0.4f * size}, colour, false);
            }
        }
    }
    SyncEngineObject(engine);
    return true;
}

void CLineCollisionPlaceableObject::DrawBoundingFigure(CEngine*, ICollisionDebugDrawer* drawer,
                                                       std::uint32_t colour) {
    drawer->DrawBox(LineBox(), colour, true);
}

void CLineCollisionPlaceableObject::DrawShapeFigure(CEngine*, ICollisionDebugDrawer* drawer,
                                                    std::uint32_t colour) {
    drawer->DrawBox(LineBox(), colour, true);
}

void CLineCollisionPlaceableObject::GetVertexControlIds(std::uint32_t* out) const {
    if (m_controlIds != nullptr) {
        std::memcpy(out, m_controlIds, static_cast<std::size_t>(m_indexCount) * 96 * sizeof(std::uint32_t));
    }
}

void CLineCollisionPlaceableObject::BuildDebugTriangles(CEngine*, float* positions, float* normals,
                                                        std::uint32_t count) {
    if (count < GetDebugTriangleCount()) {
        return;
    }
    BuildTube(GetWorldScale(), positions, normals, nullptr);
}

// ---------------------------------------------------------------------------------------------- Prism

qhgl::CCollisionObject*
CPrismCollisionPlaceableObject::CreateEngineObject(qhgl::CCollisionObjectManager* manager, const S_VECTOR4&,
                                                   const S_QUATERNION&) {
    return NewUnitBox(manager);
}

bool CPrismCollisionPlaceableObject::SetArrays(CEngine* engine, const float* points,
                                               std::uint32_t pointFloatCount) {
    if (pointFloatCount == 0) {
        return true;
    }
    m_points = AllocateArray<float>(engine, pointFloatCount);
    const std::uint32_t idCount = pointFloatCount >= 3 ? pointFloatCount * 4 - 12 : 0;
    m_controlIds = AllocateArray<std::uint32_t>(engine, idCount);
    if (m_points == nullptr || (idCount != 0 && m_controlIds == nullptr)) {
        return false;
    }
    std::memcpy(m_points, points, pointFloatCount * sizeof(float));
    m_pointFloatCount = pointFloatCount;
    return true;
}

std::uint32_t CPrismCollisionPlaceableObject::BuildSolid(float* positions, float* normals, std::uint32_t* ids,
                                                         std::uint32_t maxTriangles) const {
    const std::uint32_t n = m_pointFloatCount / 3;
    if (n < 3) {
        return 0;
    }
    const float h = m_height;
    auto base = [&](std::uint32_t k) {
        return V(m_points[k * 3], m_points[k * 3 + 1], m_points[k * 3 + 2], 1.0f);
    };
    auto top = [&](std::uint32_t k) { return AddKeepW(base(k), V(0, h, 0)); };
    std::uint32_t written = 0;
    auto emit = [&](const S_VECTOR4& a, const S_VECTOR4& b, const S_VECTOR4& c, std::uint32_t ia,
                    std::uint32_t ib, std::uint32_t ic) {
        if (written >= maxTriangles) {
            return;
        }
        if (positions != nullptr) {
            float* p = positions + written * 9;
            WriteVertex(p, a);
            WriteVertex(p + 3, b);
            WriteVertex(p + 6, c);
            if (normals != nullptr) {
                TriangleNormal(p, p + 3, p + 6, true, normals + written * 9);
            }
        }
        if (ids != nullptr) {
            ids[written * 3] = ia;
            ids[written * 3 + 1] = ib;
            ids[written * 3 + 2] = ic;
        }
        ++written;
    };
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t next = (k + 1) % n;
        emit(base(k), base(next), top(k), k, next, k + n);
        emit(base(next), top(next), top(k), next, next + n, k + n);
    }
    // Caps by ear clipping in the XZ plane.
    std::vector<std::uint32_t> prev(n);
    std::vector<std::uint32_t> nxt(n);
    for (std::uint32_t k = 0; k < n; ++k) {
        prev[k] = (k + n - 1) % n;
        nxt[k] = (k + 1) % n;
    }
    std::uint32_t start = 0;
    std::uint32_t remaining = n;
    auto crossY = [&](std::uint32_t a, std::uint32_t p, std::uint32_t b) {
        const S_VECTOR4 pa = SubtractW0(base(a), base(p));
        const S_VECTOR4 pb = SubtractW0(base(b), base(p));
        return pa.z * pb.x - pa.x * pb.z; // y component of (a - p) x (b - p)
    };
    auto sign = [](float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); };
    while (remaining > 2) {
        // The farthest point from the origin is convex, so its turn gives the ring's winding.
        std::uint32_t far = start;
        float farDistance = -1.0f;
        std::uint32_t k = start;
        for (std::uint32_t i = 0; i < remaining; ++i, k = nxt[k]) {
            const S_VECTOR4 p = base(k);
            const float d = p.x * p.x + p.y * p.y + p.z * p.z;
            if (d > farDistance) {
                farDistance = d;
                far = k;
            }
        }
        if (farDistance <= 0.0f) {
            break;
        }
        const int winding = sign(crossY(prev[far], far, nxt[far]));
        bool clipped = false;
        k = far;
        for (std::uint32_t i = 0; i < remaining; ++i, k = nxt[k]) {
            const std::uint32_t a = prev[k];
            const std::uint32_t b = nxt[k];
            if (sign(crossY(a, k, b)) != winding) {
                continue;
            }
            bool empty = true;
            for (std::uint32_t o = nxt[b]; o != a; o = nxt[o]) {
                const int s1 = sign(crossY(a, o, k));
                const int s2 = sign(crossY(k, o, b));
                const int s3 = sign(crossY(b, o, a));
                if (s1 == s2 && s2 == s3) {
                    empty = false;
                    break;
                }
            }
            if (!empty) {
                continue;
            }
            emit(base(k), base(a), base(b), k, a, b);
            emit(top(k), top(b), top(a), k + n, b + n, a + n);
            nxt[a] = b;
            prev[b] = a;
            if (start == k) {
                start = b;
            }
            --remaining;
            clipped = true;
            break;
        }
        if (!clipped) {
            break;
        }
    }
    return written;
}

bool CPrismCollisionPlaceableObject::CreateMeshes(CEngine* engine, CWorkerContext* context) {
    const std::uint32_t n = m_pointFloatCount / 3;
    const std::uint32_t triangles = GetDebugTriangleCount();
    std::vector<float> solid(static_cast<std::size_t>(triangles) * 9, 0.0f);
    BuildSolid(solid.data(), nullptr, m_controlIds, triangles);
    m_mesh = CreateDebugMesh(engine, context, kTriangleListTypeHash, solid.data(),
                             static_cast<std::uint32_t>(solid.size()));
    if (m_mesh == nullptr) {
        return false;
    }
    std::vector<float> wire(static_cast<std::size_t>(m_pointFloatCount) * 6);
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t next = (k + 1) % n;
        const S_VECTOR4 a = V(m_points[k * 3], m_points[k * 3 + 1], m_points[k * 3 + 2]);
        const S_VECTOR4 b = V(m_points[next * 3], m_points[next * 3 + 1], m_points[next * 3 + 2]);
        const S_VECTOR4 up = V(0, m_height, 0);
        const S_VECTOR4 line[6] = {a, b, AddKeepW(a, up), AddKeepW(b, up), a, AddKeepW(a, up)};
        for (int v = 0; v < 6; ++v) {
            WriteVertex(wire.data() + (k * 6 + v) * 3, line[v]);
        }
    }
    // The wireframe is optional: a Prism without it still draws its solid mesh.
    m_wireMesh = CreateDebugMesh(engine, context, kLineListTypeHash, wire.data(),
                                 static_cast<std::uint32_t>(wire.size()));
    return true;
}

void CPrismCollisionPlaceableObject::ReleaseArrays(CEngine* engine, CWorkerContext* context) {
    DropObject(m_wireMesh, context, engine);
    DropObject(m_mesh, context, engine);
    m_wireMesh = nullptr;
    m_mesh = nullptr;
    FreeArray(engine, m_points);
    FreeArray(engine, m_controlIds);
    m_points = nullptr;
    m_controlIds = nullptr;
}

void CPrismCollisionPlaceableObject::SetWorldScale(const S_VECTOR4& s) {
    m_scaleCopy = s;
    ApplyWorldScaleToEngine(s);
}

bool CPrismCollisionPlaceableObject::GetLocalBounds(CEngine*, S_VECTOR4* min, S_VECTOR4* max) {
    S_VECTOR4 lo = V(qhgl::kCollisionFltMax, qhgl::kCollisionFltMax, qhgl::kCollisionFltMax);
    S_VECTOR4 hi = V(-qhgl::kCollisionFltMax, -qhgl::kCollisionFltMax, -qhgl::kCollisionFltMax);
    for (std::uint32_t i = 0; i + 2 < m_pointFloatCount; i += 3) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::fmin(lo[a], m_points[i + a]);
            hi[a] = std::fmax(hi[a], m_points[i + a]);
        }
    }
    if (m_pointFloatCount < 3) {
        lo = V(0, 0, 0);
        hi = V(0, 0, 0);
    }
    hi.y += m_height;
    const S_VECTOR4 ws = GetWorldScale();
    *min = WithW1(MultiplyKeepW(lo, ws));
    *max = WithW1(MultiplyKeepW(hi, ws));
    return true;
}

S_ORIENTED_BOX CPrismCollisionPlaceableObject::BoundsBox(CEngine* engine, bool scaleHalfExtents) const {
    S_VECTOR4 lo{};
    S_VECTOR4 hi{};
    const_cast<CPrismCollisionPlaceableObject*>(this)->GetLocalBounds(engine, &lo, &hi);
    S_VECTOR4 half = ScaleKeepW(SubtractW0(hi, lo), 0.5f);
    if (scaleHalfExtents) {
        half = MultiplyKeepW(half, GetWorldScale());
    }
    const S_VECTOR4 mid = ScaleKeepW(AddKeepW(WithW0(lo), WithW0(hi)), 0.5f);
    const S_VECTOR4 centre = AddKeepW(GetWorldPosition(), Rotate(EngineOrientation(), mid));
    return MakeBox(centre, GetWorldQuaternion(), half);
}

bool CPrismCollisionPlaceableObject::IsHitRay(CEngine* engine, S_VECTOR4* hitPoint, S_VECTOR4* hitNormal,
                                              const qhgl::S_RAY& ray) {
    S_VECTOR4 lo{};
    S_VECTOR4 hi{};
    GetLocalBounds(engine, &lo, &hi);
    const S_QUATERNION q = GetWorldQuaternion();
    const S_VECTOR4 mid = ScaleKeepW(AddKeepW(WithW0(lo), WithW0(hi)), 0.5f);
    const S_ORIENTED_BOX box =
        MakeBox(AddKeepW(GetWorldPosition(), Rotate(q, mid)), q, ScaleKeepW(SubtractW0(hi, lo), 0.5f));
    return HitByRay(qhgl::RaycastOrientedBox, box, ray, hitPoint, hitNormal);
}

bool CPrismCollisionPlaceableObject::IsInFrustum(CEngine* engine, const qhgl::S_FRUSTUM& frustum) {
    S_VECTOR4 lo{};
    S_VECTOR4 hi{};
    GetLocalBounds(engine, &lo, &hi);
    const S_QUATERNION q = GetWorldQuaternion();
    const S_VECTOR4 mid = ScaleKeepW(AddKeepW(WithW0(lo), WithW0(hi)), 0.5f);
    const S_ORIENTED_BOX box =
        MakeBox(AddKeepW(GetWorldPosition(), Rotate(q, mid)), q, ScaleKeepW(SubtractW0(hi, lo), 0.5f));
    return qhgl::TestOrientedBoxAgainstFrustum(&box, &frustum);
}

bool CPrismCollisionPlaceableObject::PickControlPoint(S_CONTROL_PICK* out, CEngine*, const qhgl::S_RAY& ray,
                                                      std::uint32_t mode, float pickDiameter) {
    out->flags = 0;
    const std::uint32_t n = m_pointFloatCount / 3;
    const S_VECTOR4 ws = GetWorldScale();
    const S_QUATERNION q = GetWorldQuaternion();
    const S_VECTOR4 pos = GetWorldPosition();
    const qhgl::S_MATRIX world = WorldMatrix(ws, q, pos);
    const S_LOCAL_RAY local = ToLocal(ray, ws, q, pos);
    const float limit = pickDiameter * 0.5f;
    auto point = [&](std::uint32_t k, bool isTop) {
        return V(m_points[k * 3], m_points[k * 3 + 1] + (isTop ? m_height : 0.0f), m_points[k * 3 + 2], 1.0f);
    };
    float bestT = 0.0f;
    for (std::uint32_t k = 0; k < n; ++k) {
        for (int level = 0; level < 2; ++level) {
            const S_VECTOR4 p = point(k, level == 1);
            float t = 0.0f;
            if (RayPointDistance(local, p, &t) < limit && (out->flags == 0 || t < bestT)) {
                bestT = t;
                out->flags = 1u << 3;
                out->id = k + (level == 1 ? n : 0);
                out->hitPoint = TransformPoint(world, p);
            }
        }
    }
    if (out->flags != 0 || (mode & 2u) != 0) {
        return out->flags != 0;
    }
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t next = (k + 1) % n;
        for (int level = 0; level < 2; ++level) {
            float u = 0.0f;
            float t = 0.0f;
            S_VECTOR4 hit{};
            const float d =
                RaySegmentDistance(local, point(k, level == 1), point(next, level == 1), &u, &t, &hit);
            if ((mode & 4u) != 0 && !(u > 0.0f && u < 1.0f)) {
                continue;
            }
            if (d < limit && (out->flags == 0 || t < bestT)) {
                bestT = t;
                out->flags = 1u << 5;
                out->id = k + (level == 1 ? n : 0);
                out->hitPoint = TransformPoint(world, hit);
            }
        }
    }
    return out->flags != 0;
}

bool CPrismCollisionPlaceableObject::Draw(CEngine* engine, ICollisionDebugDrawer* drawer) {
    std::uint32_t colour = 0;
    GetDebugColour(&colour);
    if (drawer != nullptr) {
        const qhgl::S_MATRIX world = WorldMatrix(GetWorldScale(), GetWorldQuaternion(), GetWorldPosition());
        const S_ORIENTED_BOX cull = BoundsBox(engine, false);
        if (m_mesh != nullptr) {
            drawer->SubmitMesh(m_mesh, world, 0xff000000u, cull);
        }
        if (m_wireMesh != nullptr) {
            drawer->SubmitMesh(m_wireMesh, world, colour, cull);
        }
        const float size = DebugPointSize(drawer);
        if (size > 0.0f) {
            for (std::uint32_t k = 0; k < m_pointFloatCount / 3; ++k) {
                S_VECTOR4 p{};
                GetWorldPoint(&p, k, true);
                drawer->DrawSphere(qhgl::S_SPHERE{p, 0.4f * size}, colour, false);
                GetWorldPoint(&p, k, false);
                drawer->DrawSphere(qhgl::S_SPHERE{p, 0.4f * size}, colour, false);
            }
        }
    }
    SyncEngineObject(engine);
    return true;
}

void CPrismCollisionPlaceableObject::DrawBoundingFigure(CEngine* engine, ICollisionDebugDrawer* drawer,
                                                        std::uint32_t colour) {
    drawer->DrawBox(BoundsBox(engine, false), colour, true);
}

void CPrismCollisionPlaceableObject::DrawShapeFigure(CEngine* engine, ICollisionDebugDrawer* drawer,
                                                     std::uint32_t colour) {
    drawer->DrawBox(BoundsBox(engine, false), colour, true);
}

void CPrismCollisionPlaceableObject::GetVertexControlIds(std::uint32_t* out) const {
    if (m_controlIds != nullptr) {
        std::memcpy(out, m_controlIds, GetVertexControlIdCount() * sizeof(std::uint32_t));
    }
}

void CPrismCollisionPlaceableObject::BuildDebugTriangles(CEngine*, float* positions, float* normals,
                                                         std::uint32_t count) {
    BuildSolid(positions, normals, nullptr, count);
}

bool CPrismCollisionPlaceableObject::GetWorldPoint(S_VECTOR4* out, std::uint32_t index, bool base) const {
    if (static_cast<std::uint64_t>(index) * 3 >= m_pointFloatCount) {
        return false;
    }
    S_VECTOR4 p = V(m_points[index * 3], m_points[index * 3 + 1], m_points[index * 3 + 2], 1.0f);
    if (!base) {
        p.y += m_height;
    }
    *out = TransformPoint(WorldMatrix(GetWorldScale(), GetWorldQuaternion(), GetWorldPosition()), p);
    return true;
}

} // namespace wexo::impl_qhgl
