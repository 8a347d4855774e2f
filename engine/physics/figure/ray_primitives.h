// Ray primitive tests (triangle, boxes, capsule and cylinder cores, planes) and the nearest points of
// figures to a ray.
#pragma once

#include <cstdint>

#include "engine/physics/figure/figure_records.h"

namespace qhgl {

struct S_RAY_BOX_HIT {
    S_VECTOR4 t; // lane 0 is the hit parameter
    S_VECTOR4 normal;
};

struct S_RAY_SLAB_HIT {
    S_VECTOR4 t; // lane 0 is the hit parameter
    S_VECTOR4 normal;
};

struct S_RAY_AXIS_FIGURE_TEST {
    S_VECTOR4 point;
    S_VECTOR4 normal;
    std::uint8_t parallel;
    std::uint8_t belowStart;
    std::uint8_t beyondEnd;
};

bool IntersectRayTriangle(S_VECTOR4* hit, const S_TRIANGLE* tri, const S_RAY* ray);
bool IntersectRayAabb(S_RAY_BOX_HIT* out, const S_AABB* box, const S_RAY* ray);
bool IntersectRayOrientedBoxSlabs(S_RAY_SLAB_HIT* out, const S_ORIENTED_BOX* box, const S_RAY* ray);
bool IntersectRayCapsule(S_RAY_AXIS_FIGURE_TEST* state, const S_CAPSULE* cap, const S_RAY* ray);
bool IntersectRayCylinder(S_RAY_AXIS_FIGURE_TEST* state, const S_CYLINDER* cyl, const S_RAY* ray);
bool TestRayCapsule(const S_CAPSULE* cap, const S_RAY* ray);
bool TestRayCylinder(const S_CYLINDER* cyl, const S_RAY* ray);
bool RaycastPlane(S_VECTOR4* hit, S_VECTOR4* normal, const S_PLANE* plane, const S_RAY* ray);
bool RayHitsPlane(const S_PLANE* plane, const S_RAY* ray);
bool RayHitsAllPlanes(const S_PLANE* planes, const S_RAY* ray);

// Sub-tests of the capsule and cylinder cores: hit point and normal out, true on a hit.
bool IntersectRayCylinderSide(S_VECTOR4* point, S_VECTOR4* normal, const S_CYLINDER* fig, const S_RAY* ray,
                              const S_RAY_AXIS_FIGURE_TEST* state);
bool IntersectRayCapsuleEndSphere(S_VECTOR4* point, S_VECTOR4* normal, const S_CAPSULE* cap, const S_RAY* ray,
                                  bool endSide, bool inside);
bool IntersectRayCapsuleEnds(S_VECTOR4* point, S_VECTOR4* normal, const S_CAPSULE* cap, const S_RAY* ray,
                             const S_RAY_AXIS_FIGURE_TEST* state);
bool IntersectRayCylinderCaps(S_VECTOR4* point, S_VECTOR4* normal, const S_CYLINDER* cyl, const S_RAY* ray,
                              const S_RAY_AXIS_FIGURE_TEST* state);

// Nearest points to a ray.
void FindClosestPointsRayRay(float* s, float* t, const S_RAY* a, const S_RAY* b);
void FindClosestPointsSegmentRay(float* s, float* t, const S_SEGMENT* seg, const S_RAY* ray);
void FindClosestPointOfSegmentToRay(S_VECTOR4* point, float* t, const S_SEGMENT* seg, const S_RAY* ray);
bool FindClosestPointOfPlaneToRay(S_VECTOR4* point, float* distance, const S_PLANE* plane, const S_RAY* ray);
void FindClosestPointOfTriangleToRay(S_VECTOR4* point, float* t, const S_TRIANGLE* tri, const S_RAY* ray);
void FindClosestPointOfBoxToRay(S_VECTOR4* point, float* t, const S_ORIENTED_BOX* box, const S_RAY* ray);
void FindClosestPointOfAabbToRay(S_VECTOR4* point, float* t, const S_AABB* box, const S_RAY* ray);
void FindClosestPointOfCapsuleToRay(S_VECTOR4* point, float* t, const S_CAPSULE* cap, const S_RAY* ray);
void FindClosestPointOfCylinderToRay(S_VECTOR4* point, float* t, const S_CYLINDER* cyl, const S_RAY* ray);
void FindClosestPointOfSphereToRay(S_VECTOR4* point, float* distance, const S_SPHERE* sphere,
                                   const S_RAY* ray);
S_SEGMENT* GetCylinderAxisSegment(const S_CYLINDER* cyl, S_SEGMENT* out);

} // namespace qhgl
