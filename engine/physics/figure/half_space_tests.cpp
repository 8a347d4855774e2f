// Convex figures against a plane's half-space, each by one support query toward the back of the plane.
#include "engine/physics/figure/half_space_tests.h"

#include <cstring>

#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/hull_mesh_figure.h"

namespace qhgl {

using namespace fig;

namespace {

float FlipSign(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits ^= 0x80000000u;
    std::memcpy(&v, &bits, sizeof bits);
    return v;
}

S_FVEC4 Support(const S_ORIENTED_BOX* f, const S_FVEC4& d) {
    S_FVEC4 s;
    return *GetOrientedBoxSupport(f, &s, &d);
}
S_FVEC4 Support(const S_SPHERE* f, const S_FVEC4& d) {
    S_FVEC4 s;
    return *GetSphereSupport(f, &s, &d);
}
S_FVEC4 Support(const S_CYLINDER* f, const S_FVEC4& d) {
    S_FVEC4 s;
    return *GetCylinderSupport(f, &s, &d);
}
S_FVEC4 Support(const S_CAPSULE* f, const S_FVEC4& d) {
    S_FVEC4 s;
    return *GetCapsuleSupport(f, &s, &d);
}
S_FVEC4 Support(const S_TRIANGLE* f, const S_FVEC4& d) {
    S_FVEC4 s;
    return *GetTriangleSupport(f, &s, &d);
}
S_FVEC4 Support(const S_CONVEX_HULL* f, const S_FVEC4& d) {
    S_FVEC4 s;
    return *GetConvexHullSupport(f, &d, &s, nullptr);
}
S_FVEC4 Support(const S_TRIANGLE_MESH* f, const S_FVEC4& d) {
    S_FVEC4 s;
    return *GetTriangleMeshSupport(f, &d, &s);
}
S_FVEC4 Support(const S_AABB* f, const S_FVEC4& d) {
    S_FVEC4 s;
    return *GetAabbSupport(f, &s, &d);
}
S_FVEC4 Support(const S_SEGMENT* f, const S_FVEC4& d) {
    S_FVEC4 s;
    return *GetSegmentSupport(f, &s, &d);
}

// Support point toward the back of the plane and its signed distance.
template <class T>
S_FVEC4 Deepest(const T* fig, const S_PLANE* plane, float* b) {
    const S_FVEC4& n = plane->v;
    const S_FVEC4 d = V4(FlipSign(n.x), FlipSign(n.y), FlipSign(n.z), 0.0f);
    const S_FVEC4 s = Support(fig, d);
    *b = n.x * s.x + n.y * s.y + n.z * s.z + n.w;
    return s;
}

template <class T>
bool Closest(S_FVEC4* pFig, S_FVEC4* pPlane, const T* fig, const S_PLANE* plane) {
    float b;
    const S_FVEC4 s = Deepest(fig, plane, &b);
    *pFig = WithW(s, 1.0f);
    *pPlane = WithW(Sub(s, Mul(WithW(plane->v, 0.0f), b)), 1.0f);
    return b > 0.0f;
}

template <class T>
bool Penetration(S_FVEC4* pFig, S_FVEC4* pPlane, const T* fig, const S_PLANE* plane, S_FVEC4* normal) {
    float b;
    const S_FVEC4 s = Deepest(fig, plane, &b);
    if (b > 0.0f) {
        return false;
    }
    *pFig = WithW(s, 1.0f);
    *pPlane = WithW(Sub(s, Mul(WithW(plane->v, 0.0f), b)), 1.0f);
    if (normal != nullptr) {
        *normal = WithW(plane->v, 0.0f);
    }
    return true;
}

template <class T>
bool Overlap(const T* fig, const S_PLANE* plane) {
    float b;
    Deepest(fig, plane, &b);
    return !(b > 0.0f);
}

}  // namespace

#define QHGL_HALF_SPACE_DEFS(X, T)                                                                            \
    bool FindClosestPoints##X##HalfSpace(S_FVEC4* pFig, S_FVEC4* pPlane, const T* fig, const S_PLANE* plane) { \
        return Closest(pFig, pPlane, fig, plane);                                                             \
    }                                                                                                         \
    bool FindPenetration##X##HalfSpace(S_FVEC4* pFig, S_FVEC4* pPlane, const T* fig, const S_PLANE* plane,    \
                                       S_FVEC4* normal) {                                                     \
        return Penetration(pFig, pPlane, fig, plane, normal);                                                 \
    }                                                                                                         \
    bool Overlap##X##HalfSpace(const T* fig, const S_PLANE* plane) { return Overlap(fig, plane); }            \
    bool FindClosestPointsHalfSpace##X(S_FVEC4* pPlane, S_FVEC4* pFig, const S_PLANE* plane, const T* fig) { \
        return Closest(pFig, pPlane, fig, plane);                                                             \
    }                                                                                                         \
    bool FindPenetrationHalfSpace##X(S_FVEC4* pPlane, S_FVEC4* pFig, const S_PLANE* plane, const T* fig,      \
                                     S_FVEC4* normal) {                                                       \
        const bool r = Penetration(pFig, pPlane, fig, plane, normal);                                         \
        if (normal != nullptr) {                                                                              \
            normal->x = FlipSign(normal->x);                                                                  \
            normal->y = FlipSign(normal->y);                                                                  \
            normal->z = FlipSign(normal->z);                                                                  \
        }                                                                                                     \
        return r;                                                                                             \
    }                                                                                                         \
    bool OverlapHalfSpace##X(const S_PLANE* plane, const T* fig) { return Overlap(fig, plane); }

QHGL_HALF_SPACE_DEFS(Box, S_ORIENTED_BOX)
QHGL_HALF_SPACE_DEFS(Sphere, S_SPHERE)
QHGL_HALF_SPACE_DEFS(Cylinder, S_CYLINDER)
QHGL_HALF_SPACE_DEFS(Capsule, S_CAPSULE)
QHGL_HALF_SPACE_DEFS(Triangle, S_TRIANGLE)
QHGL_HALF_SPACE_DEFS(Hull, S_CONVEX_HULL)
QHGL_HALF_SPACE_DEFS(Mesh, S_TRIANGLE_MESH)
QHGL_HALF_SPACE_DEFS(Aabb, S_AABB)
QHGL_HALF_SPACE_DEFS(Segment, S_SEGMENT)
#undef QHGL_HALF_SPACE_DEFS

}  // namespace qhgl
