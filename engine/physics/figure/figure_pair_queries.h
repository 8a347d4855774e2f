// Pair tests among oriented boxes, cylinders, capsules and triangles, with their bounding-box and segment
// variants: closest points, penetration, contact points and overlap.
#pragma once

#include "engine/physics/figure/collision_contact.h"
#include "engine/physics/figure/figure_records.h"

namespace qhgl {

// Declares the four roles of a pair (first kind, second kind) and the swapped closest/penetration/overlap.

bool FindClosestPointsBoxCylinder(S_VECTOR4* pa, S_VECTOR4* pb, const S_ORIENTED_BOX* a, const S_CYLINDER* b);
bool FindPenetrationBoxCylinder(S_VECTOR4* pa, S_VECTOR4* pb, const S_ORIENTED_BOX* a, const S_CYLINDER* b,
                                S_VECTOR4* normal);
bool OverlapBoxCylinder(const S_ORIENTED_BOX* a, const S_CYLINDER* b);

bool FindClosestPointsCylinderBox(S_VECTOR4* pb, S_VECTOR4* pa, const S_CYLINDER* b, const S_ORIENTED_BOX* a);
bool FindPenetrationCylinderBox(S_VECTOR4* pb, S_VECTOR4* pa, const S_CYLINDER* b, const S_ORIENTED_BOX* a,
                                S_VECTOR4* normal);
bool OverlapCylinderBox(const S_CYLINDER* b, const S_ORIENTED_BOX* a);

bool FindClosestPointsBoxCapsule(S_VECTOR4* pa, S_VECTOR4* pb, const S_ORIENTED_BOX* a, const S_CAPSULE* b);
bool FindPenetrationBoxCapsule(S_VECTOR4* pa, S_VECTOR4* pb, const S_ORIENTED_BOX* a, const S_CAPSULE* b,
                               S_VECTOR4* normal);
bool OverlapBoxCapsule(const S_ORIENTED_BOX* a, const S_CAPSULE* b);

bool FindClosestPointsCapsuleBox(S_VECTOR4* pb, S_VECTOR4* pa, const S_CAPSULE* b, const S_ORIENTED_BOX* a);
bool FindPenetrationCapsuleBox(S_VECTOR4* pb, S_VECTOR4* pa, const S_CAPSULE* b, const S_ORIENTED_BOX* a,
                               S_VECTOR4* normal);
bool OverlapCapsuleBox(const S_CAPSULE* b, const S_ORIENTED_BOX* a);

bool FindClosestPointsCapsuleCapsule(S_VECTOR4* pa, S_VECTOR4* pb, const S_CAPSULE* a, const S_CAPSULE* b);
bool FindPenetrationCapsuleCapsule(S_VECTOR4* pa, S_VECTOR4* pb, const S_CAPSULE* a, const S_CAPSULE* b,
                                   S_VECTOR4* normal);
bool OverlapCapsuleCapsule(const S_CAPSULE* a, const S_CAPSULE* b);

bool FindClosestPointsCylinderCylinder(S_VECTOR4* pa, S_VECTOR4* pb, const S_CYLINDER* a,
                                       const S_CYLINDER* b);
bool FindPenetrationCylinderCylinder(S_VECTOR4* pa, S_VECTOR4* pb, const S_CYLINDER* a, const S_CYLINDER* b,
                                     S_VECTOR4* normal);
bool OverlapCylinderCylinder(const S_CYLINDER* a, const S_CYLINDER* b);

bool FindClosestPointsCylinderCapsule(S_VECTOR4* pa, S_VECTOR4* pb, const S_CYLINDER* a, const S_CAPSULE* b);
bool FindPenetrationCylinderCapsule(S_VECTOR4* pa, S_VECTOR4* pb, const S_CYLINDER* a, const S_CAPSULE* b,
                                    S_VECTOR4* normal);
bool OverlapCylinderCapsule(const S_CYLINDER* a, const S_CAPSULE* b);

bool FindClosestPointsCapsuleCylinder(S_VECTOR4* pb, S_VECTOR4* pa, const S_CAPSULE* b, const S_CYLINDER* a);
bool FindPenetrationCapsuleCylinder(S_VECTOR4* pb, S_VECTOR4* pa, const S_CAPSULE* b, const S_CYLINDER* a,
                                    S_VECTOR4* normal);
bool OverlapCapsuleCylinder(const S_CAPSULE* b, const S_CYLINDER* a);

bool FindClosestPointsTriangleCapsule(S_VECTOR4* pa, S_VECTOR4* pb, const S_TRIANGLE* a, const S_CAPSULE* b);
bool FindPenetrationTriangleCapsule(S_VECTOR4* pa, S_VECTOR4* pb, const S_TRIANGLE* a, const S_CAPSULE* b,
                                    S_VECTOR4* normal);
bool OverlapTriangleCapsule(const S_TRIANGLE* a, const S_CAPSULE* b);

bool FindClosestPointsCapsuleTriangle(S_VECTOR4* pb, S_VECTOR4* pa, const S_CAPSULE* b, const S_TRIANGLE* a);
bool FindPenetrationCapsuleTriangle(S_VECTOR4* pb, S_VECTOR4* pa, const S_CAPSULE* b, const S_TRIANGLE* a,
                                    S_VECTOR4* normal);
bool OverlapCapsuleTriangle(const S_CAPSULE* b, const S_TRIANGLE* a);

bool FindClosestPointsTriangleCylinder(S_VECTOR4* pa, S_VECTOR4* pb, const S_TRIANGLE* a,
                                       const S_CYLINDER* b);
bool FindPenetrationTriangleCylinder(S_VECTOR4* pa, S_VECTOR4* pb, const S_TRIANGLE* a, const S_CYLINDER* b,
                                     S_VECTOR4* normal);
bool OverlapTriangleCylinder(const S_TRIANGLE* a, const S_CYLINDER* b);

bool FindClosestPointsCylinderTriangle(S_VECTOR4* pb, S_VECTOR4* pa, const S_CYLINDER* b,
                                       const S_TRIANGLE* a);
bool FindPenetrationCylinderTriangle(S_VECTOR4* pb, S_VECTOR4* pa, const S_CYLINDER* b, const S_TRIANGLE* a,
                                     S_VECTOR4* normal);
bool OverlapCylinderTriangle(const S_CYLINDER* b, const S_TRIANGLE* a);

bool FindClosestPointsAabbCapsule(S_VECTOR4* pa, S_VECTOR4* pb, const S_AABB* a, const S_CAPSULE* b);
bool FindPenetrationAabbCapsule(S_VECTOR4* pa, S_VECTOR4* pb, const S_AABB* a, const S_CAPSULE* b,
                                S_VECTOR4* normal);
bool OverlapAabbCapsule(const S_AABB* a, const S_CAPSULE* b);

bool FindClosestPointsCapsuleAabb(S_VECTOR4* pb, S_VECTOR4* pa, const S_CAPSULE* b, const S_AABB* a);
bool FindPenetrationCapsuleAabb(S_VECTOR4* pb, S_VECTOR4* pa, const S_CAPSULE* b, const S_AABB* a,
                                S_VECTOR4* normal);
bool OverlapCapsuleAabb(const S_CAPSULE* b, const S_AABB* a);

bool FindClosestPointsAabbCylinder(S_VECTOR4* pa, S_VECTOR4* pb, const S_AABB* a, const S_CYLINDER* b);
bool FindPenetrationAabbCylinder(S_VECTOR4* pa, S_VECTOR4* pb, const S_AABB* a, const S_CYLINDER* b,
                                 S_VECTOR4* normal);
bool OverlapAabbCylinder(const S_AABB* a, const S_CYLINDER* b);

bool FindClosestPointsCylinderAabb(S_VECTOR4* pb, S_VECTOR4* pa, const S_CYLINDER* b, const S_AABB* a);
bool FindPenetrationCylinderAabb(S_VECTOR4* pb, S_VECTOR4* pa, const S_CYLINDER* b, const S_AABB* a,
                                 S_VECTOR4* normal);
bool OverlapCylinderAabb(const S_CYLINDER* b, const S_AABB* a);

bool FindClosestPointsCylinderSegment(S_VECTOR4* pa, S_VECTOR4* pb, const S_CYLINDER* a, const S_SEGMENT* b);
bool FindPenetrationCylinderSegment(S_VECTOR4* pa, S_VECTOR4* pb, const S_CYLINDER* a, const S_SEGMENT* b,
                                    S_VECTOR4* normal);
bool OverlapCylinderSegment(const S_CYLINDER* a, const S_SEGMENT* b);

bool FindClosestPointsSegmentCylinder(S_VECTOR4* pb, S_VECTOR4* pa, const S_SEGMENT* b, const S_CYLINDER* a);
bool FindPenetrationSegmentCylinder(S_VECTOR4* pb, S_VECTOR4* pa, const S_SEGMENT* b, const S_CYLINDER* a,
                                    S_VECTOR4* normal);
bool OverlapSegmentCylinder(const S_SEGMENT* b, const S_CYLINDER* a);

// Box and segment (either order), capsule and segment, triangle and segment.
bool FindClosestPointsBoxSegment(S_VECTOR4* pBox, S_VECTOR4* pSeg, const S_ORIENTED_BOX* box,
                                 const S_SEGMENT* seg);
bool FindClosestPointsSegmentBox(S_VECTOR4* pSeg, S_VECTOR4* pBox, const S_SEGMENT* seg,
                                 const S_ORIENTED_BOX* box);
bool FindPenetrationBoxSegment(S_VECTOR4* pBox, S_VECTOR4* pSeg, const S_ORIENTED_BOX* box,
                               const S_SEGMENT* seg, S_VECTOR4* normal);
bool FindPenetrationSegmentBox(S_VECTOR4* pSeg, S_VECTOR4* pBox, const S_SEGMENT* seg,
                               const S_ORIENTED_BOX* box, S_VECTOR4* normal);
bool FindClosestPointsCapsuleSegment(S_VECTOR4* pCap, S_VECTOR4* pSeg, const S_CAPSULE* cap,
                                     const S_SEGMENT* seg);
bool FindClosestPointsSegmentCapsule(S_VECTOR4* pSeg, S_VECTOR4* pCap, const S_SEGMENT* seg,
                                     const S_CAPSULE* cap);
bool FindPenetrationCapsuleSegment(S_VECTOR4* pCap, S_VECTOR4* pSeg, const S_CAPSULE* cap,
                                   const S_SEGMENT* seg, S_VECTOR4* normal);
bool FindPenetrationSegmentCapsule(S_VECTOR4* pSeg, S_VECTOR4* pCap, const S_SEGMENT* seg,
                                   const S_CAPSULE* cap, S_VECTOR4* normal);
bool FindClosestPointsTriangleSegment(S_VECTOR4* pTri, S_VECTOR4* pSeg, const S_TRIANGLE* tri,
                                      const S_SEGMENT* seg);
bool FindClosestPointsSegmentTriangle(S_VECTOR4* pSeg, S_VECTOR4* pTri, const S_SEGMENT* seg,
                                      const S_TRIANGLE* tri);
bool FindPenetrationTriangleSegment(S_VECTOR4* pTri, S_VECTOR4* pSeg, const S_TRIANGLE* tri,
                                    const S_SEGMENT* seg, S_VECTOR4* normal);
bool FindPenetrationSegmentTriangle(S_VECTOR4* pSeg, S_VECTOR4* pTri, const S_SEGMENT* seg,
                                    const S_TRIANGLE* tri, S_VECTOR4* normal);
bool FindPenetrationCylinderCapsuleSolver(S_VECTOR4* pCyl, S_VECTOR4* pCap, const S_CYLINDER* cyl,
                                          const S_CAPSULE* cap, S_VECTOR4* normal);

int GenerateContactPointsBoxCylinder(S_COLLISION_CONTACT_SET* set, const S_ORIENTED_BOX* a,
                                     const S_CYLINDER* b);
int GenerateContactPointsBoxCapsule(S_COLLISION_CONTACT_SET* set, const S_ORIENTED_BOX* a,
                                    const S_CAPSULE* b);
int GenerateContactPointsCapsuleCapsule(S_COLLISION_CONTACT_SET* set, const S_CAPSULE* a, const S_CAPSULE* b);
int GenerateContactPointsCylinderCylinder(S_COLLISION_CONTACT_SET* set, const S_CYLINDER* a,
                                          const S_CYLINDER* b);
int GenerateContactPointsCylinderCapsule(S_COLLISION_CONTACT_SET* set, const S_CYLINDER* a,
                                         const S_CAPSULE* b);

} // namespace qhgl
