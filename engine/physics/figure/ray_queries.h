// Ray queries per figure kind: first hit with its surface normal, and any-hit tests.
#pragma once

#include <cstdint>

#include "engine/physics/figure/figure_records.h"

namespace qhgl {

// Options of the heightfield ray: the second word is the maximum length (0 or less: none).
struct S_RAY_QUERY_OPTIONS {
    std::uint32_t flags;
    float maxLength;
};

bool RaycastOrientedBox(S_VECTOR4* point, S_VECTOR4* normal, const S_ORIENTED_BOX* box, const S_RAY* ray);
bool RayHitsOrientedBox(const S_ORIENTED_BOX* box, const S_RAY* ray);
bool RaycastSphere(S_VECTOR4* point, S_VECTOR4* normal, const S_SPHERE* sphere, const S_RAY* ray);
bool RayHitsSphere(const S_SPHERE* sphere, const S_RAY* ray);
bool RaycastCylinder(S_VECTOR4* point, S_VECTOR4* normal, const S_CYLINDER* cyl, const S_RAY* ray);
bool RayHitsCylinder(const S_CYLINDER* cyl, const S_RAY* ray);
bool RaycastCapsule(S_VECTOR4* point, S_VECTOR4* normal, const S_CAPSULE* cap, const S_RAY* ray);
bool RayHitsCapsule(const S_CAPSULE* cap, const S_RAY* ray);
bool RaycastTriangle(S_VECTOR4* point, S_VECTOR4* normal, const S_TRIANGLE* tri, const S_RAY* ray);
bool RayHitsTriangle(const S_TRIANGLE* tri, const S_RAY* ray);
bool RaycastConvexHull(S_VECTOR4* point, S_VECTOR4* normal, const S_CONVEX_HULL* hull, const S_RAY* ray);
bool RayHitsConvexHull(const S_CONVEX_HULL* hull, const S_RAY* ray);
bool RaycastMesh(S_VECTOR4* point, S_VECTOR4* normal, const S_TRIANGLE_MESH* mesh, const S_RAY* ray,
                 const std::uint8_t* backFaceCulling);
bool RayHitsMesh(const S_TRIANGLE_MESH* mesh, const S_RAY* ray, const std::uint8_t* backFaceCulling);
bool RaycastHeightfield(S_VECTOR4* point, S_VECTOR4* normal, const S_HEIGHTFIELD* hf, const S_RAY* ray,
                        const S_RAY_QUERY_OPTIONS* options);
bool RayHitsHeightfield(const S_HEIGHTFIELD* hf, const S_RAY* ray, const S_RAY_QUERY_OPTIONS* options);
bool RaycastAabb(S_VECTOR4* point, S_VECTOR4* normal, const S_AABB* box, const S_RAY* ray);
bool RayHitsAabb(const S_AABB* box, const S_RAY* ray);
bool RaycastSegment(S_VECTOR4* point, S_VECTOR4* normal, const S_SEGMENT* seg, const S_RAY* ray);
bool RayHitsSegment(const S_SEGMENT* seg, const S_RAY* ray);

} // namespace qhgl
