// Triangle against boxes and triangles, and the triangle contact generators.
#include "engine/physics/figure/triangle_pair_queries.h"

#include <cmath>

#include "engine/physics/figure/contact_feature.h"
#include "engine/physics/figure/figure_closest.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/figure_pair_queries.h"
#include "engine/physics/figure/ray_primitives.h"
#include "engine/physics/figure/segment_pair_queries.h"
#include "engine/physics/figure/sphere_pair_queries.h"

namespace qhgl {

using namespace fig;

namespace {

// Unnormalised (box axis k) x e.
S_VECTOR4 CrossAxis(int k, const S_VECTOR4& e) {
    switch (k) {
    case 0:
        return V4(0.0f, -e.z, e.y);
    case 1:
        return V4(e.z, 0.0f, -e.x);
    default:
        return V4(-e.y, e.x, 0.0f);
    }
}

float CrossRadius(int k, const S_VECTOR4& a, const S_VECTOR4& e) {
    switch (k) {
    case 0:
        return a.y * std::fabs(e.z) + a.z * std::fabs(e.y);
    case 1:
        return a.x * std::fabs(e.z) + a.z * std::fabs(e.x);
    default:
        return a.x * std::fabs(e.y) + a.y * std::fabs(e.x);
    }
}

float CrossLength(int k, const S_VECTOR4& e) {
    switch (k) {
    case 0:
        return std::sqrt(e.y * e.y + e.z * e.z);
    case 1:
        return std::sqrt(e.x * e.x + e.z * e.z);
    default:
        return std::sqrt(e.x * e.x + e.y * e.y);
    }
}

// Shared by the plain and the measuring test; separations stored when record is not null.
bool TriangleAabbAxes(const S_AABB* box, const S_TRIANGLE* tri, S_TRIANGLE_BOX_SAT* record) {
    const S_VECTOR4 m = Vector4Scale(Vector4Add(box->max, box->min), 0.5f);
    const S_VECTOR4 a = Vector4Subtract(box->max, m);
    const S_VECTOR4 t[3] = {Vector4Subtract(tri->p[0], m), Vector4Subtract(tri->p[1], m),
                            Vector4Subtract(tri->p[2], m)};
    const S_VECTOR4 e[3] = {Vector4Subtract(t[1], t[0]), Vector4Subtract(t[2], t[1]),
                            Vector4Subtract(t[0], t[2])};
    for (int j = 0; j < 3; ++j) {
        for (int k = 0; k < 3; ++k) {
            const S_VECTOR4 L = CrossAxis(k, e[j]);
            const float p = Vector3Dot(t[j], L), q = Vector3Dot(t[(j + 2) % 3], L);
            const float r = CrossRadius(k, a, e[j]);
            const float lo = p < q ? p : q, hi = p < q ? q : p;
            if (lo > r || hi < -r) {
                return false;
            }
            if (record != nullptr) {
                float* s = record->separations[3 + 3 * k + j];
                if (r >= -kCoincident && r <= kCoincident) {
                    s[0] = -kFltMax;
                    s[1] = -kFltMax;
                } else {
                    s[0] = -r - hi;
                    s[1] = lo - r;
                }
            }
        }
    }
    for (int k = 0; k < 3; ++k) {
        const float v0 = t[0][k], v1 = t[1][k], v2 = t[2][k];
        const float lo = std::fmin(v0, std::fmin(v1, v2)), hi = std::fmax(v0, std::fmax(v1, v2));
        const float ak = a[k];
        if (lo > ak || hi < -ak) {
            return false;
        }
        if (record != nullptr) {
            record->separations[k][0] = -ak - hi;
            record->separations[k][1] = lo - ak;
        }
    }
    const S_VECTOR4 n = WithW(tri->plane.v, 0.0f);
    const S_VECTOR4 negN = Neg3(n);
    S_VECTOR4 sp, sm;
    GetAabbSupport(box, &sp, &n);
    GetAabbSupport(box, &sm, &negN);
    const float dp = Vector3Dot(n, sp) + tri->plane.v.w, dm = Vector3Dot(n, sm) + tri->plane.v.w;
    if (dp * dm > 0.0f) {
        return false;
    }
    if (record != nullptr) {
        record->separations[12][0] = -std::fabs(dm);
        record->separations[12][1] = -std::fabs(dp);
        for (int j = 0; j < 3; ++j) {
            record->edges[j] = e[j];
        }
    }
    return true;
}

// The triangle moved into the frame of an oriented box, and the box's local extent.
struct S_BOX_FRAME {
    S_AABB box;
    S_TRIANGLE tri;
    S_BOX_FRAME(const S_ORIENTED_BOX* b, const S_TRIANGLE* t) {
        for (int i = 0; i < 3; ++i) {
            OrientedBoxPointToLocal(b, &tri.p[i], &t->p[i]);
        }
        UpdateTrianglePlane(&tri);
        box.max = V4(b->halfExtents.x, b->halfExtents.y, b->halfExtents.z);
        box.min = V4(-b->halfExtents.x, -b->halfExtents.y, -b->halfExtents.z);
    }
};

S_VECTOR4 PointToWorld(const S_ORIENTED_BOX* b, const S_VECTOR4& p) {
    S_VECTOR4 l = WithW(p, 0.0f), o;
    OrientedBoxPointToWorld(b, &o, &l);
    return WithW(o, 1.0f);
}

} // namespace

bool TestTriangleAabbOverlap(const S_AABB* box, const S_TRIANGLE* tri) {
    return TriangleAabbAxes(box, tri, nullptr);
}

bool MeasureTriangleAabbSeparation(S_TRIANGLE_BOX_SAT* record) {
    return TriangleAabbAxes(record->box, record->triangle, record);
}

void SelectTriangleAabbContactAxis(S_TRIANGLE_BOX_SAT* record, S_VECTOR4* normal, float* depth,
                                   int* axisOut) {
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 3; ++j) {
            const float len = CrossLength(k, record->edges[j]);
            record->separations[3 + 3 * k + j][0] /= len;
            record->separations[3 + 3 * k + j][1] /= len;
        }
    }
    int axis = 0;
    float sign = 1.0f;
    float best = record->separations[0][1];
    for (int i = 0; i < 13; ++i) {
        if (record->separations[i][1] > best) {
            best = record->separations[i][1];
            axis = i;
            sign = 1.0f;
        }
        if (record->separations[i][0] > best) {
            best = record->separations[i][0];
            axis = i;
            sign = -1.0f;
        }
    }
    S_VECTOR4 n;
    if (axis <= 2) {
        n = V4(0, 0, 0);
        n[axis] = sign;
    } else {
        if (axis <= 11) {
            const int k = (axis - 3) / 3, j = (axis - 3) % 3;
            n = CrossAxis(k, record->edges[j]);
        } else {
            n = Vector4Scale(WithW(record->triangle->plane.v, 0.0f), sign);
        }
        const S_VECTOR4 m = Vector4Scale(Vector4Add(record->box->max, record->box->min), 0.5f);
        if (!(Vector3Dot(n, Vector4Subtract(TriangleCentroid(record->triangle->p), m)) >= 0.0f)) {
            n = Neg3(n);
        }
        n.w = 0.0f;
        const float t = kCoincident;
        auto small = [t](float v) { return v >= -t && v <= t; };
        for (int c = 0; c < 3; ++c) {
            if (small(n[(c + 1) % 3]) && small(n[(c + 2) % 3])) {
                axis = c;
                n[c] = n[c] <= 0.0f ? -1.0f : 1.0f;
                break;
            }
        }
    }
    *normal = n;
    *depth = best;
    *axisOut = axis;
}

// Half-lines from vertex k through k + 1, from k through k + 2 and from k + 1 through k + 2, cast at the
// box; the first hit writes its point.
bool CastTriangleEdgesAtAabb(const S_AABB* box, const S_TRIANGLE* tri, S_VECTOR4* point, int k) {
    const int from[3] = {k, k, (k + 1) % 3};
    const int to[3] = {(k + 1) % 3, (k + 2) % 3, (k + 2) % 3};
    for (int r = 0; r < 3; ++r) {
        const S_RAY ray{tri->p[from[r]], Normalize3(Vector4Subtract(tri->p[to[r]], tri->p[from[r]]))};
        S_RAY_BOX_HIT h;
        if (IntersectRayAabb(&h, box, &ray)) {
            *point = Madd(ray.origin, ray.direction, h.t.x);
            return true;
        }
    }
    return false;
}

void BuildTriangleAabbContact(const S_TRIANGLE_BOX_SAT* record, int axis, float depth, const S_VECTOR4* nIn,
                              S_VECTOR4* pointOnBox, S_VECTOR4* pointOnTriangle, S_VECTOR4* normal) {
    const S_AABB* box = record->box;
    const S_TRIANGLE* tri = record->triangle;
    const S_VECTOR4 n = *nIn;
    S_VECTOR4 pb, pt;
    if (axis <= 2) {
        const S_VECTOR4 negN = Neg3(n);
        const int k = SelectTriangleSupportVertex(tri, &negN);
        S_VECTOR4 c = tri->p[k];
        bool outside = false;
        for (int i = 0; i < 3; ++i) {
            if (c[i] <= box->min[i] - kCoincident || c[i] >= box->max[i] + kCoincident) {
                outside = true;
            }
        }
        if (outside) {
            if (!CastTriangleEdgesAtAabb(box, tri, &c, k)) {
                const S_VECTOR4 cc = c;
                CalcAabbSurfacePoint(box, &c, &cc);
            }
        }
        pt = c;
        pb = Madd(c, n, -depth);
    } else if (axis == 12) {
        GetAabbSupport(box, &pb, &n);
        const float dist = Vector3Dot(tri->plane.v, pb) + tri->plane.v.w;
        pt = Vector4Subtract(pb, Vector4Scale(tri->plane.v, dist));
    } else {
        S_SEGMENT boxEdge;
        int freeAxis = -1;
        for (int k = 0; k < 3; ++k) {
            const float nk = n[k];
            if (std::fabs(nk) > kCoincident) {
                const float v = nk > 0.0f ? box->max[k] : box->min[k];
                boxEdge.start[k] = v;
                boxEdge.end[k] = v;
            } else {
                freeAxis = k;
                boxEdge.start[k] = box->min[k];
                boxEdge.end[k] = box->max[k];
            }
        }
        (void)freeAxis;
        boxEdge.start.w = 0.0f;
        boxEdge.end.w = 0.0f;
        const int j = axis % 3;
        const S_SEGMENT triEdge{WithW(tri->p[j], 0.0f), WithW(tri->p[(j + 1) % 3], 0.0f)};
        FindClosestPointsSegmentSegment(&pb, &pt, &boxEdge, &triEdge, nullptr);
    }
    pb.w = 1.0f;
    pt.w = 1.0f;
    *pointOnBox = pb;
    *pointOnTriangle = pt;
    if (normal != nullptr) {
        S_VECTOR4 u = Normalize3(n);
        if (!ArePointsWithin(&pb, &pt, kCoincident)) {
            if (!(Vector3Dot(u, Vector4Subtract(pb, pt)) >= 0.0f)) {
                u = Neg3(u);
            }
        } else {
            const S_VECTOR4 m = Vector4Scale(Vector4Add(box->max, box->min), 0.5f);
            if (!(Vector3Dot(u, Vector4Subtract(m, TriangleCentroid(tri->p))) > 0.0f)) {
                u = Neg3(u);
            }
        }
        *normal = WithW(u, 0.0f);
    }
}

void FindTriangleAabbClosestPoints(S_VECTOR4* pointOnBox, S_VECTOR4* pointOnTriangle, const S_AABB* box,
                                   const S_TRIANGLE* tri) {
    const S_VECTOR4 m = Vector4Scale(Vector4Add(box->max, box->min), 0.5f);
    S_VECTOR4 t, b, pt, pb;
    CalcClosestPointOnTriangle(tri, &t, &m);
    CalcAabbSurfacePoint(box, &b, &t);
    CalcClosestPointOnTriangle(tri, &pt, &b);
    const S_VECTOR4 q = WithW(pt, 0.0f);
    CalcAabbSurfacePoint(box, &pb, &q);
    *pointOnBox = pb;
    *pointOnTriangle = pt;
}

bool OverlapAabbTriangle(const S_AABB* box, const S_TRIANGLE* tri) {
    return TestTriangleAabbOverlap(box, tri);
}
bool OverlapTriangleAabb(const S_TRIANGLE* tri, const S_AABB* box) {
    return TestTriangleAabbOverlap(box, tri);
}
bool OverlapBoxTriangle(const S_ORIENTED_BOX* box, const S_TRIANGLE* tri) {
    const S_BOX_FRAME f(box, tri);
    return TestTriangleAabbOverlap(&f.box, &f.tri);
}
bool OverlapTriangleBox(const S_TRIANGLE* tri, const S_ORIENTED_BOX* box) {
    return OverlapBoxTriangle(box, tri);
}

bool FindClosestPointsAabbTriangle(S_VECTOR4* pBox, S_VECTOR4* pTri, const S_AABB* box,
                                   const S_TRIANGLE* tri) {
    if (TestTriangleAabbOverlap(box, tri)) {
        return false;
    }
    FindTriangleAabbClosestPoints(pBox, pTri, box, tri);
    pBox->w = 1.0f;
    pTri->w = 1.0f;
    return true;
}

bool FindClosestPointsBoxTriangle(S_VECTOR4* pBox, S_VECTOR4* pTri, const S_ORIENTED_BOX* box,
                                  const S_TRIANGLE* tri) {
    const S_BOX_FRAME f(box, tri);
    if (TestTriangleAabbOverlap(&f.box, &f.tri)) {
        return false;
    }
    S_VECTOR4 a, b;
    FindTriangleAabbClosestPoints(&a, &b, &f.box, &f.tri);
    *pBox = PointToWorld(box, a);
    *pTri = PointToWorld(box, b);
    return true;
}

bool FindPenetrationAabbTriangle(S_VECTOR4* pBox, S_VECTOR4* pTri, const S_AABB* box, const S_TRIANGLE* tri,
                                 S_VECTOR4* normal) {
    S_TRIANGLE_BOX_SAT rec{};
    rec.box = box;
    rec.triangle = tri;
    if (!MeasureTriangleAabbSeparation(&rec)) {
        return false;
    }
    S_VECTOR4 n;
    float depth;
    int axis;
    SelectTriangleAabbContactAxis(&rec, &n, &depth, &axis);
    BuildTriangleAabbContact(&rec, axis, depth, &n, pBox, pTri, normal);
    return true;
}

bool FindPenetrationBoxTriangle(S_VECTOR4* pBox, S_VECTOR4* pTri, const S_ORIENTED_BOX* box,
                                const S_TRIANGLE* tri, S_VECTOR4* normal) {
    const S_BOX_FRAME f(box, tri);
    S_VECTOR4 a, b, n;
    if (!FindPenetrationAabbTriangle(&a, &b, &f.box, &f.tri, normal != nullptr ? &n : nullptr)) {
        return false;
    }
    *pBox = PointToWorld(box, a);
    *pTri = PointToWorld(box, b);
    if (normal != nullptr) {
        OrientedBoxDirectionToWorld(box, normal, &n);
    }
    return true;
}

bool FindClosestPointsTriangleAabb(S_VECTOR4* pTri, S_VECTOR4* pBox, const S_TRIANGLE* tri,
                                   const S_AABB* box) {
    return FindClosestPointsAabbTriangle(pBox, pTri, box, tri);
}
bool FindClosestPointsTriangleBox(S_VECTOR4* pTri, S_VECTOR4* pBox, const S_TRIANGLE* tri,
                                  const S_ORIENTED_BOX* box) {
    return FindClosestPointsBoxTriangle(pBox, pTri, box, tri);
}
bool FindPenetrationTriangleAabb(S_VECTOR4* pTri, S_VECTOR4* pBox, const S_TRIANGLE* tri, const S_AABB* box,
                                 S_VECTOR4* normal) {
    return WithFlippedNormal(FindPenetrationAabbTriangle(pBox, pTri, box, tri, normal), normal);
}
bool FindPenetrationTriangleBox(S_VECTOR4* pTri, S_VECTOR4* pBox, const S_TRIANGLE* tri,
                                const S_ORIENTED_BOX* box, S_VECTOR4* normal) {
    return WithFlippedNormal(FindPenetrationBoxTriangle(pBox, pTri, box, tri, normal), normal);
}

// ---- triangle against triangle ----

bool TestTrianglePlaneStraddle(S_TRIANGLE_PAIR_TEST* record) {
    float da[3], db[3];
    for (int i = 0; i < 3; ++i) {
        da[i] = Vector3Dot(record->b->plane.v, record->a->p[i]) + record->b->plane.v.w;
    }
    if (da[0] * da[1] > 0.0f && da[0] * da[2] > 0.0f) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        db[i] = Vector3Dot(record->a->plane.v, record->b->p[i]) + record->a->plane.v.w;
    }
    if (db[0] * db[1] > 0.0f && db[0] * db[2] > 0.0f) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        record->distA[i] = da[i];
        record->distB[i] = db[i];
    }
    return true;
}

int ClipTriangleAtPlane(const S_TRIANGLE_PAIR_TEST* record, S_VECTOR4* out, bool clipB) {
    const S_TRIANGLE* t = clipB ? record->b : record->a;
    const float* d = clipB ? record->distB : record->distA;
    int count = 0;
    for (int j = 0; j < 3; ++j) {
        const float b = d[j], c = d[(j + 1) % 3];
        if (b * c >= 0.0f) {
            if (b == 0.0f) {
                out[count++] = t->p[j];
            }
        } else {
            out[count++] =
                WithW(Madd(t->p[j], Vector4Subtract(t->p[(j + 1) % 3], t->p[j]), b / (b - c)), 0.0f);
        }
    }
    return count;
}

bool OverlapTriangleTriangle(const S_TRIANGLE* a, const S_TRIANGLE* b) {
    S_TRIANGLE_PAIR_TEST rec{a, b, {}, {}};
    if (!TestTrianglePlaneStraddle(&rec)) {
        return false;
    }
    S_VECTOR4 pts[3];
    const int n = ClipTriangleAtPlane(&rec, pts, true);
    if (n == 0) {
        return false;
    }
    const S_VECTOR4 na = WithW(a->plane.v, 0.0f);
    const S_VECTOR4 e[3] = {Vector4Subtract(a->p[1], a->p[0]), Vector4Subtract(a->p[2], a->p[1]),
                            Vector4Subtract(a->p[0], a->p[2])};
    int counters[2] = {0, 0};
    for (int i = 0; i < n && i < 2; ++i) {
        for (int k = 0; k < 3; ++k) {
            if (!(Vector3Dot(Vector4Subtract(pts[i], a->p[k]), Vector3Cross(na, e[k])) >= 0.0f)) {
                break;
            }
            ++counters[i];
        }
    }
    return counters[0] != counters[1] || counters[0] == 3;
}

namespace {
float MeasureTriangleAxisOverlap(const S_TRIANGLE* a, const S_TRIANGLE* b, const S_VECTOR4& ca,
                                 const S_VECTOR4& cb, const S_VECTOR4& d, S_VECTOR4* L) {
    if (Vector3Dot(*L, d) < 0.0f) {
        FlipNormal(L);
    }
    const S_VECTOR4 negL = Neg3(*L);
    S_VECTOR4 sa, sb;
    GetTriangleSupport(a, &sa, &negL);
    GetTriangleSupport(b, &sb, L);
    return std::fabs(Vector3Dot(*L, Vector4Subtract(ca, cb))) -
           (std::fabs(Vector3Dot(*L, Vector4Subtract(sa, ca))) +
            std::fabs(Vector3Dot(*L, Vector4Subtract(sb, cb))));
}
} // namespace

bool FindPenetrationTriangleTriangle(S_VECTOR4* pa, S_VECTOR4* pb, const S_TRIANGLE* a, const S_TRIANGLE* b,
                                     S_VECTOR4* normal) {
    const S_VECTOR4 ca = TriangleCentroid(a->p), cb = TriangleCentroid(b->p), d = Vector4Subtract(ca, cb);
    int bestAxis = -1;
    S_VECTOR4 bestL{};
    float bestValue = -kFltMax;
    S_VECTOR4 L = WithW(a->plane.v, 0.0f);
    float g = MeasureTriangleAxisOverlap(a, b, ca, cb, d, &L);
    if (g > 0.0f) {
        return false;
    }
    if (g > -kFltMax) {
        bestAxis = 0;
        bestL = L;
        bestValue = g;
    }
    L = WithW(b->plane.v, 0.0f);
    g = MeasureTriangleAxisOverlap(a, b, ca, cb, d, &L);
    if (g > 0.0f) {
        return false;
    }
    if (g > bestValue) {
        bestAxis = 1;
        bestL = L;
        bestValue = g;
    }
    const S_VECTOR4 ea[3] = {Vector4Subtract(a->p[1], a->p[0]), Vector4Subtract(a->p[2], a->p[1]),
                             Vector4Subtract(a->p[0], a->p[2])};
    const S_VECTOR4 eb[3] = {Vector4Subtract(b->p[1], b->p[0]), Vector4Subtract(b->p[2], b->p[1]),
                             Vector4Subtract(b->p[0], b->p[2])};
    for (int i = 2; i <= 10; ++i) {
        L = Vector3Cross(ea[(i - 2) / 3], eb[(i - 2) % 3]);
        const float t = kCoincident;
        if (L.x >= -t && L.x <= t && L.y >= -t && L.y <= t && L.z >= -t && L.z <= t) {
            continue;
        }
        L = Normalize3(L);
        g = MeasureTriangleAxisOverlap(a, b, ca, cb, d, &L);
        if (g > 0.0f) {
            return false;
        }
        if (g > bestValue) {
            bestAxis = i;
            bestL = L;
            bestValue = g * 1.1f;
        }
    }
    if (bestAxis < 0) {
        // Degenerate triangles measure nothing: no axis to report.
        return false;
    }
    S_VECTOR4 qa, qb;
    if (bestAxis == 0) {
        GetTriangleSupport(b, &qb, &bestL);
        ProjectPointOnTrianglePlane(a, &qa, &qb);
    } else if (bestAxis == 1) {
        const S_VECTOR4 negL = Neg3(bestL);
        GetTriangleSupport(a, &qa, &negL);
        ProjectPointOnTrianglePlane(b, &qb, &qa);
    } else {
        const int ia = (bestAxis - 2) / 3, ib = (bestAxis - 2) % 3;
        const S_SEGMENT sa{WithW(a->p[ia], 0.0f), WithW(a->p[(ia + 1) % 3], 0.0f)};
        const S_SEGMENT sb{WithW(b->p[ib], 0.0f), WithW(b->p[(ib + 1) % 3], 0.0f)};
        FindClosestPointsSegmentSegment(&qa, &qb, &sa, &sb, nullptr);
    }
    *pa = WithW(qa, 1.0f);
    *pb = WithW(qb, 1.0f);
    if (normal != nullptr) {
        S_VECTOR4 n = bestL;
        if (Vector3Dot(d, n) > 0.0f) {
            n = Neg3(n);
        }
        *normal = WithW(n, 0.0f);
    }
    return true;
}

bool FindClosestPointsTriangleTriangle(S_VECTOR4* pa, S_VECTOR4* pb, const S_TRIANGLE* a,
                                       const S_TRIANGLE* b) {
    if (OverlapTriangleTriangle(a, b)) {
        return false;
    }
    const S_VECTOR4 dir = Vector4Subtract(TriangleCentroid(b->p), TriangleCentroid(a->p));
    S_VECTOR4 s, q1, qa, qb;
    GetTriangleSupport(a, &s, &dir);
    CalcClosestPointOnTriangle(b, &q1, &s);
    CalcClosestPointOnTriangle(a, &qa, &q1);
    CalcClosestPointOnTriangle(b, &qb, &qa);
    *pa = WithW(qa, 1.0f);
    *pb = WithW(qb, 1.0f);
    return true;
}

// ---- contact generators ----

namespace {
template <class T, class Pen, class Feat>
int TriangleContact(S_COLLISION_CONTACT_SET* set, const T* f, const S_TRIANGLE* t, Pen pen, Feat feat) {
    S_COLLISION_CONTACT& r = set->records[0];
    S_VECTOR4 pa, pb;
    if (!pen(&pa, &pb, f, t, &r.normal)) {
        return 0;
    }
    r.pointOnFirst = WithW(pa, 1.0f);
    r.pointOnSecond = WithW(pb, 1.0f);
    const S_VECTOR4 qa = WithW(pa, 0.0f);
    feat(&r.firstFeature, f, &qa, &r.normal);
    SetContactFeatureFaceZero(&r.secondFeature);
    r.firstFeature = TrimVertexFeature(r.firstFeature);
    r.secondFeature = TrimVertexFeature(r.secondFeature);
    return 1;
}
} // namespace

int GenerateContactPointsBoxTriangle(S_COLLISION_CONTACT_SET* set, const S_ORIENTED_BOX* a,
                                     const S_TRIANGLE* b) {
    return TriangleContact(set, a, b, FindPenetrationBoxTriangle, FindBoxContactFeature);
}
int GenerateContactPointsSphereTriangle(S_COLLISION_CONTACT_SET* set, const S_SPHERE* a,
                                        const S_TRIANGLE* b) {
    return TriangleContact(set, a, b, FindPenetrationSphereTriangle,
                           [](ContactFeatureId* w, const S_SPHERE*, const S_VECTOR4*, const S_VECTOR4*) {
                               SetContactFeatureVertexZero(w);
                           });
}
int GenerateContactPointsCylinderTriangle(S_COLLISION_CONTACT_SET* set, const S_CYLINDER* a,
                                          const S_TRIANGLE* b) {
    return TriangleContact(set, a, b, FindPenetrationCylinderTriangle, FindCylinderContactFeature);
}
int GenerateContactPointsCapsuleTriangle(S_COLLISION_CONTACT_SET* set, const S_CAPSULE* a,
                                         const S_TRIANGLE* b) {
    return TriangleContact(set, a, b, FindPenetrationCapsuleTriangle, FindCapsuleContactFeature);
}
int GenerateContactPointsTriangleTriangle(S_COLLISION_CONTACT_SET* set, const S_TRIANGLE* a,
                                          const S_TRIANGLE* b) {
    return TriangleContact(set, a, b, FindPenetrationTriangleTriangle,
                           [](ContactFeatureId* w, const S_TRIANGLE*, const S_VECTOR4*, const S_VECTOR4*) {
                               SetContactFeatureFaceZero(w);
                           });
}

} // namespace qhgl
