// Closest points, nearest surface points and support features of single figures.
#include "engine/physics/figure/figure_closest.h"

#include <cmath>

#include "engine/physics/figure/closest_point_kernels.h"
#include "engine/physics/figure/figure_math.h"
#include "engine/physics/figure/figure_ops.h"

namespace qhgl {

using namespace fig;

float CalcSegmentParameter(const S_SEGMENT* seg, const S_VECTOR4* p) {
    return SegmentParameter(*seg, *p);
}

S_VECTOR4* LerpSegmentClamped(const S_SEGMENT* seg, S_VECTOR4* out, float t) {
    *out = fig::LerpSegmentClamped(*seg, t);
    return out;
}

S_VECTOR4* CalcClosestPointOnSegment(const S_SEGMENT* seg, S_VECTOR4* out, const S_VECTOR4* p) {
    *out = ClosestPointOnSegment(*seg, *p);
    return out;
}

S_VECTOR4* CalcClosestPointOnRay(const S_RAY* ray, S_VECTOR4* out, const S_VECTOR4* p) {
    *out = ClosestPointOnRay(ray->origin, ray->direction, *p);
    return out;
}

S_VECTOR4* ProjectPointOnTrianglePlane(const S_TRIANGLE* tri, S_VECTOR4* out, const S_VECTOR4* p) {
    const S_VECTOR4& n = tri->plane.v;
    const float dist = Vector3Dot(n, *p) + n.w;
    *out = V4(p->x - dist * n.x, p->y - dist * n.y, p->z - dist * n.z, 0.0f);
    return out;
}

S_VECTOR4* CalcClosestPointOnTriangle(const S_TRIANGLE* tri, S_VECTOR4* out, const S_VECTOR4* p) {
    const S_VECTOR4 &a = tri->p[0], &b = tri->p[1], &c = tri->p[2];
    const S_VECTOR4 ab = Vector4Subtract(b, a), ac = Vector4Subtract(c, a), ap = Vector4Subtract(*p, a);
    const S_VECTOR4 ba = Vector4Subtract(a, b), bc = Vector4Subtract(c, b), bp = Vector4Subtract(*p, b);
    const S_VECTOR4 ca = Vector4Subtract(a, c), cb = Vector4Subtract(b, c), cp = Vector4Subtract(*p, c);
    const float abap = Vector3Dot(ab, ap), acap = Vector3Dot(ac, ap);
    // "<= 0" must hold for NaN as well, hence the negated ">" tests.
    if (!(abap > 0.0f) && !(acap > 0.0f)) {
        *out = a;
        return out;
    }
    const float babp = Vector3Dot(ba, bp), bcbp = Vector3Dot(bc, bp);
    if (!(babp > 0.0f) && !(bcbp > 0.0f)) {
        *out = b;
        return out;
    }
    const float cacp = Vector3Dot(ca, cp), cbcp = Vector3Dot(cb, cp);
    if (!(cacp > 0.0f) && !(cbcp > 0.0f)) {
        *out = c;
        return out;
    }
    const S_VECTOR4 cMinusP = Vector4Subtract(c, *p), bMinusP = Vector4Subtract(b, *p);
    const float wA = Vector3Dot(ab, cMinusP) * bcbp + cbcp * babp;
    if (!(wA > 0.0f) && cbcp >= 0.0f && bcbp >= 0.0f) {
        const float t = bcbp / (bcbp + cbcp);
        *out = Vector4Add(b, Vector4Scale(Vector4Subtract(c, b), t));
        return out;
    }
    const float wB = cacp * abap - Vector3Dot(ab, cMinusP) * acap;
    if (!(wB > 0.0f) && cacp >= 0.0f && acap >= 0.0f) {
        const float t = acap / (cacp + acap);
        *out = Vector4Add(a, Vector4Scale(Vector4Subtract(c, a), t));
        return out;
    }
    const float wC = babp * acap - Vector3Dot(ac, bMinusP) * abap;
    if (!(wC > 0.0f) && babp >= 0.0f && abap >= 0.0f) {
        const float t = abap / (babp + abap);
        *out = Vector4Add(a, Vector4Scale(Vector4Subtract(b, a), t));
        return out;
    }
    return ProjectPointOnTrianglePlane(tri, out, p);
}

S_VECTOR4* CalcClosestPointOnTriangleByEdges(const S_TRIANGLE* tri, S_VECTOR4* out, const S_VECTOR4* p) {
    S_VECTOR4 q;
    ProjectPointOnTrianglePlane(tri, &q, p);
    if (IsPointInsideTriangleEdges(tri, &q)) {
        *out = q;
        return out;
    }
    S_VECTOR4 cand[3];
    float dist[3];
    for (int i = 0; i < 3; ++i) {
        const S_VECTOR4& s = tri->p[i];
        const S_VECTOR4& e = tri->p[(i + 1) % 3];
        const S_VECTOR4 d = Vector4Subtract(e, s);
        const float t = Vector3Dot(Vector4Subtract(*p, s), d) / Vector3LengthSquared(d);
        if (t < 0.0f || std::isnan(t)) {
            cand[i] = s;
        } else if (t > 1.0f) {
            cand[i] = e;
        } else {
            cand[i] = Vector4Add(s, Vector4Scale(d, t));
        }
        dist[i] = Vector3LengthSquared(Vector4Subtract(cand[i], *p));
    }
    int k = dist[0] > dist[1] ? 1 : 0;
    if (!(dist[2] > dist[k])) {
        k = 2;
    }
    *out = cand[k];
    return out;
}

S_VECTOR4* CalcAabbSurfacePoint(const S_AABB* box, S_VECTOR4* out, const S_VECTOR4* p) {
    S_VECTOR4 r = V4(0, 0, 0);
    int inside = 0;
    for (int i = 0; i < 3; ++i) {
        const float v = (*p)[i];
        if (v < box->min[i]) {
            r[i] = box->min[i];
        } else if (v > box->max[i]) {
            r[i] = box->max[i];
        } else {
            r[i] = v;
            ++inside;
        }
    }
    if (inside < 3) {
        *out = r;
        return out;
    }
    float dist[3];
    float face[3];
    for (int i = 0; i < 3; ++i) {
        const float dMax = box->max[i] - (*p)[i];
        const float dMin = (*p)[i] - box->min[i];
        if (dMin < dMax) {
            dist[i] = dMin;
            face[i] = box->min[i];
        } else {
            dist[i] = dMax;
            face[i] = box->max[i];
        }
    }
    int axis = dist[1] < dist[0] ? 1 : 0;
    if (!(dist[axis] < dist[2])) {
        axis = 2;
    }
    r[axis] = face[axis];
    *out = r;
    return out;
}

S_VECTOR4* CalcOrientedBoxSurfacePoint(const S_ORIENTED_BOX* box, S_VECTOR4* out, const S_VECTOR4* p) {
    const S_VECTOR4 d = Vector4Subtract(*p, box->centre);
    S_VECTOR4 local;
    OrientedBoxDirectionToLocal(box, &local, &d);
    S_AABB lb{V4(box->halfExtents.x, box->halfExtents.y, box->halfExtents.z),
              V4(-box->halfExtents.x, -box->halfExtents.y, -box->halfExtents.z)};
    InflateDegenerateAabb(&lb);
    S_VECTOR4 s;
    CalcAabbSurfacePoint(&lb, &s, &local);
    S_VECTOR4 r = box->centre;
    r = Madd(r, box->axis[0], s.x);
    r = Madd(r, box->axis[1], s.y);
    r = Madd(r, box->axis[2], s.z);
    *out = WithW(r, box->centre.w);
    return out;
}

S_VECTOR4* CalcSphereSurfacePoint(const S_SPHERE* sphere, S_VECTOR4* out, const S_VECTOR4* p) {
    S_VECTOR4 e = Vector4Subtract(*p, sphere->centre);
    if (IsSmall3(e, kParallel)) {
        e = V4(1, 0, 0, 0);
    }
    *out = Vector4Add(sphere->centre, Vector4Scale(e, sphere->radius / Vector3Length(e)));
    return out;
}

S_VECTOR4* CalcCapsuleSurfacePoint(const S_CAPSULE* cap, S_VECTOR4* out, const S_VECTOR4* p) {
    S_SEGMENT seg;
    GetAxisSegment(cap, &seg);
    const float t = CalcSegmentParameter(&seg, p);
    S_VECTOR4 q;
    if (!(t >= 0.0f)) {
        q = seg.start;
    } else if (t > 1.0f) {
        q = seg.end;
    } else {
        q = Vector4Add(Vector4Scale(seg.start, 1.0f - t), Vector4Scale(seg.end, t));
    }
    S_VECTOR4 v = Vector4Subtract(*p, q);
    if (IsSmall3(v, kParallel)) {
        v = MakePerpendicularVector(cap->axis);
    }
    *out = Vector4Add(q, Vector4Scale(v, cap->radius / Vector3Length(v)));
    return out;
}

S_VECTOR4* CalcCylinderSurfacePoint(const S_CYLINDER* cyl, S_VECTOR4* out, const S_VECTOR4* p) {
    const S_VECTOR4 rel = Vector4Subtract(*p, cyl->centre);
    const float a = Vector3Dot(rel, cyl->axis);
    const S_VECTOR4 foot = Madd(cyl->centre, cyl->axis, a);
    S_VECTOR4 v = Madd(rel, cyl->axis, -a);
    const float dcap = cyl->halfLength - std::fabs(a);
    const float side = a > 0.0f ? 1.0f : -1.0f;
    const S_VECTOR4 capCentre = Madd(cyl->centre, cyl->axis, side * cyl->halfLength);
    const float t = kCoincident;
    const bool onAxis = v.x >= -t && v.x <= t && v.y >= -t && v.y <= t && v.z >= -t && v.z <= t;
    if (onAxis) {
        if (dcap > 0.0f && dcap >= cyl->radius) {
            *out = Madd(foot, MakePerpendicularVector(cyl->axis), cyl->radius);
        } else {
            *out = capCentre;
        }
        return out;
    }
    const float f = Vector3LengthSquared(v);
    const float r2 = cyl->radius * cyl->radius;
    if (dcap > 0.0f) {
        const S_VECTOR4 sidePoint = Vector4Add(foot, Vector4Scale(v, cyl->radius / std::sqrt(f)));
        if (f >= r2) {
            *out = sidePoint;
        } else if (dcap * dcap >= Vector3LengthSquared(Vector4Subtract(sidePoint, *p))) {
            *out = sidePoint;
        } else {
            *out = Vector4Add(capCentre, v);
        }
        return out;
    }
    if (f > r2) {
        v = Vector4Scale(v, cyl->radius / std::sqrt(f));
    }
    *out = Vector4Add(capCentre, v);
    return out;
}

S_VECTOR4* GetAabbFaceCorners(const S_AABB* box, S_VECTOR4* out, int axis, int sign) {
    int u, v;
    if (axis == 0) {
        u = 1;
        v = 2;
    } else if (axis == 1) {
        u = 0;
        v = 2;
    } else {
        u = 1;
        v = 0;
    }
    for (int k = 0; k < 4; ++k) {
        out[k] = box->min;
    }
    out[1][u] = box->max[u];
    out[2][u] = box->max[u];
    out[2][v] = box->max[v];
    out[3][v] = box->max[v];
    if (sign > 0) {
        for (int k = 0; k < 4; ++k) {
            out[k][axis] = box->max[axis];
        }
    }
    return out;
}

S_VECTOR4* GetOrientedBoxFaceCorners(const S_ORIENTED_BOX* box, S_VECTOR4* out, int a, int sign) {
    const int b = (a + 1) % 3, c = (a + 2) % 3;
    const S_VECTOR4 D = Vector4Scale(box->axis[a], static_cast<float>(sign) * box->halfExtents[a]);
    const S_VECTOR4 U = Vector4Scale(box->axis[b], box->halfExtents[b]);
    const S_VECTOR4 V = Vector4Scale(box->axis[c], box->halfExtents[c]);
    const S_VECTOR4 base = Vector4Add(box->centre, D);
    out[0] = Vector4Add(Vector4Add(base, U), V);
    out[1] = Vector4Subtract(Vector4Add(base, U), V);
    out[2] = Vector4Subtract(Vector4Subtract(base, U), V);
    out[3] = Vector4Add(Vector4Subtract(base, U), V);
    return out;
}

S_SUPPORT_FEATURE* GetAabbSupportFeature(const S_AABB* box, S_SUPPORT_FEATURE* out, const S_VECTOR4* d) {
    int axis = 0;
    float best = std::fabs(d->x);
    if (std::fabs(d->y) > best) {
        axis = 1;
        best = std::fabs(d->y);
    }
    if (std::fabs(d->z) > best) {
        axis = 2;
    }
    GetAabbFaceCorners(box, out->points, axis, (*d)[axis] > 0.0f ? 1 : -1);
    out->count = 4;
    return out;
}

S_SUPPORT_FEATURE* GetOrientedBoxSupportFeature(const S_ORIENTED_BOX* box, S_SUPPORT_FEATURE* out,
                                                const S_VECTOR4* d) {
    const float dots[3] = {Vector3Dot(*d, box->axis[0]), Vector3Dot(*d, box->axis[1]),
                           Vector3Dot(*d, box->axis[2])};
    int axis = 0;
    float best = std::fabs(dots[0]);
    if (std::fabs(dots[1]) > best) {
        axis = 1;
        best = std::fabs(dots[1]);
    }
    if (std::fabs(dots[2]) > best) {
        axis = 2;
    }
    GetOrientedBoxFaceCorners(box, out->points, axis, dots[axis] > 0.0f ? 1 : -1);
    out->count = 4;
    return out;
}

S_SUPPORT_FEATURE* GetSphereSupportFeature(const S_SPHERE* sphere, S_SUPPORT_FEATURE* out,
                                           const S_VECTOR4* d) {
    out->points[0] = Madd(sphere->centre, *d, sphere->radius);
    out->count = 1;
    return out;
}

namespace {
template <class T> bool FindSideEdge(const T* f, S_SUPPORT_FEATURE* out, const S_VECTOR4* d, float* axisDot) {
    S_VECTOR4 w;
    float m;
    if (!IsSideEdgeDirection(*f, *d, axisDot, &w, &m)) {
        return false;
    }
    out->count = 2;
    const S_VECTOR4 b = Vector4Add(f->centre, Vector4Scale(w, f->radius / m));
    out->points[0] = Madd(b, f->axis, -f->halfLength);
    out->points[1] = Madd(b, f->axis, f->halfLength);
    return true;
}
} // namespace

bool FindCylinderSideEdge(const S_CYLINDER* cyl, S_SUPPORT_FEATURE* out, const S_VECTOR4* d, float* axisDot) {
    return FindSideEdge(cyl, out, d, axisDot);
}

bool FindCapsuleSideEdge(const S_CAPSULE* cap, S_SUPPORT_FEATURE* out, const S_VECTOR4* d, float* axisDot) {
    return FindSideEdge(cap, out, d, axisDot);
}

S_SUPPORT_FEATURE* GetCylinderSupportFeature(const S_CYLINDER* cyl, S_SUPPORT_FEATURE* out,
                                             const S_VECTOR4* d) {
    float g;
    if (FindCylinderSideEdge(cyl, out, d, &g)) {
        return out;
    }
    out->count = 1;
    GetCylinderSupport(cyl, &out->points[0], d);
    return out;
}

int GetCapsuleSupportFeature(const S_CAPSULE* cap, S_SUPPORT_FEATURE* out, const S_VECTOR4* d) {
    float g;
    if (FindCapsuleSideEdge(cap, out, d, &g)) {
        return 1;
    }
    out->count = 1;
    const float s = g > 0.0f ? 1.0f : -1.0f;
    out->points[0] = Madd(Madd(cap->centre, cap->axis, s * cap->halfLength), *d, cap->radius);
    return static_cast<int>(s);
}

S_SUPPORT_FEATURE* GetSegmentSupportFeature(const S_SEGMENT* seg, S_SUPPORT_FEATURE* out,
                                            const S_VECTOR4* d) {
    const S_VECTOR4 e = Vector4Subtract(seg->end, seg->start);
    const float a = Vector3Dot(Normalize3(e), *d);
    if (a >= -kParallel && a <= kParallel) {
        out->count = 2;
        out->points[0] = seg->start;
        out->points[1] = seg->end;
        return out;
    }
    out->count = 1;
    out->points[0] = Vector3Dot(e, *d) > 0.0f ? seg->end : seg->start;
    return out;
}

} // namespace qhgl
