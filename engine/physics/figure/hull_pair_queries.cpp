// Convex-hull pair tests and contact points, run by the portal solver in the hull's own frame.
#include "engine/physics/figure/hull_pair_queries.h"

#include "engine/physics/figure/contact_feature.h"
#include "engine/physics/figure/figure_math.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/hull_mesh_figure.h"
#include "engine/physics/figure/hull_support_mapping.h"
#include "engine/physics/figure/pair_entry_points.h"
#include "engine/physics/figure/portal_solver.h"
#include "engine/physics/figure/segment_pair_queries.h"

namespace qhgl {

using namespace fig;

namespace {

// Partner copies moved into the hull frame, with their adaptors.
struct S_BOX_PARTNER {
    S_ORIENTED_BOX copy;
    CBoxSupportMapping mapping;
    S_BOX_PARTNER(const S_ORIENTED_BOX* p, const S_MATRIX& inv) : copy(*p), mapping(&copy) {
        TransformOrientedBox(&copy, &inv);
    }
};
struct S_SPHERE_PARTNER {
    S_SPHERE copy;
    CSphereSupportMapping mapping;
    S_SPHERE_PARTNER(const S_SPHERE* p, const S_MATRIX& inv) : copy(*p), mapping(&copy) {
        TransformSphere(&copy, &inv);
    }
};
struct S_CYLINDER_PARTNER {
    S_CYLINDER copy;
    CCylinderSupportMapping mapping;
    S_CYLINDER_PARTNER(const S_CYLINDER* p, const S_MATRIX& inv) : copy(*p), mapping(&copy) {
        TransformCylinder(&copy, &inv);
    }
};
struct S_CAPSULE_PARTNER {
    S_CAPSULE copy;
    CCapsuleSupportMapping mapping;
    S_CAPSULE_PARTNER(const S_CAPSULE* p, const S_MATRIX& inv) : copy(*p), mapping(&copy) {
        TransformCapsule(&copy, &inv);
    }
};
struct S_SEGMENT_PARTNER {
    S_SEGMENT copy;
    CSegmentSupportMapping mapping;
    S_SEGMENT_PARTNER(const S_SEGMENT* p, const S_MATRIX& inv) : copy(*p), mapping(&copy) {
        TransformSegment(&copy, &inv);
    }
};
struct S_TRIANGLE_PARTNER {
    S_TRIANGLE copy;
    CTriangleSupportMapping mapping;
    S_TRIANGLE_PARTNER(const S_TRIANGLE* p, const S_MATRIX& inv) : copy(*p), mapping(&copy) {
        TransformTriangle(&copy, &inv);
    }
};
struct S_HULL_PARTNER {
    S_CONVEX_HULL copy;
    CHullSupportMapping mapping;
    S_HULL_PARTNER(const S_CONVEX_HULL* p, const S_MATRIX& inv) : copy(*p), mapping(&copy) {
        copy.placement = MatrixMultiply(p->placement, &inv);
    }
};

S_VECTOR4 ToWorldPoint(const S_VECTOR4& p, const S_CONVEX_HULL* hull) {
    return Vector4Transform(WithW(p, 1.0f), &hull->placement);
}

S_VECTOR4 ToWorldNormal(const S_VECTOR4& n, const S_CONVEX_HULL* hull) {
    S_VECTOR4 r;
    RotateHullDirection(hull, &r, &n);
    const float len = Vector3Length(r);
    // Normals carry w = 0 whatever the solver's lanes held (the touching case subtracts point w lanes).
    return V4(r.x / len, r.y / len, r.z / len, 0.0f);
}

template <class Partner, class T>
bool RunClosest(S_VECTOR4* pX, S_VECTOR4* pH, const T* x, const S_CONVEX_HULL* hull) {
    const S_MATRIX inv = InversePlacementOrIdentity(hull->placement);
    Partner partner(x, inv);
    CLocalHullSupportMapping local(hull->data);
    CPortalSolver s{};
    s.Initialize(&partner.mapping, &local);
    if (!s.ClosestPoints()) {
        return false;
    }
    *pX = ToWorldPoint(s.m_result[0], hull);
    *pH = ToWorldPoint(s.m_result[1], hull);
    return true;
}

template <class Partner, class T>
bool RunPenetration(S_VECTOR4* pX, S_VECTOR4* pH, const T* x, const S_CONVEX_HULL* hull, S_VECTOR4* normal) {
    const S_MATRIX inv = InversePlacementOrIdentity(hull->placement);
    Partner partner(x, inv);
    CLocalHullSupportMapping local(hull->data);
    CPortalSolver s{};
    s.Initialize(&partner.mapping, &local);
    if (!s.Penetrate(normal)) {
        return false;
    }
    *pX = ToWorldPoint(s.m_result[0], hull);
    *pH = ToWorldPoint(s.m_result[1], hull);
    if (normal != nullptr) {
        *normal = ToWorldNormal(*normal, hull);
    }
    return true;
}

template <class Partner, class T> bool RunOverlap(const T* x, const S_CONVEX_HULL* hull) {
    const S_MATRIX inv = InversePlacementOrIdentity(hull->placement);
    Partner partner(x, inv);
    CLocalHullSupportMapping local(hull->data);
    CPortalSolver s{};
    s.Initialize(&partner.mapping, &local);
    return s.Intersect();
}

} // namespace

// ---- partners run by the common steps ----

bool FindClosestPointsBoxHull(S_VECTOR4* pX, S_VECTOR4* pH, const S_ORIENTED_BOX* x,
                              const S_CONVEX_HULL* hull) {
    return RunClosest<S_BOX_PARTNER>(pX, pH, x, hull);
}
bool FindPenetrationBoxHull(S_VECTOR4* pX, S_VECTOR4* pH, const S_ORIENTED_BOX* x, const S_CONVEX_HULL* hull,
                            S_VECTOR4* normal) {
    return RunPenetration<S_BOX_PARTNER>(pX, pH, x, hull, normal);
}
bool OverlapBoxHull(const S_ORIENTED_BOX* x, const S_CONVEX_HULL* hull) {
    return RunOverlap<S_BOX_PARTNER>(x, hull);
}

bool FindClosestPointsCylinderHull(S_VECTOR4* pX, S_VECTOR4* pH, const S_CYLINDER* x,
                                   const S_CONVEX_HULL* hull) {
    return RunClosest<S_CYLINDER_PARTNER>(pX, pH, x, hull);
}
bool FindPenetrationCylinderHull(S_VECTOR4* pX, S_VECTOR4* pH, const S_CYLINDER* x, const S_CONVEX_HULL* hull,
                                 S_VECTOR4* normal) {
    return RunPenetration<S_CYLINDER_PARTNER>(pX, pH, x, hull, normal);
}
bool OverlapCylinderHull(const S_CYLINDER* x, const S_CONVEX_HULL* hull) {
    return RunOverlap<S_CYLINDER_PARTNER>(x, hull);
}

bool FindClosestPointsSegmentHull(S_VECTOR4* pX, S_VECTOR4* pH, const S_SEGMENT* x,
                                  const S_CONVEX_HULL* hull) {
    return RunClosest<S_SEGMENT_PARTNER>(pX, pH, x, hull);
}
bool FindPenetrationSegmentHull(S_VECTOR4* pX, S_VECTOR4* pH, const S_SEGMENT* x, const S_CONVEX_HULL* hull,
                                S_VECTOR4* normal) {
    return RunPenetration<S_SEGMENT_PARTNER>(pX, pH, x, hull, normal);
}
bool OverlapSegmentHull(const S_SEGMENT* x, const S_CONVEX_HULL* hull) {
    return RunOverlap<S_SEGMENT_PARTNER>(x, hull);
}

bool FindClosestPointsTriangleHull(S_VECTOR4* pX, S_VECTOR4* pH, const S_TRIANGLE* x,
                                   const S_CONVEX_HULL* hull) {
    return RunClosest<S_TRIANGLE_PARTNER>(pX, pH, x, hull);
}
bool FindPenetrationTriangleHull(S_VECTOR4* pX, S_VECTOR4* pH, const S_TRIANGLE* x, const S_CONVEX_HULL* hull,
                                 S_VECTOR4* normal) {
    return RunPenetration<S_TRIANGLE_PARTNER>(pX, pH, x, hull, normal);
}
bool OverlapTriangleHull(const S_TRIANGLE* x, const S_CONVEX_HULL* hull) {
    return RunOverlap<S_TRIANGLE_PARTNER>(x, hull);
}

bool FindClosestPointsHullHull(S_VECTOR4* pa, S_VECTOR4* pb, const S_CONVEX_HULL* a, const S_CONVEX_HULL* b) {
    return RunClosest<S_HULL_PARTNER>(pa, pb, a, b);
}
bool FindPenetrationHullHull(S_VECTOR4* pa, S_VECTOR4* pb, const S_CONVEX_HULL* a, const S_CONVEX_HULL* b,
                             S_VECTOR4* normal) {
    return RunPenetration<S_HULL_PARTNER>(pa, pb, a, b, normal);
}
bool OverlapHullHull(const S_CONVEX_HULL* a, const S_CONVEX_HULL* b) {
    return RunOverlap<S_HULL_PARTNER>(a, b);
}

bool FindClosestPointsAabbHull(S_VECTOR4* pX, S_VECTOR4* pH, const S_AABB* x, const S_CONVEX_HULL* hull) {
    S_ORIENTED_BOX box{};
    MakeOrientedBoxFromAabb(x, &box);
    return FindClosestPointsBoxHull(pX, pH, &box, hull);
}
bool FindPenetrationAabbHull(S_VECTOR4* pX, S_VECTOR4* pH, const S_AABB* x, const S_CONVEX_HULL* hull,
                             S_VECTOR4* normal) {
    S_ORIENTED_BOX box{};
    MakeOrientedBoxFromAabb(x, &box);
    return FindPenetrationBoxHull(pX, pH, &box, hull, normal);
}
bool OverlapAabbHull(const S_AABB* x, const S_CONVEX_HULL* hull) {
    S_ORIENTED_BOX box{};
    MakeOrientedBoxFromAabb(x, &box);
    return OverlapBoxHull(&box, hull);
}

// ---- capsule: axis-segment shortcuts ----

bool FindClosestPointsCapsuleHull(S_VECTOR4* pX, S_VECTOR4* pH, const S_CAPSULE* x,
                                  const S_CONVEX_HULL* hull) {
    S_SEGMENT axis;
    GetAxisSegment(x, &axis);
    S_VECTOR4 s, h;
    if (!FindClosestPointsSegmentHull(&s, &h, &axis, hull)) {
        return false;
    }
    const S_VECTOR4 d = Vector4Subtract(h, s);
    if (Vector3LengthSquared(d) - x->radius * x->radius < kParallel) {
        return false;
    }
    const float len = Vector3Length(d);
    const S_VECTOR4 n = V4(d.x / len, d.y / len, d.z / len, d.w);
    *pX = Madd(s, n, x->radius);
    *pH = h;
    return true;
}

bool OverlapCapsuleHull(const S_CAPSULE* x, const S_CONVEX_HULL* hull) {
    S_SEGMENT axis;
    GetAxisSegment(x, &axis);
    S_VECTOR4 s, h;
    if (!FindClosestPointsSegmentHull(&s, &h, &axis, hull)) {
        return true;
    }
    return Vector3LengthSquared(Vector4Subtract(h, s)) - x->radius * x->radius < kParallel;
}

bool FindPenetrationCapsuleHull(S_VECTOR4* pX, S_VECTOR4* pH, const S_CAPSULE* x, const S_CONVEX_HULL* hull,
                                S_VECTOR4* normal) {
    S_SEGMENT axis;
    GetAxisSegment(x, &axis);
    const float r = x->radius;
    S_VECTOR4 s, h;
    if (FindPenetrationSegmentHull(&s, &h, &axis, hull, nullptr) && !ArePointsWithin(&s, &h, kCoincident)) {
        const S_VECTOR4 d = Vector4Subtract(s, h);
        const float len = Vector3Length(d);
        const S_VECTOR4 n = V4(d.x / len, d.y / len, d.z / len, s.w - h.w);
        *pX = Madd(s, n, r);
        *pH = h;
        if (normal != nullptr) {
            *normal = n;
        }
        return true;
    }
    if (FindClosestPointsSegmentHull(&s, &h, &axis, hull) && !ArePointsWithin(&s, &h, kCoincident)) {
        const S_VECTOR4 d = Vector4Subtract(h, s);
        if (Vector3LengthSquared(d) - r * r >= kParallel) {
            return false;
        }
        const float len = Vector3Length(d);
        const S_VECTOR4 n = V4(d.x / len, d.y / len, d.z / len, d.w);
        *pX = Madd(s, n, r);
        *pH = h;
        if (normal != nullptr) {
            *normal = n;
        }
        return true;
    }
    return RunPenetration<S_CAPSULE_PARTNER>(pX, pH, x, hull, normal);
}

// ---- swapped entries ----

QH_PAIR_ENTRY_POINTS_MIRRORED(Hull, S_CONVEX_HULL, Box, S_ORIENTED_BOX, WithFlippedNormal)
QH_PAIR_ENTRY_POINTS_MIRRORED(Hull, S_CONVEX_HULL, Cylinder, S_CYLINDER, WithFlippedNormal)
QH_PAIR_ENTRY_POINTS_MIRRORED(Hull, S_CONVEX_HULL, Capsule, S_CAPSULE, WithFlippedNormal)
QH_PAIR_ENTRY_POINTS_MIRRORED(Hull, S_CONVEX_HULL, Segment, S_SEGMENT, WithFlippedNormal)
QH_PAIR_ENTRY_POINTS_MIRRORED(Hull, S_CONVEX_HULL, Triangle, S_TRIANGLE, WithFlippedNormal)
QH_PAIR_ENTRY_POINTS_MIRRORED(Hull, S_CONVEX_HULL, Aabb, S_AABB, WithFlippedNormal)

// ---- contact points ----

ContactFeatureId MakeHullFeatureFromSlots(const CConvexHullData* data, std::int32_t a, std::int32_t b,
                                          std::int32_t c) {
    auto vertex = [](std::int32_t v) {
        return E_CONTACT_FEATURE_VERTEX | ((std::uint64_t(v) & 0x3FFFu) << 8);
    };
    auto edge = [](std::int32_t v0, std::int32_t v1) {
        return E_CONTACT_FEATURE_EDGE | ((std::uint64_t(v0) & 0x3FFFu) << 8) |
               ((std::uint64_t(v1) & 0x7FFFu) << 22);
    };
    if (b == a || b < 0) {
        if (c == b || c < 0) {
            return vertex(a);
        }
        return edge(a, c);
    }
    if (c < 0 || c == a || c == b) {
        return edge(a, b);
    }
    std::int32_t f0 = a, f1 = b, f2 = c;
    if (b < a && b < c) {
        f0 = b;
        f1 = c;
        f2 = a;
    } else if (c < a && c < b) {
        f0 = c;
        f1 = a;
        f2 = b;
    }
    const std::uint32_t count = data->Header().vertexCount;
    if (a < 0 || static_cast<std::uint32_t>(f0) >= count || static_cast<std::uint32_t>(f1) >= count ||
        static_cast<std::uint32_t>(f2) >= count) {
        return vertex(a < 0 ? 0 : a);
    }
    const S_VECTOR4 p0 = WithW(*data->Vertex(f0), 0.0f), p1 = WithW(*data->Vertex(f1), 0.0f),
                    p2 = WithW(*data->Vertex(f2), 0.0f);
    if (!IsTriangleNonDegenerate(&p0, &p1, &p2)) {
        const float l01 = Vector3Length(Vector4Subtract(p1, p0)),
                    l12 = Vector3Length(Vector4Subtract(p2, p1)),
                    l02 = Vector3Length(Vector4Subtract(p2, p0));
        if (l12 > l01 && l12 > l02) {
            return edge(f1, f2);
        }
        if (l02 > l01) {
            return edge(f0, f2);
        }
        return edge(f0, f1);
    }
    return E_CONTACT_FEATURE_TRIANGLE_VERTICES | (std::uint64_t(std::uint16_t(f0)) << 8) |
           (std::uint64_t(std::uint16_t(f1)) << 24) | (std::uint64_t(std::uint16_t(f2)) << 40);
}

namespace {

template <class Partner, class T, class FirstFeature>
int GenerateHullContact(S_COLLISION_CONTACT_SET* set, const T* x, const S_CONVEX_HULL* hull,
                        FirstFeature first) {
    const S_MATRIX inv = InversePlacementOrIdentity(hull->placement);
    Partner partner(x, inv);
    CLocalHullSupportMapping local(hull->data);
    CPortalSolver s{};
    s.Initialize(&partner.mapping, &local);
    S_COLLISION_CONTACT& r = set->records[0];
    if (!s.Penetrate(&r.normal)) {
        return 0;
    }
    r.pointOnFirst = ToWorldPoint(s.m_result[0], hull);
    r.pointOnSecond = ToWorldPoint(s.m_result[1], hull);
    r.normal = ToWorldNormal(r.normal, hull);
    first(&r.firstFeature, x, r.pointOnFirst, r.normal, s);
    r.secondFeature = MakeHullFeatureFromSlots(hull->data, s.m_feature2[1], s.m_feature2[2], s.m_feature2[3]);
    r.firstFeature = TrimVertexFeature(r.firstFeature);
    set->count = 1;
    return 1;
}

template <class Gen, class T>
int Swapped(S_COLLISION_CONTACT_SET* set, const S_CONVEX_HULL* hull, const T* x, Gen gen) {
    const int n = gen(set, x, hull);
    for (int i = 0; i < n; ++i) {
        FlipCollisionContact(&set->records[i]);
    }
    return n;
}

} // namespace

int GenerateContactPointsBoxHull(S_COLLISION_CONTACT_SET* set, const S_ORIENTED_BOX* x,
                                 const S_CONVEX_HULL* hull) {
    return GenerateHullContact<S_BOX_PARTNER>(set, x, hull,
                                              [](ContactFeatureId* w, const S_ORIENTED_BOX* b, S_VECTOR4 p,
                                                 const S_VECTOR4& n, const CPortalSolver&) {
                                                  p.w = 0.0f;
                                                  FindBoxContactFeature(w, b, &p, &n);
                                              });
}

int GenerateContactPointsSphereHull(S_COLLISION_CONTACT_SET* set, const S_SPHERE* x,
                                    const S_CONVEX_HULL* hull) {
    return GenerateHullContact<S_SPHERE_PARTNER>(
        set, x, hull,
        [](ContactFeatureId* w, const S_SPHERE*, S_VECTOR4, const S_VECTOR4&, const CPortalSolver&) {
            SetContactFeatureVertexZero(w);
        });
}

int GenerateContactPointsCylinderHull(S_COLLISION_CONTACT_SET* set, const S_CYLINDER* x,
                                      const S_CONVEX_HULL* hull) {
    return GenerateHullContact<S_CYLINDER_PARTNER>(
        set, x, hull,
        [](ContactFeatureId* w, const S_CYLINDER* c, S_VECTOR4 p, const S_VECTOR4& n, const CPortalSolver&) {
            p.w = 0.0f;
            FindCylinderContactFeature(w, c, &p, &n);
        });
}

int GenerateContactPointsCapsuleHull(S_COLLISION_CONTACT_SET* set, const S_CAPSULE* x,
                                     const S_CONVEX_HULL* hull) {
    return GenerateHullContact<S_CAPSULE_PARTNER>(
        set, x, hull,
        [](ContactFeatureId* w, const S_CAPSULE* c, S_VECTOR4 p, const S_VECTOR4& n, const CPortalSolver&) {
            p.w = 0.0f;
            FindCapsuleContactFeature(w, c, &p, &n);
        });
}

int GenerateContactPointsTriangleHull(S_COLLISION_CONTACT_SET* set, const S_TRIANGLE* x,
                                      const S_CONVEX_HULL* hull) {
    return GenerateHullContact<S_TRIANGLE_PARTNER>(
        set, x, hull,
        [](ContactFeatureId* w, const S_TRIANGLE*, S_VECTOR4, const S_VECTOR4&, const CPortalSolver&) {
            SetContactFeatureFaceZero(w);
        });
}

int GenerateContactPointsHullHull(S_COLLISION_CONTACT_SET* set, const S_CONVEX_HULL* a,
                                  const S_CONVEX_HULL* b) {
    return GenerateHullContact<S_HULL_PARTNER>(
        set, a, b,
        [](ContactFeatureId* w, const S_CONVEX_HULL* h, S_VECTOR4, const S_VECTOR4&, const CPortalSolver& s) {
            *w = MakeHullFeatureFromSlots(h->data, s.m_feature1[1], s.m_feature1[3], s.m_feature1[2]);
        });
}

int GenerateContactPointsHullBox(S_COLLISION_CONTACT_SET* set, const S_CONVEX_HULL* hull,
                                 const S_ORIENTED_BOX* x) {
    return Swapped(set, hull, x, GenerateContactPointsBoxHull);
}
int GenerateContactPointsHullSphere(S_COLLISION_CONTACT_SET* set, const S_CONVEX_HULL* hull,
                                    const S_SPHERE* x) {
    return Swapped(set, hull, x, GenerateContactPointsSphereHull);
}
int GenerateContactPointsHullCylinder(S_COLLISION_CONTACT_SET* set, const S_CONVEX_HULL* hull,
                                      const S_CYLINDER* x) {
    return Swapped(set, hull, x, GenerateContactPointsCylinderHull);
}
int GenerateContactPointsHullCapsule(S_COLLISION_CONTACT_SET* set, const S_CONVEX_HULL* hull,
                                     const S_CAPSULE* x) {
    return Swapped(set, hull, x, GenerateContactPointsCapsuleHull);
}
int GenerateContactPointsHullTriangle(S_COLLISION_CONTACT_SET* set, const S_CONVEX_HULL* hull,
                                      const S_TRIANGLE* x) {
    return Swapped(set, hull, x, GenerateContactPointsTriangleHull);
}

} // namespace qhgl
