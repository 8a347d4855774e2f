// Single-figure operations of kinds 0-4 and the auxiliary records.
#include "engine/physics/figure/figure_ops.h"

#include <cmath>

#include "engine/physics/figure/closest_point_kernels.h"
#include "engine/physics/figure/figure_math.h"

namespace qhgl {

using namespace fig;

namespace {

float ColumnScale(const S_MATRIX* m) {
    return std::sqrt(m->r[0].x * m->r[0].x + m->r[1].x * m->r[1].x + m->r[2].x * m->r[2].x);
}

S_VECTOR4 AffineImage(const S_VECTOR4& p, const S_MATRIX* m) {
    return TransformPoint(p, *m, 0.0f);
}

S_VECTOR4 Mul3x3(const S_VECTOR4& v, const S_MATRIX* m) {
    S_VECTOR4 o = Vector4Transform(WithW(v, 0.0f), m);
    return o;
}

template <class T> T* TransformAxisFigure(T* f, const S_MATRIX* m) {
    const float s = ColumnScale(m);
    f->centre = AffineImage(f->centre, m);
    const float w = f->axis.w;
    f->axis = WithW(Normalize3(Mul3x3(f->axis, m)), w);
    f->halfLength *= s;
    f->radius *= s;
    return f;
}

template <class T> S_VECTOR4* AxisEndPoint(const T* fig, S_VECTOR4* out, bool positive) {
    *out = Madd(fig->centre, fig->axis, positive ? fig->halfLength : -fig->halfLength);
    return out;
}

template <class T> T* MakeAxisFigure(T* out, const S_SEGMENT* seg, float radius) {
    const S_VECTOR4 c = WithW(Vector4Scale(Vector4Add(seg->start, seg->end), 0.5f), 0.0f);
    const S_VECTOR4 e = Vector4Subtract(seg->end, c);
    const float h = Vector3Length(e);
    out->centre = c;
    out->halfLength = h;
    out->axis = WithW(Vector4Scale(e, 1.0f / h), 0.0f);
    out->radius = radius;
    return out;
}

} // namespace

int GetAxisSegment(const S_CAPSULE* fig, S_SEGMENT* out) {
    *out = AxisSegmentOf(*fig);
    return 0;
}

int GetAxisSegment(const S_CYLINDER* fig, S_SEGMENT* out) {
    *out = AxisSegmentOf(*fig);
    return 0;
}

bool IsPointInsideAabb(const S_AABB* box, const S_VECTOR4* p) {
    const float t = kCoincident;
    return box->min.x - t < p->x && p->x < box->max.x + t && box->min.y - t < p->y && p->y < box->max.y + t &&
           box->min.z - t < p->z && p->z < box->max.z + t;
}

// ---- support points ----

S_VECTOR4* GetAabbSupport(const S_AABB* box, S_VECTOR4* out, const S_VECTOR4* d) {
    *out = {d->x <= 0.0f ? box->min.x : box->max.x, d->y <= 0.0f ? box->min.y : box->max.y,
            d->z <= 0.0f ? box->min.z : box->max.z, 0.0f};
    return out;
}

S_VECTOR4* GetOrientedBoxSupport(const S_ORIENTED_BOX* box, S_VECTOR4* out, const S_VECTOR4* d) {
    S_VECTOR4 r = box->centre;
    const float h[3] = {box->halfExtents.x, box->halfExtents.y, box->halfExtents.z};
    for (int i = 0; i < 3; ++i) {
        const float s = Vector3Dot(*d, box->axis[i]) > 0.0f ? 1.0f : -1.0f;
        r = Madd(r, box->axis[i], s * h[i]);
    }
    *out = r;
    return out;
}

S_VECTOR4* GetSphereSupport(const S_SPHERE* sphere, S_VECTOR4* out, const S_VECTOR4* d) {
    *out = Madd(sphere->centre, *d, sphere->radius);
    return out;
}

S_VECTOR4* GetCylinderSupport(const S_CYLINDER* cyl, S_VECTOR4* out, const S_VECTOR4* d) {
    const float a = Vector3Dot(*d, cyl->axis);
    const bool positive = a > 0.0f;
    const float absA = std::fabs(a);
    if (absA >= 1.0f - kParallel && absA <= 1.0f + kParallel) {
        return GetAxisFigureEndPoint(cyl, out, positive);
    }
    S_VECTOR4 q = Vector4Subtract(Vector4Add(cyl->centre, *d), Vector4Scale(cyl->axis, a));
    q.w = 0.0f;
    if (q.x == cyl->centre.x && q.y == cyl->centre.y && q.z == cyl->centre.z) {
        return GetAxisFigureEndPoint(cyl, out, positive);
    }
    const S_VECTOR4 r = Normalize3(Vector4Subtract(q, cyl->centre));
    S_VECTOR4 o = Madd(cyl->centre, r, cyl->radius);
    o = Madd(o, cyl->axis, positive ? cyl->halfLength : -cyl->halfLength);
    *out = o;
    return out;
}

S_VECTOR4* GetCapsuleSupport(const S_CAPSULE* cap, S_VECTOR4* out, const S_VECTOR4* d) {
    S_SEGMENT s = AxisSegmentOf(*cap);
    const S_VECTOR4 e = Vector3Dot(Vector4Subtract(s.end, s.start), *d) > 0.0f
                            ? Madd(cap->centre, cap->axis, cap->halfLength)
                            : Madd(cap->centre, cap->axis, -cap->halfLength);
    *out = Madd(e, *d, cap->radius);
    return out;
}

int SelectTriangleSupportVertex(const S_TRIANGLE* tri, const S_VECTOR4* d) {
    const float d0 = Vector3Dot(*d, tri->p[0]), d1 = Vector3Dot(*d, tri->p[1]),
                d2 = Vector3Dot(*d, tri->p[2]);
    int best = 0;
    float bestDot = d0;
    if (d1 > bestDot) {
        best = 1;
        bestDot = d1;
    }
    if (d2 >= bestDot) {
        best = 2;
    }
    return best;
}

S_VECTOR4* GetTriangleSupport(const S_TRIANGLE* tri, S_VECTOR4* out, const S_VECTOR4* d) {
    *out = tri->p[SelectTriangleSupportVertex(tri, d)];
    return out;
}

S_VECTOR4* GetSegmentSupport(const S_SEGMENT* seg, S_VECTOR4* out, const S_VECTOR4* d) {
    *out = Vector3Dot(Vector4Subtract(seg->end, seg->start), *d) > 0.0f ? seg->end : seg->start;
    return out;
}

// ---- bounds ----

namespace {
template <class F, class SupportFn> S_AABB* SixSupportAabb(const F* f, S_AABB* out, SupportFn fn) {
    static constexpr S_VECTOR4 kDirs[6] = {{1, 0, 0, 0},  {-1, 0, 0, 0}, {0, 1, 0, 0},
                                           {0, -1, 0, 0}, {0, 0, 1, 0},  {0, 0, -1, 0}};
    S_VECTOR4 s[6];
    for (int i = 0; i < 6; ++i) {
        fn(f, &s[i], &kDirs[i]);
    }
    out->max.x = s[0].x;
    out->min.x = s[1].x;
    out->max.y = s[2].y;
    out->min.y = s[3].y;
    out->max.z = s[4].z;
    out->min.z = s[5].z;
    return out;
}
} // namespace

S_AABB* CalcOrientedBoxAabb(const S_ORIENTED_BOX* box, S_AABB* out) {
    return SixSupportAabb(box, out, GetOrientedBoxSupport);
}

S_AABB* CalcSphereAabb(const S_SPHERE* sphere, S_AABB* out) {
    const float r = sphere->radius;
    out->max.x = sphere->centre.x + r;
    out->max.y = sphere->centre.y + r;
    out->max.z = sphere->centre.z + r;
    out->min.x = sphere->centre.x - r;
    out->min.y = sphere->centre.y - r;
    out->min.z = sphere->centre.z - r;
    return out;
}

S_AABB* CalcCylinderAabb(const S_CYLINDER* cyl, S_AABB* out) {
    return SixSupportAabb(cyl, out, GetCylinderSupport);
}

S_AABB* CalcCapsuleAabb(const S_CAPSULE* cap, S_AABB* out) {
    const S_VECTOR4 a = Madd(cap->centre, cap->axis, -cap->halfLength);
    const S_VECTOR4 b = Madd(cap->centre, cap->axis, cap->halfLength);
    const S_VECTOR4 mx = Max3(a, b), mn = Min3(a, b);
    const float r = cap->radius;
    out->max.x = mx.x + r;
    out->max.y = mx.y + r;
    out->max.z = mx.z + r;
    out->min.x = mn.x - r;
    out->min.y = mn.y - r;
    out->min.z = mn.z - r;
    return out;
}

S_AABB* CalcTriangleAabb(const S_TRIANGLE* tri, S_AABB* out) {
    // Both w lanes take max's previous w: the vertex is copied whole, then w restored from max.
    const float w = out->max.w;
    out->max = WithW(tri->p[0], w);
    out->min = WithW(tri->p[0], w);
    for (int k = 1; k < 3; ++k) {
        for (int i = 0; i < 3; ++i) {
            const float v = tri->p[k][i];
            if (v > out->max[i]) {
                out->max[i] = v;
            } else if (v < out->min[i]) {
                out->min[i] = v;
            }
        }
    }
    return out;
}

S_AABB* CalcSegmentAabb(const S_SEGMENT* seg, S_AABB* out) {
    for (int i = 0; i < 3; ++i) {
        const float a = seg->start[i], b = seg->end[i];
        out->max[i] = a > b ? a : b;
        out->min[i] = a < b ? a : b;
        if (out->min[i] == out->max[i]) {
            out->min[i] -= kCoincident;
        }
    }
    return out;
}

S_AABB* InflateDegenerateAabb(S_AABB* box) {
    for (int i = 0; i < 3; ++i) {
        const float mn = box->min[i], mx = box->max[i];
        if (!(mn < mx || mn > mx)) {
            box->min[i] = mn - kCoincident;
        }
    }
    return box;
}

// ---- transforms ----

S_ORIENTED_BOX* TransformOrientedBox(S_ORIENTED_BOX* box, const S_MATRIX* m) {
    const float s = ColumnScale(m);
    box->centre = Vector4Transform(WithW(box->centre, 1.0f), m);
    for (auto& axis : box->axis) {
        const float w = axis.w;
        axis = WithW(Normalize3(Mul3x3(axis, m)), w);
    }
    box->halfExtents.x *= s;
    box->halfExtents.y *= s;
    box->halfExtents.z *= s;
    return box;
}

S_SPHERE* TransformSphere(S_SPHERE* sphere, const S_MATRIX* m) {
    sphere->centre = Vector4Transform(WithW(sphere->centre, 1.0f), m);
    sphere->radius *= ColumnScale(m);
    return sphere;
}

S_CYLINDER* TransformCylinder(S_CYLINDER* cyl, const S_MATRIX* m) {
    return TransformAxisFigure(cyl, m);
}
S_CAPSULE* TransformCapsule(S_CAPSULE* cap, const S_MATRIX* m) {
    return TransformAxisFigure(cap, m);
}

S_TRIANGLE* TransformTriangle(S_TRIANGLE* tri, const S_MATRIX* m) {
    for (auto& p : tri->p) {
        p = AffineImage(p, m);
    }
    return UpdateTrianglePlane(tri);
}

S_RAY* TransformRay(S_RAY* ray, const S_MATRIX* m) {
    ray->origin = AffineImage(ray->origin, m);
    const float w = ray->direction.w;
    ray->direction = WithW(Normalize3(Mul3x3(ray->direction, m)), w);
    return ray;
}

S_SEGMENT* TransformSegment(S_SEGMENT* seg, const S_MATRIX* m) {
    seg->start = AffineImage(seg->start, m);
    seg->end = AffineImage(seg->end, m);
    return seg;
}

S_VECTOR4* TransformVectorPair(S_VECTOR4* v, const S_MATRIX* m) {
    v[0] = Vector4Transform(v[0], m);
    v[1] = Vector4Transform(v[1], m);
    return v;
}

// ---- orientation ----

S_QUATERNION* CalcOrientedBoxOrientation(const S_ORIENTED_BOX* box, S_QUATERNION* out) {
    S_MATRIX m = MatrixIdentity();
    m.r[0] = box->axis[0];
    m.r[1] = box->axis[1];
    m.r[2] = box->axis[2];
    QuaternionFromMatrix(out, &m);
    return QuaternionNormalize(out, out);
}

S_QUATERNION* CalcRotationFromUpAxis(S_QUATERNION* out, const S_VECTOR4* axis) {
    *out = QuaternionFromTwoVectors(V4(0, 1, 0), *axis);
    return QuaternionNormalize(out, out);
}

S_QUATERNION* CalcCapsuleOrientation(const S_CAPSULE* cap, S_QUATERNION* out) {
    return CalcRotationFromUpAxis(out, &cap->axis);
}
S_QUATERNION* CalcAxisFigureOrientation(const S_CYLINDER* cyl, S_QUATERNION* out) {
    return CalcRotationFromUpAxis(out, &cyl->axis);
}

S_MATRIX* MakeTriangleFrameMatrix(S_MATRIX* out, const S_TRIANGLE* tri) {
    const S_VECTOR4 c = TriangleCentroid(tri->p);
    const S_VECTOR4 z = Normalize3(Vector4Subtract(tri->p[0], c));
    const S_VECTOR4 y = WithW(tri->plane.v, 0.0f);
    const S_VECTOR4 x = Vector3Cross(y, z);
    out->r[0] = WithW(x, 0.0f);
    out->r[1] = y;
    out->r[2] = z;
    out->r[3] = V4(0, 0, 0, 1);
    return out;
}

S_QUATERNION* CalcTriangleOrientation(const S_TRIANGLE* tri, S_QUATERNION* out) {
    S_MATRIX m;
    MakeTriangleFrameMatrix(&m, tri);
    QuaternionFromMatrix(out, &m);
    return QuaternionNormalize(out, out);
}

S_QUATERNION* CalcSegmentOrientation(const S_SEGMENT* seg, S_QUATERNION* out) {
    const S_VECTOR4 d = Normalize3(Vector4Subtract(seg->end, seg->start));
    return CalcRotationFromUpAxis(out, &d);
}

// ---- set rotation ----

S_ORIENTED_BOX* SetOrientedBoxRotation(S_ORIENTED_BOX* box, const S_QUATERNION* q) {
    S_MATRIX m;
    MatrixFromQuaternion(&m, q);
    for (int i = 0; i < 3; ++i) {
        box->axis[i] = WithW(m.r[i], 0.0f);
    }
    return box;
}

S_CAPSULE* SetCapsuleRotation(S_CAPSULE* cap, const S_QUATERNION* q) {
    S_MATRIX m;
    cap->axis = WithW(MatrixFromQuaternion(&m, q)->r[1], 0.0f);
    return cap;
}

S_CYLINDER* SetCylinderRotation(S_CYLINDER* cyl, const S_QUATERNION* q) {
    S_MATRIX m;
    cyl->axis = WithW(MatrixFromQuaternion(&m, q)->r[1], 0.0f);
    return cyl;
}

S_TRIANGLE* SetTriangleRotation(S_TRIANGLE* tri, const S_QUATERNION* q) {
    S_QUATERNION q0;
    CalcTriangleOrientation(tri, &q0);
    S_QUATERNION r;
    QuaternionMultiply(&r, QuaternionConjugate(&q0, &q0), q);
    const S_VECTOR4 c = TriangleCentroid(tri->p);
    S_MATRIX m;
    MatrixFromQuaternionTranslation(&m, &r, &c);
    for (auto& p : tri->p) {
        p = Vector4Add(c, Vector4Transform(Vector4Subtract(p, c), &m));
    }
    return UpdateTrianglePlane(tri);
}

S_SEGMENT* SetSegmentRotation(S_SEGMENT* seg, const S_QUATERNION* q) {
    const S_VECTOR4 m = Vector4Scale(Vector4Add(seg->start, seg->end), 0.5f);
    S_MATRIX rotation;
    const S_VECTOR4 y = WithW(MatrixFromQuaternion(&rotation, q)->r[1], 0.0f);
    seg->start = Madd(m, y, -0.5f);
    seg->end = Madd(m, y, 0.5f);
    return seg;
}

// ---- triangle scale and translation ----

S_TRIANGLE* ScaleTriangle(S_TRIANGLE* tri, const S_VECTOR4* s) {
    const S_VECTOR4 c = TriangleCentroid(tri->p);
    for (auto& p : tri->p) {
        const S_VECTOR4 d = Vector4Subtract(p, c);
        p = {c.x + d.x * s->x, c.y + d.y * s->y, c.z + d.z * s->z, p.w};
    }
    return tri;
}

S_TRIANGLE* TranslateTriangle(S_TRIANGLE* tri, const S_VECTOR4* v) {
    for (auto& p : tri->p) {
        p = Vector4Add(p, *v);
    }
    tri->plane.v.w -= Vector3Dot(tri->plane.v, *v);
    return tri;
}

// ---- containment ----

bool IsPointInOrientedBox(const S_ORIENTED_BOX* box, const S_VECTOR4* p) {
    const S_VECTOR4 d = Vector4Subtract(*p, box->centre);
    const S_VECTOR4 s =
        V4(Vector3Dot(d, box->axis[0]), Vector3Dot(d, box->axis[1]), Vector3Dot(d, box->axis[2]));
    S_AABB local{V4(box->halfExtents.x, box->halfExtents.y, box->halfExtents.z),
                 V4(-box->halfExtents.x, -box->halfExtents.y, -box->halfExtents.z)};
    InflateDegenerateAabb(&local);
    const float t = kCoincident;
    for (int i = 0; i < 3; ++i) {
        const float v = s[i];
        if (!(local.min[i] - t < v && v < local.max[i] + t)) {
            return false;
        }
    }
    return true;
}

bool IsPointInCylinder(const S_CYLINDER* cyl, const S_VECTOR4* p) {
    const S_VECTOR4 d = Vector4Subtract(*p, cyl->centre);
    const float a = Vector3Dot(d, cyl->axis);
    if (std::fabs(a) > cyl->halfLength) {
        return false;
    }
    const S_VECTOR4 r = Madd(d, cyl->axis, -a);
    return Vector3LengthSquared(r) <= cyl->radius * cyl->radius;
}

bool IsPointInCapsule(const S_CAPSULE* cap, const S_VECTOR4* p) {
    const S_CYLINDER asCyl{cap->centre, cap->axis, cap->halfLength, cap->radius};
    if (IsPointInCylinder(&asCyl, p)) {
        return true;
    }
    const S_SEGMENT s = AxisSegmentOf(*cap);
    const float r2 = cap->radius * cap->radius;
    return Vector3LengthSquared(Vector4Subtract(*p, s.start)) <= r2 ||
           Vector3LengthSquared(Vector4Subtract(*p, s.end)) <= r2;
}

bool IsPointOnTriangle(const S_TRIANGLE* tri, const S_VECTOR4* p) {
    const float dist = Vector3Dot(tri->plane.v, *p) + tri->plane.v.w;
    if (!(dist >= -kCoincident && dist <= kCoincident)) {
        return false;
    }
    return IsPointInsideTriangleEdges(tri, p);
}

bool IsPointInsideTriangleEdges(const S_TRIANGLE* tri, const S_VECTOR4* p) {
    const S_VECTOR4 n = WithW(tri->plane.v, 0.0f);
    for (int i = 0; i < 3; ++i) {
        const S_VECTOR4& cur = tri->p[i];
        const S_VECTOR4& next = tri->p[(i + 1) % 3];
        const S_VECTOR4 e = Vector4Subtract(next, cur);
        if (Vector3Dot(Vector4Subtract(*p, cur), Vector3Cross(e, n)) > 0.0f) {
            return false;
        }
    }
    return true;
}

bool IsPointInFrontOfTriangle(const S_TRIANGLE* tri, const S_VECTOR4* p) {
    return Vector3Dot(tri->plane.v, *p) + tri->plane.v.w > 0.0f;
}

// ---- builders and converters ----

S_ORIENTED_BOX* MakeOrientedBoxFromAxes(S_ORIENTED_BOX* out, const S_VECTOR4* centre, const S_VECTOR4* ax,
                                        const S_VECTOR4* ay, const S_VECTOR4* az, const S_VECTOR4* half) {
    out->centre = WithW(*centre, 0.0f);
    out->axis[0] = WithW(*ax, 0.0f);
    out->axis[1] = WithW(*ay, 0.0f);
    out->axis[2] = WithW(*az, 0.0f);
    out->halfExtents = WithW(*half, 0.0f);
    return out;
}

S_ORIENTED_BOX* MakeOrientedBoxFromQuaternion(S_ORIENTED_BOX* out, const S_VECTOR4* centre,
                                              const S_QUATERNION* q, const S_VECTOR4* half) {
    out->centre = WithW(*centre, 0.0f);
    out->halfExtents = WithW(*half, 0.0f);
    S_MATRIX m;
    MatrixFromQuaternion(&m, q);
    for (int i = 0; i < 3; ++i) {
        out->axis[i] = WithW(m.r[i], 0.0f);
    }
    return out;
}

S_ORIENTED_BOX* MakeOrientedBoxFromRows(S_ORIENTED_BOX* out, const S_VECTOR4* centre, const S_VECTOR4* rows,
                                        const S_VECTOR4* half) {
    out->centre = WithW(*centre, 0.0f);
    out->halfExtents = WithW(*half, 0.0f);
    for (int i = 0; i < 3; ++i) {
        out->axis[i] = rows[i];
    }
    return out;
}

S_ORIENTED_BOX* MakeOrientedBoxFromAabb(const S_AABB* aabb, S_ORIENTED_BOX* out) {
    const S_VECTOR4 c = WithW(Vector4Scale(Vector4Add(aabb->max, aabb->min), 0.5f), 0.0f);
    out->centre = c;
    out->axis[0] = V4(1, 0, 0);
    out->axis[1] = V4(0, 1, 0);
    out->axis[2] = V4(0, 0, 1);
    out->halfExtents = WithW(Vector4Subtract(aabb->max, c), 0.0f);
    return out;
}

S_CYLINDER* MakeAxisFigureFromSegment(S_CYLINDER* out, const S_SEGMENT* seg, float radius) {
    return MakeAxisFigure(out, seg, radius);
}
S_CAPSULE* MakeAxisFigureFromSegment(S_CAPSULE* out, const S_SEGMENT* seg, float radius) {
    return MakeAxisFigure(out, seg, radius);
}

S_TRIANGLE* MakeTriangleWithNormal(S_TRIANGLE* out, const S_VECTOR4* p0, const S_VECTOR4* p1,
                                   const S_VECTOR4* p2, const S_VECTOR4* n) {
    out->p[0] = WithW(*p0, 0.0f);
    out->p[1] = WithW(*p1, 0.0f);
    out->p[2] = WithW(*p2, 0.0f);
    out->plane.v = {n->x, n->y, n->z, -Vector3Dot(*n, *p0)};
    return out;
}

S_TRIANGLE* UpdateTrianglePlane(S_TRIANGLE* tri) {
    tri->plane = MakePlaneFromTriangle(&tri->p[0], &tri->p[1], &tri->p[2]);
    return tri;
}

S_PLANE MakePlaneFromTriangle(const S_VECTOR4* p0, const S_VECTOR4* p1, const S_VECTOR4* p2) {
    S_VECTOR4 n = Vector3Cross(Vector4Subtract(*p0, *p1), Vector4Subtract(*p0, *p2));
    const float sq = Vector3Dot(n, n);
    S_PLANE out;
    if (std::isinf(sq) && sq > 0.0f) {
        const float nan = std::nanf("");
        out.v = {nan, nan, nan, nan};
        return out;
    }
    const float len = std::sqrt(sq);
    if (len == 0.0f) {
        n = V4(0, 0, 0);
    } else {
        n = {n.x / len, n.y / len, n.z / len, 0.0f};
    }
    out.v = {n.x, n.y, n.z, -Vector3Dot(n, *p0)};
    return out;
}

bool IsTriangleNonDegenerate(const S_VECTOR4* p0, const S_VECTOR4* p1, const S_VECTOR4* p2) {
    const S_PLANE pl = MakePlaneFromTriangle(p0, p1, p2);
    if (Vector4IsAnyNaN(pl.v)) {
        return false;
    }
    return !IsSmall3(pl.v, kCoincident);
}

bool IsOrientedBoxValid(const S_ORIENTED_BOX* box) {
    if (!(box->halfExtents.x > 0.0f && box->halfExtents.y > 0.0f && box->halfExtents.z > 0.0f)) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        const float d = Vector3Dot(box->axis[i], box->axis[(i + 1) % 3]);
        if (!(d >= -kCoincident && d <= kCoincident)) {
            return false;
        }
        const float len = Vector3Length(box->axis[i]);
        if (!(len >= 0.9988079f && len <= 1.0011921f)) {
            return false;
        }
    }
    return true;
}

S_PLANE* MakeOrientedBoxPlanes(const S_ORIENTED_BOX* box, S_PLANE* out) {
    S_VECTOR4 off = V4(0, 0, 0);
    const float h[3] = {box->halfExtents.x, box->halfExtents.y, box->halfExtents.z};
    for (int i = 0; i < 3; ++i) {
        off = Madd(off, box->axis[i], h[i]);
    }
    const S_VECTOR4 kp = Vector4Add(box->centre, off), km = Vector4Subtract(box->centre, off);
    for (int i = 0; i < 3; ++i) {
        const S_VECTOR4 n = WithW(box->axis[i], 0.0f);
        out[2 * i].v = WithW(n, -Vector3Dot(n, kp));
        const S_VECTOR4 nn = Neg3(n);
        out[2 * i + 1].v = WithW(nn, -Vector3Dot(nn, km));
    }
    return out;
}

S_PLANE* CalcOrientedBoxFacePlane(const S_ORIENTED_BOX* box, S_PLANE* out, int face) {
    const float sign = face > 2 ? -1.0f : 1.0f;
    const int i = face % 3;
    const S_VECTOR4 n = WithW(Vector4Scale(box->axis[i], sign), 0.0f);
    const S_VECTOR4 k = Madd(box->centre, n, box->halfExtents[i]);
    out->v = WithW(n, -Vector3Dot(n, k));
    return out;
}

S_VECTOR4* OrientedBoxDirectionToWorld(const S_ORIENTED_BOX* box, S_VECTOR4* out, const S_VECTOR4* v) {
    S_VECTOR4 r = Vector4Scale(box->axis[0], v->x);
    r = Madd(r, box->axis[1], v->y);
    r = Madd(r, box->axis[2], v->z);
    *out = WithW(r, 0.0f);
    return out;
}

S_VECTOR4* OrientedBoxDirectionToLocal(const S_ORIENTED_BOX* box, S_VECTOR4* out, const S_VECTOR4* v) {
    *out = V4(Vector3Dot(*v, box->axis[0]), Vector3Dot(*v, box->axis[1]), Vector3Dot(*v, box->axis[2]));
    return out;
}

S_VECTOR4* OrientedBoxPointToWorld(const S_ORIENTED_BOX* box, S_VECTOR4* out, const S_VECTOR4* p) {
    S_VECTOR4 r = box->centre;
    r = Madd(r, box->axis[0], p->x);
    r = Madd(r, box->axis[1], p->y);
    r = Madd(r, box->axis[2], p->z);
    *out = WithW(r, box->centre.w);
    return out;
}

S_VECTOR4* OrientedBoxPointToLocal(const S_ORIENTED_BOX* box, S_VECTOR4* out, const S_VECTOR4* p) {
    const S_VECTOR4 d = Vector4Subtract(*p, box->centre);
    return OrientedBoxDirectionToLocal(box, out, &d);
}

S_VECTOR4* GetAxisFigureEndPoint(const S_CYLINDER* fig, S_VECTOR4* out, bool positive) {
    return AxisEndPoint(fig, out, positive);
}
S_VECTOR4* GetAxisFigureEndPoint(const S_CAPSULE* fig, S_VECTOR4* out, bool positive) {
    return AxisEndPoint(fig, out, positive);
}

S_PLANE* CalcCylinderCapPlane(const S_CYLINDER* cyl, S_PLANE* out, bool positive) {
    const S_VECTOR4 n = WithW(positive ? cyl->axis : Neg3(cyl->axis), 0.0f);
    const S_VECTOR4 k = Madd(cyl->centre, n, cyl->halfLength);
    out->v = WithW(n, -Vector3Dot(n, k));
    return out;
}

int GetCylinderCapDisc(const S_CYLINDER* cyl, S_SPHERE* out, bool positive) {
    S_VECTOR4 c;
    GetAxisFigureEndPoint(cyl, &c, positive);
    out->centre = WithW(c, 0.0f);
    out->radius = cyl->radius;
    return positive ? 1 : -1;
}

S_VECTOR4* CalcTriangleEdgeNormals(const S_TRIANGLE* tri, S_VECTOR4* out) {
    const S_VECTOR4 n = WithW(tri->plane.v, 0.0f);
    out[0] = Vector3Cross(n, Vector4Subtract(tri->p[1], tri->p[0]));
    out[1] = Vector3Cross(n, Vector4Subtract(tri->p[2], tri->p[1]));
    out[2] = Vector3Cross(n, Vector4Subtract(tri->p[0], tri->p[2]));
    return out;
}

S_VECTOR4* CalcTriangleEdgeNormals(S_VECTOR4* out, const S_TRIANGLE* tri) {
    return CalcTriangleEdgeNormals(tri, out);
}

S_VECTOR4* ClearVectorW(S_VECTOR4* v) {
    v->w = 0.0f;
    return v;
}

} // namespace qhgl
