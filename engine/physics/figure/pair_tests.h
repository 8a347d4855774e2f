// Pair tests among oriented boxes, cylinders, capsules and triangles, with their bounding-box and segment
// variants: closest points, penetration, contact points and overlap.
#pragma once

#include "engine/physics/figure/collision_contact.h"
#include "engine/physics/figure/figure_records.h"

namespace qhgl {

// Declares the four roles of a pair (first kind, second kind) and the swapped closest/penetration/overlap.
#define QHGL_PAIR_ROLES(A, TA, B, TB)                                                                        \
    bool FindClosestPoints##A##B(S_FVEC4* pa, S_FVEC4* pb, const TA* a, const TB* b);                      \
    bool FindPenetration##A##B(S_FVEC4* pa, S_FVEC4* pb, const TA* a, const TB* b, S_FVEC4* normal);       \
    bool Overlap##A##B(const TA* a, const TB* b);
#define QHGL_PAIR_SWAPS(A, TA, B, TB)                                                                        \
    bool FindClosestPoints##B##A(S_FVEC4* pb, S_FVEC4* pa, const TB* b, const TA* a);                      \
    bool FindPenetration##B##A(S_FVEC4* pb, S_FVEC4* pa, const TB* b, const TA* a, S_FVEC4* normal);       \
    bool Overlap##B##A(const TB* b, const TA* a);

QHGL_PAIR_ROLES(Box, S_ORIENTED_BOX, Cylinder, S_CYLINDER)
QHGL_PAIR_SWAPS(Box, S_ORIENTED_BOX, Cylinder, S_CYLINDER)
QHGL_PAIR_ROLES(Box, S_ORIENTED_BOX, Capsule, S_CAPSULE)
QHGL_PAIR_SWAPS(Box, S_ORIENTED_BOX, Capsule, S_CAPSULE)
QHGL_PAIR_ROLES(Capsule, S_CAPSULE, Capsule, S_CAPSULE)
QHGL_PAIR_ROLES(Cylinder, S_CYLINDER, Cylinder, S_CYLINDER)
QHGL_PAIR_ROLES(Cylinder, S_CYLINDER, Capsule, S_CAPSULE)
QHGL_PAIR_SWAPS(Cylinder, S_CYLINDER, Capsule, S_CAPSULE)
QHGL_PAIR_ROLES(Triangle, S_TRIANGLE, Capsule, S_CAPSULE)
QHGL_PAIR_SWAPS(Triangle, S_TRIANGLE, Capsule, S_CAPSULE)
QHGL_PAIR_ROLES(Triangle, S_TRIANGLE, Cylinder, S_CYLINDER)
QHGL_PAIR_SWAPS(Triangle, S_TRIANGLE, Cylinder, S_CYLINDER)
QHGL_PAIR_ROLES(Aabb, S_AABB, Capsule, S_CAPSULE)
QHGL_PAIR_SWAPS(Aabb, S_AABB, Capsule, S_CAPSULE)
QHGL_PAIR_ROLES(Aabb, S_AABB, Cylinder, S_CYLINDER)
QHGL_PAIR_SWAPS(Aabb, S_AABB, Cylinder, S_CYLINDER)
QHGL_PAIR_ROLES(Cylinder, S_CYLINDER, Segment, S_SEGMENT)
QHGL_PAIR_SWAPS(Cylinder, S_CYLINDER, Segment, S_SEGMENT)
#undef QHGL_PAIR_ROLES
#undef QHGL_PAIR_SWAPS

// Box and segment (either order), capsule and segment, triangle and segment.
bool FindClosestPointsBoxSegment(S_FVEC4* pBox, S_FVEC4* pSeg, const S_ORIENTED_BOX* box, const S_SEGMENT* seg);
bool FindClosestPointsSegmentBox(S_FVEC4* pSeg, S_FVEC4* pBox, const S_SEGMENT* seg, const S_ORIENTED_BOX* box);
bool FindPenetrationBoxSegment(S_FVEC4* pBox, S_FVEC4* pSeg, const S_ORIENTED_BOX* box, const S_SEGMENT* seg,
                               S_FVEC4* normal);
bool FindPenetrationSegmentBox(S_FVEC4* pSeg, S_FVEC4* pBox, const S_SEGMENT* seg, const S_ORIENTED_BOX* box,
                               S_FVEC4* normal);
bool FindClosestPointsCapsuleSegment(S_FVEC4* pCap, S_FVEC4* pSeg, const S_CAPSULE* cap, const S_SEGMENT* seg);
bool FindClosestPointsSegmentCapsule(S_FVEC4* pSeg, S_FVEC4* pCap, const S_SEGMENT* seg, const S_CAPSULE* cap);
bool FindPenetrationCapsuleSegment(S_FVEC4* pCap, S_FVEC4* pSeg, const S_CAPSULE* cap, const S_SEGMENT* seg,
                                   S_FVEC4* normal);
bool FindPenetrationSegmentCapsule(S_FVEC4* pSeg, S_FVEC4* pCap, const S_SEGMENT* seg, const S_CAPSULE* cap,
                                   S_FVEC4* normal);
bool FindClosestPointsTriangleSegment(S_FVEC4* pTri, S_FVEC4* pSeg, const S_TRIANGLE* tri, const S_SEGMENT* seg);
bool FindClosestPointsSegmentTriangle(S_FVEC4* pSeg, S_FVEC4* pTri, const S_SEGMENT* seg, const S_TRIANGLE* tri);
bool FindPenetrationTriangleSegment(S_FVEC4* pTri, S_FVEC4* pSeg, const S_TRIANGLE* tri, const S_SEGMENT* seg,
                                    S_FVEC4* normal);
bool FindPenetrationSegmentTriangle(S_FVEC4* pSeg, S_FVEC4* pTri, const S_SEGMENT* seg, const S_TRIANGLE* tri,
                                    S_FVEC4* normal);
bool FindPenetrationCylinderCapsuleSolver(S_FVEC4* pCyl, S_FVEC4* pCap, const S_CYLINDER* cyl, const S_CAPSULE* cap,
                                          S_FVEC4* normal);

int GenerateContactPointsBoxCylinder(S_COLLISION_CONTACT_SET* set, const S_ORIENTED_BOX* a, const S_CYLINDER* b);
int GenerateContactPointsBoxCapsule(S_COLLISION_CONTACT_SET* set, const S_ORIENTED_BOX* a, const S_CAPSULE* b);
int GenerateContactPointsCapsuleCapsule(S_COLLISION_CONTACT_SET* set, const S_CAPSULE* a, const S_CAPSULE* b);
int GenerateContactPointsCylinderCylinder(S_COLLISION_CONTACT_SET* set, const S_CYLINDER* a, const S_CYLINDER* b);
int GenerateContactPointsCylinderCapsule(S_COLLISION_CONTACT_SET* set, const S_CYLINDER* a, const S_CAPSULE* b);

}  // namespace qhgl
