// Pair tests among boxes, cylinders, capsules and triangles.
#include "engine/physics/figure/figure_pair_queries.h"

#include <cmath>
#include <cstring>

#include "engine/physics/figure/closest_point_kernels.h"
#include "engine/physics/figure/contact_feature.h"
#include "engine/physics/figure/figure_closest.h"
#include "engine/physics/figure/figure_math.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/pair_entry_points.h"
#include "engine/physics/figure/portal_solver.h"
#include "engine/physics/figure/ray_primitives.h"
#include "engine/physics/figure/segment_pair_queries.h"

namespace qhgl {

using namespace fig;

namespace {

void NegateNormal(S_VECTOR4* n) {
    if (n != nullptr) {
        n->x = -n->x;
        n->y = -n->y;
        n->z = -n->z;
    }
}

// A mirrored pair routine's answer: the other order's result, its normal turned round only on a hit.
bool NegateNormalOnHit(bool hit, S_VECTOR4* n) {
    if (hit) {
        NegateNormal(n);
    }
    return hit;
}

S_SEGMENT AxisOf(const S_CAPSULE* c) {
    S_SEGMENT s;
    GetAxisSegment(c, &s);
    return s;
}

S_SEGMENT AxisOf(const S_CYLINDER* c) {
    S_SEGMENT s;
    GetCylinderAxisSegment(c, &s);
    return s;
}

// ---- solver runs ----

template <class MA, class MB> bool SolverClosest(S_VECTOR4* pa, S_VECTOR4* pb, const MA& ma, const MB& mb) {
    CPortalSolver s{};
    s.Initialize(&ma, &mb);
    if (!s.ClosestPoints()) {
        return false;
    }
    *pa = WithW(s.m_result[0], 1.0f);
    *pb = WithW(s.m_result[1], 1.0f);
    return true;
}

template <class MA, class MB>
bool SolverPenetrate(S_VECTOR4* pa, S_VECTOR4* pb, const MA& ma, const MB& mb, S_VECTOR4* normal) {
    CPortalSolver s{};
    s.Initialize(&ma, &mb);
    if (!s.Penetrate(normal)) {
        return false;
    }
    *pa = WithW(s.m_result[0], 1.0f);
    *pb = WithW(s.m_result[1], 1.0f);
    return true;
}

template <class MA, class MB> bool SolverIntersect(const MA& ma, const MB& mb) {
    CPortalSolver s{};
    s.Initialize(&ma, &mb);
    return s.Intersect();
}

// ---- figure against capsule, through the figure's segment routine on the capsule axis ----

struct S_FIGURE_SEGMENT {
    // Closest points of the figure and the segment: true when disjoint.
    virtual bool Closest(S_VECTOR4* pFig, S_VECTOR4* pSeg, const S_SEGMENT* seg) const = 0;
    virtual S_VECTOR4 Centre() const = 0;
};

struct S_AABB_FIGURE final : S_FIGURE_SEGMENT {
    const S_AABB* box;
    explicit S_AABB_FIGURE(const S_AABB* b) : box(b) {}
    bool Closest(S_VECTOR4* pFig, S_VECTOR4* pSeg, const S_SEGMENT* seg) const override {
        return FindClosestPointsAabbSegment(pFig, pSeg, box, seg);
    }
    S_VECTOR4 Centre() const override { return Vector4Scale(Vector4Add(box->max, box->min), 0.5f); }
};

struct S_BOX_FIGURE final : S_FIGURE_SEGMENT {
    const S_ORIENTED_BOX* box;
    explicit S_BOX_FIGURE(const S_ORIENTED_BOX* b) : box(b) {}
    bool Closest(S_VECTOR4* pFig, S_VECTOR4* pSeg, const S_SEGMENT* seg) const override {
        S_BOX_LOCAL_SEGMENT local;
        MakeBoxLocalSegment(&local, box, seg);
        return FindClosestPointsBoxSegment(&local, pFig, pSeg);
    }
    S_VECTOR4 Centre() const override { return box->centre; }
};

struct S_TRIANGLE_FIGURE final : S_FIGURE_SEGMENT {
    const S_TRIANGLE* tri;
    explicit S_TRIANGLE_FIGURE(const S_TRIANGLE* t) : tri(t) {}
    bool Closest(S_VECTOR4* pFig, S_VECTOR4* pSeg, const S_SEGMENT* seg) const override {
        return FindClosestPointsTriangleSegment(tri, seg, pFig, pSeg, nullptr);
    }
    S_VECTOR4 Centre() const override { return TriangleCentroid(tri->p); }
};

bool FigureCapsuleClosest(S_VECTOR4* pFig, S_VECTOR4* pCap, const S_FIGURE_SEGMENT& fig,
                          const S_CAPSULE* cap) {
    const S_SEGMENT axis = AxisOf(cap);
    S_VECTOR4 p, q;
    if (!fig.Closest(&p, &q, &axis) || IsPointInCapsule(cap, &p)) {
        return false;
    }
    *pCap = WithW(Madd(q, Normalize3(Vector4Subtract(p, q)), cap->radius), 1.0f);
    *pFig = WithW(p, 1.0f);
    return true;
}

bool FigureCapsuleOverlap(const S_FIGURE_SEGMENT& fig, const S_CAPSULE* cap) {
    const S_SEGMENT axis = AxisOf(cap);
    S_VECTOR4 p, q;
    if (!fig.Closest(&p, &q, &axis)) {
        return true;
    }
    return IsPointInCapsule(cap, &p);
}

bool FigureCapsulePenetration(S_VECTOR4* pFig, S_VECTOR4* pCap, const S_FIGURE_SEGMENT& fig,
                              const S_CAPSULE* cap, S_VECTOR4* normal) {
    const S_SEGMENT axis = AxisOf(cap);
    S_VECTOR4 p, q;
    bool s = fig.Closest(&p, &q, &axis);
    S_VECTOR4 v;
    if (!ArePointsWithin(&p, &q, kCoincident)) {
        v = Vector4Subtract(p, q);
    } else {
        const S_VECTOR4 centre = fig.Centre();
        S_VECTOR4 o;
        CalcClosestPointOnSegment(&axis, &o, &centre);
        v = Vector4Subtract(o, centre);
        s = false;
    }
    const S_VECTOR4 u = Normalize3(v);
    const S_VECTOR4 figPoint = WithW(p, 1.0f);
    const S_VECTOR4 capPoint = WithW(Madd(q, u, s ? cap->radius : -cap->radius), 1.0f);
    if (s && !IsPointInCapsule(cap, &p)) {
        return false;
    }
    *pFig = figPoint;
    *pCap = capPoint;
    if (normal != nullptr) {
        S_VECTOR4 n;
        if (ArePointsWithin(&figPoint, &capPoint, kCoincident)) {
            S_VECTOR4 x;
            const float t = CalcSegmentParameter(&axis, &capPoint);
            if (t < 0.0f) {
                GetAxisFigureEndPoint(cap, &x, false);
            } else if (t > 1.0f) {
                GetAxisFigureEndPoint(cap, &x, true);
            } else {
                LerpSegmentClamped(&axis, &x, t);
            }
            n = Normalize3(Vector4Subtract(x, capPoint));
        } else {
            n = s ? Neg3(u) : u;
            if (!(Vector3Dot(Vector4Subtract(figPoint, capPoint), n) >= 0.0f)) {
                n = Neg3(n);
            }
        }
        *normal = WithW(n, 0.0f);
    }
    return true;
}

// ---- box against cylinder ----

// True when some candidate axis separates (closest points written); false with penetration data.
bool BoxCylinderCore(S_VECTOR4* pBox, S_VECTOR4* pCyl, const S_ORIENTED_BOX* box, const S_CYLINDER* cyl,
                     S_VECTOR4* normal) {
    const S_SEGMENT axisSeg = AxisOf(cyl);
    S_BOX_LOCAL_SEGMENT local;
    MakeBoxLocalSegment(&local, box, &axisSeg);
    S_VECTOR4 p, q;
    const bool s = FindClosestPointsBoxSegment(&local, &p, &q);
    const S_VECTOR4 between = Vector4Subtract(box->centre, cyl->centre);
    S_VECTOR4 cand[5];
    if (ArePointsWithin(&p, &q, kCoincident)) {
        cand[0] = Normalize3(between);
    } else {
        cand[0] = Vector4Scale(Normalize3(Vector4Subtract(p, q)), s ? 1.0f : -1.0f);
    }
    cand[1] = WithW(cyl->axis, 0.0f);
    cand[2] = WithW(box->axis[0], 0.0f);
    cand[3] = WithW(box->axis[1], 0.0f);
    cand[4] = WithW(box->axis[2], 0.0f);
    int bestPos = -1, bestNeg = -1;
    float mPos = 0.0f, mNeg = 0.0f;
    for (int i = 0; i < 5; ++i) {
        const S_VECTOR4 u = cand[i];
        const S_VECTOR4 uo = Vector3Dot(u, between) >= 0.0f ? u : Neg3(u);
        S_VECTOR4 sb, sc;
        const S_VECTOR4 negUo = Neg3(uo);
        GetOrientedBoxSupport(box, &sb, &negUo);
        GetCylinderSupport(cyl, &sc, &uo);
        const float m =
            std::fabs(Vector3Dot(u, between)) - (std::fabs(Vector3Dot(u, Vector4Subtract(sb, box->centre))) +
                                                 std::fabs(Vector3Dot(u, Vector4Subtract(sc, cyl->centre))));
        if (m > 0.0f) {
            if (bestPos < 0 || m < mPos) {
                bestPos = i;
                mPos = m;
            }
        } else if (bestNeg < 0 || m > mNeg) {
            bestNeg = i;
            mNeg = m;
        }
    }
    if (bestPos >= 0) {
        S_VECTOR4 u = cand[bestPos];
        if (Vector3Dot(u, between) < 0.0f) {
            u = Neg3(u);
        }
        S_VECTOR4 c, bp;
        GetCylinderSupport(cyl, &c, &u);
        CalcOrientedBoxSurfacePoint(box, &bp, &c);
        float previous = -1.0f;
        for (int it = 0; it < 8; ++it) {
            CalcCylinderSurfacePoint(cyl, &c, &bp);
            CalcOrientedBoxSurfacePoint(box, &bp, &c);
            const float d = Vector3LengthSquared(Vector4Subtract(bp, c));
            if (d == previous) {
                break;
            }
            previous = d;
        }
        *pBox = WithW(bp, 1.0f);
        *pCyl = WithW(c, 1.0f);
        return true;
    }
    const S_VECTOR4 u = cand[bestNeg];
    const float m = mNeg;
    S_CYLINDER moved = *cyl;
    moved.centre = Madd(cyl->centre, u, 3.0f * m);
    S_VECTOR4 bp, cp;
    CalcOrientedBoxSurfacePoint(box, &bp, &moved.centre);
    CalcCylinderSurfacePoint(&moved, &cp, &bp);
    CalcOrientedBoxSurfacePoint(box, &bp, &cp);
    const S_VECTOR4 cylPoint = Madd(bp, u, -m);
    *pBox = WithW(bp, 1.0f);
    *pCyl = WithW(cylPoint, 1.0f);
    if (normal != nullptr) {
        S_VECTOR4 t = ArePointsWithin(&bp, &cylPoint, kCoincident) ? Vector4Subtract(cyl->centre, box->centre)
                                                                   : Vector4Subtract(bp, cylPoint);
        S_VECTOR4 n = u;
        if (!(Vector3Dot(u, t) >= 0.0f)) {
            n = Neg3(u);
        }
        *normal = WithW(n, 0.0f);
    }
    return false;
}

// ---- capsule against capsule ----

bool CapsuleCapsuleCore(S_VECTOR4* pa, S_VECTOR4* pb, const S_CAPSULE* a, const S_CAPSULE* b,
                        S_VECTOR4* normal) {
    const S_SEGMENT A = AxisSegmentOf(*a), B = AxisSegmentOf(*b);
    S_VECTOR4 x, y;
    ClosestPointsSegmentSegment(&x, &y, A, B, nullptr);
    const S_VECTOR4 diff = Vector4Subtract(x, y);
    // The distance of the axes also normalises the direction between them when they do not touch, so it
    // is taken once: the same operations as normalising separately, one square root fewer.
    const float distance = Vector3Length(diff);
    S_VECTOR4 n;
    if (IsSmall3(diff, kParallel)) {
        S_VECTOR4 d = Vector3Cross(a->axis, b->axis);
        if (IsSmall3(d, kParallel)) {
            d = MakePerpendicularVector(a->axis);
        }
        n = Normalize3(d);
    } else {
        n = {diff.x / distance, diff.y / distance, diff.z / distance, 0.0f};
    }
    *pa = WithW(Madd(x, n, -a->radius), 1.0f);
    *pb = WithW(Madd(y, n, b->radius), 1.0f);
    if (distance > a->radius + b->radius) {
        return true;
    }
    if (normal != nullptr) {
        *normal = WithW(Neg3(n), 0.0f);
    }
    return false;
}

// ---- contact record ----

// A named function as a callable object, so that the generator below is instantiated per routine and
// inlines it rather than calling through a pointer.
#define QH_CALL(function) [](auto... args) { return function(args...); }

template <class TA, class TB, class Pen, class FA, class FB>
int ContactFromPenetration(S_COLLISION_CONTACT_SET* set, const TA* a, const TB* b, Pen pen, FA featA,
                           FB featB) {
    S_COLLISION_CONTACT& r = set->records[0];
    S_VECTOR4 pa, pb;
    if (!pen(&pa, &pb, a, b, &r.normal)) {
        return 0;
    }
    r.pointOnFirst = WithW(pa, 1.0f);
    r.pointOnSecond = WithW(pb, 1.0f);
    const S_VECTOR4 qa = WithW(pa, 0.0f), qb = WithW(pb, 0.0f);
    const S_VECTOR4 negN = Neg3(r.normal);
    featA(&r.firstFeature, a, &qa, &r.normal);
    featB(&r.secondFeature, b, &qb, &negN);
    r.firstFeature = TrimVertexFeature(r.firstFeature);
    r.secondFeature = TrimVertexFeature(r.secondFeature);
    return 1;
}

} // namespace

// ---- box, cylinder ----

bool FindClosestPointsBoxCylinder(S_VECTOR4* pa, S_VECTOR4* pb, const S_ORIENTED_BOX* a,
                                  const S_CYLINDER* b) {
    S_VECTOR4 x, y;
    if (!BoxCylinderCore(&x, &y, a, b, nullptr)) {
        return false;
    }
    *pa = x;
    *pb = y;
    return true;
}
bool FindPenetrationBoxCylinder(S_VECTOR4* pa, S_VECTOR4* pb, const S_ORIENTED_BOX* a, const S_CYLINDER* b,
                                S_VECTOR4* normal) {
    S_VECTOR4 x, y;
    if (BoxCylinderCore(&x, &y, a, b, normal)) {
        return false;
    }
    *pa = x;
    *pb = y;
    return true;
}
bool OverlapBoxCylinder(const S_ORIENTED_BOX* a, const S_CYLINDER* b) {
    S_VECTOR4 x, y;
    return !BoxCylinderCore(&x, &y, a, b, nullptr);
}

// ---- box, capsule ----

bool FindClosestPointsBoxCapsule(S_VECTOR4* pa, S_VECTOR4* pb, const S_ORIENTED_BOX* a, const S_CAPSULE* b) {
    return FigureCapsuleClosest(pa, pb, S_BOX_FIGURE(a), b);
}
bool FindPenetrationBoxCapsule(S_VECTOR4* pa, S_VECTOR4* pb, const S_ORIENTED_BOX* a, const S_CAPSULE* b,
                               S_VECTOR4* normal) {
    return FigureCapsulePenetration(pa, pb, S_BOX_FIGURE(a), b, normal);
}
bool OverlapBoxCapsule(const S_ORIENTED_BOX* a, const S_CAPSULE* b) {
    return FigureCapsuleOverlap(S_BOX_FIGURE(a), b);
}

// ---- capsule, capsule ----

bool FindClosestPointsCapsuleCapsule(S_VECTOR4* pa, S_VECTOR4* pb, const S_CAPSULE* a, const S_CAPSULE* b) {
    S_VECTOR4 x, y;
    if (!CapsuleCapsuleCore(&x, &y, a, b, nullptr)) {
        return false;
    }
    *pa = x;
    *pb = y;
    return true;
}
bool FindPenetrationCapsuleCapsule(S_VECTOR4* pa, S_VECTOR4* pb, const S_CAPSULE* a, const S_CAPSULE* b,
                                   S_VECTOR4* normal) {
    S_VECTOR4 x, y;
    if (CapsuleCapsuleCore(&x, &y, a, b, normal)) {
        return false;
    }
    *pa = x;
    *pb = y;
    return true;
}
bool OverlapCapsuleCapsule(const S_CAPSULE* a, const S_CAPSULE* b) {
    S_VECTOR4 x, y;
    return !CapsuleCapsuleCore(&x, &y, a, b, nullptr);
}

// ---- cylinder, cylinder ----

bool FindClosestPointsCylinderCylinder(S_VECTOR4* pa, S_VECTOR4* pb, const S_CYLINDER* a,
                                       const S_CYLINDER* b) {
    return SolverClosest(pa, pb, CCylinderSupportMapping(a), CCylinderSupportMapping(b));
}
bool FindPenetrationCylinderCylinder(S_VECTOR4* pa, S_VECTOR4* pb, const S_CYLINDER* a, const S_CYLINDER* b,
                                     S_VECTOR4* normal) {
    return SolverPenetrate(pa, pb, CCylinderSupportMapping(a), CCylinderSupportMapping(b), normal);
}
bool OverlapCylinderCylinder(const S_CYLINDER* a, const S_CYLINDER* b) {
    return SolverIntersect(CCylinderSupportMapping(a), CCylinderSupportMapping(b));
}

// ---- cylinder, capsule ----

bool FindClosestPointsCylinderCapsule(S_VECTOR4* pa, S_VECTOR4* pb, const S_CYLINDER* a, const S_CAPSULE* b) {
    const S_SEGMENT axis = AxisOf(b);
    S_VECTOR4 p, q;
    if (!SolverClosest(&p, &q, CCylinderSupportMapping(a), CSegmentSupportMapping(&axis))) {
        return false;
    }
    if (Vector3LengthSquared(Vector4Subtract(p, q)) - b->radius * b->radius < kParallel) {
        return false;
    }
    *pa = WithW(p, 1.0f);
    *pb = WithW(Madd(q, Normalize3(Vector4Subtract(p, q)), b->radius), 1.0f);
    return true;
}

bool OverlapCylinderCapsule(const S_CYLINDER* a, const S_CAPSULE* b) {
    const S_SEGMENT axis = AxisOf(b);
    CCylinderSupportMapping ma(a);
    CSegmentSupportMapping mb(&axis);
    CPortalSolver s{};
    s.Initialize(&ma, &mb);
    if (!s.ClosestPoints()) {
        return true;
    }
    return Vector3LengthSquared(Vector4Subtract(s.m_result[0], s.m_result[1])) - b->radius * b->radius <
           kParallel;
}

bool FindPenetrationCylinderCapsuleSolver(S_VECTOR4* pCyl, S_VECTOR4* pCap, const S_CYLINDER* cyl,
                                          const S_CAPSULE* cap, S_VECTOR4* normal) {
    return SolverPenetrate(pCyl, pCap, CCylinderSupportMapping(cyl), CCapsuleSupportMapping(cap), normal);
}

bool FindPenetrationCylinderCapsule(S_VECTOR4* pa, S_VECTOR4* pb, const S_CYLINDER* cyl, const S_CAPSULE* cap,
                                    S_VECTOR4* normal) {
    const S_SEGMENT A = AxisOf(cap);
    const float r = cap->radius;
    S_VECTOR4 x{}, y{};
    CCylinderSupportMapping mc(cyl);
    CSegmentSupportMapping ms(&A);
    CPortalSolver pen{};
    pen.Initialize(&mc, &ms);
    S_VECTOR4 scratch;
    const bool intersects = pen.Penetrate(&scratch);
    if (intersects) {
        x = pen.m_result[0];
        y = pen.m_result[1];
    }
    auto write = [&](const S_VECTOR4& cylPoint, const S_VECTOR4& capPoint, const S_VECTOR4& n) {
        *pa = WithW(cylPoint, 1.0f);
        *pb = WithW(capPoint, 1.0f);
        if (normal != nullptr) {
            *normal = WithW(n, 0.0f);
        }
        return true;
    };
    if (intersects && !ArePointsWithin(&x, &y, kParallel)) {
        const bool startIn = IsPointInCylinder(cyl, &A.start);
        const bool endIn = IsPointInCylinder(cyl, &A.end);
        S_PLANE pPlus, pMinus;
        CalcCylinderCapPlane(cyl, &pPlus, true);
        CalcCylinderCapPlane(cyl, &pMinus, false);
        auto dist = [](const S_PLANE& pl, const S_VECTOR4& p) {
            return std::fabs(Vector3Dot(pl.v, p) + pl.v.w);
        };
        const S_VECTOR4 axisDir = WithW(cyl->axis, 0.0f);
        const float gap = Vector3LengthSquared(Vector4Subtract(y, x));
        if (startIn != endIn) {
            const S_VECTOR4& in = startIn ? A.start : A.end;
            const S_VECTOR4& out = startIn ? A.end : A.start;
            bool plus;
            float c;
            if (std::fabs(Vector3Dot(Vector4Subtract(A.end, A.start), cyl->axis)) > kCoincident) {
                plus = Vector3Dot(Vector4Subtract(out, in), cyl->axis) > 0.0f;
                c = dist(plus ? pPlus : pMinus, in);
            } else {
                const float dp = dist(pPlus, in), dm = dist(pMinus, in);
                plus = dp < dm;
                c = plus ? dp : dm;
            }
            if (c * c < gap) {
                const S_VECTOR4 n = plus ? axisDir : Neg3(axisDir);
                return write(Madd(in, n, c), Madd(in, n, -r), n);
            }
        } else if (startIn && endIn) {
            const float h = cyl->halfLength;
            const float dps = dist(pPlus, A.start), dpe = dist(pPlus, A.end);
            const float dms = dist(pMinus, A.start), dme = dist(pMinus, A.end);
            bool plus;
            float e;
            const S_VECTOR4* end;
            if ((dps <= h && dpe < h) || (dms <= h && dme < h)) {
                plus = dps <= h && dpe < h;
                const float ds = plus ? dps : dms, de = plus ? dpe : dme;
                if (ds > de) {
                    e = ds;
                    end = &A.start;
                } else {
                    e = de;
                    end = &A.end;
                }
            } else if (dps > h) {
                if (dps >= dme) {
                    plus = false;
                    e = dme;
                    end = &A.end;
                } else {
                    plus = true;
                    e = dps;
                    end = &A.start;
                }
            } else if (dpe >= dms) {
                plus = false;
                e = dms;
                end = &A.start;
            } else {
                plus = true;
                e = dpe;
                end = &A.end;
            }
            if (gap > e * e) {
                const S_VECTOR4 n = plus ? axisDir : Neg3(axisDir);
                return write(Madd(*end, n, e), Madd(*end, n, -r), n);
            }
        }
        const S_VECTOR4 n = Normalize3(Vector4Subtract(y, x));
        return write(x, Madd(y, n, r), Neg3(n));
    }
    CPortalSolver closest{};
    closest.Initialize(&mc, &ms);
    const bool apart = intersects ? false : closest.ClosestPoints();
    if (intersects || !apart || ArePointsWithin(&closest.m_result[0], &closest.m_result[1], kParallel)) {
        return FindPenetrationCylinderCapsuleSolver(pa, pb, cyl, cap, normal);
    }
    x = closest.m_result[0];
    y = closest.m_result[1];
    if (Vector3LengthSquared(Vector4Subtract(x, y)) - r * r >= kParallel) {
        return false;
    }
    return write(x, Madd(y, Normalize3(Vector4Subtract(x, y)), r), Normalize3(Vector4Subtract(y, x)));
}

// ---- triangle, capsule ----

bool FindClosestPointsTriangleCapsule(S_VECTOR4* pa, S_VECTOR4* pb, const S_TRIANGLE* a, const S_CAPSULE* b) {
    return FigureCapsuleClosest(pa, pb, S_TRIANGLE_FIGURE(a), b);
}
bool FindPenetrationTriangleCapsule(S_VECTOR4* pa, S_VECTOR4* pb, const S_TRIANGLE* a, const S_CAPSULE* b,
                                    S_VECTOR4* normal) {
    return FigureCapsulePenetration(pa, pb, S_TRIANGLE_FIGURE(a), b, normal);
}
bool OverlapTriangleCapsule(const S_TRIANGLE* a, const S_CAPSULE* b) {
    return FigureCapsuleOverlap(S_TRIANGLE_FIGURE(a), b);
}

// ---- triangle, cylinder ----

bool FindClosestPointsTriangleCylinder(S_VECTOR4* pa, S_VECTOR4* pb, const S_TRIANGLE* a,
                                       const S_CYLINDER* b) {
    return SolverClosest(pa, pb, CTriangleSupportMapping(a), CCylinderSupportMapping(b));
}
bool FindPenetrationTriangleCylinder(S_VECTOR4* pa, S_VECTOR4* pb, const S_TRIANGLE* a, const S_CYLINDER* b,
                                     S_VECTOR4* normal) {
    return SolverPenetrate(pa, pb, CTriangleSupportMapping(a), CCylinderSupportMapping(b), normal);
}
bool OverlapTriangleCylinder(const S_TRIANGLE* a, const S_CYLINDER* b) {
    return SolverIntersect(CTriangleSupportMapping(a), CCylinderSupportMapping(b));
}

// ---- AABB, capsule and cylinder ----

bool FindClosestPointsAabbCapsule(S_VECTOR4* pa, S_VECTOR4* pb, const S_AABB* a, const S_CAPSULE* b) {
    return FigureCapsuleClosest(pa, pb, S_AABB_FIGURE(a), b);
}
bool FindPenetrationAabbCapsule(S_VECTOR4* pa, S_VECTOR4* pb, const S_AABB* a, const S_CAPSULE* b,
                                S_VECTOR4* normal) {
    return FigureCapsulePenetration(pa, pb, S_AABB_FIGURE(a), b, normal);
}
bool OverlapAabbCapsule(const S_AABB* a, const S_CAPSULE* b) {
    return FigureCapsuleOverlap(S_AABB_FIGURE(a), b);
}

bool FindClosestPointsAabbCylinder(S_VECTOR4* pa, S_VECTOR4* pb, const S_AABB* a, const S_CYLINDER* b) {
    S_ORIENTED_BOX box;
    MakeOrientedBoxFromAabb(a, &box);
    return FindClosestPointsBoxCylinder(pa, pb, &box, b);
}
bool FindPenetrationAabbCylinder(S_VECTOR4* pa, S_VECTOR4* pb, const S_AABB* a, const S_CYLINDER* b,
                                 S_VECTOR4* normal) {
    S_ORIENTED_BOX box;
    MakeOrientedBoxFromAabb(a, &box);
    return FindPenetrationBoxCylinder(pa, pb, &box, b, normal);
}
bool OverlapAabbCylinder(const S_AABB* a, const S_CYLINDER* b) {
    S_ORIENTED_BOX box;
    MakeOrientedBoxFromAabb(a, &box);
    return OverlapBoxCylinder(&box, b);
}

// ---- cylinder, segment ----

bool FindClosestPointsCylinderSegment(S_VECTOR4* pa, S_VECTOR4* pb, const S_CYLINDER* a, const S_SEGMENT* b) {
    return SolverClosest(pa, pb, CCylinderSupportMapping(a), CSegmentSupportMapping(b));
}
bool FindPenetrationCylinderSegment(S_VECTOR4* pa, S_VECTOR4* pb, const S_CYLINDER* a, const S_SEGMENT* b,
                                    S_VECTOR4* normal) {
    return SolverPenetrate(pa, pb, CCylinderSupportMapping(a), CSegmentSupportMapping(b), normal);
}
bool OverlapCylinderSegment(const S_CYLINDER* a, const S_SEGMENT* b) {
    return SolverIntersect(CCylinderSupportMapping(a), CSegmentSupportMapping(b));
}

// ---- swapped forms ----

QH_PAIR_ENTRY_POINTS_MIRRORED(Cylinder, S_CYLINDER, Box, S_ORIENTED_BOX, NegateNormalOnHit)
QH_PAIR_ENTRY_POINTS_MIRRORED(Capsule, S_CAPSULE, Box, S_ORIENTED_BOX, NegateNormalOnHit)
QH_PAIR_ENTRY_POINTS_MIRRORED(Capsule, S_CAPSULE, Cylinder, S_CYLINDER, NegateNormalOnHit)
QH_PAIR_ENTRY_POINTS_MIRRORED(Capsule, S_CAPSULE, Triangle, S_TRIANGLE, NegateNormalOnHit)
QH_PAIR_ENTRY_POINTS_MIRRORED(Cylinder, S_CYLINDER, Triangle, S_TRIANGLE, NegateNormalOnHit)
QH_PAIR_ENTRY_POINTS_MIRRORED(Capsule, S_CAPSULE, Aabb, S_AABB, NegateNormalOnHit)
QH_PAIR_ENTRY_POINTS_MIRRORED(Cylinder, S_CYLINDER, Aabb, S_AABB, NegateNormalOnHit)
QH_PAIR_ENTRY_POINTS_MIRRORED(Segment, S_SEGMENT, Cylinder, S_CYLINDER, NegateNormalOnHit)

// ---- segment variants ----

bool FindClosestPointsBoxSegment(S_VECTOR4* pBox, S_VECTOR4* pSeg, const S_ORIENTED_BOX* box,
                                 const S_SEGMENT* seg) {
    S_BOX_LOCAL_SEGMENT local;
    MakeBoxLocalSegment(&local, box, seg);
    return FindClosestPointsBoxSegment(&local, pBox, pSeg);
}
bool FindClosestPointsSegmentBox(S_VECTOR4* pSeg, S_VECTOR4* pBox, const S_SEGMENT* seg,
                                 const S_ORIENTED_BOX* box) {
    return FindClosestPointsBoxSegment(pBox, pSeg, box, seg);
}
bool FindPenetrationBoxSegment(S_VECTOR4* pBox, S_VECTOR4* pSeg, const S_ORIENTED_BOX* box,
                               const S_SEGMENT* seg, S_VECTOR4* normal) {
    S_BOX_LOCAL_SEGMENT local;
    MakeBoxLocalSegment(&local, box, seg);
    return FindPenetrationBoxSegment(&local, pBox, pSeg, normal);
}
bool FindPenetrationSegmentBox(S_VECTOR4* pSeg, S_VECTOR4* pBox, const S_SEGMENT* seg,
                               const S_ORIENTED_BOX* box, S_VECTOR4* normal) {
    S_BOX_LOCAL_SEGMENT local;
    MakeBoxLocalSegment(&local, box, seg);
    return FindPenetrationSegmentBox(&local, pSeg, pBox, normal);
}
bool FindClosestPointsCapsuleSegment(S_VECTOR4* pCap, S_VECTOR4* pSeg, const S_CAPSULE* cap,
                                     const S_SEGMENT* seg) {
    return FindClosestPointsCapsuleSegment(cap, seg, pCap, pSeg, nullptr);
}
bool FindClosestPointsSegmentCapsule(S_VECTOR4* pSeg, S_VECTOR4* pCap, const S_SEGMENT* seg,
                                     const S_CAPSULE* cap) {
    return FindClosestPointsCapsuleSegment(cap, seg, pCap, pSeg, nullptr);
}
bool FindPenetrationCapsuleSegment(S_VECTOR4* pCap, S_VECTOR4* pSeg, const S_CAPSULE* cap,
                                   const S_SEGMENT* seg, S_VECTOR4* normal) {
    return !FindClosestPointsCapsuleSegment(cap, seg, pCap, pSeg, normal);
}
bool FindPenetrationSegmentCapsule(S_VECTOR4* pSeg, S_VECTOR4* pCap, const S_SEGMENT* seg,
                                   const S_CAPSULE* cap, S_VECTOR4* normal) {
    return NegateNormalOnHit(!FindClosestPointsCapsuleSegment(cap, seg, pCap, pSeg, normal), normal);
}
bool FindClosestPointsTriangleSegment(S_VECTOR4* pTri, S_VECTOR4* pSeg, const S_TRIANGLE* tri,
                                      const S_SEGMENT* seg) {
    return FindClosestPointsTriangleSegment(tri, seg, pTri, pSeg, nullptr);
}
bool FindClosestPointsSegmentTriangle(S_VECTOR4* pSeg, S_VECTOR4* pTri, const S_SEGMENT* seg,
                                      const S_TRIANGLE* tri) {
    return FindClosestPointsTriangleSegment(tri, seg, pTri, pSeg, nullptr);
}
bool FindPenetrationTriangleSegment(S_VECTOR4* pTri, S_VECTOR4* pSeg, const S_TRIANGLE* tri,
                                    const S_SEGMENT* seg, S_VECTOR4* normal) {
    // The routine's normal points from the segment toward the triangle; this role wants triangle -> segment.
    return NegateNormalOnHit(!FindClosestPointsTriangleSegment(tri, seg, pTri, pSeg, normal), normal);
}
bool FindPenetrationSegmentTriangle(S_VECTOR4* pSeg, S_VECTOR4* pTri, const S_SEGMENT* seg,
                                    const S_TRIANGLE* tri, S_VECTOR4* normal) {
    return !FindClosestPointsTriangleSegment(tri, seg, pTri, pSeg, normal);
}

// ---- contact points ----

int GenerateContactPointsBoxCylinder(S_COLLISION_CONTACT_SET* set, const S_ORIENTED_BOX* a,
                                     const S_CYLINDER* b) {
    return ContactFromPenetration(set, a, b, QH_CALL(FindPenetrationBoxCylinder),
                                  QH_CALL(FindBoxContactFeature), QH_CALL(FindCylinderContactFeature));
}
int GenerateContactPointsBoxCapsule(S_COLLISION_CONTACT_SET* set, const S_ORIENTED_BOX* a,
                                    const S_CAPSULE* b) {
    return ContactFromPenetration(set, a, b, QH_CALL(FindPenetrationBoxCapsule),
                                  QH_CALL(FindBoxContactFeature), QH_CALL(FindCapsuleContactFeature));
}
int GenerateContactPointsCapsuleCapsule(S_COLLISION_CONTACT_SET* set, const S_CAPSULE* a,
                                        const S_CAPSULE* b) {
    return ContactFromPenetration(set, a, b, QH_CALL(FindPenetrationCapsuleCapsule),
                                  QH_CALL(FindCapsuleContactFeature), QH_CALL(FindCapsuleContactFeature));
}
int GenerateContactPointsCylinderCylinder(S_COLLISION_CONTACT_SET* set, const S_CYLINDER* a,
                                          const S_CYLINDER* b) {
    return ContactFromPenetration(set, a, b, QH_CALL(FindPenetrationCylinderCylinder),
                                  QH_CALL(FindCylinderContactFeature), QH_CALL(FindCylinderContactFeature));
}
int GenerateContactPointsCylinderCapsule(S_COLLISION_CONTACT_SET* set, const S_CYLINDER* a,
                                         const S_CAPSULE* b) {
    return ContactFromPenetration(set, a, b, QH_CALL(FindPenetrationCylinderCapsule),
                                  QH_CALL(FindCylinderContactFeature), QH_CALL(FindCapsuleContactFeature));
}

#undef QH_CALL

} // namespace qhgl
