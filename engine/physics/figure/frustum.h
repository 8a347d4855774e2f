// View frustum: the six outward clip planes of a view-projection matrix, its corners, edges, support point
// and bounds, and the tests of figures against it.
#pragma once

#include <cstdint>

#include "engine/physics/figure/figure_records.h"

namespace qhgl {

struct S_FRUSTUM {
    S_PLANE planes[6];        // 0 left, 1 right, 2 bottom, 3 top, 4 and 5 the depth planes
    std::uint8_t signs[6][3]; // 1 where the plane normal's component is negative
};

// Flags bit 1 (value 2): clip depth range 0..w (depth-start plane -z); else -w..w.
inline constexpr int kFrustumDepthZeroToOne = 2;

void SetFrustumPlanes(S_FRUSTUM* out, const S_MATRIX* m, bool depthSlotFlag, int flags);
void UpdateFrustumSignBytes(S_FRUSTUM* frustum);
void BuildFrustumFromMatrix(S_FRUSTUM* out, const S_MATRIX* m, bool depthSlotFlag, int flags);
void BuildFrustumFromMatrixAutoDepth(S_FRUSTUM* out, const S_MATRIX* m, int flags);
bool IsPointInFrustum(const S_FRUSTUM* frustum, const S_VECTOR4* p);
S_VECTOR4* CalcFrustumPlaneIntersection(const S_FRUSTUM* frustum, S_VECTOR4* out, int a, int b, int c);
S_VECTOR4* CalcFrustumCorners(const S_FRUSTUM* frustum, S_VECTOR4* out);
// False (nothing written) when a and b belong to the same pair of planes: they share no edge.
bool GetFrustumEdge(const S_FRUSTUM* frustum, S_SEGMENT* out, int a, int b);
S_VECTOR4* CalcFrustumSupport(const S_FRUSTUM* frustum, S_VECTOR4* out, const S_VECTOR4* d);
S_AABB* CalcFrustumAabb(const S_FRUSTUM* frustum, S_AABB* out, S_VECTOR4* corners);

// Quick culling tests (conservative): false only when the figure lies outside one plane.
bool TestAabbAgainstFrustum(const S_AABB* box, const S_FRUSTUM* frustum);
bool TestOrientedBoxAgainstFrustum(const S_ORIENTED_BOX* box, const S_FRUSTUM* frustum);
bool TestTriangleMeshAgainstFrustum(const S_TRIANGLE_MESH* mesh, const S_FRUSTUM* frustum);
bool TestCapsuleAgainstFrustum(const S_CAPSULE* cap, const S_FRUSTUM* frustum);
bool TestCylinderAgainstFrustum(const S_CYLINDER* cyl, const S_FRUSTUM* frustum);
bool TestConvexHullAgainstFrustum(const S_CONVEX_HULL* hull, const S_FRUSTUM* frustum);
bool TestSegmentAgainstFrustum(const S_SEGMENT* seg, const S_FRUSTUM* frustum);
bool TestSphereAgainstFrustum(const S_SPHERE* sphere, const S_FRUSTUM* frustum);
bool TestTriangleAgainstFrustum(const S_TRIANGLE* tri, const S_FRUSTUM* frustum);
bool TestPlaneAgainstFrustum(const S_PLANE* plane, const S_FRUSTUM* frustum);
bool TestAabbAgainstFrustum(const S_FRUSTUM* frustum, const S_AABB* box);
bool TestOrientedBoxAgainstFrustum(const S_FRUSTUM* frustum, const S_ORIENTED_BOX* box);
bool TestTriangleMeshAgainstFrustum(const S_FRUSTUM* frustum, const S_TRIANGLE_MESH* mesh);
bool TestCapsuleAgainstFrustum(const S_FRUSTUM* frustum, const S_CAPSULE* cap);
bool TestCylinderAgainstFrustum(const S_FRUSTUM* frustum, const S_CYLINDER* cyl);
bool TestConvexHullAgainstFrustum(const S_FRUSTUM* frustum, const S_CONVEX_HULL* hull);
bool TestSegmentAgainstFrustum(const S_FRUSTUM* frustum, const S_SEGMENT* seg);
bool TestSphereAgainstFrustum(const S_FRUSTUM* frustum, const S_SPHERE* sphere);
bool TestTriangleAgainstFrustum(const S_FRUSTUM* frustum, const S_TRIANGLE* tri);
bool TestPlaneAgainstFrustum(const S_FRUSTUM* frustum, const S_PLANE* plane);

// Intersect tests: the quick tests plus the frustum's extent and, with precise, its face triangles.
bool IntersectFrustumAabb(const S_FRUSTUM* frustum, const S_AABB* box, bool precise);
bool IntersectFrustumOrientedBox(const S_FRUSTUM* frustum, const S_ORIENTED_BOX* box, bool precise);
bool IntersectFrustumTriangleMesh(const S_FRUSTUM* frustum, const S_TRIANGLE_MESH* mesh, bool precise);
bool IntersectFrustumConvexHull(const S_FRUSTUM* frustum, const S_CONVEX_HULL* hull, bool precise);
bool IntersectFrustumCapsule(const S_FRUSTUM* frustum, const S_CAPSULE* cap, bool precise);
bool IntersectFrustumSphere(const S_FRUSTUM* frustum, const S_SPHERE* sphere, bool precise);
bool TestFrustumFacesAgainstAabb(const S_VECTOR4* corners, const S_AABB* box);
bool TestFrustumFacesAgainstOrientedBox(const S_VECTOR4* corners, const S_ORIENTED_BOX* box);
bool TestFrustumFacesAgainstTriangleMesh(const S_VECTOR4* corners, const S_TRIANGLE_MESH* mesh);
bool TestFrustumFacesAgainstConvexHull(const S_VECTOR4* corners, const S_CONVEX_HULL* hull);
bool TestFrustumFacesAgainstCapsule(const S_VECTOR4* corners, const S_SEGMENT* axis, float radiusSquared);

} // namespace qhgl
