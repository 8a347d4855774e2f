// Collision object header operations and the per-kind shape operation table.
#include "engine/physics/collision/collision_object.h"

#include <atomic>
#include <cmath>

#include "engine/core/math/matrix.h"
#include "engine/core/spin_lock.h"
#include "engine/physics/collision/collision_object_manager.h"
#include "engine/physics/collision/collision_world.h"
#include "engine/physics/collision/internal/collision_math.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/heightfield_data.h"
#include "engine/physics/figure/hull_mesh_figure.h"
#include "engine/physics/figure/hull_queries.h"
#include "engine/physics/figure/mesh_contacts.h"
#include "engine/physics/figure/ray_queries.h"

namespace qhgl {

using namespace coll;

namespace {

// ---- row 0: centre ----
S_VECTOR4* CentreOfCentred(const U_COLLISION_SHAPE* s, S_VECTOR4* out) {
    *out = WithW(s->box.centre, 1.0f); // box, sphere, cylinder and capsule all start with the centre
    return out;
}
S_VECTOR4* CentreTriangle(const U_COLLISION_SHAPE* s, S_VECTOR4* out) {
    const S_TRIANGLE& t = s->triangle;
    *out = Vector4Scale(Vector4Add(Vector4Add(t.p[0], t.p[1]), t.p[2]), 0.33333334f);
    out->w = 1.0f;
    return out;
}
S_VECTOR4* CentreHull(const U_COLLISION_SHAPE* s, S_VECTOR4* out) {
    *out = WithW(s->hull.placement.r[3], 1.0f);
    return out;
}
S_VECTOR4* CentreMesh(const U_COLLISION_SHAPE* s, S_VECTOR4* out) {
    *out = WithW(s->mesh.placement.r[3], 1.0f);
    return out;
}
S_VECTOR4* CentreHeightfield(const U_COLLISION_SHAPE* s, S_VECTOR4* out) {
    CalcHeightfieldFigureCenter(&s->heightfield, out);
    out->w = 1.0f;
    return out;
}

// ---- row 1: position ----
void PositionCentred(U_COLLISION_SHAPE* s, const S_VECTOR4* p) {
    s->box.centre = WithW(*p, 0.0f);
}
void PositionTriangle(U_COLLISION_SHAPE* s, const S_VECTOR4* p) {
    MoveTriangleCentroid(&s->triangle, p);
}
void PositionHull(U_COLLISION_SHAPE* s, const S_VECTOR4* p) {
    s->hull.placement.r[3] = WithW(*p, 1.0f);
}
void PositionMesh(U_COLLISION_SHAPE* s, const S_VECTOR4* p) {
    s->mesh.placement.r[3] = WithW(*p, 1.0f);
}
void PositionHeightfield(U_COLLISION_SHAPE* s, const S_VECTOR4* p) {
    const S_VECTOR4 point = WithW(*p, 0.0f);
    SetHeightfieldFigurePosition(&s->heightfield, &point);
    RefreshHeightfieldFigure(&s->heightfield);
}

// ---- row 2: local half-extents ----
void HalfBox(const U_COLLISION_SHAPE* s, S_VECTOR4* out) {
    *out = s->box.halfExtents;
}
void HalfSphere(const U_COLLISION_SHAPE* s, S_VECTOR4* out) {
    const float r = s->sphere.radius;
    *out = V4(r, r, r, 0.0f);
}
void HalfAxis(const U_COLLISION_SHAPE* s, S_VECTOR4* out) {
    *out = V4(s->capsule.radius, s->capsule.halfLength, s->capsule.radius, 0.0f);
}
void HalfTriangle(const U_COLLISION_SHAPE*, S_VECTOR4* out) {
    *out = V4(1.0f, 1.0f, 1.0f, 0.0f);
}
void HalfHull(const U_COLLISION_SHAPE* s, S_VECTOR4* out) {
    CalcHullFigureHalfExtents(&s->hull, out);
}
void HalfMesh(const U_COLLISION_SHAPE* s, S_VECTOR4* out) {
    CalcMeshFigureHalfExtents(&s->mesh, out);
}
void HalfHeightfield(const U_COLLISION_SHAPE* s, S_VECTOR4* out) {
    const S_HEIGHTFIELD& h = s->heightfield;
    *out = V4(h.sizeX * 0.5f, (h.maxHeight - h.minHeight) * 0.5f, h.sizeZ * 0.5f, 0.0f);
}

// ---- row 3: size (a lane of exactly 1.0 stands for no value on the round kinds) ----
void SizeBox(U_COLLISION_SHAPE* s, const S_VECTOR4* v) {
    s->box.halfExtents = *v;
}
void SizeSphere(U_COLLISION_SHAPE* s, const S_VECTOR4* v) {
    if (v->x != 1.0f) {
        s->sphere.radius = v->x;
    } else if (v->y != 1.0f) {
        s->sphere.radius = v->y;
    } else if (v->z != 1.0f) {
        s->sphere.radius = v->z;
    }
}
void SizeAxis(U_COLLISION_SHAPE* s, const S_VECTOR4* v) {
    s->capsule.radius = v->x != 1.0f ? v->x : v->z;
    s->capsule.halfLength = v->y;
}
void SizeTriangle(U_COLLISION_SHAPE* s, const S_VECTOR4* v) {
    ScaleTriangle(&s->triangle, v);
}
void SizeNothing(U_COLLISION_SHAPE*, const S_VECTOR4*) {}

// ---- row 4: local box ----
void LocalBox(const U_COLLISION_SHAPE* s, S_AABB* out) {
    const S_VECTOR4& h = s->box.halfExtents;
    out->max = h;
    out->min = V4(-h.x, -h.y, -h.z, -h.w);
    InflateDegenerateAabb(out);
}
void LocalSphere(const U_COLLISION_SHAPE* s, S_AABB* out) {
    const float r = s->sphere.radius;
    out->max = V4(r, r, r, 0.0f);
    out->min = V4(-r, -r, -r, 0.0f);
    InflateDegenerateAabb(out);
}
void LocalCylinder(const U_COLLISION_SHAPE* s, S_AABB* out) {
    const S_CYLINDER& c = s->cylinder;
    out->max = V4(c.radius, c.halfLength, c.radius, 0.0f);
    out->min = V4(-c.radius, -c.halfLength, -c.radius, 0.0f);
    InflateDegenerateAabb(out);
}
void LocalCapsule(const U_COLLISION_SHAPE* s, S_AABB* out) {
    const S_CAPSULE& c = s->capsule;
    const float h = c.halfLength + c.radius;
    out->max = V4(c.radius, h, c.radius, 0.0f);
    out->min = V4(-c.radius, -h, -c.radius, 0.0f);
    InflateDegenerateAabb(out);
}
void LocalTriangle(const U_COLLISION_SHAPE* s, S_AABB* out) {
    CalcTriangleAabb(&s->triangle, out);
}
void LocalHull(const U_COLLISION_SHAPE* s, S_AABB* out) {
    CalcHullFigureScaledLocalAabb(&s->hull, out);
}
void LocalMesh(const U_COLLISION_SHAPE* s, S_AABB* out) {
    CalcMeshFigureScaledLocalAabb(&s->mesh, out);
}
void LocalHeightfield(const U_COLLISION_SHAPE* s, S_AABB* out) {
    CalcHeightfieldFigureLocalAabb(&s->heightfield, out);
}

// ---- row 5: bounding oriented box ----
void BoxBox(const U_COLLISION_SHAPE* s, S_ORIENTED_BOX* out) {
    const S_ORIENTED_BOX& b = s->box;
    MakeOrientedBoxFromAxes(out, &b.centre, &b.axis[0], &b.axis[1], &b.axis[2], &b.halfExtents);
}
void BoxSphere(const U_COLLISION_SHAPE* s, S_ORIENTED_BOX* out) {
    const float r = s->sphere.radius;
    out->centre = s->sphere.centre;
    out->axis[0] = V4(1, 0, 0);
    out->axis[1] = V4(0, 1, 0);
    out->axis[2] = V4(0, 0, 1);
    out->halfExtents = V4(r, r, r, 0.0f);
}
// Orthonormal frame around the axis, Y along the axis.
void AxisFrameBox(const S_CAPSULE& c, float halfY, S_ORIENTED_BOX* out) {
    const S_VECTOR4& a = c.axis;
    const float t = kCollisionTolerance;
    const bool alongX =
        std::fabs(a.y) < t && std::fabs(a.z) < t && (std::fabs(a.x - 1.0f) < t || std::fabs(a.x + 1.0f) < t);
    const S_VECTOR4 ref = alongX ? V4(0, 0, 1) : V4(1, 0, 0);
    S_VECTOR4 x = Vector4Subtract(ref, Vector4Scale(a, Vector3Dot(ref, a)));
    const float len = Vector3Length(x);
    x = V4(x.x / len, x.y / len, x.z / len, 0.0f);
    out->centre = c.centre;
    out->axis[0] = x;
    out->axis[1] = WithW(a, 0.0f);
    out->axis[2] = Vector3Cross(a, x);
    out->halfExtents = V4(c.radius, halfY, c.radius, 0.0f);
}
void BoxCylinder(const U_COLLISION_SHAPE* s, S_ORIENTED_BOX* out) {
    AxisFrameBox(s->capsule, s->capsule.halfLength, out);
}
void BoxCapsule(const U_COLLISION_SHAPE* s, S_ORIENTED_BOX* out) {
    AxisFrameBox(s->capsule, s->capsule.halfLength + s->capsule.radius, out);
}
void BoxTriangle(const U_COLLISION_SHAPE* s, S_ORIENTED_BOX* out) {
    S_AABB box;
    CalcTriangleAabb(&s->triangle, &box);
    MakeOrientedBoxFromAabb(&box, out);
}
void BoxHull(const U_COLLISION_SHAPE* s, S_ORIENTED_BOX* out) {
    CalcHullFigureWorldBox(&s->hull, out);
}
void BoxMesh(const U_COLLISION_SHAPE* s, S_ORIENTED_BOX* out) {
    CalcMeshFigureWorldBox(&s->mesh, out);
}
void BoxHeightfield(const U_COLLISION_SHAPE* s, S_ORIENTED_BOX* out) {
    CalcHeightfieldFigureOrientedBox(&s->heightfield, out);
}

// ---- row 6: uniform scale (s, s, s, 0) ----
void ScaleBox(U_COLLISION_SHAPE* s, const S_VECTOR4* k) {
    S_VECTOR4& h = s->box.halfExtents;
    h = V4(h.x * k->x, h.y * k->y, h.z * k->z, h.w * k->w);
}
void ScaleSphere(U_COLLISION_SHAPE* s, const S_VECTOR4* k) {
    if (k->x != 1.0f) {
        s->sphere.radius *= k->x;
    } else if (k->y != 1.0f) {
        s->sphere.radius *= k->y;
    } else if (k->z != 1.0f) {
        s->sphere.radius *= k->z;
    }
}
void ScaleAxis(U_COLLISION_SHAPE* s, const S_VECTOR4* k) {
    s->capsule.radius *= k->x != 1.0f ? k->x : k->z;
    s->capsule.halfLength *= k->y;
}
void ScaleTri(U_COLLISION_SHAPE* s, const S_VECTOR4* k) {
    ScaleTriangle(&s->triangle, k);
}
void ScaleHull(U_COLLISION_SHAPE* s, const S_VECTOR4* k) {
    ScaleHullFigure(&s->hull, k);
}
void ScaleMesh(U_COLLISION_SHAPE* s, const S_VECTOR4* k) {
    ScaleMeshFigure(&s->mesh, k);
}
void ScaleHf(U_COLLISION_SHAPE* s, const S_VECTOR4* k) {
    if (s->heightfield.data != nullptr) {
        s->heightfield.data->Scale(k);
    }
    RefreshHeightfieldFigure(&s->heightfield);
}

// ---- row 7: orientation ----
void TurnBox(U_COLLISION_SHAPE* s, const S_QUATERNION* q) {
    SetOrientedBoxRotation(&s->box, q);
}
void TurnNothing(U_COLLISION_SHAPE*, const S_QUATERNION*) {}
void TurnCylinder(U_COLLISION_SHAPE* s, const S_QUATERNION* q) {
    SetCylinderRotation(&s->cylinder, q);
}
void TurnCapsule(U_COLLISION_SHAPE* s, const S_QUATERNION* q) {
    SetCapsuleRotation(&s->capsule, q);
}
void TurnTriangle(U_COLLISION_SHAPE* s, const S_QUATERNION* q) {
    SetTriangleRotation(&s->triangle, q);
}
void TurnHull(U_COLLISION_SHAPE* s, const S_QUATERNION* q) {
    SetHullFigureRotation(&s->hull, q);
}
void TurnMesh(U_COLLISION_SHAPE* s, const S_QUATERNION* q) {
    SetMeshFigureRotation(&s->mesh, q);
}

// ---- row 8: containment ----
bool InBox(const U_COLLISION_SHAPE* s, const S_VECTOR4* p) {
    return IsPointInOrientedBox(&s->box, p);
}
bool InSphere(const U_COLLISION_SHAPE* s, const S_VECTOR4* p) {
    const S_VECTOR4 d = Vector4Subtract(*p, s->sphere.centre);
    return s->sphere.radius * s->sphere.radius >= Vector3Dot(d, d);
}
bool InCylinder(const U_COLLISION_SHAPE* s, const S_VECTOR4* p) {
    return IsPointInCylinder(&s->cylinder, p);
}
bool InCapsule(const U_COLLISION_SHAPE* s, const S_VECTOR4* p) {
    return IsPointInCapsule(&s->capsule, p);
}
bool OnTriangle(const U_COLLISION_SHAPE* s, const S_VECTOR4* p) {
    return IsPointOnTriangle(&s->triangle, p);
}
bool InHull(const U_COLLISION_SHAPE* s, const S_VECTOR4* p) {
    return HullContainsPoint(&s->hull, p);
}
bool InMesh(const U_COLLISION_SHAPE* s, const S_VECTOR4* p) {
    return MeshContainsPoint(&s->mesh, p);
}
bool UnderHeightfield(const U_COLLISION_SHAPE* s, const S_VECTOR4* p) {
    return IsPointUnderHeightfield(&s->heightfield, p);
}

// ---- row 9: world box ----
void AabbBox(const U_COLLISION_SHAPE* s, S_AABB* out) {
    CalcOrientedBoxAabb(&s->box, out);
}
void AabbSphere(const U_COLLISION_SHAPE* s, S_AABB* out) {
    CalcSphereAabb(&s->sphere, out);
}
void AabbCylinder(const U_COLLISION_SHAPE* s, S_AABB* out) {
    CalcCylinderAabb(&s->cylinder, out);
}
void AabbCapsule(const U_COLLISION_SHAPE* s, S_AABB* out) {
    CalcCapsuleAabb(&s->capsule, out);
}
void AabbTriangle(const U_COLLISION_SHAPE* s, S_AABB* out) {
    CalcTriangleAabb(&s->triangle, out);
}
void AabbHull(const U_COLLISION_SHAPE* s, S_AABB* out) {
    CalcHullFigureWorldAabb(&s->hull, out);
}
void AabbMesh(const U_COLLISION_SHAPE* s, S_AABB* out) {
    CalcMeshFigureWorldAabb(&s->mesh, out);
}
void AabbHeightfield(const U_COLLISION_SHAPE* s, S_AABB* out) {
    CalcHeightfieldFigureAabb(&s->heightfield, out);
}

// ---- row 10: ray ----
bool RayBox(const U_COLLISION_SHAPE* s, S_VECTOR4* p, S_VECTOR4* n, const S_RAY* r, const u8*) {
    return RaycastOrientedBox(p, n, &s->box, r);
}
bool RaySphere(const U_COLLISION_SHAPE* s, S_VECTOR4* p, S_VECTOR4* n, const S_RAY* r, const u8*) {
    return RaycastSphere(p, n, &s->sphere, r);
}
bool RayCylinder(const U_COLLISION_SHAPE* s, S_VECTOR4* p, S_VECTOR4* n, const S_RAY* r, const u8*) {
    return RaycastCylinder(p, n, &s->cylinder, r);
}
bool RayCapsule(const U_COLLISION_SHAPE* s, S_VECTOR4* p, S_VECTOR4* n, const S_RAY* r, const u8*) {
    return RaycastCapsule(p, n, &s->capsule, r);
}
bool RayTriangle(const U_COLLISION_SHAPE* s, S_VECTOR4* p, S_VECTOR4* n, const S_RAY* r, const u8*) {
    return RaycastTriangle(p, n, &s->triangle, r);
}
bool RayHull(const U_COLLISION_SHAPE* s, S_VECTOR4* p, S_VECTOR4* n, const S_RAY* r, const u8*) {
    return RaycastConvexHull(p, n, &s->hull, r);
}
bool RayMesh(const U_COLLISION_SHAPE* s, S_VECTOR4* p, S_VECTOR4* n, const S_RAY* r, const u8* option) {
    return RaycastMesh(p, n, &s->mesh, r, option);
}
bool RayHeightfield(const U_COLLISION_SHAPE* s, S_VECTOR4* p, S_VECTOR4* n, const S_RAY* r, const u8*) {
    return RaycastHeightfield(p, n, &s->heightfield, r, nullptr);
}

} // namespace

const S_COLLISION_SHAPE_OPS CollisionShapeOpTable[kShapeKindCount] = {
    {CentreOfCentred, PositionCentred, HalfBox, SizeBox, LocalBox, BoxBox, ScaleBox, TurnBox, InBox, AabbBox,
     RayBox},
    {CentreOfCentred, PositionCentred, HalfSphere, SizeSphere, LocalSphere, BoxSphere, ScaleSphere,
     TurnNothing, InSphere, AabbSphere, RaySphere},
    {CentreOfCentred, PositionCentred, HalfAxis, SizeAxis, LocalCylinder, BoxCylinder, ScaleAxis,
     TurnCylinder, InCylinder, AabbCylinder, RayCylinder},
    {CentreOfCentred, PositionCentred, HalfAxis, SizeAxis, LocalCapsule, BoxCapsule, ScaleAxis, TurnCapsule,
     InCapsule, AabbCapsule, RayCapsule},
    {CentreTriangle, PositionTriangle, HalfTriangle, SizeTriangle, LocalTriangle, BoxTriangle, ScaleTri,
     TurnTriangle, OnTriangle, AabbTriangle, RayTriangle},
    {CentreHull, PositionHull, HalfHull, SizeNothing, LocalHull, BoxHull, ScaleHull, TurnHull, InHull,
     AabbHull, RayHull},
    {CentreMesh, PositionMesh, HalfMesh, SizeNothing, LocalMesh, BoxMesh, ScaleMesh, TurnMesh, InMesh,
     AabbMesh, RayMesh},
    {CentreHeightfield, PositionHeightfield, HalfHeightfield, SizeNothing, LocalHeightfield, BoxHeightfield,
     ScaleHf, TurnNothing, UnderHeightfield, AabbHeightfield, RayHeightfield},
};

void MoveTriangleCentroid(S_TRIANGLE* triangle, const S_VECTOR4* point) {
    const S_VECTOR4 centroid =
        Vector4Scale(Vector4Add(Vector4Add(triangle->p[0], triangle->p[1]), triangle->p[2]), 0.33333334f);
    const S_VECTOR4 delta = Vector4Subtract(*point, centroid);
    for (S_VECTOR4& p : triangle->p) {
        p = Vector4Add(p, delta);
    }
    UpdateTrianglePlane(triangle);
}

int CollisionGroupNumber(u64 groupBits) {
    return groupBits == 0 ? -1 : __builtin_ctzll(groupBits);
}

CCollisionObject::CCollisionObject(CollisionShapeKind kind) : m_shapeKind(kind) {
    m_referenceCount = 1;
}

CCollisionObject::~CCollisionObject() {
    switch (m_shapeKind) {
    case kShapeConvexHull:
        if (m_shape.hull.data != nullptr) {
            m_shape.hull.data->Release();
        }
        break;
    case kShapeTriangleMesh:
        if (m_shape.mesh.data != nullptr) {
            m_shape.mesh.data->Release();
        }
        break;
    case kShapeHeightfield:
        if (m_shape.heightfield.data != nullptr) {
            m_shape.heightfield.data->Release();
        }
        break;
    default:
        break;
    }
}

void CCollisionObject::DeleteThis() {
    // Objects come only from the manager's pool, so the manager outlives them.
    GetCollisionObjectManager()->FreeItem(this);
}

void CCollisionObject::Lock() {
    SpinLockAcquireBits(&m_lock, 1);
}

void CCollisionObject::Unlock() {
    SpinLockReleaseBits(&m_lock, 1);
}

void CCollisionObject::NoteChangedLocked() {
    if (m_changed == 0 && m_world != nullptr) {
        m_world->NoteObjectChanged(this);
    }
    m_changed = 1;
}

S_VECTOR4* CCollisionObject::GetCenter(S_VECTOR4* out) const {
    return CollisionShapeOpTable[m_shapeKind].getCenter(&m_shape, out);
}

bool CCollisionObject::SetPosition(const S_VECTOR4* position) {
    Lock();
    CollisionShapeOpTable[m_shapeKind].setPosition(&m_shape, position);
    NoteChangedLocked();
    Unlock();
    return true;
}

S_VECTOR4* CCollisionObject::GetLocalHalfExtents(S_VECTOR4* out) const {
    out->w = 0.0f;
    CollisionShapeOpTable[m_shapeKind].getLocalHalfExtents(&m_shape, out);
    return out;
}

bool CCollisionObject::SetSize(const S_VECTOR4* size) {
    Lock();
    CollisionShapeOpTable[m_shapeKind].setSize(&m_shape, size);
    NoteChangedLocked();
    Unlock();
    return true;
}

S_AABB* CCollisionObject::CalcLocalAabb(S_AABB* out) const {
    CollisionShapeOpTable[m_shapeKind].calcLocalAabb(&m_shape, out);
    return out;
}

S_ORIENTED_BOX* CCollisionObject::CalcOrientedBox(S_ORIENTED_BOX* out) const {
    CollisionShapeOpTable[m_shapeKind].calcOrientedBox(&m_shape, out);
    return out;
}

bool CCollisionObject::Scale(float factor) {
    const S_VECTOR4 k = V4(factor, factor, factor, 0.0f);
    Lock();
    CollisionShapeOpTable[m_shapeKind].scale(&m_shape, &k);
    NoteChangedLocked();
    Unlock();
    return true;
}

bool CCollisionObject::SetOrientation(const S_QUATERNION* q) {
    Lock();
    m_orientation = *q;
    CollisionShapeOpTable[m_shapeKind].setOrientation(&m_shape, q);
    NoteChangedLocked();
    Unlock();
    return true;
}

bool CCollisionObject::ContainsPoint(const S_VECTOR4* point) const {
    return CollisionShapeOpTable[m_shapeKind].containsPoint(&m_shape, point);
}

S_AABB* CCollisionObject::CalcAabb(S_AABB* out) const {
    CollisionShapeOpTable[m_shapeKind].calcAabb(&m_shape, out);
    return out;
}

bool CCollisionObject::Raycast(S_VECTOR4* hitPoint, S_VECTOR4* hitNormal, const S_COLLISION_RAY* ray,
                               const u8* option) const {
    S_RAY r;
    r.origin = ray->origin;
    r.direction = ray->direction;
    return CollisionShapeOpTable[m_shapeKind].raycast(&m_shape, hitPoint, hitNormal, &r, option);
}

S_MATRIX* CCollisionObject::GetWorldMatrix(S_MATRIX* out) const {
    S_VECTOR4 centre;
    GetCenter(&centre);
    const S_VECTOR4 scale = V4(1.0f, 1.0f, 1.0f, 0.0f);
    return MatrixFromScaleQuaternionTranslation(out, &scale, &m_orientation, &centre);
}

u32 CCollisionObject::GetShapeDataSize(CollisionShapeKind kind) {
    static constexpr u32 kSizes[kShapeKindCount] = {80, 32, 48, 48, 64, 112, 112, 40};
    return kind < kShapeKindCount ? kSizes[kind] : 0;
}

u32 CCollisionObject::GetShapeDataSize() const {
    return GetShapeDataSize(m_shapeKind);
}

void CCollisionObject::SetChanged(u8 flag) {
    if (flag != 0 && m_changed == 0 && m_world != nullptr) {
        m_world->NoteObjectChanged(this);
    }
    m_changed = flag;
}

} // namespace qhgl
