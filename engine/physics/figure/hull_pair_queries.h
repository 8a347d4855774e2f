// Convex hull against boxes, cylinders, capsules, segments, triangles, hulls and bounding boxes, run by the
// portal solver in the hull's own frame; contact points with hull features.
#pragma once

#include "engine/physics/figure/collision_contact.h"
#include "engine/physics/figure/figure_records.h"

namespace qhgl {

bool FindClosestPointsBoxHull(S_VECTOR4* pX, S_VECTOR4* pH, const S_ORIENTED_BOX* x,
                              const S_CONVEX_HULL* hull);
bool FindPenetrationBoxHull(S_VECTOR4* pX, S_VECTOR4* pH, const S_ORIENTED_BOX* x, const S_CONVEX_HULL* hull,
                            S_VECTOR4* normal);
bool OverlapBoxHull(const S_ORIENTED_BOX* x, const S_CONVEX_HULL* hull);
bool FindClosestPointsHullBox(S_VECTOR4* pH, S_VECTOR4* pX, const S_CONVEX_HULL* hull,
                              const S_ORIENTED_BOX* x);
bool FindPenetrationHullBox(S_VECTOR4* pH, S_VECTOR4* pX, const S_CONVEX_HULL* hull, const S_ORIENTED_BOX* x,
                            S_VECTOR4* normal);
bool OverlapHullBox(const S_CONVEX_HULL* hull, const S_ORIENTED_BOX* x);

bool FindClosestPointsCylinderHull(S_VECTOR4* pX, S_VECTOR4* pH, const S_CYLINDER* x,
                                   const S_CONVEX_HULL* hull);
bool FindPenetrationCylinderHull(S_VECTOR4* pX, S_VECTOR4* pH, const S_CYLINDER* x, const S_CONVEX_HULL* hull,
                                 S_VECTOR4* normal);
bool OverlapCylinderHull(const S_CYLINDER* x, const S_CONVEX_HULL* hull);
bool FindClosestPointsHullCylinder(S_VECTOR4* pH, S_VECTOR4* pX, const S_CONVEX_HULL* hull,
                                   const S_CYLINDER* x);
bool FindPenetrationHullCylinder(S_VECTOR4* pH, S_VECTOR4* pX, const S_CONVEX_HULL* hull, const S_CYLINDER* x,
                                 S_VECTOR4* normal);
bool OverlapHullCylinder(const S_CONVEX_HULL* hull, const S_CYLINDER* x);

bool FindClosestPointsCapsuleHull(S_VECTOR4* pX, S_VECTOR4* pH, const S_CAPSULE* x,
                                  const S_CONVEX_HULL* hull);
bool FindPenetrationCapsuleHull(S_VECTOR4* pX, S_VECTOR4* pH, const S_CAPSULE* x, const S_CONVEX_HULL* hull,
                                S_VECTOR4* normal);
bool OverlapCapsuleHull(const S_CAPSULE* x, const S_CONVEX_HULL* hull);
bool FindClosestPointsHullCapsule(S_VECTOR4* pH, S_VECTOR4* pX, const S_CONVEX_HULL* hull,
                                  const S_CAPSULE* x);
bool FindPenetrationHullCapsule(S_VECTOR4* pH, S_VECTOR4* pX, const S_CONVEX_HULL* hull, const S_CAPSULE* x,
                                S_VECTOR4* normal);
bool OverlapHullCapsule(const S_CONVEX_HULL* hull, const S_CAPSULE* x);

bool FindClosestPointsSegmentHull(S_VECTOR4* pX, S_VECTOR4* pH, const S_SEGMENT* x,
                                  const S_CONVEX_HULL* hull);
bool FindPenetrationSegmentHull(S_VECTOR4* pX, S_VECTOR4* pH, const S_SEGMENT* x, const S_CONVEX_HULL* hull,
                                S_VECTOR4* normal);
bool OverlapSegmentHull(const S_SEGMENT* x, const S_CONVEX_HULL* hull);
bool FindClosestPointsHullSegment(S_VECTOR4* pH, S_VECTOR4* pX, const S_CONVEX_HULL* hull,
                                  const S_SEGMENT* x);
bool FindPenetrationHullSegment(S_VECTOR4* pH, S_VECTOR4* pX, const S_CONVEX_HULL* hull, const S_SEGMENT* x,
                                S_VECTOR4* normal);
bool OverlapHullSegment(const S_CONVEX_HULL* hull, const S_SEGMENT* x);

bool FindClosestPointsTriangleHull(S_VECTOR4* pX, S_VECTOR4* pH, const S_TRIANGLE* x,
                                   const S_CONVEX_HULL* hull);
bool FindPenetrationTriangleHull(S_VECTOR4* pX, S_VECTOR4* pH, const S_TRIANGLE* x, const S_CONVEX_HULL* hull,
                                 S_VECTOR4* normal);
bool OverlapTriangleHull(const S_TRIANGLE* x, const S_CONVEX_HULL* hull);
bool FindClosestPointsHullTriangle(S_VECTOR4* pH, S_VECTOR4* pX, const S_CONVEX_HULL* hull,
                                   const S_TRIANGLE* x);
bool FindPenetrationHullTriangle(S_VECTOR4* pH, S_VECTOR4* pX, const S_CONVEX_HULL* hull, const S_TRIANGLE* x,
                                 S_VECTOR4* normal);
bool OverlapHullTriangle(const S_CONVEX_HULL* hull, const S_TRIANGLE* x);

bool FindClosestPointsAabbHull(S_VECTOR4* pX, S_VECTOR4* pH, const S_AABB* x, const S_CONVEX_HULL* hull);
bool FindPenetrationAabbHull(S_VECTOR4* pX, S_VECTOR4* pH, const S_AABB* x, const S_CONVEX_HULL* hull,
                             S_VECTOR4* normal);
bool OverlapAabbHull(const S_AABB* x, const S_CONVEX_HULL* hull);
bool FindClosestPointsHullAabb(S_VECTOR4* pH, S_VECTOR4* pX, const S_CONVEX_HULL* hull, const S_AABB* x);
bool FindPenetrationHullAabb(S_VECTOR4* pH, S_VECTOR4* pX, const S_CONVEX_HULL* hull, const S_AABB* x,
                             S_VECTOR4* normal);
bool OverlapHullAabb(const S_CONVEX_HULL* hull, const S_AABB* x);

bool FindClosestPointsHullHull(S_VECTOR4* pa, S_VECTOR4* pb, const S_CONVEX_HULL* a, const S_CONVEX_HULL* b);
bool FindPenetrationHullHull(S_VECTOR4* pa, S_VECTOR4* pb, const S_CONVEX_HULL* a, const S_CONVEX_HULL* b,
                             S_VECTOR4* normal);
bool OverlapHullHull(const S_CONVEX_HULL* a, const S_CONVEX_HULL* b);

int GenerateContactPointsBoxHull(S_COLLISION_CONTACT_SET* set, const S_ORIENTED_BOX* x,
                                 const S_CONVEX_HULL* hull);
int GenerateContactPointsSphereHull(S_COLLISION_CONTACT_SET* set, const S_SPHERE* x,
                                    const S_CONVEX_HULL* hull);
int GenerateContactPointsCylinderHull(S_COLLISION_CONTACT_SET* set, const S_CYLINDER* x,
                                      const S_CONVEX_HULL* hull);
int GenerateContactPointsCapsuleHull(S_COLLISION_CONTACT_SET* set, const S_CAPSULE* x,
                                     const S_CONVEX_HULL* hull);
int GenerateContactPointsTriangleHull(S_COLLISION_CONTACT_SET* set, const S_TRIANGLE* x,
                                      const S_CONVEX_HULL* hull);
int GenerateContactPointsHullHull(S_COLLISION_CONTACT_SET* set, const S_CONVEX_HULL* a,
                                  const S_CONVEX_HULL* b);
int GenerateContactPointsHullBox(S_COLLISION_CONTACT_SET* set, const S_CONVEX_HULL* hull,
                                 const S_ORIENTED_BOX* x);
int GenerateContactPointsHullSphere(S_COLLISION_CONTACT_SET* set, const S_CONVEX_HULL* hull,
                                    const S_SPHERE* x);
int GenerateContactPointsHullCylinder(S_COLLISION_CONTACT_SET* set, const S_CONVEX_HULL* hull,
                                      const S_CYLINDER* x);
int GenerateContactPointsHullCapsule(S_COLLISION_CONTACT_SET* set, const S_CONVEX_HULL* hull,
                                     const S_CAPSULE* x);
int GenerateContactPointsHullTriangle(S_COLLISION_CONTACT_SET* set, const S_CONVEX_HULL* hull,
                                      const S_TRIANGLE* x);

// Hull feature word from three solver feature slots (vertex, edge or face; -1 = unset).
ContactFeatureId MakeHullFeatureFromSlots(const CConvexHullData* data, std::int32_t a, std::int32_t b,
                                          std::int32_t c);

} // namespace qhgl
