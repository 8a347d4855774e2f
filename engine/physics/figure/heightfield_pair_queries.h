// Figures against heightfields, the ground seen from above: closest points and overlap against the
// triangles under the figure's lowest point, penetration by heights under its low points, contact points.
#pragma once

#include "engine/physics/figure/collision_contact.h"
#include "engine/physics/figure/figure_records.h"

namespace qhgl {

bool FindClosestPointsAabbHeightfield(S_VECTOR4* pX, S_VECTOR4* pH, const S_AABB* x, const S_HEIGHTFIELD* hf);
bool FindClosestPointsHeightfieldAabb(S_VECTOR4* pH, S_VECTOR4* pX, const S_HEIGHTFIELD* hf, const S_AABB* x);
bool OverlapAabbHeightfield(const S_AABB* x, const S_HEIGHTFIELD* hf);
bool OverlapHeightfieldAabb(const S_HEIGHTFIELD* hf, const S_AABB* x);
bool FindPenetrationAabbHeightfield(S_VECTOR4* pX, S_VECTOR4* pH, const S_AABB* x, const S_HEIGHTFIELD* hf,
                                    S_VECTOR4* normal);
bool FindPenetrationHeightfieldAabb(S_VECTOR4* pH, S_VECTOR4* pX, const S_HEIGHTFIELD* hf, const S_AABB* x,
                                    S_VECTOR4* normal);

bool FindClosestPointsBoxHeightfield(S_VECTOR4* pX, S_VECTOR4* pH, const S_ORIENTED_BOX* x,
                                     const S_HEIGHTFIELD* hf);
bool FindClosestPointsHeightfieldBox(S_VECTOR4* pH, S_VECTOR4* pX, const S_HEIGHTFIELD* hf,
                                     const S_ORIENTED_BOX* x);
bool OverlapBoxHeightfield(const S_ORIENTED_BOX* x, const S_HEIGHTFIELD* hf);
bool OverlapHeightfieldBox(const S_HEIGHTFIELD* hf, const S_ORIENTED_BOX* x);
bool FindPenetrationBoxHeightfield(S_VECTOR4* pX, S_VECTOR4* pH, const S_ORIENTED_BOX* x,
                                   const S_HEIGHTFIELD* hf, S_VECTOR4* normal);
bool FindPenetrationHeightfieldBox(S_VECTOR4* pH, S_VECTOR4* pX, const S_HEIGHTFIELD* hf,
                                   const S_ORIENTED_BOX* x, S_VECTOR4* normal);

bool FindClosestPointsSphereHeightfield(S_VECTOR4* pX, S_VECTOR4* pH, const S_SPHERE* x,
                                        const S_HEIGHTFIELD* hf);
bool FindClosestPointsHeightfieldSphere(S_VECTOR4* pH, S_VECTOR4* pX, const S_HEIGHTFIELD* hf,
                                        const S_SPHERE* x);
bool OverlapSphereHeightfield(const S_SPHERE* x, const S_HEIGHTFIELD* hf);
bool OverlapHeightfieldSphere(const S_HEIGHTFIELD* hf, const S_SPHERE* x);
bool FindPenetrationSphereHeightfield(S_VECTOR4* pX, S_VECTOR4* pH, const S_SPHERE* x,
                                      const S_HEIGHTFIELD* hf, S_VECTOR4* normal);
bool FindPenetrationHeightfieldSphere(S_VECTOR4* pH, S_VECTOR4* pX, const S_HEIGHTFIELD* hf,
                                      const S_SPHERE* x, S_VECTOR4* normal);

bool FindClosestPointsCylinderHeightfield(S_VECTOR4* pX, S_VECTOR4* pH, const S_CYLINDER* x,
                                          const S_HEIGHTFIELD* hf);
bool FindClosestPointsHeightfieldCylinder(S_VECTOR4* pH, S_VECTOR4* pX, const S_HEIGHTFIELD* hf,
                                          const S_CYLINDER* x);
bool OverlapCylinderHeightfield(const S_CYLINDER* x, const S_HEIGHTFIELD* hf);
bool OverlapHeightfieldCylinder(const S_HEIGHTFIELD* hf, const S_CYLINDER* x);
bool FindPenetrationCylinderHeightfield(S_VECTOR4* pX, S_VECTOR4* pH, const S_CYLINDER* x,
                                        const S_HEIGHTFIELD* hf, S_VECTOR4* normal);
bool FindPenetrationHeightfieldCylinder(S_VECTOR4* pH, S_VECTOR4* pX, const S_HEIGHTFIELD* hf,
                                        const S_CYLINDER* x, S_VECTOR4* normal);

bool FindClosestPointsCapsuleHeightfield(S_VECTOR4* pX, S_VECTOR4* pH, const S_CAPSULE* x,
                                         const S_HEIGHTFIELD* hf);
bool FindClosestPointsHeightfieldCapsule(S_VECTOR4* pH, S_VECTOR4* pX, const S_HEIGHTFIELD* hf,
                                         const S_CAPSULE* x);
bool OverlapCapsuleHeightfield(const S_CAPSULE* x, const S_HEIGHTFIELD* hf);
bool OverlapHeightfieldCapsule(const S_HEIGHTFIELD* hf, const S_CAPSULE* x);
bool FindPenetrationCapsuleHeightfield(S_VECTOR4* pX, S_VECTOR4* pH, const S_CAPSULE* x,
                                       const S_HEIGHTFIELD* hf, S_VECTOR4* normal);
bool FindPenetrationHeightfieldCapsule(S_VECTOR4* pH, S_VECTOR4* pX, const S_HEIGHTFIELD* hf,
                                       const S_CAPSULE* x, S_VECTOR4* normal);

bool FindClosestPointsTriangleHeightfield(S_VECTOR4* pX, S_VECTOR4* pH, const S_TRIANGLE* x,
                                          const S_HEIGHTFIELD* hf);
bool FindClosestPointsHeightfieldTriangle(S_VECTOR4* pH, S_VECTOR4* pX, const S_HEIGHTFIELD* hf,
                                          const S_TRIANGLE* x);
bool OverlapTriangleHeightfield(const S_TRIANGLE* x, const S_HEIGHTFIELD* hf);
bool OverlapHeightfieldTriangle(const S_HEIGHTFIELD* hf, const S_TRIANGLE* x);
bool FindPenetrationTriangleHeightfield(S_VECTOR4* pX, S_VECTOR4* pH, const S_TRIANGLE* x,
                                        const S_HEIGHTFIELD* hf, S_VECTOR4* normal);
bool FindPenetrationHeightfieldTriangle(S_VECTOR4* pH, S_VECTOR4* pX, const S_HEIGHTFIELD* hf,
                                        const S_TRIANGLE* x, S_VECTOR4* normal);

bool FindClosestPointsHullHeightfield(S_VECTOR4* pX, S_VECTOR4* pH, const S_CONVEX_HULL* x,
                                      const S_HEIGHTFIELD* hf);
bool FindClosestPointsHeightfieldHull(S_VECTOR4* pH, S_VECTOR4* pX, const S_HEIGHTFIELD* hf,
                                      const S_CONVEX_HULL* x);
bool OverlapHullHeightfield(const S_CONVEX_HULL* x, const S_HEIGHTFIELD* hf);
bool OverlapHeightfieldHull(const S_HEIGHTFIELD* hf, const S_CONVEX_HULL* x);
bool FindPenetrationHullHeightfield(S_VECTOR4* pX, S_VECTOR4* pH, const S_CONVEX_HULL* x,
                                    const S_HEIGHTFIELD* hf, S_VECTOR4* normal);
bool FindPenetrationHeightfieldHull(S_VECTOR4* pH, S_VECTOR4* pX, const S_HEIGHTFIELD* hf,
                                    const S_CONVEX_HULL* x, S_VECTOR4* normal);

bool FindClosestPointsMeshHeightfield(S_VECTOR4* pX, S_VECTOR4* pH, const S_TRIANGLE_MESH* x,
                                      const S_HEIGHTFIELD* hf);
bool FindClosestPointsHeightfieldMesh(S_VECTOR4* pH, S_VECTOR4* pX, const S_HEIGHTFIELD* hf,
                                      const S_TRIANGLE_MESH* x);
bool OverlapMeshHeightfield(const S_TRIANGLE_MESH* x, const S_HEIGHTFIELD* hf);
bool OverlapHeightfieldMesh(const S_HEIGHTFIELD* hf, const S_TRIANGLE_MESH* x);
bool FindPenetrationMeshHeightfield(S_VECTOR4* pX, S_VECTOR4* pH, const S_TRIANGLE_MESH* x,
                                    const S_HEIGHTFIELD* hf, S_VECTOR4* normal);
bool FindPenetrationHeightfieldMesh(S_VECTOR4* pH, S_VECTOR4* pX, const S_HEIGHTFIELD* hf,
                                    const S_TRIANGLE_MESH* x, S_VECTOR4* normal);

bool FindClosestPointsSegmentHeightfield(S_VECTOR4* pX, S_VECTOR4* pH, const S_SEGMENT* x,
                                         const S_HEIGHTFIELD* hf);
bool FindClosestPointsHeightfieldSegment(S_VECTOR4* pH, S_VECTOR4* pX, const S_HEIGHTFIELD* hf,
                                         const S_SEGMENT* x);
bool OverlapSegmentHeightfield(const S_SEGMENT* x, const S_HEIGHTFIELD* hf);
bool OverlapHeightfieldSegment(const S_HEIGHTFIELD* hf, const S_SEGMENT* x);
bool FindPenetrationSegmentHeightfield(S_VECTOR4* pX, S_VECTOR4* pH, const S_SEGMENT* x,
                                       const S_HEIGHTFIELD* hf, S_VECTOR4* normal);
bool FindPenetrationHeightfieldSegment(S_VECTOR4* pH, S_VECTOR4* pX, const S_HEIGHTFIELD* hf,
                                       const S_SEGMENT* x, S_VECTOR4* normal);

// Low points of a capsule toward d: side line, near-end point and far-end point (1 to 4 points).
void GetCapsuleSupportPoints(const S_CAPSULE* cap, S_SUPPORT_FEATURE* feature, const S_VECTOR4* d);

// The heightfield never reaches a plane's half-space.
bool FindClosestPointsHeightfieldHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_HEIGHTFIELD* hf,
                                           const S_PLANE* plane);
bool FindPenetrationHeightfieldHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_HEIGHTFIELD* hf,
                                         const S_PLANE* plane, S_VECTOR4* normal);
bool OverlapHeightfieldHalfSpace(const S_HEIGHTFIELD* hf, const S_PLANE* plane);

int GenerateContactPointsBoxHeightfield(S_COLLISION_CONTACT_SET* set, const S_ORIENTED_BOX* x,
                                        const S_HEIGHTFIELD* hf);
int GenerateContactPointsSphereHeightfield(S_COLLISION_CONTACT_SET* set, const S_SPHERE* x,
                                           const S_HEIGHTFIELD* hf);
int GenerateContactPointsCylinderHeightfield(S_COLLISION_CONTACT_SET* set, const S_CYLINDER* x,
                                             const S_HEIGHTFIELD* hf);
int GenerateContactPointsCapsuleHeightfield(S_COLLISION_CONTACT_SET* set, const S_CAPSULE* x,
                                            const S_HEIGHTFIELD* hf);
int GenerateContactPointsTriangleHeightfield(S_COLLISION_CONTACT_SET* set, const S_TRIANGLE* x,
                                             const S_HEIGHTFIELD* hf);
int GenerateContactPointsHullHeightfield(S_COLLISION_CONTACT_SET* set, const S_CONVEX_HULL* x,
                                         const S_HEIGHTFIELD* hf);
int GenerateContactPointsMeshHeightfield(S_COLLISION_CONTACT_SET* set, const S_TRIANGLE_MESH* x,
                                         const S_HEIGHTFIELD* hf);

} // namespace qhgl
