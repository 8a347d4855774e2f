// Ray primitive tests and nearest points of figures to a ray.
#include "engine/physics/figure/ray_primitives.h"

#include <cmath>

#include "engine/physics/figure/closest_point_kernels.h"
#include "engine/physics/figure/figure_closest.h"
#include "engine/physics/figure/figure_ops.h"

namespace qhgl {

using namespace fig;

namespace {

S_CYLINDER AsCylinder(const S_CAPSULE* c) {
    return S_CYLINDER{c->centre, c->axis, c->halfLength, c->radius};
}

S_VECTOR4 RayPoint(const S_RAY* ray, float t) {
    return Madd(ray->origin, ray->direction, t);
}

// Shared core of the capsule and cylinder ray tests.
template <class EndTest>
bool RayAxisFigureCore(S_RAY_AXIS_FIGURE_TEST* state, const S_CYLINDER* fig, const S_RAY* ray,
                       EndTest endTest) {
    state->parallel = 0;
    const S_VECTOR4 start = Madd(fig->centre, fig->axis, -fig->halfLength);
    const S_VECTOR4 end = Madd(fig->centre, fig->axis, fig->halfLength);
    const S_VECTOR4& o = ray->origin;
    const S_VECTOR4& u = ray->direction;
    const S_VECTOR4& a = fig->axis;
    const float c = Vector3Dot(a, u);
    const S_VECTOR4 rel = Vector4Subtract(o, start);
    float distance;
    if (c * c >= 0.9988079f && c * c <= 1.0011921f) {
        state->parallel = 1;
        distance = Vector3Length(Madd(rel, a, -Vector3Dot(rel, a)));
    } else {
        distance = Vector3Dot(rel, Normalize3(Vector3Cross(u, a)));
    }
    if (distance > fig->radius) {
        return false;
    }
    state->belowStart = Vector3Dot(rel, a) < 0.0f ? 1 : 0;
    state->beyondEnd = Vector3Dot(Vector4Subtract(o, end), a) > 0.0f ? 1 : 0;
    S_VECTOR4 p, n;
    if (state->belowStart == 0 && state->beyondEnd == 0) {
        if (IntersectRayCylinderSide(&p, &n, fig, ray, state)) {
            state->point = p;
            state->normal = n;
            return true;
        }
    }
    if (endTest(&p, &n, state)) {
        state->point = p;
        state->normal = n;
        return true;
    }
    return false;
}

} // namespace

bool IntersectRayTriangle(S_VECTOR4* hit, const S_TRIANGLE* tri, const S_RAY* ray) {
    const S_VECTOR4 e1 = Vector4Subtract(tri->p[1], tri->p[0]);
    const S_VECTOR4 e2 = Vector4Subtract(tri->p[2], tri->p[0]);
    const S_VECTOR4 n = Vector3Cross(e1, e2);
    const float r = -Vector3Dot(n, ray->direction);
    if (r >= -kParallel && r <= kParallel) {
        return false;
    }
    const S_VECTOR4 w = Vector4Subtract(ray->origin, tri->p[0]);
    const float t = Vector3Dot(w, n) / r;
    if (!(t >= 0.0f)) {
        return false;
    }
    const S_VECTOR4 q = Vector3Cross(w, ray->direction);
    const float v = Vector3Dot(q, e2) / r;
    if (!(v >= -kParallel)) {
        return false;
    }
    const float u = -Vector3Dot(q, e1) / r;
    if (!(u >= -kParallel && u + v <= 1.0000119f)) {
        return false;
    }
    *hit = RayPoint(ray, t);
    return true;
}

bool IntersectRayAabb(S_RAY_BOX_HIT* out, const S_AABB* box, const S_RAY* ray) {
    const float tol = kParallel;
    float entry[3];
    float exit[3];
    bool hasEntry[3] = {false, false, false};
    bool allInside = true;
    for (int k = 0; k < 3; ++k) {
        const float o = ray->origin[k], d = ray->direction[k];
        const float mx = box->max[k], mn = box->min[k];
        exit[k] = kFltMax;
        if (o > mx) {
            if (d >= -tol) {
                return false;
            }
            entry[k] = (mx - o) / d;
            hasEntry[k] = true;
            allInside = false;
        } else if (o < mn) {
            if (d <= tol) {
                return false;
            }
            entry[k] = (mn - o) / d;
            hasEntry[k] = true;
            allInside = false;
        } else if (std::fabs(d) > tol) {
            exit[k] = ((d > 0.0f ? mx : mn) - o) / d;
        }
    }
    if (allInside) {
        int axis = exit[1] < exit[0] ? 1 : 0;
        if (exit[2] < exit[axis]) {
            axis = 2;
        }
        out->t = V4(exit[axis], 0, 0, 0);
        out->normal = V4(0, 0, 0);
        out->normal[axis] = ray->direction[axis] <= 0.0f ? -1.0f : 1.0f;
        return true;
    }
    int axis = -1;
    for (int k = 0; k < 3; ++k) {
        if (hasEntry[k] && (axis < 0 || entry[k] > entry[axis])) {
            axis = k;
        }
    }
    const float t = entry[axis];
    const S_VECTOR4 p = RayPoint(ray, t);
    for (int k = 0; k < 3; ++k) {
        if (k == axis) {
            continue;
        }
        if (!(p[k] >= box->min[k] && p[k] <= box->max[k])) {
            return false;
        }
    }
    out->t = V4(t, 0, 0, 0);
    out->normal = V4(0, 0, 0);
    out->normal[axis] = ray->direction[axis] <= 0.0f ? 1.0f : -1.0f;
    return true;
}

bool IntersectRayOrientedBoxSlabs(S_RAY_SLAB_HIT* out, const S_ORIENTED_BOX* box, const S_RAY* ray) {
    float nearT = -kFltMax, farT = kFltMax;
    S_VECTOR4 nearN = V4(0, 0, 0), farN = V4(0, 0, 0);
    const S_VECTOR4 rel = Vector4Subtract(ray->origin, box->centre);
    const float tol = kCoincident;
    for (int k = 0; k < 3; ++k) {
        const S_VECTOR4& a = box->axis[k];
        const float h = box->halfExtents[k];
        const float w = Vector3Dot(a, rel), s = Vector3Dot(a, ray->direction);
        if (w < -h && !(s >= tol)) {
            return false;
        }
        if (w > h && !(s <= -tol)) {
            return false;
        }
        if (s < -tol || s > tol) {
            const float t1 = (h - w) / s, t2 = (-w - h) / s;
            const S_VECTOR4 plus = WithW(a, 0.0f), minus = Neg3(WithW(a, 0.0f));
            float tEntry, tExit;
            S_VECTOR4 nEntry, nExit;
            if (t1 < t2) {
                tEntry = t1;
                nEntry = plus;
                tExit = t2;
                nExit = minus;
            } else {
                tEntry = t2;
                nEntry = minus;
                tExit = t1;
                nExit = plus;
            }
            if (tEntry > nearT) {
                nearT = tEntry;
                nearN = nEntry;
            }
            if (tExit < farT) {
                farT = tExit;
                farN = nExit;
            }
            if (nearT > farT || farT < 0.0f) {
                return false;
            }
        }
    }
    if (nearT > 0.0f) {
        out->t = V4(nearT, 0, 0, 0);
        out->normal = nearN;
    } else {
        out->t = V4(farT, 0, 0, 0);
        out->normal = farN;
    }
    return true;
}

bool IntersectRayCylinderSide(S_VECTOR4* point, S_VECTOR4* normal, const S_CYLINDER* fig, const S_RAY* ray,
                              const S_RAY_AXIS_FIGURE_TEST* state) {
    if (state->parallel != 0) {
        return false;
    }
    const S_VECTOR4& a = fig->axis;
    const S_VECTOR4& u = ray->direction;
    const S_VECTOR4 base = Madd(fig->centre, a, -fig->halfLength);
    const S_VECTOR4 w0 = Vector4Subtract(ray->origin, base);
    const float k = Vector3Dot(u, a), m = Vector3Dot(w0, a);
    const float v = Vector3Dot(w0, u) - k * m;
    const float e = 1.0f - k * k;
    const float r = fig->radius;
    const float disc = v * v - (Vector3LengthSquared(w0) - m * m - r * r) * e;
    if (disc < 0.0f) {
        return false;
    }
    const float lo = -kParallel, hi = 2.0f * fig->halfLength + kParallel;
    auto accept = [&](float t) {
        const float z = k * t + m;
        if (!(z >= lo && z <= hi)) {
            return false;
        }
        const S_VECTOR4 p = RayPoint(ray, t);
        *point = p;
        *normal = Vector4Scale(Vector4Subtract(p, Madd(base, a, z)), 1.0f / r);
        return true;
    };
    const float t1 = (-v - std::sqrt(disc)) / e;
    if (t1 > 0.0f) {
        return accept(t1);
    }
    const float t2 = (std::sqrt(disc) - v) / e;
    return t2 > 0.0f && accept(t2);
}

bool IntersectRayCapsuleEndSphere(S_VECTOR4* point, S_VECTOR4* normal, const S_CAPSULE* cap, const S_RAY* ray,
                                  bool endSide, bool inside) {
    const S_CYLINDER cyl = AsCylinder(cap);
    S_SPHERE disc;
    GetCylinderCapDisc(&cyl, &disc, endSide);
    const S_VECTOR4& e = disc.centre;
    const S_VECTOR4 w0 = Vector4Subtract(ray->origin, e);
    const float v = Vector3Dot(w0, ray->direction);
    const float d = v * v - (Vector3LengthSquared(w0) - disc.radius * disc.radius);
    if (d < 0.0f) {
        return false;
    }
    const float t = inside ? std::sqrt(d) - v : -v - std::sqrt(d);
    if (t < 0.0f) {
        return false;
    }
    const S_VECTOR4 p = RayPoint(ray, t);
    const S_VECTOR4 outward = endSide ? cap->axis : Neg3(cap->axis);
    if (!(Vector3Dot(Vector4Subtract(p, e), outward) >= -kParallel)) {
        return false;
    }
    *point = p;
    *normal = Vector4Scale(Vector4Subtract(p, e), 1.0f / disc.radius);
    return true;
}

bool IntersectRayCapsuleEnds(S_VECTOR4* point, S_VECTOR4* normal, const S_CAPSULE* cap, const S_RAY* ray,
                             const S_RAY_AXIS_FIGURE_TEST* state) {
    const S_CYLINDER cyl = AsCylinder(cap);
    const bool inside = IsPointInCapsule(cap, &ray->origin);
    if (inside && (state->belowStart != 0 || state->beyondEnd != 0)) {
        if (IntersectRayCylinderSide(point, normal, &cyl, ray, state)) {
            return true;
        }
    }
    const float k = Vector3Dot(ray->direction, cap->axis);
    if (state->belowStart != 0) {
        if (IntersectRayCapsuleEndSphere(point, normal, cap, ray, false, inside) ||
            (k > 0.0f && IntersectRayCapsuleEndSphere(point, normal, cap, ray, true, inside))) {
            return true;
        }
        return IntersectRayCylinderSide(point, normal, &cyl, ray, state);
    }
    if (state->beyondEnd != 0) {
        if (IntersectRayCapsuleEndSphere(point, normal, cap, ray, true, inside) ||
            (k < 0.0f && IntersectRayCapsuleEndSphere(point, normal, cap, ray, false, inside))) {
            return true;
        }
        return IntersectRayCylinderSide(point, normal, &cyl, ray, state);
    }
    return IntersectRayCapsuleEndSphere(point, normal, cap, ray, k > 0.0f, inside);
}

bool IntersectRayCylinderCaps(S_VECTOR4* point, S_VECTOR4* normal, const S_CYLINDER* cyl, const S_RAY* ray,
                              const S_RAY_AXIS_FIGURE_TEST* state) {
    const S_VECTOR4& a = cyl->axis;
    const float k = Vector3Dot(ray->direction, a);
    if (std::fabs(k) <= kCoincident) {
        return false;
    }
    float sign;
    if (state->belowStart != 0) {
        sign = -1.0f;
    } else if (state->beyondEnd != 0) {
        sign = 1.0f;
    } else {
        sign = k < 0.0f ? -1.0f : 1.0f;
    }
    const S_VECTOR4 cc = Madd(cyl->centre, a, sign * cyl->halfLength);
    const float t = (Vector3Dot(cc, a) - Vector3Dot(ray->origin, a)) / k;
    if (!(t >= 0.0f)) {
        return false;
    }
    const S_VECTOR4 p = RayPoint(ray, t);
    if (Vector3LengthSquared(Vector4Subtract(p, cc)) <= cyl->radius * cyl->radius) {
        *point = p;
        *normal = sign < 0.0f ? Neg3(WithW(a, 0.0f)) : WithW(a, 0.0f);
        return true;
    }
    if (state->belowStart != 0 || state->beyondEnd != 0) {
        return IntersectRayCylinderSide(point, normal, cyl, ray, state);
    }
    return false;
}

bool IntersectRayCapsule(S_RAY_AXIS_FIGURE_TEST* state, const S_CAPSULE* cap, const S_RAY* ray) {
    const S_CYLINDER cyl = AsCylinder(cap);
    return RayAxisFigureCore(state, &cyl, ray,
                             [&](S_VECTOR4* p, S_VECTOR4* n, const S_RAY_AXIS_FIGURE_TEST* s) {
                                 return IntersectRayCapsuleEnds(p, n, cap, ray, s);
                             });
}

bool IntersectRayCylinder(S_RAY_AXIS_FIGURE_TEST* state, const S_CYLINDER* cyl, const S_RAY* ray) {
    return RayAxisFigureCore(state, cyl, ray,
                             [&](S_VECTOR4* p, S_VECTOR4* n, const S_RAY_AXIS_FIGURE_TEST* s) {
                                 return IntersectRayCylinderCaps(p, n, cyl, ray, s);
                             });
}

bool TestRayCapsule(const S_CAPSULE* cap, const S_RAY* ray) {
    S_RAY_AXIS_FIGURE_TEST s{};
    return IntersectRayCapsule(&s, cap, ray);
}

bool TestRayCylinder(const S_CYLINDER* cyl, const S_RAY* ray) {
    S_RAY_AXIS_FIGURE_TEST s{};
    return IntersectRayCylinder(&s, cyl, ray);
}

namespace {
// 0 on the plane, 1 crossing, -1 no hit; a and h out.
int ClassifyRayPlane(const S_PLANE* plane, const S_RAY* ray, float* hOut, float* aOut) {
    const S_VECTOR4& n = plane->v;
    const float h = Vector3Dot(n, ray->origin) + n.w;
    *hOut = h;
    if (std::fabs(h) <= kCoincident) {
        return 0;
    }
    const S_VECTOR4& u = ray->direction;
    const float a = Vector4Dot(n, u);
    *aOut = a;
    if (std::fabs(a) <= kCoincident || a * h >= 0.0f) {
        return -1;
    }
    return 1;
}
} // namespace

bool RaycastPlane(S_VECTOR4* hit, S_VECTOR4* normal, const S_PLANE* plane, const S_RAY* ray) {
    float h = 0.0f, a = 0.0f;
    const int c = ClassifyRayPlane(plane, ray, &h, &a);
    if (c < 0) {
        return false;
    }
    if (c == 0) {
        *hit = WithW(ray->origin, 1.0f);
    } else {
        *hit = WithW(RayPoint(ray, std::fabs(h / a)), 1.0f);
    }
    *normal = WithW(plane->v, 0.0f);
    return true;
}

bool RayHitsPlane(const S_PLANE* plane, const S_RAY* ray) {
    float h = 0.0f, a = 0.0f;
    return ClassifyRayPlane(plane, ray, &h, &a) >= 0;
}

bool RayHitsAllPlanes(const S_PLANE* planes, const S_RAY* ray) {
    for (int i = 0; i < 6; ++i) {
        if (!RayHitsPlane(&planes[i], ray)) {
            return false;
        }
    }
    return true;
}

// ---- nearest points to a ray ----

void FindClosestPointsRayRay(float* sOut, float* tOut, const S_RAY* a, const S_RAY* b) {
    ClosestParametersRayRay(sOut, tOut, *a, *b);
}

void FindClosestPointsSegmentRay(float* sOut, float* tOut, const S_SEGMENT* seg, const S_RAY* ray) {
    ClosestParametersSegmentRay(sOut, tOut, *seg, *ray);
}

void FindClosestPointOfSegmentToRay(S_VECTOR4* point, float* t, const S_SEGMENT* seg, const S_RAY* ray) {
    *point = ClosestPointOfSegmentToRay(t, *seg, *ray);
}

bool FindClosestPointOfPlaneToRay(S_VECTOR4* point, float* distance, const S_PLANE* plane, const S_RAY* ray) {
    S_VECTOR4 n;
    if (RaycastPlane(point, &n, plane, ray)) {
        *distance = Vector3Length(Vector4Subtract(*point, ray->origin));
        return true;
    }
    const float h = Vector3Dot(plane->v, ray->origin) + plane->v.w;
    *point = WithW(Vector4Subtract(ray->origin, Vector4Scale(plane->v, h)), 1.0f);
    *distance = 0.0f;
    return false;
}

void FindClosestPointOfTriangleToRay(S_VECTOR4* point, float* t, const S_TRIANGLE* tri, const S_RAY* ray) {
    S_VECTOR4 r;
    float dist;
    FindClosestPointOfPlaneToRay(&r, &dist, &tri->plane, ray);
    if (IsPointOnTriangle(tri, &r)) {
        *point = r;
        *t = dist;
        return;
    }
    S_VECTOR4 e[3];
    float ts[3], d[3];
    for (int i = 0; i < 3; ++i) {
        S_SEGMENT seg{tri->p[i], tri->p[(i + 1) % 3]};
        FindClosestPointOfSegmentToRay(&e[i], &ts[i], &seg, ray);
        d[i] = Vector3LengthSquared(Vector4Subtract(e[i], RayPoint(ray, ts[i])));
    }
    int best = d[0] > d[1] ? 1 : 0;
    if (!(d[2] > d[best])) {
        best = 2;
    }
    *point = e[best];
    *t = ts[best];
}

void FindClosestPointOfBoxToRay(S_VECTOR4* point, float* tOut, const S_ORIENTED_BOX* box, const S_RAY* ray) {
    S_RAY q = *ray;
    const bool inside = IsPointInOrientedBox(box, &ray->origin);
    S_RAY_SLAB_HIT slab;
    const bool crossing = inside || IntersectRayOrientedBoxSlabs(&slab, box, ray);
    const float g = 2.0f * Vector3Length(box->halfExtents);
    S_VECTOR4 b, c;
    if (crossing) {
        if (inside) {
            q.origin = Madd(ray->origin, ray->direction, -g);
        }
        CalcOrientedBoxSurfacePoint(box, &b, &q.origin);
        CalcClosestPointOnRay(&q, &c, &b);
    } else {
        CalcClosestPointOnRay(&q, &c, &box->centre);
        CalcOrientedBoxSurfacePoint(box, &b, &c);
    }
    S_VECTOR4 v = Vector4Subtract(c, b);
    if (std::fabs(v.x) < kCoincident && std::fabs(v.y) < kCoincident && std::fabs(v.z) < kCoincident) {
        v = Vector4Subtract(c, box->centre);
        const float cosine =
            std::fabs(Vector3Dot(ray->direction, Vector4Scale(Neg3(v), 1.0f / Vector3Length(v))));
        if (cosine >= 0.9988079f && cosine <= 1.0011921f) {
            const S_VECTOR4& h = box->halfExtents;
            int axis = h.y < h.x ? 1 : 0;
            if (!(h.z > h[axis])) {
                axis = 2;
            }
            v = box->axis[axis];
        }
    }
    v = Normalize3(v);
    if (crossing) {
        q.origin = Madd(q.origin, v, g);
    }
    S_SUPPORT_FEATURE face;
    GetOrientedBoxSupportFeature(box, &face, &v);
    S_TRIANGLE t1{}, t2{};
    t1.p[0] = face.points[0];
    t1.p[1] = face.points[1];
    t1.p[2] = face.points[2];
    t2.p[0] = face.points[2];
    t2.p[1] = face.points[3];
    t2.p[2] = face.points[0];
    UpdateTrianglePlane(&t1);
    UpdateTrianglePlane(&t2);
    S_VECTOR4 p1, p2;
    float tt1, tt2;
    FindClosestPointOfTriangleToRay(&p1, &tt1, &t1, &q);
    FindClosestPointOfTriangleToRay(&p2, &tt2, &t2, &q);
    const float d1 = Vector3LengthSquared(Vector4Subtract(Madd(q.origin, q.direction, tt1), p1));
    const float d2 = Vector3LengthSquared(Vector4Subtract(Madd(q.origin, q.direction, tt2), p2));
    float t;
    if (d1 >= d2) {
        *point = p2;
        t = tt2;
    } else {
        *point = p1;
        t = tt1;
    }
    if (crossing) {
        t = Vector3Dot(Vector4Subtract(*point, ray->origin), ray->direction);
    }
    *tOut = t > 0.0f ? t : 0.0f;
}

void FindClosestPointOfAabbToRay(S_VECTOR4* point, float* t, const S_AABB* box, const S_RAY* ray) {
    S_ORIENTED_BOX ob;
    MakeOrientedBoxFromAabb(box, &ob);
    FindClosestPointOfBoxToRay(point, t, &ob, ray);
}

namespace {
// Capsule and cylinder alike: the ray point nearest the figure's axis, pulled onto the figure's surface.
template <class T>
void ClosestPointOfAxisFigureToRay(S_VECTOR4* point, float* t, const T* fig, const S_SEGMENT* axis,
                                   const S_RAY* ray,
                                   S_VECTOR4* (*surfacePoint)(const T*, S_VECTOR4*, const S_VECTOR4*)) {
    float s;
    FindClosestPointsSegmentRay(&s, t, axis, ray);
    const S_VECTOR4 rp = RayPoint(ray, *t);
    surfacePoint(fig, point, &rp);
    point->w = 1.0f;
}
} // namespace

void FindClosestPointOfCapsuleToRay(S_VECTOR4* point, float* t, const S_CAPSULE* cap, const S_RAY* ray) {
    S_SEGMENT seg;
    GetAxisSegment(cap, &seg);
    ClosestPointOfAxisFigureToRay(point, t, cap, &seg, ray, CalcCapsuleSurfacePoint);
}

void FindClosestPointOfCylinderToRay(S_VECTOR4* point, float* t, const S_CYLINDER* cyl, const S_RAY* ray) {
    S_SEGMENT seg;
    GetCylinderAxisSegment(cyl, &seg);
    ClosestPointOfAxisFigureToRay(point, t, cyl, &seg, ray, CalcCylinderSurfacePoint);
}

void FindClosestPointOfSphereToRay(S_VECTOR4* point, float* distance, const S_SPHERE* sphere,
                                   const S_RAY* ray) {
    S_VECTOR4 c;
    CalcClosestPointOnRay(ray, &c, &sphere->centre);
    CalcSphereSurfacePoint(sphere, point, &c);
    point->w = 1.0f;
    *distance = Vector3Length(Vector4Subtract(c, ray->origin));
}

S_SEGMENT* GetCylinderAxisSegment(const S_CYLINDER* cyl, S_SEGMENT* out) {
    out->start = WithW(Madd(cyl->centre, cyl->axis, -cyl->halfLength), 0.0f);
    out->end = WithW(Madd(cyl->centre, cyl->axis, cyl->halfLength), 0.0f);
    return out;
}

} // namespace qhgl
