// Closest-point kernels of points, rays and segments, inline so that the pair tests that chain them (capsule
// against capsule, box edges against edges) run them without a call per step. The out-of-line entry points
// (figure_closest.h, ray_primitives.h, segment_pair_queries.h) answer through these same kernels, so every
// caller gets the same rounding.
#pragma once

#include <cmath>

#include "engine/physics/figure/figure_records.h"

namespace qhgl::fig {

// Nearest point of a ray to p: the origin when p lies behind it.
inline S_VECTOR4 ClosestPointOnRay(const S_VECTOR4& origin, const S_VECTOR4& direction, const S_VECTOR4& p) {
    const float c = Vector3Dot(Vector4Subtract(p, origin), direction);
    return c > 0.0f ? Madd(origin, direction, c) : origin;
}

// Parameter of p's projection on the segment (0 at the start, 1 at the end), through the unit direction.
[[gnu::always_inline]] inline float SegmentParameter(const S_SEGMENT& seg, const S_VECTOR4& p) {
    const S_VECTOR4 e = Vector4Subtract(seg.end, seg.start);
    const float len = Vector3Length(e);
    const S_VECTOR4 u = Vector4Scale(e, 1.0f / len);
    return Vector3Dot(u, Vector4Subtract(p, seg.start)) / len;
}

// The segment's point at t, clamped to the ends (a NaN parameter gives the start).
inline S_VECTOR4 LerpSegmentClamped(const S_SEGMENT& seg, float t) {
    if (t < 0.0f || std::isnan(t)) {
        return seg.start;
    }
    if (t > 1.0f) {
        return seg.end;
    }
    return Vector4Add(Vector4Scale(seg.start, 1.0f - t), Vector4Scale(seg.end, t));
}

[[gnu::always_inline]] inline S_VECTOR4 ClosestPointOnSegment(const S_SEGMENT& seg, const S_VECTOR4& p) {
    return LerpSegmentClamped(seg, SegmentParameter(seg, p));
}

// Parameters (distances along the unit directions) of the closest points of two rays; parallel rays keep
// the first's origin side.
[[gnu::always_inline]] inline void ClosestParametersRayRay(float* sOut, float* tOut, const S_RAY& a,
                                                           const S_RAY& b) {
    const S_VECTOR4 n = Vector3Cross(a.direction, b.direction);
    const S_VECTOR4 ob = Vector4Subtract(b.origin, a.origin);
    float s, t;
    if (std::fabs(n.x) <= kCoincident && std::fabs(n.y) <= kCoincident && std::fabs(n.z) <= kCoincident) {
        s = Vector3Dot(ob, a.direction);
        t = 0.0f;
        if (Vector3Dot(a.direction, b.direction) > 0.0f) {
            if (s < 0.0f) {
                t = -s;
                s = 0.0f;
            }
        } else if (s < 0.0f) {
            s = 0.0f;
        }
        *sOut = s;
        *tOut = t;
        return;
    }
    const float nn = Vector3LengthSquared(n);
    s = Vector3Dot(Vector3Cross(ob, b.direction), n) / nn;
    t = Vector3Dot(Vector3Cross(ob, a.direction), n) / nn;
    if (!(s >= 0.0f && t >= 0.0f)) {
        if (s < 0.0f && t > s) {
            s = 0.0f;
            t = Vector3Length(Vector4Subtract(ClosestPointOnRay(b.origin, b.direction, a.origin), b.origin));
        } else {
            t = 0.0f;
            s = Vector3Length(Vector4Subtract(ClosestPointOnRay(a.origin, a.direction, b.origin), a.origin));
        }
    }
    *sOut = s;
    *tOut = t;
}

// Parameter on the segment (0 to 1) and distance along the ray of their closest points.
[[gnu::always_inline]] inline void ClosestParametersSegmentRay(float* sOut, float* tOut, const S_SEGMENT& seg,
                                                               const S_RAY& ray) {
    const S_VECTOR4 e = Vector4Subtract(seg.end, seg.start);
    const float len = Vector3Length(e);
    const S_RAY segRay{seg.start, WithW(Vector4Scale(e, 1.0f / len), 0.0f)};
    float s, t;
    ClosestParametersRayRay(&s, &t, segRay, ray);
    s = s / len;
    if (!(s < 0.0f || s > 0.0f)) {
        t = Vector3Length(
            Vector4Subtract(ClosestPointOnRay(ray.origin, ray.direction, seg.start), ray.origin));
    } else if (s > 1.0f) {
        s = 1.0f;
        t = Vector3Length(Vector4Subtract(ClosestPointOnRay(ray.origin, ray.direction, seg.end), ray.origin));
    }
    *sOut = s;
    *tOut = t;
}

// The segment's point closest to the ray (w 1) and the distance along the ray of the ray's.
[[gnu::always_inline]] inline S_VECTOR4 ClosestPointOfSegmentToRay(float* t, const S_SEGMENT& seg,
                                                                   const S_RAY& ray) {
    float s;
    ClosestParametersSegmentRay(&s, t, seg, ray);
    return WithW(Madd(seg.start, Vector4Subtract(seg.end, seg.start), s), 1.0f);
}

// Closest points of two segments (both w 1), through the second segment as a unit ray. True when they are
// apart by more than its length x kParallel on some axis; otherwise, when normal is given, it receives the
// unit normal of the plane of the two directions (a perpendicular of the second for parallel segments).
[[gnu::always_inline]] inline bool ClosestPointsSegmentSegment(S_VECTOR4* p, S_VECTOR4* q,
                                                               const S_SEGMENT& s1, const S_SEGMENT& s2,
                                                               S_VECTOR4* normal) {
    const S_VECTOR4 e2 = Vector4Subtract(s2.end, s2.start);
    const float len = Vector3Length(e2);
    const S_VECTOR4 d2 = WithW(Vector4Scale(e2, 1.0f / len), 0.0f);
    const S_RAY ray{s2.start, d2};
    float m;
    const S_VECTOR4 onFirst = ClosestPointOfSegmentToRay(&m, s1, ray);
    S_VECTOR4 a, b;
    if (m == 0.0f) {
        b = s2.start;
        a = onFirst;
    } else if (m > len) {
        b = s2.end;
        a = ClosestPointOnSegment(s1, s2.end);
    } else {
        b = Madd(s2.start, d2, m);
        a = onFirst;
    }
    a.w = 1.0f;
    b.w = 1.0f;
    *p = a;
    *q = b;
    const float t = len * kParallel;
    if (std::fabs(a.x - b.x) > t || std::fabs(a.y - b.y) > t || std::fabs(a.z - b.z) > t) {
        return true;
    }
    if (normal != nullptr) {
        const S_VECTOR4 n = Vector3Cross(Vector4Subtract(s1.end, s1.start), d2);
        if (n.x > -t && n.x < t && n.y > -t && n.y < t && n.z > -t && n.z < t) {
            *normal = MakePerpendicularVector(d2);
        } else {
            *normal = Normalize3(n);
        }
    }
    return false;
}

// Whether the support of a capsule or cylinder toward d (unit) is a whole side edge: d far enough from the
// axis (|d . axis| below 0.034899 x radius / length) and not along it. axisDot receives d . axis; side the
// axis-perpendicular part of d, of length sideLength, from which the edge is placed.
template <class T>
bool IsSideEdgeDirection(const T& f, const S_VECTOR4& d, float* axisDot, S_VECTOR4* side, float* sideLength) {
    const float g = Vector3Dot(d, f.axis);
    *axisDot = g;
    *side = Vector3Cross(Vector3Cross(f.axis, d), f.axis);
    *sideLength = Vector3Length(*side);
    if (*sideLength <= kParallel) {
        return false;
    }
    return !(std::fabs(g) >= 0.034899f * f.radius / (2.0f * f.halfLength));
}

// IsSideEdgeDirection's answer alone: the axis test first, so that the side vector and its square root are
// made only for directions across the axis, where the answer can still be no.
template <class T> bool IsSideEdgeDirectionOnly(const T& f, const S_VECTOR4& d) {
    const float g = Vector3Dot(d, f.axis);
    if (std::fabs(g) >= 0.034899f * f.radius / (2.0f * f.halfLength)) {
        return false;
    }
    return !(Vector3Length(Vector3Cross(Vector3Cross(f.axis, d), f.axis)) <= kParallel);
}

// The axis segment of a capsule or cylinder (w 0 at both ends). Always inline: it is built twice per pair
// test, and a call returning the record through memory stalls the loads that read it back.
template <class T> [[gnu::always_inline]] inline S_SEGMENT AxisSegmentOf(const T& f) {
    S_SEGMENT s;
    s.start = WithW(Madd(f.centre, f.axis, -f.halfLength), 0.0f);
    s.end = WithW(Madd(f.centre, f.axis, f.halfLength), 0.0f);
    return s;
}

} // namespace qhgl::fig
