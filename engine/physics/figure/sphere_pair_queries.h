// Sphere against boxes, spheres, cylinders, capsules, triangles, hulls, bounding boxes and segments:
// overlap, closest points, penetration and contact points.
#pragma once

#include "engine/physics/figure/collision_contact.h"
#include "engine/physics/figure/figure_records.h"

namespace qhgl {

bool OverlapBoxSphere(const S_ORIENTED_BOX* x, const S_SPHERE* sphere);
bool OverlapSphereBox(const S_SPHERE* sphere, const S_ORIENTED_BOX* x);
bool FindClosestPointsBoxSphere(S_VECTOR4* pX, S_VECTOR4* pS, const S_ORIENTED_BOX* x,
                                const S_SPHERE* sphere);
bool FindClosestPointsSphereBox(S_VECTOR4* pS, S_VECTOR4* pX, const S_SPHERE* sphere,
                                const S_ORIENTED_BOX* x);
bool FindPenetrationBoxSphere(S_VECTOR4* pX, S_VECTOR4* pS, const S_ORIENTED_BOX* x, const S_SPHERE* sphere,
                              S_VECTOR4* normal);
bool FindPenetrationSphereBox(S_VECTOR4* pS, S_VECTOR4* pX, const S_SPHERE* sphere, const S_ORIENTED_BOX* x,
                              S_VECTOR4* normal);

bool OverlapCylinderSphere(const S_CYLINDER* x, const S_SPHERE* sphere);
bool OverlapSphereCylinder(const S_SPHERE* sphere, const S_CYLINDER* x);
bool FindClosestPointsCylinderSphere(S_VECTOR4* pX, S_VECTOR4* pS, const S_CYLINDER* x,
                                     const S_SPHERE* sphere);
bool FindClosestPointsSphereCylinder(S_VECTOR4* pS, S_VECTOR4* pX, const S_SPHERE* sphere,
                                     const S_CYLINDER* x);
bool FindPenetrationCylinderSphere(S_VECTOR4* pX, S_VECTOR4* pS, const S_CYLINDER* x, const S_SPHERE* sphere,
                                   S_VECTOR4* normal);
bool FindPenetrationSphereCylinder(S_VECTOR4* pS, S_VECTOR4* pX, const S_SPHERE* sphere, const S_CYLINDER* x,
                                   S_VECTOR4* normal);

bool OverlapCapsuleSphere(const S_CAPSULE* x, const S_SPHERE* sphere);
bool OverlapSphereCapsule(const S_SPHERE* sphere, const S_CAPSULE* x);
bool FindClosestPointsCapsuleSphere(S_VECTOR4* pX, S_VECTOR4* pS, const S_CAPSULE* x, const S_SPHERE* sphere);
bool FindClosestPointsSphereCapsule(S_VECTOR4* pS, S_VECTOR4* pX, const S_SPHERE* sphere, const S_CAPSULE* x);
bool FindPenetrationCapsuleSphere(S_VECTOR4* pX, S_VECTOR4* pS, const S_CAPSULE* x, const S_SPHERE* sphere,
                                  S_VECTOR4* normal);
bool FindPenetrationSphereCapsule(S_VECTOR4* pS, S_VECTOR4* pX, const S_SPHERE* sphere, const S_CAPSULE* x,
                                  S_VECTOR4* normal);

bool OverlapTriangleSphere(const S_TRIANGLE* x, const S_SPHERE* sphere);
bool OverlapSphereTriangle(const S_SPHERE* sphere, const S_TRIANGLE* x);
bool FindClosestPointsTriangleSphere(S_VECTOR4* pX, S_VECTOR4* pS, const S_TRIANGLE* x,
                                     const S_SPHERE* sphere);
bool FindClosestPointsSphereTriangle(S_VECTOR4* pS, S_VECTOR4* pX, const S_SPHERE* sphere,
                                     const S_TRIANGLE* x);
bool FindPenetrationTriangleSphere(S_VECTOR4* pX, S_VECTOR4* pS, const S_TRIANGLE* x, const S_SPHERE* sphere,
                                   S_VECTOR4* normal);
bool FindPenetrationSphereTriangle(S_VECTOR4* pS, S_VECTOR4* pX, const S_SPHERE* sphere, const S_TRIANGLE* x,
                                   S_VECTOR4* normal);

bool OverlapHullSphere(const S_CONVEX_HULL* x, const S_SPHERE* sphere);
bool OverlapSphereHull(const S_SPHERE* sphere, const S_CONVEX_HULL* x);
bool FindClosestPointsHullSphere(S_VECTOR4* pX, S_VECTOR4* pS, const S_CONVEX_HULL* x,
                                 const S_SPHERE* sphere);
bool FindClosestPointsSphereHull(S_VECTOR4* pS, S_VECTOR4* pX, const S_SPHERE* sphere,
                                 const S_CONVEX_HULL* x);
bool FindPenetrationHullSphere(S_VECTOR4* pX, S_VECTOR4* pS, const S_CONVEX_HULL* x, const S_SPHERE* sphere,
                               S_VECTOR4* normal);
bool FindPenetrationSphereHull(S_VECTOR4* pS, S_VECTOR4* pX, const S_SPHERE* sphere, const S_CONVEX_HULL* x,
                               S_VECTOR4* normal);

bool OverlapAabbSphere(const S_AABB* x, const S_SPHERE* sphere);
bool OverlapSphereAabb(const S_SPHERE* sphere, const S_AABB* x);
bool FindClosestPointsAabbSphere(S_VECTOR4* pX, S_VECTOR4* pS, const S_AABB* x, const S_SPHERE* sphere);
bool FindClosestPointsSphereAabb(S_VECTOR4* pS, S_VECTOR4* pX, const S_SPHERE* sphere, const S_AABB* x);
bool FindPenetrationAabbSphere(S_VECTOR4* pX, S_VECTOR4* pS, const S_AABB* x, const S_SPHERE* sphere,
                               S_VECTOR4* normal);
bool FindPenetrationSphereAabb(S_VECTOR4* pS, S_VECTOR4* pX, const S_SPHERE* sphere, const S_AABB* x,
                               S_VECTOR4* normal);

bool OverlapSegmentSphere(const S_SEGMENT* x, const S_SPHERE* sphere);
bool OverlapSphereSegment(const S_SPHERE* sphere, const S_SEGMENT* x);
bool FindClosestPointsSegmentSphere(S_VECTOR4* pX, S_VECTOR4* pS, const S_SEGMENT* x, const S_SPHERE* sphere);
bool FindClosestPointsSphereSegment(S_VECTOR4* pS, S_VECTOR4* pX, const S_SPHERE* sphere, const S_SEGMENT* x);
bool FindPenetrationSegmentSphere(S_VECTOR4* pX, S_VECTOR4* pS, const S_SEGMENT* x, const S_SPHERE* sphere,
                                  S_VECTOR4* normal);
bool FindPenetrationSphereSegment(S_VECTOR4* pS, S_VECTOR4* pX, const S_SPHERE* sphere, const S_SEGMENT* x,
                                  S_VECTOR4* normal);

// Sphere with sphere: the first sphere plays the other figure's part.
bool OverlapSphereSphere(const S_SPHERE* a, const S_SPHERE* b);
bool FindClosestPointsSphereSphere(S_VECTOR4* pa, S_VECTOR4* pb, const S_SPHERE* a, const S_SPHERE* b);
bool FindPenetrationSphereSphere(S_VECTOR4* pa, S_VECTOR4* pb, const S_SPHERE* a, const S_SPHERE* b,
                                 S_VECTOR4* normal);

int GenerateContactPointsBoxSphere(S_COLLISION_CONTACT_SET* set, const S_ORIENTED_BOX* box,
                                   const S_SPHERE* sphere);
int GenerateContactPointsSphereSphere(S_COLLISION_CONTACT_SET* set, const S_SPHERE* a, const S_SPHERE* b);
int GenerateContactPointsSphereCapsule(S_COLLISION_CONTACT_SET* set, const S_SPHERE* sphere,
                                       const S_CAPSULE* cap);
int GenerateContactPointsSphereCylinder(S_COLLISION_CONTACT_SET* set, const S_SPHERE* sphere,
                                        const S_CYLINDER* cyl);
bool IsContactRecordConsistent(const S_COLLISION_CONTACT* record);

} // namespace qhgl
