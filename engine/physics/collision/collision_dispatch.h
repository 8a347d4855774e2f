// Narrow-phase questions on two collision objects (overlap, closest points, contact, contact manifold)
// through one pair-key table, and the per-kind questions on one object (plane tests, support point,
// closest point, feature geometry).
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"
#include "engine/physics/collision/collision_object.h"
#include "engine/physics/figure/collision_contact.h"

namespace qhgl {

// Four contacts, then contactCount (the record's count), meshOrHeightfieldPair (its reserved byte: 1 when the
// larger kind is a triangle mesh or heightfield) and hasContacts (its hasContact byte).
using S_COLLISION_MANIFOLD = S_COLLISION_CONTACT_SET;

// Record of GetObjectFeatureGeometry. The caller clears it before filling featureWord and object.
struct S_COLLISION_FEATURE {
    S_VECTOR4 points[4];
    S_VECTOR4 normal;
    u16 vertexIds[4];
    u64 pointCount;
    float radius;
    u64 featureWord;
    const CCollisionObject* object;
};

// Larger kind in the high half, smaller in the low half.
constexpr u32 MakeCollisionPairKey(u32 a, u32 b) {
    return a > b ? ((a << 16) | b) : ((b << 16) | a);
}
inline constexpr u32 kCollisionPairCount = 34;
extern const u32 CollisionPairKeyTable[kCollisionPairCount];
// Index of the key in CollisionPairKeyTable, -1 for the unsupported pairs (mesh-mesh,
// heightfield-heightfield).
int FindCollisionPairIndex(u32 key);

bool TestObjectOverlap(const CCollisionObject* a, const CCollisionObject* b);
// True when separated; the first output receives the point on the first object.
bool CalcObjectClosestPoints(S_VECTOR4* pointA, S_VECTOR4* pointB, const CCollisionObject* a,
                             const CCollisionObject* b);
// True when overlapping; deepest points and (when asked) the unit normal from a toward b.
bool CalcObjectContact(S_VECTOR4* pointA, S_VECTOR4* pointB, const CCollisionObject* a,
                       const CCollisionObject* b, S_VECTOR4* normal);
s32 CalcObjectContactManifold(S_COLLISION_MANIFOLD* manifold, const CCollisionObject* a,
                              const CCollisionObject* b);

bool TestObjectPlaneOverlap(const CCollisionObject* object, const S_PLANE* plane);
bool CalcObjectPlaneClosestPoints(S_VECTOR4* objectPoint, S_VECTOR4* planePoint,
                                  const CCollisionObject* object, const S_PLANE* plane);
bool CalcObjectPlaneContact(S_VECTOR4* objectPoint, S_VECTOR4* planePoint, const CCollisionObject* object,
                            const S_PLANE* plane, S_VECTOR4* normal);
S_VECTOR4* CalcObjectSupportPoint(S_VECTOR4* out, const CCollisionObject* object, const S_VECTOR4* direction);
S_VECTOR4* CalcObjectClosestPoint(S_VECTOR4* out, const CCollisionObject* object, const S_VECTOR4* point);
u64 GetObjectFeatureGeometry(S_COLLISION_FEATURE* feature);

} // namespace qhgl
