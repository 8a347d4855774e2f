// Convex figures against a plane's half-space, each by one support query toward the back of the plane.
#include "engine/physics/figure/half_space_pair_queries.h"

#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/hull_mesh_figure.h"

namespace qhgl {

using namespace fig;

namespace {

S_VECTOR4 Support(const S_ORIENTED_BOX* f, const S_VECTOR4& d) {
    S_VECTOR4 s;
    return *GetOrientedBoxSupport(f, &s, &d);
}
S_VECTOR4 Support(const S_SPHERE* f, const S_VECTOR4& d) {
    S_VECTOR4 s;
    return *GetSphereSupport(f, &s, &d);
}
S_VECTOR4 Support(const S_CYLINDER* f, const S_VECTOR4& d) {
    S_VECTOR4 s;
    return *GetCylinderSupport(f, &s, &d);
}
S_VECTOR4 Support(const S_CAPSULE* f, const S_VECTOR4& d) {
    S_VECTOR4 s;
    return *GetCapsuleSupport(f, &s, &d);
}
S_VECTOR4 Support(const S_TRIANGLE* f, const S_VECTOR4& d) {
    S_VECTOR4 s;
    return *GetTriangleSupport(f, &s, &d);
}
S_VECTOR4 Support(const S_CONVEX_HULL* f, const S_VECTOR4& d) {
    S_VECTOR4 s;
    return *GetConvexHullSupport(f, &d, &s, nullptr);
}
S_VECTOR4 Support(const S_TRIANGLE_MESH* f, const S_VECTOR4& d) {
    S_VECTOR4 s;
    return *GetTriangleMeshSupport(f, &d, &s);
}
S_VECTOR4 Support(const S_AABB* f, const S_VECTOR4& d) {
    S_VECTOR4 s;
    return *GetAabbSupport(f, &s, &d);
}
S_VECTOR4 Support(const S_SEGMENT* f, const S_VECTOR4& d) {
    S_VECTOR4 s;
    return *GetSegmentSupport(f, &s, &d);
}

// Support point toward the back of the plane and its signed distance.
template <class T> S_VECTOR4 Deepest(const T* fig, const S_PLANE* plane, float* b) {
    const S_VECTOR4& n = plane->v;
    const S_VECTOR4 d = V4(FlipSign(n.x), FlipSign(n.y), FlipSign(n.z), 0.0f);
    const S_VECTOR4 s = Support(fig, d);
    *b = Vector3Dot(n, s) + n.w;
    return s;
}

template <class T> bool Closest(S_VECTOR4* pFig, S_VECTOR4* pPlane, const T* fig, const S_PLANE* plane) {
    float b;
    const S_VECTOR4 s = Deepest(fig, plane, &b);
    *pFig = WithW(s, 1.0f);
    *pPlane = WithW(Vector4Subtract(s, Vector4Scale(WithW(plane->v, 0.0f), b)), 1.0f);
    return b > 0.0f;
}

template <class T>
bool Penetration(S_VECTOR4* pFig, S_VECTOR4* pPlane, const T* fig, const S_PLANE* plane, S_VECTOR4* normal) {
    float b;
    const S_VECTOR4 s = Deepest(fig, plane, &b);
    if (b > 0.0f) {
        return false;
    }
    *pFig = WithW(s, 1.0f);
    *pPlane = WithW(Vector4Subtract(s, Vector4Scale(WithW(plane->v, 0.0f), b)), 1.0f);
    if (normal != nullptr) {
        *normal = WithW(plane->v, 0.0f);
    }
    return true;
}

template <class T> bool Overlap(const T* fig, const S_PLANE* plane) {
    float b;
    Deepest(fig, plane, &b);
    return !(b > 0.0f);
}

} // namespace

bool FindClosestPointsBoxHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_ORIENTED_BOX* fig,
                                   const S_PLANE* plane) {
    return Closest(pFig, pPlane, fig, plane);
}
bool FindPenetrationBoxHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_ORIENTED_BOX* fig,
                                 const S_PLANE* plane, S_VECTOR4* normal) {
    return Penetration(pFig, pPlane, fig, plane, normal);
}
bool OverlapBoxHalfSpace(const S_ORIENTED_BOX* fig, const S_PLANE* plane) {
    return Overlap(fig, plane);
}
bool FindClosestPointsHalfSpaceBox(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                   const S_ORIENTED_BOX* fig) {
    return Closest(pFig, pPlane, fig, plane);
}
bool FindPenetrationHalfSpaceBox(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                 const S_ORIENTED_BOX* fig, S_VECTOR4* normal) {
    return WithFlippedNormal(Penetration(pFig, pPlane, fig, plane, normal), normal);
}
bool OverlapHalfSpaceBox(const S_PLANE* plane, const S_ORIENTED_BOX* fig) {
    return Overlap(fig, plane);
}

bool FindClosestPointsSphereHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_SPHERE* fig,
                                      const S_PLANE* plane) {
    return Closest(pFig, pPlane, fig, plane);
}
bool FindPenetrationSphereHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_SPHERE* fig,
                                    const S_PLANE* plane, S_VECTOR4* normal) {
    return Penetration(pFig, pPlane, fig, plane, normal);
}
bool OverlapSphereHalfSpace(const S_SPHERE* fig, const S_PLANE* plane) {
    return Overlap(fig, plane);
}
bool FindClosestPointsHalfSpaceSphere(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                      const S_SPHERE* fig) {
    return Closest(pFig, pPlane, fig, plane);
}
bool FindPenetrationHalfSpaceSphere(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                    const S_SPHERE* fig, S_VECTOR4* normal) {
    return WithFlippedNormal(Penetration(pFig, pPlane, fig, plane, normal), normal);
}
bool OverlapHalfSpaceSphere(const S_PLANE* plane, const S_SPHERE* fig) {
    return Overlap(fig, plane);
}

bool FindClosestPointsCylinderHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_CYLINDER* fig,
                                        const S_PLANE* plane) {
    return Closest(pFig, pPlane, fig, plane);
}
bool FindPenetrationCylinderHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_CYLINDER* fig,
                                      const S_PLANE* plane, S_VECTOR4* normal) {
    return Penetration(pFig, pPlane, fig, plane, normal);
}
bool OverlapCylinderHalfSpace(const S_CYLINDER* fig, const S_PLANE* plane) {
    return Overlap(fig, plane);
}
bool FindClosestPointsHalfSpaceCylinder(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                        const S_CYLINDER* fig) {
    return Closest(pFig, pPlane, fig, plane);
}
bool FindPenetrationHalfSpaceCylinder(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                      const S_CYLINDER* fig, S_VECTOR4* normal) {
    return WithFlippedNormal(Penetration(pFig, pPlane, fig, plane, normal), normal);
}
bool OverlapHalfSpaceCylinder(const S_PLANE* plane, const S_CYLINDER* fig) {
    return Overlap(fig, plane);
}

bool FindClosestPointsCapsuleHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_CAPSULE* fig,
                                       const S_PLANE* plane) {
    return Closest(pFig, pPlane, fig, plane);
}
bool FindPenetrationCapsuleHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_CAPSULE* fig,
                                     const S_PLANE* plane, S_VECTOR4* normal) {
    return Penetration(pFig, pPlane, fig, plane, normal);
}
bool OverlapCapsuleHalfSpace(const S_CAPSULE* fig, const S_PLANE* plane) {
    return Overlap(fig, plane);
}
bool FindClosestPointsHalfSpaceCapsule(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                       const S_CAPSULE* fig) {
    return Closest(pFig, pPlane, fig, plane);
}
bool FindPenetrationHalfSpaceCapsule(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                     const S_CAPSULE* fig, S_VECTOR4* normal) {
    return WithFlippedNormal(Penetration(pFig, pPlane, fig, plane, normal), normal);
}
bool OverlapHalfSpaceCapsule(const S_PLANE* plane, const S_CAPSULE* fig) {
    return Overlap(fig, plane);
}

bool FindClosestPointsTriangleHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_TRIANGLE* fig,
                                        const S_PLANE* plane) {
    return Closest(pFig, pPlane, fig, plane);
}
bool FindPenetrationTriangleHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_TRIANGLE* fig,
                                      const S_PLANE* plane, S_VECTOR4* normal) {
    return Penetration(pFig, pPlane, fig, plane, normal);
}
bool OverlapTriangleHalfSpace(const S_TRIANGLE* fig, const S_PLANE* plane) {
    return Overlap(fig, plane);
}
bool FindClosestPointsHalfSpaceTriangle(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                        const S_TRIANGLE* fig) {
    return Closest(pFig, pPlane, fig, plane);
}
bool FindPenetrationHalfSpaceTriangle(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                      const S_TRIANGLE* fig, S_VECTOR4* normal) {
    return WithFlippedNormal(Penetration(pFig, pPlane, fig, plane, normal), normal);
}
bool OverlapHalfSpaceTriangle(const S_PLANE* plane, const S_TRIANGLE* fig) {
    return Overlap(fig, plane);
}

bool FindClosestPointsHullHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_CONVEX_HULL* fig,
                                    const S_PLANE* plane) {
    return Closest(pFig, pPlane, fig, plane);
}
bool FindPenetrationHullHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_CONVEX_HULL* fig,
                                  const S_PLANE* plane, S_VECTOR4* normal) {
    return Penetration(pFig, pPlane, fig, plane, normal);
}
bool OverlapHullHalfSpace(const S_CONVEX_HULL* fig, const S_PLANE* plane) {
    return Overlap(fig, plane);
}
bool FindClosestPointsHalfSpaceHull(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                    const S_CONVEX_HULL* fig) {
    return Closest(pFig, pPlane, fig, plane);
}
bool FindPenetrationHalfSpaceHull(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                  const S_CONVEX_HULL* fig, S_VECTOR4* normal) {
    return WithFlippedNormal(Penetration(pFig, pPlane, fig, plane, normal), normal);
}
bool OverlapHalfSpaceHull(const S_PLANE* plane, const S_CONVEX_HULL* fig) {
    return Overlap(fig, plane);
}

bool FindClosestPointsMeshHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_TRIANGLE_MESH* fig,
                                    const S_PLANE* plane) {
    return Closest(pFig, pPlane, fig, plane);
}
bool FindPenetrationMeshHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_TRIANGLE_MESH* fig,
                                  const S_PLANE* plane, S_VECTOR4* normal) {
    return Penetration(pFig, pPlane, fig, plane, normal);
}
bool OverlapMeshHalfSpace(const S_TRIANGLE_MESH* fig, const S_PLANE* plane) {
    return Overlap(fig, plane);
}
bool FindClosestPointsHalfSpaceMesh(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                    const S_TRIANGLE_MESH* fig) {
    return Closest(pFig, pPlane, fig, plane);
}
bool FindPenetrationHalfSpaceMesh(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                  const S_TRIANGLE_MESH* fig, S_VECTOR4* normal) {
    return WithFlippedNormal(Penetration(pFig, pPlane, fig, plane, normal), normal);
}
bool OverlapHalfSpaceMesh(const S_PLANE* plane, const S_TRIANGLE_MESH* fig) {
    return Overlap(fig, plane);
}

bool FindClosestPointsAabbHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_AABB* fig,
                                    const S_PLANE* plane) {
    return Closest(pFig, pPlane, fig, plane);
}
bool FindPenetrationAabbHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_AABB* fig, const S_PLANE* plane,
                                  S_VECTOR4* normal) {
    return Penetration(pFig, pPlane, fig, plane, normal);
}
bool OverlapAabbHalfSpace(const S_AABB* fig, const S_PLANE* plane) {
    return Overlap(fig, plane);
}
bool FindClosestPointsHalfSpaceAabb(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                    const S_AABB* fig) {
    return Closest(pFig, pPlane, fig, plane);
}
bool FindPenetrationHalfSpaceAabb(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane, const S_AABB* fig,
                                  S_VECTOR4* normal) {
    return WithFlippedNormal(Penetration(pFig, pPlane, fig, plane, normal), normal);
}
bool OverlapHalfSpaceAabb(const S_PLANE* plane, const S_AABB* fig) {
    return Overlap(fig, plane);
}

bool FindClosestPointsSegmentHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_SEGMENT* fig,
                                       const S_PLANE* plane) {
    return Closest(pFig, pPlane, fig, plane);
}
bool FindPenetrationSegmentHalfSpace(S_VECTOR4* pFig, S_VECTOR4* pPlane, const S_SEGMENT* fig,
                                     const S_PLANE* plane, S_VECTOR4* normal) {
    return Penetration(pFig, pPlane, fig, plane, normal);
}
bool OverlapSegmentHalfSpace(const S_SEGMENT* fig, const S_PLANE* plane) {
    return Overlap(fig, plane);
}
bool FindClosestPointsHalfSpaceSegment(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                       const S_SEGMENT* fig) {
    return Closest(pFig, pPlane, fig, plane);
}
bool FindPenetrationHalfSpaceSegment(S_VECTOR4* pPlane, S_VECTOR4* pFig, const S_PLANE* plane,
                                     const S_SEGMENT* fig, S_VECTOR4* normal) {
    return WithFlippedNormal(Penetration(pFig, pPlane, fig, plane, normal), normal);
}
bool OverlapHalfSpaceSegment(const S_PLANE* plane, const S_SEGMENT* fig) {
    return Overlap(fig, plane);
}

} // namespace qhgl
