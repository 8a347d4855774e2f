// Frustum intersect tests: the quick tests refined by the frustum's extent and, when asked, its faces.
#include <cmath>

#include "engine/physics/figure/box_pair_queries.h"
#include "engine/physics/figure/figure_closest.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/frustum.h"
#include "engine/physics/figure/half_space_pair_queries.h"
#include "engine/physics/figure/hull_pair_queries.h"
#include "engine/physics/figure/mesh_pair_queries.h"
#include "engine/physics/figure/segment_pair_queries.h"
#include "engine/physics/figure/triangle_pair_queries.h"

namespace qhgl {

using namespace fig;

namespace {

// Corner numbers of the twelve face triangles, in test order.
constexpr int FrustumFaceTriangles[12][3] = {{0, 1, 2}, {0, 2, 3}, {0, 4, 5}, {0, 5, 1},
                                             {0, 4, 7}, {0, 7, 3}, {7, 6, 2}, {7, 2, 3},
                                             {1, 5, 6}, {1, 6, 2}, {4, 5, 6}, {4, 6, 7}};

S_TRIANGLE FaceTriangle(const S_VECTOR4* corners, int k) {
    S_TRIANGLE t{};
    for (int v = 0; v < 3; ++v) {
        t.p[v] = WithW(corners[FrustumFaceTriangles[k][v]], 0.0f);
    }
    UpdateTrianglePlane(&t);
    return t;
}

template <class Fn> bool AnyFace(const S_VECTOR4* corners, Fn meets) {
    for (int k = 0; k < 12; ++k) {
        const S_TRIANGLE t = FaceTriangle(corners, k);
        if (meets(t)) {
            return true;
        }
    }
    return false;
}

bool InsideAllPlanes(const S_FRUSTUM* f, const S_VECTOR4& p) {
    for (const auto& pl : f->planes) {
        if (Vector3Dot(pl.v, p) + pl.v.w > 0.0f) {
            return false;
        }
    }
    return true;
}

// The last step once the coarse plane tests pass: without precision that is enough; with it, a frustum face
// crossing the figure, or else the figure's centre inside every plane, decides.
template <class FacesFn>
bool FinishPreciseTest(const S_FRUSTUM* frustum, bool precise, FacesFn facesCross, const S_VECTOR4& centre) {
    if (!precise) {
        return true;
    }
    S_VECTOR4 corners[8];
    CalcFrustumCorners(frustum, corners);
    if (facesCross(corners)) {
        return true;
    }
    return InsideAllPlanes(frustum, centre);
}

} // namespace

bool TestFrustumFacesAgainstAabb(const S_VECTOR4* corners, const S_AABB* box) {
    return AnyFace(corners, [&](const S_TRIANGLE& t) { return OverlapAabbTriangle(box, &t); });
}
bool TestFrustumFacesAgainstOrientedBox(const S_VECTOR4* corners, const S_ORIENTED_BOX* box) {
    return AnyFace(corners, [&](const S_TRIANGLE& t) { return OverlapBoxTriangle(box, &t); });
}
bool TestFrustumFacesAgainstTriangleMesh(const S_VECTOR4* corners, const S_TRIANGLE_MESH* mesh) {
    return AnyFace(corners, [&](const S_TRIANGLE& t) { return OverlapMeshTriangle(mesh, &t); });
}
bool TestFrustumFacesAgainstConvexHull(const S_VECTOR4* corners, const S_CONVEX_HULL* hull) {
    return AnyFace(corners, [&](const S_TRIANGLE& t) { return OverlapHullTriangle(hull, &t); });
}
bool TestFrustumFacesAgainstCapsule(const S_VECTOR4* corners, const S_SEGMENT* axis, float radiusSquared) {
    return AnyFace(corners, [&](const S_TRIANGLE& t) {
        if (IntersectSegmentTriangle(axis, &t)) {
            return true;
        }
        S_VECTOR4 a, b;
        FindClosestPointsTriangleSegment(&t, axis, &a, &b, nullptr);
        return Vector3LengthSquared(Vector4Subtract(a, b)) <= radiusSquared;
    });
}

bool IntersectFrustumAabb(const S_FRUSTUM* frustum, const S_AABB* box, bool precise) {
    if (!TestAabbAgainstFrustum(box, frustum)) {
        return false;
    }
    const S_VECTOR4 dirs[6] = {V4(1, 0, 0),  V4(0, 1, 0),  V4(0, 0, 1),
                               V4(-1, 0, 0), V4(0, -1, 0), V4(0, 0, -1)};
    for (int i = 0; i < 6; ++i) {
        S_VECTOR4 s;
        CalcFrustumSupport(frustum, &s, &dirs[i]);
        const int k = i % 3;
        if (i < 3 ? s[k] < box->min[k] : s[k] > box->max[k]) {
            return false;
        }
    }
    return FinishPreciseTest(
        frustum, precise,
        [box](const S_VECTOR4* corners) { return TestFrustumFacesAgainstAabb(corners, box); },
        Vector4Scale(Vector4Add(box->max, box->min), 0.5f));
}

bool IntersectFrustumOrientedBox(const S_FRUSTUM* frustum, const S_ORIENTED_BOX* box, bool precise) {
    for (const auto& pl : frustum->planes) {
        if (!OverlapBoxHalfSpace(box, &pl)) {
            return false;
        }
    }
    for (int face = 0; face < 6; ++face) {
        S_PLANE p;
        CalcOrientedBoxFacePlane(box, &p, face);
        const S_VECTOR4 d = Neg3(WithW(p.v, 0.0f));
        S_VECTOR4 s;
        CalcFrustumSupport(frustum, &s, &d);
        if (Vector3Dot(p.v, s) + p.v.w > 0.0f) {
            return false;
        }
    }
    return FinishPreciseTest(
        frustum, precise,
        [box](const S_VECTOR4* corners) { return TestFrustumFacesAgainstOrientedBox(corners, box); },
        box->centre);
}

namespace {
template <class T, class HalfSpaceFn, class FacesFn>
bool IntersectPlaced(const S_FRUSTUM* frustum, const T* fig, const S_AABB& local, bool precise,
                     HalfSpaceFn halfSpace, FacesFn faces) {
    const S_VECTOR4 c = WithW(Vector4Scale(Vector4Add(local.max, local.min), 0.5f), 0.0f);
    const S_VECTOR4 h = WithW(Vector4Subtract(c, local.min), 0.0f);
    const S_VECTOR4 ax = V4(1, 0, 0), ay = V4(0, 1, 0), az = V4(0, 0, 1);
    S_ORIENTED_BOX box;
    MakeOrientedBoxFromAxes(&box, &c, &ax, &ay, &az, &h);
    TransformOrientedBox(&box, &fig->placement);
    if (!IntersectFrustumOrientedBox(frustum, &box, precise)) {
        return false;
    }
    for (const auto& pl : frustum->planes) {
        if (!halfSpace(fig, &pl)) {
            return false;
        }
    }
    return FinishPreciseTest(
        frustum, precise, [&faces, fig](const S_VECTOR4* corners) { return faces(corners, fig); },
        fig->placement.r[3]);
}
} // namespace

bool IntersectFrustumTriangleMesh(const S_FRUSTUM* frustum, const S_TRIANGLE_MESH* mesh, bool precise) {
    return IntersectPlaced(
        frustum, mesh, mesh->bounds, precise,
        [](const S_TRIANGLE_MESH* m, const S_PLANE* p) { return OverlapMeshHalfSpace(m, p); },
        TestFrustumFacesAgainstTriangleMesh);
}

bool IntersectFrustumConvexHull(const S_FRUSTUM* frustum, const S_CONVEX_HULL* hull, bool precise) {
    return IntersectPlaced(
        frustum, hull, hull->localBounds, precise,
        [](const S_CONVEX_HULL* h, const S_PLANE* p) { return OverlapHullHalfSpace(h, p); },
        TestFrustumFacesAgainstConvexHull);
}

bool IntersectFrustumCapsule(const S_FRUSTUM* frustum, const S_CAPSULE* cap, bool precise) {
    S_SEGMENT axis;
    GetAxisSegment(cap, &axis);
    int inside = 0;
    for (const auto& pl : frustum->planes) {
        const float a = Vector3Dot(pl.v, axis.start) + pl.v.w;
        const float b = Vector3Dot(pl.v, axis.end) + pl.v.w;
        if (a <= 0.0f && b <= 0.0f) {
            ++inside;
        } else if (a > 0.0f && b > 0.0f && cap->radius <= (a < b ? a : b)) {
            return false;
        }
    }
    if (inside == 6) {
        return true;
    }
    if (!precise) {
        return TestCapsuleAgainstFrustum(cap, frustum);
    }
    S_VECTOR4 corners[8];
    CalcFrustumCorners(frustum, corners);
    return TestFrustumFacesAgainstCapsule(corners, &axis, cap->radius * cap->radius);
}

bool IntersectFrustumSphere(const S_FRUSTUM* frustum, const S_SPHERE* sphere, bool) {
    int list[6];
    int count = 0;
    for (int i = 0; i < 6; ++i) {
        const S_VECTOR4& n = frustum->planes[i].v;
        const S_VECTOR4 s = Madd(sphere->centre, WithW(n, 0.0f), -sphere->radius);
        const float e = Vector3Dot(n, s) + n.w;
        if (e > 0.0f) {
            return false;
        }
        if (e >= -sphere->radius) {
            list[count++] = i;
        }
    }
    const float r2 = sphere->radius * sphere->radius;
    if (count == 2) {
        S_SEGMENT edge;
        if (!GetFrustumEdge(frustum, &edge, list[0], list[1])) {
            // Two opposite planes share no edge: keep the conservative answer.
            return true;
        }
        S_VECTOR4 q;
        CalcClosestPointOnSegment(&edge, &q, &sphere->centre);
        return Vector3LengthSquared(Vector4Subtract(q, sphere->centre)) <= r2;
    }
    if (count == 3) {
        S_VECTOR4 corner;
        CalcFrustumPlaneIntersection(frustum, &corner, list[0], list[1], list[2]);
        return Vector3LengthSquared(Vector4Subtract(corner, sphere->centre)) <= r2;
    }
    return true;
}

} // namespace qhgl
