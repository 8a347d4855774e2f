// Segment building blocks of the pair tests.
#include "engine/physics/figure/segment_pair_queries.h"

#include <cmath>

#include "engine/physics/figure/closest_point_kernels.h"
#include "engine/physics/figure/figure_closest.h"
#include "engine/physics/figure/figure_math.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/ray_primitives.h"

namespace qhgl {

using namespace fig;

bool ArePointsWithin(const S_VECTOR4* a, const S_VECTOR4* b, float tolerance) {
    return std::fabs(a->x - b->x) <= tolerance && std::fabs(a->y - b->y) <= tolerance &&
           std::fabs(a->z - b->z) <= tolerance;
}

bool FindClosestPointsSegmentSegment(S_VECTOR4* p, S_VECTOR4* q, const S_SEGMENT* s1, const S_SEGMENT* s2,
                                     S_VECTOR4* normal) {
    return ClosestPointsSegmentSegment(p, q, *s1, *s2, normal);
}

bool OverlapSegmentSegment(const S_SEGMENT* s1, const S_SEGMENT* s2) {
    S_VECTOR4 p, q;
    return !FindClosestPointsSegmentSegment(&p, &q, s1, s2, nullptr);
}

bool FindPenetrationSegmentSegment(S_VECTOR4* p, S_VECTOR4* q, const S_SEGMENT* s1, const S_SEGMENT* s2,
                                   S_VECTOR4* normal) {
    return !FindClosestPointsSegmentSegment(p, q, s1, s2, normal);
}

namespace {

void FillAabbSegmentTest(S_AABB_SEGMENT_TEST* t) {
    const S_VECTOR4 centre = Vector4Scale(Vector4Add(t->box->max, t->box->min), 0.5f);
    const S_VECTOR4 mid = Vector4Scale(Vector4Add(t->segment->start, t->segment->end), 0.5f);
    t->c = WithW(Vector4Subtract(mid, centre), 0.0f);
    t->h = WithW(Vector4Subtract(t->segment->end, mid), 0.0f);
}

float AabbSegmentSeparation(const S_AABB_SEGMENT_TEST* t, int axis) {
    const S_VECTOR4 centre = Vector4Scale(Vector4Add(t->box->max, t->box->min), 0.5f);
    const S_VECTOR4 e = Vector4Subtract(t->box->max, centre);
    const S_VECTOR4& c = t->c;
    const S_VECTOR4& h = t->h;
    switch (axis) {
    case 0:
    case 1:
    case 2:
        return std::fabs(c[axis]) - (e[axis] + std::fabs(h[axis]));
    case 3:
        return std::fabs(c.z * h.y - c.y * h.z) - (e.y * std::fabs(h.z) + e.z * std::fabs(h.y));
    case 4:
        return std::fabs(c.x * h.z - c.z * h.x) - (e.z * std::fabs(h.x) + e.x * std::fabs(h.z));
    default:
        return std::fabs(c.y * h.x - c.x * h.y) - (e.y * std::fabs(h.x) + e.x * std::fabs(h.y));
    }
}

} // namespace

bool OverlapAabbSegment(const S_AABB* box, const S_SEGMENT* seg) {
    S_AABB_SEGMENT_TEST t{};
    t.box = box;
    t.segment = seg;
    FillAabbSegmentTest(&t);
    for (int i = 0; i < 6; ++i) {
        if (AabbSegmentSeparation(&t, i) > 0.0f) {
            return false;
        }
    }
    return true;
}

bool TestAabbSegmentAxes(S_AABB_SEGMENT_TEST* test) {
    FillAabbSegmentTest(test);
    bool overlap = true;
    for (int i = 0; i < 6; ++i) {
        test->s[i] = AabbSegmentSeparation(test, i);
        if (test->s[i] > 0.0f) {
            overlap = false;
        }
    }
    return overlap;
}

void CalcAabbSegmentNearestPoints(const S_AABB* box, const S_SEGMENT* seg, S_VECTOR4* pointOnBox,
                                  S_VECTOR4* pointOnSegment) {
    const S_VECTOR4 e = Vector4Subtract(seg->end, seg->start);
    const float len = Vector3Length(e);
    const S_RAY ray{seg->start, WithW(Vector4Scale(e, 1.0f / len), 0.0f)};
    S_VECTOR4 bp;
    float t;
    FindClosestPointOfAabbToRay(&bp, &t, box, &ray);
    if (t != 0.0f && t <= len) {
        *pointOnSegment = Madd(seg->start, ray.direction, t);
        *pointOnBox = bp;
    } else {
        *pointOnSegment = t == 0.0f ? seg->start : seg->end;
        const S_VECTOR4 sp = WithW(*pointOnSegment, 0.0f);
        CalcAabbSurfacePoint(box, pointOnBox, &sp);
    }
    pointOnBox->w = 1.0f;
    pointOnSegment->w = 1.0f;
}

void CalcAabbSegmentPenetration(S_AABB_SEGMENT_TEST* test, S_VECTOR4* pointOnBox, S_VECTOR4* pointOnSegment,
                                S_VECTOR4* normal) {
    const S_AABB* box = test->box;
    const S_SEGMENT* seg = test->segment;
    const float hl = Vector3Length(test->h);
    const S_VECTOR4 d = Vector4Scale(test->h, 1.0f / hl);
    float s[6];
    for (int i = 0; i < 6; ++i) {
        s[i] = test->s[i];
    }
    for (int i = 3; i < 6; ++i) {
        s[i] /= hl;
    }
    auto along = [](float v) { return std::fabs(v) >= 0.9f && std::fabs(v) <= 1.1f; };
    if (along(d.x)) {
        s[3] = -kFltMax;
    } else if (along(d.y)) {
        s[4] = -kFltMax;
    } else if (along(d.z)) {
        s[5] = -kFltMax;
    }
    int axis = 0;
    for (int i = 1; i < 6; ++i) {
        if (s[i] > s[axis]) {
            axis = i;
        }
    }
    const float depth = -s[axis];
    test->depth = depth;
    S_VECTOR4 n = V4(0, 0, 0);
    if (axis < 3) {
        n[axis] = test->c[axis] > 0.0f ? 1.0f : -1.0f;
    } else {
        static constexpr S_VECTOR4 kAxes[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        n = Vector3Cross(test->h, kAxes[axis - 3]);
        if (!(Vector3Dot(n, test->c) > 0.0f)) {
            n = Neg3(n);
        }
        n = Normalize3(n);
    }
    S_VECTOR4 bp, sp;
    if (axis >= 3) {
        const float diag = Vector3Length(Vector4Subtract(box->max, box->min));
        S_SEGMENT moved{Madd(seg->start, n, diag), Madd(seg->end, n, diag)};
        moved.start.w = seg->start.w;
        moved.end.w = seg->end.w;
        CalcAabbSegmentNearestPoints(box, &moved, &bp, &sp);
        CalcClosestPointOnSegment(seg, &sp, &bp);
    } else {
        const S_VECTOR4& end = Vector3Dot(n, seg->start) <= Vector3Dot(n, seg->end) ? seg->start : seg->end;
        if (IsPointInsideAabb(box, &end)) {
            sp = end;
        } else {
            CalcAabbSurfacePoint(box, &sp, &end);
        }
        bp = Madd(sp, n, depth);
    }
    bp.w = 1.0f;
    sp.w = 1.0f;
    *pointOnBox = bp;
    *pointOnSegment = sp;
    if (normal != nullptr) {
        *normal = n;
    }
}

bool FindClosestPointsAabbSegment(S_VECTOR4* pointOnBox, S_VECTOR4* pointOnSegment, const S_AABB* box,
                                  const S_SEGMENT* seg) {
    S_AABB_SEGMENT_TEST t{};
    t.box = box;
    t.segment = seg;
    if (TestAabbSegmentAxes(&t)) {
        CalcAabbSegmentPenetration(&t, pointOnBox, pointOnSegment, nullptr);
        return false;
    }
    CalcAabbSegmentNearestPoints(box, seg, pointOnBox, pointOnSegment);
    return true;
}

bool FindClosestPointsSegmentAabb(S_VECTOR4* pointOnSegment, S_VECTOR4* pointOnBox, const S_SEGMENT* seg,
                                  const S_AABB* box) {
    return FindClosestPointsAabbSegment(pointOnBox, pointOnSegment, box, seg);
}

bool FindPenetrationAabbSegment(S_VECTOR4* pointOnBox, S_VECTOR4* pointOnSegment, const S_AABB* box,
                                const S_SEGMENT* seg, S_VECTOR4* normal) {
    S_AABB_SEGMENT_TEST t{};
    t.box = box;
    t.segment = seg;
    if (!TestAabbSegmentAxes(&t)) {
        return false;
    }
    CalcAabbSegmentPenetration(&t, pointOnBox, pointOnSegment, normal);
    return true;
}

bool FindPenetrationSegmentAabb(S_VECTOR4* pointOnSegment, S_VECTOR4* pointOnBox, const S_SEGMENT* seg,
                                const S_AABB* box, S_VECTOR4* normal) {
    const bool r = FindPenetrationAabbSegment(pointOnBox, pointOnSegment, box, seg, normal);
    if (r && normal != nullptr) {
        *normal = Neg3(*normal);
    }
    return r;
}

S_BOX_LOCAL_SEGMENT* MakeBoxLocalSegment(S_BOX_LOCAL_SEGMENT* out, const S_ORIENTED_BOX* box,
                                         const S_SEGMENT* seg) {
    out->localBox.max = V4(box->halfExtents.x, box->halfExtents.y, box->halfExtents.z);
    out->localBox.min = V4(-box->halfExtents.x, -box->halfExtents.y, -box->halfExtents.z);
    InflateDegenerateAabb(&out->localBox);
    OrientedBoxPointToLocal(box, &out->localSegment.start, &seg->start);
    OrientedBoxPointToLocal(box, &out->localSegment.end, &seg->end);
    out->box = box;
    out->segment = seg;
    return out;
}

bool OverlapBoxSegment(const S_ORIENTED_BOX* box, const S_SEGMENT* seg) {
    S_BOX_LOCAL_SEGMENT local;
    MakeBoxLocalSegment(&local, box, seg);
    return OverlapAabbSegment(&local.localBox, &local.localSegment);
}

bool OverlapSegmentBox(const S_SEGMENT* seg, const S_ORIENTED_BOX* box) {
    return OverlapBoxSegment(box, seg);
}

namespace {
void LocalToWorldPoint(const S_ORIENTED_BOX* box, S_VECTOR4* p) {
    S_VECTOR4 l = *p;
    OrientedBoxPointToWorld(box, p, &l);
    p->w = 1.0f;
}
} // namespace

bool FindClosestPointsBoxSegment(const S_BOX_LOCAL_SEGMENT* local, S_VECTOR4* pointOnBox,
                                 S_VECTOR4* pointOnSegment) {
    const bool disjoint =
        FindClosestPointsAabbSegment(pointOnBox, pointOnSegment, &local->localBox, &local->localSegment);
    LocalToWorldPoint(local->box, pointOnBox);
    LocalToWorldPoint(local->box, pointOnSegment);
    return disjoint;
}

bool FindPenetrationBoxSegment(const S_BOX_LOCAL_SEGMENT* local, S_VECTOR4* pointOnBox,
                               S_VECTOR4* pointOnSegment, S_VECTOR4* normal) {
    S_VECTOR4 n;
    if (!FindPenetrationAabbSegment(pointOnBox, pointOnSegment, &local->localBox, &local->localSegment, &n)) {
        return false;
    }
    LocalToWorldPoint(local->box, pointOnBox);
    LocalToWorldPoint(local->box, pointOnSegment);
    if (normal != nullptr) {
        OrientedBoxDirectionToWorld(local->box, normal, &n);
    }
    return true;
}

bool FindPenetrationSegmentBox(const S_BOX_LOCAL_SEGMENT* local, S_VECTOR4* pointOnSegment,
                               S_VECTOR4* pointOnBox, S_VECTOR4* normal) {
    const bool r = FindPenetrationBoxSegment(local, pointOnBox, pointOnSegment, normal);
    if (r && normal != nullptr) {
        *normal = Neg3(*normal);
    }
    return r;
}

bool IntersectSegmentTriangle(const S_SEGMENT* seg, const S_TRIANGLE* tri) {
    const float da = Vector3Dot(tri->plane.v, seg->start) + tri->plane.v.w;
    const float db = Vector3Dot(tri->plane.v, seg->end) + tri->plane.v.w;
    if (da * db > 0.0f) {
        return false;
    }
    const S_RAY ray{seg->start, Normalize3(Vector4Subtract(seg->end, seg->start))};
    S_VECTOR4 hit;
    return IntersectRayTriangle(&hit, tri, &ray);
}

bool IntersectTriangleSegment(const S_TRIANGLE* tri, const S_SEGMENT* seg) {
    return IntersectSegmentTriangle(seg, tri);
}

bool FindClosestPointsTriangleSegment(const S_TRIANGLE* tri, const S_SEGMENT* seg, S_VECTOR4* pointOnTriangle,
                                      S_VECTOR4* pointOnSegment, S_VECTOR4* normal) {
    float best = kFltMax;
    bool first = true;
    S_VECTOR4 bestA{}, bestB{}, bestN = WithW(tri->plane.v, 0.0f);
    for (int i = 0; i < 3; ++i) {
        const S_SEGMENT edge{tri->p[i], tri->p[(i + 1) % 3]};
        S_VECTOR4 a, b, n = WithW(tri->plane.v, 0.0f);
        const bool apart = FindClosestPointsSegmentSegment(&a, &b, &edge, seg, &n);
        const float d = Vector3LengthSquared(Vector4Subtract(a, b));
        if (first || d < best) {
            first = false;
            best = d;
            bestA = a;
            bestB = b;
            // Only a meeting edge pair carries its own normal; otherwise the face normal stands in.
            bestN = apart ? WithW(tri->plane.v, 0.0f) : n;
        }
    }
    const S_VECTOR4* ends[2] = {&seg->start, &seg->end};
    for (const S_VECTOR4* e : ends) {
        S_VECTOR4 proj;
        ProjectPointOnTrianglePlane(tri, &proj, e);
        if (IsPointInsideTriangleEdges(tri, &proj)) {
            const float d = Vector3LengthSquared(Vector4Subtract(proj, *e));
            if (d < best) {
                best = d;
                bestA = proj;
                bestB = *e;
                bestN = WithW(tri->plane.v, 0.0f);
            }
        }
    }
    bestA.w = 1.0f;
    bestB.w = 1.0f;
    *pointOnTriangle = bestA;
    *pointOnSegment = bestB;
    if (!IntersectSegmentTriangle(seg, tri)) {
        return true;
    }
    if (normal != nullptr) {
        const S_VECTOR4 mid = Vector4Scale(Vector4Add(seg->start, seg->end), 0.5f);
        const S_VECTOR4 centroid = TriangleCentroid(tri->p);
        S_VECTOR4 n = bestN;
        if (!(Vector3Dot(n, Vector4Subtract(mid, centroid)) < 0.0f)) {
            n = Neg3(n);
        }
        *normal = WithW(n, 0.0f);
    }
    return false;
}

bool FindClosestPointsCapsuleSegment(const S_CAPSULE* cap, const S_SEGMENT* seg, S_VECTOR4* pointOnCapsule,
                                     S_VECTOR4* pointOnSegment, S_VECTOR4* normal) {
    S_SEGMENT axis;
    GetAxisSegment(cap, &axis);
    S_VECTOR4 x, y;
    const bool apart = FindClosestPointsSegmentSegment(&x, &y, &axis, seg, nullptr);
    S_VECTOR4 v = Vector4Subtract(x, y);
    if (!apart) {
        const S_VECTOR4 dA = Normalize3(Vector4Subtract(axis.end, axis.start));
        const S_VECTOR4 dS = Normalize3(Vector4Subtract(seg->end, seg->start));
        v = Vector3Cross(dA, dS);
        if (IsSmall3(v, kParallel)) {
            // Parallel meeting segments have no cross direction; any perpendicular of the axis serves.
            v = MakePerpendicularVector(dA);
        }
    }
    const S_VECTOR4 u = Normalize3(v);
    *pointOnCapsule = WithW(Madd(x, u, -cap->radius), 1.0f);
    *pointOnSegment = WithW(y, 1.0f);
    const float l = apart ? Vector3Length(Vector4Subtract(x, y)) : 0.0f;
    if (l > cap->radius) {
        return true;
    }
    if (normal != nullptr) {
        *normal = Neg3(u);
        normal->w = 0.0f;
    }
    return false;
}

bool OverlapCapsuleSegment(const S_CAPSULE* cap, const S_SEGMENT* seg) {
    S_VECTOR4 a, b;
    return !FindClosestPointsCapsuleSegment(cap, seg, &a, &b, nullptr);
}

bool OverlapSegmentCapsule(const S_SEGMENT* seg, const S_CAPSULE* cap) {
    return OverlapCapsuleSegment(cap, seg);
}

} // namespace qhgl
