// Sphere pair tests: containment of the centre first, then the other figure's nearest point decides.
#include "engine/physics/figure/sphere_pair_queries.h"

#include <cmath>

#include "engine/physics/figure/contact_feature.h"
#include "engine/physics/figure/figure_closest.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/hull_queries.h"
#include "engine/physics/figure/pair_entry_points.h"

namespace qhgl {

using namespace fig;

namespace {

bool NearZero(const S_VECTOR4& v) {
    const float e = kCoincident;
    return v.x >= -e && v.x <= e && v.y >= -e && v.y <= e && v.z >= -e && v.z <= e;
}

// Containment, nearest point and reference point of the other figure.
bool Contains(const S_ORIENTED_BOX* x, const S_VECTOR4& c) {
    return IsPointInOrientedBox(x, &c);
}
bool Contains(const S_SPHERE* x, const S_VECTOR4& c) {
    return Vector3LengthSquared(Vector4Subtract(c, x->centre)) <= x->radius * x->radius;
}
bool Contains(const S_CYLINDER* x, const S_VECTOR4& c) {
    return IsPointInCylinder(x, &c);
}
bool Contains(const S_CAPSULE* x, const S_VECTOR4& c) {
    return IsPointInCapsule(x, &c);
}
bool Contains(const S_TRIANGLE* x, const S_VECTOR4& c) {
    return IsPointOnTriangle(x, &c);
}
bool Contains(const S_CONVEX_HULL* x, const S_VECTOR4& c) {
    return HullContainsPoint(x, &c);
}
bool Contains(const S_AABB* x, const S_VECTOR4& c) {
    return IsPointInsideAabb(x, &c);
}
bool Contains(const S_SEGMENT*, const S_VECTOR4&) {
    return false;
}

S_VECTOR4 Nearest(const S_ORIENTED_BOX* x, const S_VECTOR4& c) {
    S_VECTOR4 q;
    return *CalcOrientedBoxSurfacePoint(x, &q, &c);
}
S_VECTOR4 Nearest(const S_SPHERE* x, const S_VECTOR4& c) {
    S_VECTOR4 q;
    return *CalcSphereSurfacePoint(x, &q, &c);
}
S_VECTOR4 Nearest(const S_CYLINDER* x, const S_VECTOR4& c) {
    S_VECTOR4 q;
    return *CalcCylinderSurfacePoint(x, &q, &c);
}
S_VECTOR4 Nearest(const S_CAPSULE* x, const S_VECTOR4& c) {
    S_VECTOR4 q;
    return *CalcCapsuleSurfacePoint(x, &q, &c);
}
S_VECTOR4 Nearest(const S_TRIANGLE* x, const S_VECTOR4& c) {
    S_VECTOR4 q;
    return *CalcClosestPointOnTriangle(x, &q, &c);
}
S_VECTOR4 Nearest(const S_CONVEX_HULL* x, const S_VECTOR4& c) {
    S_VECTOR4 q;
    return *FindClosestPointOnHull(x, &c, &q, nullptr);
}
S_VECTOR4 Nearest(const S_AABB* x, const S_VECTOR4& c) {
    S_VECTOR4 q;
    return *CalcAabbSurfacePoint(x, &q, &c);
}
S_VECTOR4 Nearest(const S_SEGMENT* x, const S_VECTOR4& c) {
    S_VECTOR4 q;
    return *CalcClosestPointOnSegment(x, &q, &c);
}

S_VECTOR4 Reference(const S_ORIENTED_BOX* x) {
    return x->centre;
}
S_VECTOR4 Reference(const S_SPHERE* x) {
    return x->centre;
}
S_VECTOR4 Reference(const S_CYLINDER* x) {
    return x->centre;
}
S_VECTOR4 Reference(const S_CAPSULE* x) {
    return x->centre;
}
S_VECTOR4 Reference(const S_TRIANGLE* x) {
    return TriangleCentroid(x->p);
}
S_VECTOR4 Reference(const S_CONVEX_HULL* x) {
    return x->placement.r[3];
}
S_VECTOR4 Reference(const S_AABB* x) {
    return Vector4Scale(Vector4Add(x->max, x->min), 0.5f);
}
S_VECTOR4 Reference(const S_SEGMENT* x) {
    return Vector4Scale(Vector4Add(x->start, x->end), 0.5f);
}

template <class T> bool OverlapImpl(const T* x, const S_SPHERE* s) {
    if (Contains(x, s->centre)) {
        return true;
    }
    const S_VECTOR4 q = Nearest(x, s->centre);
    return s->radius * s->radius > Vector3LengthSquared(Vector4Subtract(q, s->centre));
}

template <class T> bool ClosestImpl(S_VECTOR4* pX, S_VECTOR4* pS, const T* x, const S_SPHERE* s) {
    const S_VECTOR4& c = s->centre;
    if (Contains(x, c)) {
        return false;
    }
    const S_VECTOR4 q = Nearest(x, c);
    *pX = q;
    const S_VECTOR4 v = Vector4Subtract(q, c);
    if (!NearZero(v)) {
        *pS = Vector4Add(c, Vector4Scale(v, s->radius / Vector3Length(v)));
    } else {
        const S_VECTOR4 u = Vector4Subtract(Reference(x), c);
        *pS = Vector4Add(c, Vector4Scale(u, s->radius / Vector3Length(u)));
    }
    pX->w = 1.0f;
    pS->w = 1.0f;
    return Vector3LengthSquared(v) > s->radius * s->radius;
}

template <class T>
bool PenetrationImpl(S_VECTOR4* pX, S_VECTOR4* pS, const T* x, const S_SPHERE* s, S_VECTOR4* normal) {
    const S_VECTOR4& c = s->centre;
    const S_VECTOR4 q = Nearest(x, c);
    const bool inside = Contains(x, c);
    S_VECTOR4 v = Vector4Subtract(q, c);
    if (inside) {
        v = Neg(v);
    } else if (Vector3LengthSquared(v) >= s->radius * s->radius) {
        return false;
    }
    if (NearZero(v)) {
        v = Vector4Subtract(Reference(x), c);
        if (NearZero(v)) {
            v = V4(0, 1, 0, 0);
        }
    }
    const float len = Vector3Length(v);
    const S_VECTOR4 u = V4(v.x / len, v.y / len, v.z / len, v.w);
    *pX = WithW(q, 1.0f);
    *pS = WithW(Madd(c, u, s->radius), 1.0f);
    if (normal != nullptr) {
        *normal = V4(-u.x, -u.y, -u.z, 0.0f);
    }
    return true;
}

bool PenetrationTriangle(S_VECTOR4* pT, S_VECTOR4* pS, const S_TRIANGLE* tri, const S_SPHERE* s,
                         S_VECTOR4* normal) {
    const S_VECTOR4& c = s->centre;
    const float dist = Vector3Dot(tri->plane.v, c) + tri->plane.v.w;
    const float r2 = s->radius * s->radius;
    if (dist * dist > r2) {
        return false;
    }
    S_VECTOR4 q;
    CalcClosestPointOnTriangle(tri, &q, &c);
    const S_VECTOR4 v = Vector4Subtract(q, c);
    if (Vector3LengthSquared(v) >= r2) {
        return false;
    }
    S_VECTOR4 u;
    if (NearZero(v)) {
        u = V4(-tri->plane.v.x, -tri->plane.v.y, -tri->plane.v.z, 0.0f);
    } else {
        const float len = Vector3Length(v);
        u = V4(v.x / len, v.y / len, v.z / len, q.w - c.w);
    }
    *pT = WithW(q, 1.0f);
    *pS = WithW(Madd(c, u, s->radius), 1.0f);
    if (normal != nullptr) {
        *normal = V4(-u.x, -u.y, -u.z, 0.0f);
    }
    return true;
}

} // namespace

QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Box, S_ORIENTED_BOX, Sphere, S_SPHERE, ClosestImpl, OverlapImpl,
                                 PenetrationImpl)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Cylinder, S_CYLINDER, Sphere, S_SPHERE, ClosestImpl, OverlapImpl,
                                 PenetrationImpl)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Capsule, S_CAPSULE, Sphere, S_SPHERE, ClosestImpl, OverlapImpl,
                                 PenetrationImpl)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Triangle, S_TRIANGLE, Sphere, S_SPHERE, ClosestImpl, OverlapImpl,
                                 PenetrationTriangle)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Hull, S_CONVEX_HULL, Sphere, S_SPHERE, ClosestImpl, OverlapImpl,
                                 PenetrationImpl)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Aabb, S_AABB, Sphere, S_SPHERE, ClosestImpl, OverlapImpl, PenetrationImpl)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Segment, S_SEGMENT, Sphere, S_SPHERE, ClosestImpl, OverlapImpl,
                                 PenetrationImpl)

bool OverlapSphereSphere(const S_SPHERE* a, const S_SPHERE* b) {
    return OverlapImpl(a, b);
}
bool FindClosestPointsSphereSphere(S_VECTOR4* pa, S_VECTOR4* pb, const S_SPHERE* a, const S_SPHERE* b) {
    return ClosestImpl(pa, pb, a, b);
}
bool FindPenetrationSphereSphere(S_VECTOR4* pa, S_VECTOR4* pb, const S_SPHERE* a, const S_SPHERE* b,
                                 S_VECTOR4* normal) {
    return PenetrationImpl(pa, pb, a, b, normal);
}

int GenerateContactPointsBoxSphere(S_COLLISION_CONTACT_SET* set, const S_ORIENTED_BOX* box,
                                   const S_SPHERE* sphere) {
    S_COLLISION_CONTACT& r = set->records[0];
    S_VECTOR4 qB, qS;
    if (!FindPenetrationBoxSphere(&qB, &qS, box, sphere, &r.normal)) {
        return 0;
    }
    r.pointOnFirst = WithW(qB, 1.0f);
    r.pointOnSecond = WithW(qS, 1.0f);
    const S_VECTOR4 p = WithW(qB, 0.0f);
    FindBoxContactFeature(&r.firstFeature, box, &p, &r.normal);
    SetContactFeatureVertexZero(&r.secondFeature);
    r.firstFeature = TrimVertexFeature(r.firstFeature);
    r.secondFeature = TrimVertexFeature(r.secondFeature);
    return 1;
}

int GenerateContactPointsSphereSphere(S_COLLISION_CONTACT_SET* set, const S_SPHERE* a, const S_SPHERE* b) {
    S_COLLISION_CONTACT& r = set->records[0];
    if (!FindPenetrationSphereSphere(&r.pointOnFirst, &r.pointOnSecond, a, b, &r.normal)) {
        return 0;
    }
    SetContactFeatureVertexZero(&r.firstFeature);
    SetContactFeatureVertexZero(&r.secondFeature);
    r.firstFeature = TrimVertexFeature(r.firstFeature);
    r.secondFeature = TrimVertexFeature(r.secondFeature);
    return 1;
}

namespace {
template <class T, class PenFn, class FeatFn>
int SphereAxisFigureContact(S_COLLISION_CONTACT_SET* set, const S_SPHERE* sphere, const T* x, PenFn pen,
                            FeatFn feat) {
    S_COLLISION_CONTACT& r = set->records[0];
    S_VECTOR4 qX, qS;
    const bool hit = pen(&qX, &qS, x, sphere, &r.normal);
    FlipNormal(&r.normal);
    if (!hit) {
        return 0;
    }
    r.pointOnFirst = WithW(qS, 1.0f);
    r.pointOnSecond = WithW(qX, 1.0f);
    SetContactFeatureVertexZero(&r.firstFeature);
    const S_VECTOR4 p = WithW(qX, 0.0f);
    const S_VECTOR4 d = Neg3(r.normal);
    feat(&r.secondFeature, x, &p, &d);
    r.firstFeature = TrimVertexFeature(r.firstFeature);
    r.secondFeature = TrimVertexFeature(r.secondFeature);
    return 1;
}
} // namespace

int GenerateContactPointsSphereCapsule(S_COLLISION_CONTACT_SET* set, const S_SPHERE* sphere,
                                       const S_CAPSULE* cap) {
    return SphereAxisFigureContact(set, sphere, cap, FindPenetrationCapsuleSphere, FindCapsuleContactFeature);
}

int GenerateContactPointsSphereCylinder(S_COLLISION_CONTACT_SET* set, const S_SPHERE* sphere,
                                        const S_CYLINDER* cyl) {
    return SphereAxisFigureContact(set, sphere, cyl, FindPenetrationCylinderSphere,
                                   FindCylinderContactFeature);
}

bool IsContactRecordConsistent(const S_COLLISION_CONTACT* record) {
    const S_VECTOR4& a = record->pointOnFirst;
    const S_VECTOR4& b = record->pointOnSecond;
    const float e = kCoincident;
    bool differ = false;
    for (int i = 0; i < 3; ++i) {
        if (b[i] < a[i] - e || b[i] > a[i] + e) {
            differ = true;
        }
    }
    if (differ && !(Vector3Dot(Vector4Subtract(a, b), record->normal) > 0.0f)) {
        return false;
    }
    const float l = Vector3LengthSquared(record->normal) - 1.0f;
    return -e < l && l < e;
}

} // namespace qhgl
