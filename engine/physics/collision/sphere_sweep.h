// Sphere sweeps: conservative advancement of a sphere along a motion to its first touch with a convex
// shape, the multi-hit sweep against triangles and the cell-by-cell sweep over a heightfield.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"
#include "engine/physics/collision/collision_object.h"

namespace qhgl {

inline constexpr float kSweepApproachFactor = 0.02f;
inline constexpr int kSweepMaxSteps = 5;
inline constexpr float kSweepCellInset = 0.1f;

// One member per convex figure. The sphere's centre is moved during the search and restored. t is in
// units of the motion's length.
bool SweepSphere(S_VECTOR4* spherePoint, S_VECTOR4* shapePoint, float* t, S_SPHERE* sphere,
                 const S_ORIENTED_BOX* shape, const S_VECTOR4* motion, S_VECTOR4* normal);
bool SweepSphere(S_VECTOR4* spherePoint, S_VECTOR4* shapePoint, float* t, S_SPHERE* sphere,
                 const S_SPHERE* shape, const S_VECTOR4* motion, S_VECTOR4* normal);
bool SweepSphere(S_VECTOR4* spherePoint, S_VECTOR4* shapePoint, float* t, S_SPHERE* sphere,
                 const S_CYLINDER* shape, const S_VECTOR4* motion, S_VECTOR4* normal);
bool SweepSphere(S_VECTOR4* spherePoint, S_VECTOR4* shapePoint, float* t, S_SPHERE* sphere,
                 const S_CAPSULE* shape, const S_VECTOR4* motion, S_VECTOR4* normal);
bool SweepSphere(S_VECTOR4* spherePoint, S_VECTOR4* shapePoint, float* t, S_SPHERE* sphere,
                 const S_TRIANGLE* shape, const S_VECTOR4* motion, S_VECTOR4* normal);
bool SweepSphere(S_VECTOR4* spherePoint, S_VECTOR4* shapePoint, float* t, S_SPHERE* sphere,
                 const S_CONVEX_HULL* shape, const S_VECTOR4* motion, S_VECTOR4* normal);

// Kinds 0-5 only; true when the member hits with t not greater than maxT.
bool SweepSphereAgainstObject(const S_VECTOR4* centre, float radius, float maxT, S_VECTOR4* spherePoint,
                              S_VECTOR4* shapePoint, float* t, const CCollisionObject* object,
                              const S_VECTOR4* motion, S_VECTOR4* normal);

// Merges the sweep hit of one triangle into caller-owned lists (each may be null).
bool SweepSphereAgainstTriangleHits(S_VECTOR4* spherePoints, S_VECTOR4* shapePoints, S_SPHERE* sphere,
                                    const S_TRIANGLE* triangle, const S_VECTOR4* motion, S_VECTOR4* normals,
                                    s32 maxHits, float* bestT, s32* hitCount);

// Sweeps the sphere {centre, radius} over the heightfield cells along the motion up to maxDistance;
// returns the number of hits written.
s32 SweepSphereAgainstHeightfield(const S_VECTOR4* centre, float radius, float maxDistance,
                                  S_VECTOR4* spherePoints, S_VECTOR4* shapePoints, float* t,
                                  const S_HEIGHTFIELD* heightfield, const S_VECTOR4* motion,
                                  S_VECTOR4* normals, s32 maxHits);

// True when an edge of the rectangle (in the y = 0 plane) touches the footprint capsule, or when the
// footprint's centre lies inside the rectangle.
bool IsCellTouchedByFootprint(float x0, float z0, float x1, float z1, const S_CAPSULE* footprint);

} // namespace qhgl
