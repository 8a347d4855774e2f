// View frustum construction, geometry and quick culling tests.
#include "engine/physics/figure/frustum.h"

#include <cmath>

#include "engine/physics/figure/figure_math.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/half_space_pair_queries.h"

namespace qhgl {

using namespace fig;

namespace {

// Column k of the row matrix: clip component k.
S_VECTOR4 Column(const S_MATRIX* m, int k) {
    return V4(m->r[0][k], m->r[1][k], m->r[2][k], m->r[3][k]);
}

constexpr int kCornerPlanes[8][3] = {{4, 0, 3}, {4, 1, 3}, {5, 1, 3}, {5, 0, 3},
                                     {4, 0, 2}, {4, 1, 2}, {5, 1, 2}, {5, 0, 2}};
constexpr int kQuickOrder[6] = {0, 1, 4, 2, 3, 5};

} // namespace

void SetFrustumPlanes(S_FRUSTUM* out, const S_MATRIX* m, bool depthSlotFlag, int flags) {
    const S_VECTOR4 c0 = Column(m, 0), c1 = Column(m, 1), c2 = Column(m, 2), c3 = Column(m, 3);
    S_VECTOR4 p[6];
    p[0] = Vector4Subtract(Neg(c3), c0);
    p[1] = Vector4Subtract(c0, c3);
    p[2] = Vector4Subtract(Neg(c3), c1);
    p[3] = Vector4Subtract(c1, c3);
    const S_VECTOR4 farPlane = Vector4Subtract(c2, c3);
    const S_VECTOR4 startPlane =
        (flags & kFrustumDepthZeroToOne) != 0 ? Neg(c2) : Vector4Subtract(Neg(c3), c2);
    p[4] = depthSlotFlag ? farPlane : startPlane;
    p[5] = depthSlotFlag ? startPlane : farPlane;
    for (int i = 0; i < 6; ++i) {
        const float len = Vector3Length(p[i]);
        out->planes[i].v = V4(p[i].x / len, p[i].y / len, p[i].z / len, p[i].w / len);
    }
}

void UpdateFrustumSignBytes(S_FRUSTUM* frustum) {
    for (int i = 0; i < 6; ++i) {
        const S_VECTOR4& n = frustum->planes[i].v;
        frustum->signs[i][0] = n.x < 0.0f ? 1 : 0;
        frustum->signs[i][1] = n.y < 0.0f ? 1 : 0;
        frustum->signs[i][2] = n.z < 0.0f ? 1 : 0;
    }
}

void BuildFrustumFromMatrix(S_FRUSTUM* out, const S_MATRIX* m, bool depthSlotFlag, int flags) {
    SetFrustumPlanes(out, m, depthSlotFlag, flags);
    UpdateFrustumSignBytes(out);
}

void BuildFrustumFromMatrixAutoDepth(S_FRUSTUM* out, const S_MATRIX* m, int flags) {
    const S_VECTOR4 u = Normalize3(V4(m->r[0].x, m->r[1].x, m->r[2].x));
    const S_VECTOR4 v = Normalize3(V4(m->r[0].y, m->r[1].y, m->r[2].y));
    const S_VECTOR4 k = Vector3Cross(u, v);
    bool flag;
    if (std::fabs(k.x) > 0.001f) {
        flag = k.x * m->r[0].z >= 0.0f;
    } else {
        flag = k.y * m->r[1].z >= 0.0f;
    }
    BuildFrustumFromMatrix(out, m, flag, flags);
}

bool IsPointInFrustum(const S_FRUSTUM* frustum, const S_VECTOR4* p) {
    static constexpr int kOrder[6] = {1, 0, 4, 2, 3, 5};
    for (int i : kOrder) {
        const S_VECTOR4& n = frustum->planes[i].v;
        if (Vector3Dot(n, *p) + n.w > 0.0f) {
            return false;
        }
    }
    return true;
}

S_VECTOR4* CalcFrustumPlaneIntersection(const S_FRUSTUM* frustum, S_VECTOR4* out, int a, int b, int c) {
    const S_VECTOR4& na = frustum->planes[a].v;
    const S_VECTOR4& nb = frustum->planes[b].v;
    const S_VECTOR4& nc = frustum->planes[c].v;
    S_MATRIX m;
    m.r[0] = V4(na.x, nb.x, nc.x, 0.0f);
    m.r[1] = V4(na.y, nb.y, nc.y, 0.0f);
    m.r[2] = V4(na.z, nb.z, nc.z, 0.0f);
    m.r[3] = V4(0.0f, 0.0f, 0.0f, 1.0f);
    const S_MATRIX inv = MatrixInverseExpanded(m);
    S_VECTOR4 p = Vector4Transform(V4(-na.w, -nb.w, -nc.w, 1.0f), &inv);
    p.w = 1.0f;
    *out = p;
    return out;
}

S_VECTOR4* CalcFrustumCorners(const S_FRUSTUM* frustum, S_VECTOR4* out) {
    for (int k = 0; k < 8; ++k) {
        CalcFrustumPlaneIntersection(frustum, &out[k], kCornerPlanes[k][0], kCornerPlanes[k][1],
                                     kCornerPlanes[k][2]);
    }
    return out;
}

bool GetFrustumEdge(const S_FRUSTUM* frustum, S_SEGMENT* out, int a, int b) {
    if (a < 0 || a > 5 || b < 0 || b > 5 || a / 2 == b / 2) {
        return false;
    }
    const int e = 6 - 2 * (a / 2) - 2 * (b / 2);
    CalcFrustumPlaneIntersection(frustum, &out->start, a, b, e);
    CalcFrustumPlaneIntersection(frustum, &out->end, a, b, e + 1);
    out->start.w = 0.0f;
    out->end.w = 0.0f;
    return true;
}

S_VECTOR4* CalcFrustumSupport(const S_FRUSTUM* frustum, S_VECTOR4* out, const S_VECTOR4* d) {
    const int s = Vector3Dot(*d, frustum->planes[1].v) > Vector3Dot(*d, frustum->planes[0].v) ? 1 : 0;
    const int t = Vector3Dot(*d, frustum->planes[2].v) > Vector3Dot(*d, frustum->planes[3].v) ? 2 : 3;
    S_VECTOR4 c4, c5;
    CalcFrustumPlaneIntersection(frustum, &c4, 4, s, t);
    CalcFrustumPlaneIntersection(frustum, &c5, 5, s, t);
    *out = Vector3Dot(*d, c4) > Vector3Dot(*d, c5) ? c4 : c5;
    return out;
}

S_AABB* CalcFrustumAabb(const S_FRUSTUM* frustum, S_AABB* out, S_VECTOR4* corners) {
    S_VECTOR4 c[8];
    CalcFrustumCorners(frustum, c);
    S_VECTOR4 mx = WithW(c[0], 0.0f), mn = WithW(c[0], 0.0f);
    for (int k = 1; k < 8; ++k) {
        for (int i = 0; i < 3; ++i) {
            const float v = c[k][i];
            if (v < mn[i]) {
                mn[i] = v;
            } else if (v > mx[i]) {
                mx[i] = v;
            }
        }
    }
    out->max = mx;
    out->min = mn;
    InflateDegenerateAabb(out);
    if (corners != nullptr) {
        for (int k = 0; k < 8; ++k) {
            corners[k] = c[k];
        }
    }
    return out;
}

// ---- quick tests ----

bool TestAabbAgainstFrustum(const S_AABB* box, const S_FRUSTUM* frustum) {
    for (int i : kQuickOrder) {
        const S_VECTOR4& n = frustum->planes[i].v;
        const S_VECTOR4 p =
            V4(frustum->signs[i][0] ? box->max.x : box->min.x, frustum->signs[i][1] ? box->max.y : box->min.y,
               frustum->signs[i][2] ? box->max.z : box->min.z);
        if (Vector3Dot(n, p) + n.w >= 0.0f) {
            return false;
        }
    }
    return true;
}

namespace {
template <class T, class Fn> bool QuickTest(const T* fig, const S_FRUSTUM* frustum, Fn overlap) {
    for (int i : kQuickOrder) {
        if (!overlap(fig, &frustum->planes[i])) {
            return false;
        }
    }
    return true;
}
} // namespace

bool TestOrientedBoxAgainstFrustum(const S_ORIENTED_BOX* box, const S_FRUSTUM* frustum) {
    return QuickTest(box, frustum,
                     [](const S_ORIENTED_BOX* f, const S_PLANE* p) { return OverlapBoxHalfSpace(f, p); });
}
bool TestTriangleMeshAgainstFrustum(const S_TRIANGLE_MESH* mesh, const S_FRUSTUM* frustum) {
    return QuickTest(mesh, frustum,
                     [](const S_TRIANGLE_MESH* f, const S_PLANE* p) { return OverlapMeshHalfSpace(f, p); });
}
bool TestCapsuleAgainstFrustum(const S_CAPSULE* cap, const S_FRUSTUM* frustum) {
    return QuickTest(cap, frustum,
                     [](const S_CAPSULE* f, const S_PLANE* p) { return OverlapCapsuleHalfSpace(f, p); });
}
bool TestCylinderAgainstFrustum(const S_CYLINDER* cyl, const S_FRUSTUM* frustum) {
    return QuickTest(cyl, frustum,
                     [](const S_CYLINDER* f, const S_PLANE* p) { return OverlapCylinderHalfSpace(f, p); });
}
bool TestConvexHullAgainstFrustum(const S_CONVEX_HULL* hull, const S_FRUSTUM* frustum) {
    return QuickTest(hull, frustum,
                     [](const S_CONVEX_HULL* f, const S_PLANE* p) { return OverlapHullHalfSpace(f, p); });
}
bool TestSegmentAgainstFrustum(const S_SEGMENT* seg, const S_FRUSTUM* frustum) {
    return QuickTest(seg, frustum,
                     [](const S_SEGMENT* f, const S_PLANE* p) { return OverlapSegmentHalfSpace(f, p); });
}
bool TestSphereAgainstFrustum(const S_SPHERE* sphere, const S_FRUSTUM* frustum) {
    return QuickTest(sphere, frustum,
                     [](const S_SPHERE* f, const S_PLANE* p) { return OverlapSphereHalfSpace(f, p); });
}
bool TestTriangleAgainstFrustum(const S_TRIANGLE* tri, const S_FRUSTUM* frustum) {
    return QuickTest(tri, frustum,
                     [](const S_TRIANGLE* f, const S_PLANE* p) { return OverlapTriangleHalfSpace(f, p); });
}

bool TestPlaneAgainstFrustum(const S_PLANE* plane, const S_FRUSTUM* frustum) {
    S_VECTOR4 c[8];
    CalcFrustumCorners(frustum, c);
    int nonNegative = 0;
    bool positive = false;
    for (const auto& corner : c) {
        const float v = Vector4Dot(plane->v, corner);
        if (v >= 0.0f) {
            ++nonNegative;
        }
        if (v > 0.0f) {
            positive = true;
        }
    }
    return nonNegative < 8 && positive;
}

bool TestAabbAgainstFrustum(const S_FRUSTUM* f, const S_AABB* x) {
    return TestAabbAgainstFrustum(x, f);
}
bool TestOrientedBoxAgainstFrustum(const S_FRUSTUM* f, const S_ORIENTED_BOX* x) {
    return TestOrientedBoxAgainstFrustum(x, f);
}
bool TestTriangleMeshAgainstFrustum(const S_FRUSTUM* f, const S_TRIANGLE_MESH* x) {
    return TestTriangleMeshAgainstFrustum(x, f);
}
bool TestCapsuleAgainstFrustum(const S_FRUSTUM* f, const S_CAPSULE* x) {
    return TestCapsuleAgainstFrustum(x, f);
}
bool TestCylinderAgainstFrustum(const S_FRUSTUM* f, const S_CYLINDER* x) {
    return TestCylinderAgainstFrustum(x, f);
}
bool TestConvexHullAgainstFrustum(const S_FRUSTUM* f, const S_CONVEX_HULL* x) {
    return TestConvexHullAgainstFrustum(x, f);
}
bool TestSegmentAgainstFrustum(const S_FRUSTUM* f, const S_SEGMENT* x) {
    return TestSegmentAgainstFrustum(x, f);
}
bool TestSphereAgainstFrustum(const S_FRUSTUM* f, const S_SPHERE* x) {
    return TestSphereAgainstFrustum(x, f);
}
bool TestTriangleAgainstFrustum(const S_FRUSTUM* f, const S_TRIANGLE* x) {
    return TestTriangleAgainstFrustum(x, f);
}
bool TestPlaneAgainstFrustum(const S_FRUSTUM* f, const S_PLANE* x) {
    return TestPlaneAgainstFrustum(x, f);
}

} // namespace qhgl
