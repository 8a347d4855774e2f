// Pair-key dispatch of the narrow-phase tests and the per-kind single-object operations.
#include "engine/physics/collision/collision_dispatch.h"

#include "engine/physics/collision/internal/collision_math.h"
#include "engine/physics/figure/box_pair_queries.h"
#include "engine/physics/figure/feature_geometry.h"
#include "engine/physics/figure/figure_closest.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/figure_pair_queries.h"
#include "engine/physics/figure/half_space_pair_queries.h"
#include "engine/physics/figure/heightfield_pair_queries.h"
#include "engine/physics/figure/heightfield_query.h"
#include "engine/physics/figure/hull_mesh_figure.h"
#include "engine/physics/figure/hull_pair_queries.h"
#include "engine/physics/figure/hull_queries.h"
#include "engine/physics/figure/mesh_contacts.h"
#include "engine/physics/figure/mesh_pair_queries.h"
#include "engine/physics/figure/sphere_pair_queries.h"
#include "engine/physics/figure/triangle_pair_queries.h"

namespace qhgl {

using namespace coll;

namespace {

// The box pair's overlap goes by the figure library's name for two boxes.
inline bool OverlapBoxBox(const S_ORIENTED_BOX* a, const S_ORIENTED_BOX* b) {
    return OverlapOrientedBoxes(a, b);
}
// The mesh-heightfield manifold has no generator: it reports no contacts.
inline int GenerateContactPointsMeshHeightfieldNone(S_COLLISION_CONTACT_SET*, const S_TRIANGLE_MESH*,
                                                    const S_HEIGHTFIELD*) {
    return 0;
}

using OverlapFn = bool (*)(const U_COLLISION_SHAPE*, const U_COLLISION_SHAPE*);
using ClosestFn = bool (*)(S_VECTOR4*, S_VECTOR4*, const U_COLLISION_SHAPE*, const U_COLLISION_SHAPE*);
using ContactFn = bool (*)(S_VECTOR4*, S_VECTOR4*, const U_COLLISION_SHAPE*, const U_COLLISION_SHAPE*,
                           S_VECTOR4*);
using ManifoldFn = int (*)(S_COLLISION_CONTACT_SET*, const U_COLLISION_SHAPE*, const U_COLLISION_SHAPE*);

struct S_PAIR_ENTRY {
    u32 key;
    OverlapFn overlap;
    ClosestFn closest;
    ContactFn contact;
    ManifoldFn manifold;
    u8 meshOrHeightfield;
};

#define QH_PAIR(KA, KB, MA, MB, NAME, GEN, FLAG)                                                             \
    S_PAIR_ENTRY {                                                                                           \
        MakeCollisionPairKey(KA, KB),                                                                        \
            [](const U_COLLISION_SHAPE* a, const U_COLLISION_SHAPE* b) {                                     \
                return Overlap##NAME(&a->MA, &b->MB);                                                        \
            },                                                                                               \
            [](S_VECTOR4* pa, S_VECTOR4* pb, const U_COLLISION_SHAPE* a, const U_COLLISION_SHAPE* b) {       \
                return FindClosestPoints##NAME(pa, pb, &a->MA, &b->MB);                                      \
            },                                                                                               \
            [](S_VECTOR4* pa, S_VECTOR4* pb, const U_COLLISION_SHAPE* a, const U_COLLISION_SHAPE* b,         \
               S_VECTOR4* n) { return FindPenetration##NAME(pa, pb, &a->MA, &b->MB, n); },                   \
            [](S_COLLISION_CONTACT_SET* set, const U_COLLISION_SHAPE* a, const U_COLLISION_SHAPE* b) {       \
                return GEN(set, &a->MA, &b->MB);                                                             \
            },                                                                                               \
            FLAG                                                                                             \
    }

const S_PAIR_ENTRY kPairs[kCollisionPairCount] = {
    QH_PAIR(0, 0, box, box, BoxBox, GenerateContactPointsBoxBox, 0),
    QH_PAIR(0, 1, box, sphere, BoxSphere, GenerateContactPointsBoxSphere, 0),
    QH_PAIR(0, 2, box, cylinder, BoxCylinder, GenerateContactPointsBoxCylinder, 0),
    QH_PAIR(0, 3, box, capsule, BoxCapsule, GenerateContactPointsBoxCapsule, 0),
    QH_PAIR(0, 4, box, triangle, BoxTriangle, GenerateContactPointsBoxTriangle, 0),
    QH_PAIR(0, 5, box, hull, BoxHull, GenerateContactPointsBoxHull, 0),
    QH_PAIR(0, 6, box, mesh, BoxMesh, GenerateContactPointsBoxMesh, 1),
    QH_PAIR(0, 7, box, heightfield, BoxHeightfield, GenerateContactPointsBoxHeightfield, 1),
    QH_PAIR(1, 1, sphere, sphere, SphereSphere, GenerateContactPointsSphereSphere, 0),
    QH_PAIR(1, 2, sphere, cylinder, SphereCylinder, GenerateContactPointsSphereCylinder, 0),
    QH_PAIR(1, 3, sphere, capsule, SphereCapsule, GenerateContactPointsSphereCapsule, 0),
    QH_PAIR(1, 4, sphere, triangle, SphereTriangle, GenerateContactPointsSphereTriangle, 0),
    QH_PAIR(1, 5, sphere, hull, SphereHull, GenerateContactPointsSphereHull, 0),
    QH_PAIR(1, 6, sphere, mesh, SphereMesh, GenerateContactPointsSphereMesh, 1),
    QH_PAIR(1, 7, sphere, heightfield, SphereHeightfield, GenerateContactPointsSphereHeightfield, 1),
    QH_PAIR(2, 2, cylinder, cylinder, CylinderCylinder, GenerateContactPointsCylinderCylinder, 0),
    QH_PAIR(2, 3, cylinder, capsule, CylinderCapsule, GenerateContactPointsCylinderCapsule, 0),
    QH_PAIR(2, 4, cylinder, triangle, CylinderTriangle, GenerateContactPointsCylinderTriangle, 0),
    QH_PAIR(2, 5, cylinder, hull, CylinderHull, GenerateContactPointsCylinderHull, 0),
    QH_PAIR(2, 6, cylinder, mesh, CylinderMesh, GenerateContactPointsCylinderMesh, 1),
    QH_PAIR(2, 7, cylinder, heightfield, CylinderHeightfield, GenerateContactPointsCylinderHeightfield, 1),
    QH_PAIR(3, 3, capsule, capsule, CapsuleCapsule, GenerateContactPointsCapsuleCapsule, 0),
    QH_PAIR(3, 4, capsule, triangle, CapsuleTriangle, GenerateContactPointsCapsuleTriangle, 0),
    QH_PAIR(3, 5, capsule, hull, CapsuleHull, GenerateContactPointsCapsuleHull, 0),
    QH_PAIR(3, 6, capsule, mesh, CapsuleMesh, GenerateContactPointsCapsuleMesh, 1),
    QH_PAIR(3, 7, capsule, heightfield, CapsuleHeightfield, GenerateContactPointsCapsuleHeightfield, 1),
    QH_PAIR(4, 4, triangle, triangle, TriangleTriangle, GenerateContactPointsTriangleTriangle, 0),
    QH_PAIR(4, 5, triangle, hull, TriangleHull, GenerateContactPointsTriangleHull, 0),
    QH_PAIR(4, 6, triangle, mesh, TriangleMesh, GenerateContactPointsTriangleMesh, 1),
    QH_PAIR(4, 7, triangle, heightfield, TriangleHeightfield, GenerateContactPointsTriangleHeightfield, 1),
    QH_PAIR(5, 5, hull, hull, HullHull, GenerateContactPointsHullHull, 0),
    QH_PAIR(5, 6, hull, mesh, HullMesh, GenerateContactPointsHullMesh, 1),
    QH_PAIR(5, 7, hull, heightfield, HullHeightfield, GenerateContactPointsHullHeightfield, 1),
    QH_PAIR(6, 7, mesh, heightfield, MeshHeightfield, GenerateContactPointsMeshHeightfieldNone, 1),
};

#undef QH_PAIR

// Resolves the entry for (a, b): swaps so that the smaller kind comes first. Null for unsupported pairs.
const S_PAIR_ENTRY* LookUp(const CCollisionObject** a, const CCollisionObject** b, bool* swapped) {
    *swapped = (*a)->GetShapeKind() > (*b)->GetShapeKind();
    if (*swapped) {
        const CCollisionObject* t = *a;
        *a = *b;
        *b = t;
    }
    const int index =
        FindCollisionPairIndex(MakeCollisionPairKey((*a)->GetShapeKind(), (*b)->GetShapeKind()));
    return index < 0 ? nullptr : &kPairs[index];
}

} // namespace

const u32 CollisionPairKeyTable[kCollisionPairCount] = {
    MakeCollisionPairKey(0, 0), MakeCollisionPairKey(0, 1), MakeCollisionPairKey(0, 2),
    MakeCollisionPairKey(0, 3), MakeCollisionPairKey(0, 4), MakeCollisionPairKey(0, 5),
    MakeCollisionPairKey(0, 6), MakeCollisionPairKey(0, 7), MakeCollisionPairKey(1, 1),
    MakeCollisionPairKey(1, 2), MakeCollisionPairKey(1, 3), MakeCollisionPairKey(1, 4),
    MakeCollisionPairKey(1, 5), MakeCollisionPairKey(1, 6), MakeCollisionPairKey(1, 7),
    MakeCollisionPairKey(2, 2), MakeCollisionPairKey(2, 3), MakeCollisionPairKey(2, 4),
    MakeCollisionPairKey(2, 5), MakeCollisionPairKey(2, 6), MakeCollisionPairKey(2, 7),
    MakeCollisionPairKey(3, 3), MakeCollisionPairKey(3, 4), MakeCollisionPairKey(3, 5),
    MakeCollisionPairKey(3, 6), MakeCollisionPairKey(3, 7), MakeCollisionPairKey(4, 4),
    MakeCollisionPairKey(4, 5), MakeCollisionPairKey(4, 6), MakeCollisionPairKey(4, 7),
    MakeCollisionPairKey(5, 5), MakeCollisionPairKey(5, 6), MakeCollisionPairKey(5, 7),
    MakeCollisionPairKey(6, 7),
};

int FindCollisionPairIndex(u32 key) {
    for (u32 i = 0; i < kCollisionPairCount; ++i) {
        if (CollisionPairKeyTable[i] == key) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool TestObjectOverlap(const CCollisionObject* a, const CCollisionObject* b) {
    bool swapped = false;
    const S_PAIR_ENTRY* entry = LookUp(&a, &b, &swapped);
    return entry != nullptr && entry->overlap(&a->Shape(), &b->Shape());
}

bool CalcObjectClosestPoints(S_VECTOR4* pointA, S_VECTOR4* pointB, const CCollisionObject* a,
                             const CCollisionObject* b) {
    bool swapped = false;
    const S_PAIR_ENTRY* entry = LookUp(&a, &b, &swapped);
    if (entry == nullptr) {
        return false;
    }
    return swapped ? entry->closest(pointB, pointA, &a->Shape(), &b->Shape())
                   : entry->closest(pointA, pointB, &a->Shape(), &b->Shape());
}

bool CalcObjectContact(S_VECTOR4* pointA, S_VECTOR4* pointB, const CCollisionObject* a,
                       const CCollisionObject* b, S_VECTOR4* normal) {
    bool swapped = false;
    const S_PAIR_ENTRY* entry = LookUp(&a, &b, &swapped);
    if (entry == nullptr) {
        return false;
    }
    const bool result = swapped ? entry->contact(pointB, pointA, &a->Shape(), &b->Shape(), normal)
                                : entry->contact(pointA, pointB, &a->Shape(), &b->Shape(), normal);
    if (swapped && normal != nullptr) {
        normal->x = -normal->x;
        normal->y = -normal->y;
        normal->z = -normal->z;
    }
    return result;
}

s32 CalcObjectContactManifold(S_COLLISION_MANIFOLD* manifold, const CCollisionObject* a,
                              const CCollisionObject* b) {
    bool swapped = false;
    const S_PAIR_ENTRY* entry = LookUp(&a, &b, &swapped);
    if (entry == nullptr) {
        return 0;
    }
    manifold->reserved = entry->meshOrHeightfield;
    int n = entry->manifold(manifold, &a->Shape(), &b->Shape());
    if (n < 0) {
        n = 0;
    } else if (n > S_COLLISION_CONTACT_SET::kCapacity) {
        n = S_COLLISION_CONTACT_SET::kCapacity;
    }
    manifold->hasContact = n != 0 ? 1 : 0;
    manifold->count = n;
    if (swapped) {
        for (int i = 0; i < n; ++i) {
            FlipCollisionContact(&manifold->records[i]);
        }
    }
    return n;
}

bool TestObjectPlaneOverlap(const CCollisionObject* object, const S_PLANE* plane) {
    const U_COLLISION_SHAPE& s = object->Shape();
    switch (object->GetShapeKind()) {
    case kShapeBox:
        return OverlapBoxHalfSpace(&s.box, plane);
    case kShapeSphere:
        return OverlapSphereHalfSpace(&s.sphere, plane);
    case kShapeCylinder:
        return OverlapCylinderHalfSpace(&s.cylinder, plane);
    case kShapeCapsule:
        return OverlapCapsuleHalfSpace(&s.capsule, plane);
    case kShapeTriangle:
        return OverlapTriangleHalfSpace(&s.triangle, plane);
    case kShapeConvexHull:
        return OverlapHullHalfSpace(&s.hull, plane);
    case kShapeTriangleMesh:
        return OverlapMeshHalfSpace(&s.mesh, plane);
    default:
        return false; // the heightfield has no plane tests
    }
}

bool CalcObjectPlaneClosestPoints(S_VECTOR4* objectPoint, S_VECTOR4* planePoint,
                                  const CCollisionObject* object, const S_PLANE* plane) {
    const U_COLLISION_SHAPE& s = object->Shape();
    switch (object->GetShapeKind()) {
    case kShapeBox:
        return FindClosestPointsBoxHalfSpace(objectPoint, planePoint, &s.box, plane);
    case kShapeSphere:
        return FindClosestPointsSphereHalfSpace(objectPoint, planePoint, &s.sphere, plane);
    case kShapeCylinder:
        return FindClosestPointsCylinderHalfSpace(objectPoint, planePoint, &s.cylinder, plane);
    case kShapeCapsule:
        return FindClosestPointsCapsuleHalfSpace(objectPoint, planePoint, &s.capsule, plane);
    case kShapeTriangle:
        return FindClosestPointsTriangleHalfSpace(objectPoint, planePoint, &s.triangle, plane);
    case kShapeConvexHull:
        return FindClosestPointsHullHalfSpace(objectPoint, planePoint, &s.hull, plane);
    case kShapeTriangleMesh:
        return FindClosestPointsMeshHalfSpace(objectPoint, planePoint, &s.mesh, plane);
    default:
        return false;
    }
}

bool CalcObjectPlaneContact(S_VECTOR4* objectPoint, S_VECTOR4* planePoint, const CCollisionObject* object,
                            const S_PLANE* plane, S_VECTOR4* normal) {
    const U_COLLISION_SHAPE& s = object->Shape();
    switch (object->GetShapeKind()) {
    case kShapeBox:
        return FindPenetrationBoxHalfSpace(objectPoint, planePoint, &s.box, plane, normal);
    case kShapeSphere:
        return FindPenetrationSphereHalfSpace(objectPoint, planePoint, &s.sphere, plane, normal);
    case kShapeCylinder:
        return FindPenetrationCylinderHalfSpace(objectPoint, planePoint, &s.cylinder, plane, normal);
    case kShapeCapsule:
        return FindPenetrationCapsuleHalfSpace(objectPoint, planePoint, &s.capsule, plane, normal);
    case kShapeTriangle:
        return FindPenetrationTriangleHalfSpace(objectPoint, planePoint, &s.triangle, plane, normal);
    case kShapeConvexHull:
        return FindPenetrationHullHalfSpace(objectPoint, planePoint, &s.hull, plane, normal);
    case kShapeTriangleMesh:
        return FindPenetrationMeshHalfSpace(objectPoint, planePoint, &s.mesh, plane, normal);
    default:
        return false;
    }
}

S_VECTOR4* CalcObjectSupportPoint(S_VECTOR4* out, const CCollisionObject* object,
                                  const S_VECTOR4* direction) {
    const S_VECTOR4 d = WithW(*direction, 0.0f);
    const U_COLLISION_SHAPE& s = object->Shape();
    S_VECTOR4 p{};
    switch (object->GetShapeKind()) {
    case kShapeBox:
        GetOrientedBoxSupport(&s.box, &p, &d);
        break;
    case kShapeSphere:
        GetSphereSupport(&s.sphere, &p, &d);
        break;
    case kShapeCylinder:
        GetCylinderSupport(&s.cylinder, &p, &d);
        break;
    case kShapeCapsule:
        GetCapsuleSupport(&s.capsule, &p, &d);
        break;
    case kShapeTriangle:
        GetTriangleSupport(&s.triangle, &p, &d);
        break;
    case kShapeConvexHull:
        GetConvexHullSupport(&s.hull, &d, &p, nullptr);
        break;
    case kShapeTriangleMesh:
        GetTriangleMeshSupport(&s.mesh, &d, &p);
        break;
    default: {
        S_AABB box;
        object->CalcAabb(&box);
        GetAabbSupport(&box, &p, &d);
        break;
    }
    }
    *out = WithW(p, 1.0f);
    return out;
}

S_VECTOR4* CalcObjectClosestPoint(S_VECTOR4* out, const CCollisionObject* object, const S_VECTOR4* point) {
    const S_VECTOR4 q = WithW(*point, 0.0f);
    const U_COLLISION_SHAPE& s = object->Shape();
    S_VECTOR4 p{};
    switch (object->GetShapeKind()) {
    case kShapeBox:
        CalcOrientedBoxSurfacePoint(&s.box, &p, &q);
        break;
    case kShapeSphere:
        CalcSphereSurfacePoint(&s.sphere, &p, &q);
        break;
    case kShapeCylinder:
        CalcCylinderSurfacePoint(&s.cylinder, &p, &q);
        break;
    case kShapeCapsule:
        CalcCapsuleSurfacePoint(&s.capsule, &p, &q);
        break;
    case kShapeTriangle:
        CalcClosestPointOnTriangle(&s.triangle, &p, &q);
        break;
    case kShapeConvexHull:
        FindClosestPointOnHull(&s.hull, &q, &p, nullptr);
        break;
    case kShapeTriangleMesh:
        FindClosestPointOnMesh(&s.mesh, &p, &q);
        break;
    default: {
        S_TRIANGLE triangles[18];
        CollectHeightfieldBlockCellTriangles(s.heightfield.data, triangles, q.x, q.z);
        float best = kCollisionFltMax;
        for (const S_TRIANGLE& t : triangles) {
            S_VECTOR4 c;
            CalcClosestPointOnTriangle(&t, &c, &q);
            const S_VECTOR4 d = Vector4Subtract(c, q);
            const float d2 = Vector3Dot(d, d);
            if (d2 < best) {
                best = d2;
                p = c;
            }
        }
        break;
    }
    }
    *out = WithW(p, 1.0f);
    return out;
}

u64 GetObjectFeatureGeometry(S_COLLISION_FEATURE* feature) {
    feature->radius = 0.0f;
    const CCollisionObject* object = feature->object;
    if (object == nullptr) {
        feature->pointCount = 0;
        return 0;
    }
    const U_COLLISION_SHAPE& s = object->Shape();
    const u64 word = feature->featureWord;
    S_VECTOR4* pts = feature->points;
    u16* ids = feature->vertexIds;
    S_VECTOR4* n = &feature->normal;
    float* r = &feature->radius;
    int count = 0;
    switch (object->GetShapeKind()) {
    case kShapeBox:
        count = GetContactFeatureGeometryBox(pts, ids, n, r, &s.box, word);
        break;
    case kShapeSphere:
        count = GetContactFeatureGeometrySphere(pts, ids, n, r, &s.sphere, word);
        break;
    case kShapeCylinder:
        count = GetContactFeatureGeometryCylinder(pts, ids, n, r, &s.cylinder, word);
        break;
    case kShapeCapsule:
        count = GetContactFeatureGeometryCapsule(pts, ids, n, r, &s.capsule, word);
        break;
    case kShapeTriangle:
        count = GetContactFeatureGeometryTriangle(pts, ids, n, r, &s.triangle, word);
        break;
    case kShapeConvexHull:
        count = GetContactFeatureGeometryHull(pts, ids, n, r, &s.hull, word);
        break;
    case kShapeTriangleMesh:
        count = GetContactFeatureGeometryMesh(pts, ids, n, r, &s.mesh, word);
        break;
    default:
        count = GetContactFeatureGeometryHeightfield(pts, ids, n, r, &s.heightfield, word);
        break;
    }
    feature->pointCount = count < 0 ? 0 : static_cast<u64>(count);
    return feature->pointCount;
}

} // namespace qhgl
