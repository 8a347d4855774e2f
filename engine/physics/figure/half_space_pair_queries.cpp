// Convex figures against a plane's half-space, each by one support query toward the back of the plane.
#include "engine/physics/figure/half_space_pair_queries.h"

#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/hull_mesh_figure.h"
#include "engine/physics/figure/pair_entry_points.h"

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

QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Box, S_ORIENTED_BOX, HalfSpace, S_PLANE, Closest, Overlap, Penetration)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Sphere, S_SPHERE, HalfSpace, S_PLANE, Closest, Overlap, Penetration)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Cylinder, S_CYLINDER, HalfSpace, S_PLANE, Closest, Overlap, Penetration)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Capsule, S_CAPSULE, HalfSpace, S_PLANE, Closest, Overlap, Penetration)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Triangle, S_TRIANGLE, HalfSpace, S_PLANE, Closest, Overlap, Penetration)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Hull, S_CONVEX_HULL, HalfSpace, S_PLANE, Closest, Overlap, Penetration)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Mesh, S_TRIANGLE_MESH, HalfSpace, S_PLANE, Closest, Overlap, Penetration)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Aabb, S_AABB, HalfSpace, S_PLANE, Closest, Overlap, Penetration)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Segment, S_SEGMENT, HalfSpace, S_PLANE, Closest, Overlap, Penetration)

} // namespace qhgl
