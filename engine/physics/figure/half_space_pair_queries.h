// Convex figures against a plane's half-space (dot(n, p) + d <= 0): closest points, penetration, overlap.
#pragma once

#include "engine/physics/figure/figure_records.h"

namespace qhgl {

bool FindClosestPointsBoxHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_ORIENTED_BOX* fig,
                                   const S_PLANE* plane);
bool FindPenetrationBoxHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_ORIENTED_BOX* fig,
                                 const S_PLANE* plane, S_VECTOR4* normal);
bool OverlapBoxHalfSpace(const S_ORIENTED_BOX* fig, const S_PLANE* plane);
bool FindClosestPointsHalfSpaceBox(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                   const S_ORIENTED_BOX* fig);
bool FindPenetrationHalfSpaceBox(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                 const S_ORIENTED_BOX* fig, S_VECTOR4* normal);
bool OverlapHalfSpaceBox(const S_PLANE* plane, const S_ORIENTED_BOX* fig);

bool FindClosestPointsSphereHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_SPHERE* fig,
                                      const S_PLANE* plane);
bool FindPenetrationSphereHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_SPHERE* fig,
                                    const S_PLANE* plane, S_VECTOR4* normal);
bool OverlapSphereHalfSpace(const S_SPHERE* fig, const S_PLANE* plane);
bool FindClosestPointsHalfSpaceSphere(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                      const S_SPHERE* fig);
bool FindPenetrationHalfSpaceSphere(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                    const S_SPHERE* fig, S_VECTOR4* normal);
bool OverlapHalfSpaceSphere(const S_PLANE* plane, const S_SPHERE* fig);

bool FindClosestPointsCylinderHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_CYLINDER* fig,
                                        const S_PLANE* plane);
bool FindPenetrationCylinderHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_CYLINDER* fig,
                                      const S_PLANE* plane, S_VECTOR4* normal);
bool OverlapCylinderHalfSpace(const S_CYLINDER* fig, const S_PLANE* plane);
bool FindClosestPointsHalfSpaceCylinder(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                        const S_CYLINDER* fig);
bool FindPenetrationHalfSpaceCylinder(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                      const S_CYLINDER* fig, S_VECTOR4* normal);
bool OverlapHalfSpaceCylinder(const S_PLANE* plane, const S_CYLINDER* fig);

bool FindClosestPointsCapsuleHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_CAPSULE* fig,
                                       const S_PLANE* plane);
bool FindPenetrationCapsuleHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_CAPSULE* fig,
                                     const S_PLANE* plane, S_VECTOR4* normal);
bool OverlapCapsuleHalfSpace(const S_CAPSULE* fig, const S_PLANE* plane);
bool FindClosestPointsHalfSpaceCapsule(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                       const S_CAPSULE* fig);
bool FindPenetrationHalfSpaceCapsule(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                     const S_CAPSULE* fig, S_VECTOR4* normal);
bool OverlapHalfSpaceCapsule(const S_PLANE* plane, const S_CAPSULE* fig);

bool FindClosestPointsTriangleHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_TRIANGLE* fig,
                                        const S_PLANE* plane);
bool FindPenetrationTriangleHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_TRIANGLE* fig,
                                      const S_PLANE* plane, S_VECTOR4* normal);
bool OverlapTriangleHalfSpace(const S_TRIANGLE* fig, const S_PLANE* plane);
bool FindClosestPointsHalfSpaceTriangle(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                        const S_TRIANGLE* fig);
bool FindPenetrationHalfSpaceTriangle(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                      const S_TRIANGLE* fig, S_VECTOR4* normal);
bool OverlapHalfSpaceTriangle(const S_PLANE* plane, const S_TRIANGLE* fig);

bool FindClosestPointsHullHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_CONVEX_HULL* fig,
                                    const S_PLANE* plane);
bool FindPenetrationHullHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_CONVEX_HULL* fig,
                                  const S_PLANE* plane, S_VECTOR4* normal);
bool OverlapHullHalfSpace(const S_CONVEX_HULL* fig, const S_PLANE* plane);
bool FindClosestPointsHalfSpaceHull(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                    const S_CONVEX_HULL* fig);
bool FindPenetrationHalfSpaceHull(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                  const S_CONVEX_HULL* fig, S_VECTOR4* normal);
bool OverlapHalfSpaceHull(const S_PLANE* plane, const S_CONVEX_HULL* fig);

bool FindClosestPointsMeshHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_TRIANGLE_MESH* fig,
                                    const S_PLANE* plane);
bool FindPenetrationMeshHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_TRIANGLE_MESH* fig,
                                  const S_PLANE* plane, S_VECTOR4* normal);
bool OverlapMeshHalfSpace(const S_TRIANGLE_MESH* fig, const S_PLANE* plane);
bool FindClosestPointsHalfSpaceMesh(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                    const S_TRIANGLE_MESH* fig);
bool FindPenetrationHalfSpaceMesh(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                  const S_TRIANGLE_MESH* fig, S_VECTOR4* normal);
bool OverlapHalfSpaceMesh(const S_PLANE* plane, const S_TRIANGLE_MESH* fig);

bool FindClosestPointsAabbHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_AABB* fig,
                                    const S_PLANE* plane);
bool FindPenetrationAabbHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_AABB* fig, const S_PLANE* plane,
                                  S_VECTOR4* normal);
bool OverlapAabbHalfSpace(const S_AABB* fig, const S_PLANE* plane);
bool FindClosestPointsHalfSpaceAabb(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                    const S_AABB* fig);
bool FindPenetrationHalfSpaceAabb(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane, const S_AABB* fig,
                                  S_VECTOR4* normal);
bool OverlapHalfSpaceAabb(const S_PLANE* plane, const S_AABB* fig);

bool FindClosestPointsSegmentHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_SEGMENT* fig,
                                       const S_PLANE* plane);
bool FindPenetrationSegmentHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_SEGMENT* fig,
                                     const S_PLANE* plane, S_VECTOR4* normal);
bool OverlapSegmentHalfSpace(const S_SEGMENT* fig, const S_PLANE* plane);
bool FindClosestPointsHalfSpaceSegment(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                       const S_SEGMENT* fig);
bool FindPenetrationHalfSpaceSegment(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                     const S_SEGMENT* fig, S_VECTOR4* normal);
bool OverlapHalfSpaceSegment(const S_PLANE* plane, const S_SEGMENT* fig);

} // namespace qhgl
