// Figure-versus-mesh contact collection, capsule sweeps and push-outs, and mesh point queries.
#include "engine/physics/figure/mesh_contacts.h"

#include <cmath>

#include "engine/physics/figure/box_pair_queries.h"
#include "engine/physics/figure/figure_closest.h"
#include "engine/physics/figure/figure_math.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/figure_pair_queries.h"
#include "engine/physics/figure/half_space_pair_queries.h"
#include "engine/physics/figure/hull_mesh_figure.h"
#include "engine/physics/figure/hull_pair_queries.h"
#include "engine/physics/figure/sphere_pair_queries.h"
#include "engine/physics/figure/triangle_pair_queries.h"

namespace qhgl {

using namespace fig;

void PushMeshContact(S_MESH_CONTACT_LIST* list, const S_TRIANGLE* tri, const S_VECTOR4* pointOnFigure,
                     const S_VECTOR4* pointOnTriangle) {
    list->count = list->count + 1 < kMeshContactCapacity ? list->count + 1 : kMeshContactCapacity;
    S_MESH_CONTACT& r = list->records[list->count - 1];
    r.triangle = *tri;
    r.pointOnFigure = WithW(*pointOnFigure, 0.0f);
    r.pointOnTriangle = WithW(*pointOnTriangle, 0.0f);
}

S_CONVEX_HULL* TransformHullFigureToFrame(const S_MATRIX* frameInverse, S_CONVEX_HULL* out,
                                          const S_CONVEX_HULL* hull) {
    *out = *hull;
    out->placement = MatrixMultiply(hull->placement, frameInverse);
    return out;
}

namespace {

// Per query figure: into the mesh frame, its query box, the triangle test and the plane refinement.
struct S_AABB_MEMBER {
    using T = S_AABB;
    static void ToLocal(const T* in, const S_MATRIX& inv, T* out) {
        // Corners taken as points; the local box is re-sorted so it stays a box under any placement.
        const S_VECTOR4 a = TransformPoint(in->max, inv), b = TransformPoint(in->min, inv);
        out->max = Max3(a, b);
        out->min = Min3(a, b);
    }
    static S_AABB Box(const T* f) { return *f; }
    static bool Penetrate(S_VECTOR4* pf, S_VECTOR4* pt, const T* f, const S_TRIANGLE* t) {
        return FindPenetrationAabbTriangle(pf, pt, f, t, nullptr);
    }
    static void Plane(S_VECTOR4* pf, S_VECTOR4* pt, const T* f, const S_PLANE* p) {
        FindPenetrationAabbHalfSpace(pf, pt, f, p, nullptr);
    }
};
struct S_BOX_MEMBER {
    using T = S_ORIENTED_BOX;
    static void ToLocal(const T* in, const S_MATRIX& inv, T* out) {
        *out = *in;
        TransformOrientedBox(out, &inv);
    }
    static S_AABB Box(const T* f) {
        S_AABB b{};
        return *CalcOrientedBoxAabb(f, &b);
    }
    static bool Penetrate(S_VECTOR4* pf, S_VECTOR4* pt, const T* f, const S_TRIANGLE* t) {
        return FindPenetrationBoxTriangle(pf, pt, f, t, nullptr);
    }
    static void Plane(S_VECTOR4* pf, S_VECTOR4* pt, const T* f, const S_PLANE* p) {
        FindPenetrationBoxHalfSpace(pf, pt, f, p, nullptr);
    }
};
struct S_CAPSULE_MEMBER {
    using T = S_CAPSULE;
    static void ToLocal(const T* in, const S_MATRIX& inv, T* out) {
        *out = *in;
        TransformCapsule(out, &inv);
    }
    static S_AABB Box(const T* f) {
        S_AABB b{};
        return *CalcCapsuleAabb(f, &b);
    }
    static bool Penetrate(S_VECTOR4* pf, S_VECTOR4* pt, const T* f, const S_TRIANGLE* t) {
        return FindPenetrationCapsuleTriangle(pf, pt, f, t, nullptr);
    }
    static void Plane(S_VECTOR4* pf, S_VECTOR4* pt, const T* f, const S_PLANE* p) {
        FindPenetrationCapsuleHalfSpace(pf, pt, f, p, nullptr);
    }
};
struct S_CYLINDER_MEMBER {
    using T = S_CYLINDER;
    static void ToLocal(const T* in, const S_MATRIX& inv, T* out) {
        *out = *in;
        TransformCylinder(out, &inv);
    }
    static S_AABB Box(const T* f) {
        S_AABB b{};
        return *CalcCylinderAabb(f, &b);
    }
    static bool Penetrate(S_VECTOR4* pf, S_VECTOR4* pt, const T* f, const S_TRIANGLE* t) {
        return FindPenetrationCylinderTriangle(pf, pt, f, t, nullptr);
    }
    static void Plane(S_VECTOR4* pf, S_VECTOR4* pt, const T* f, const S_PLANE* p) {
        FindPenetrationCylinderHalfSpace(pf, pt, f, p, nullptr);
    }
};
struct S_HULL_MEMBER {
    using T = S_CONVEX_HULL;
    static void ToLocal(const T* in, const S_MATRIX& inv, T* out) {
        TransformHullFigureToFrame(&inv, out, in);
    }
    static S_AABB Box(const T* f) {
        S_AABB b{};
        return *CalcHullFigureWorldAabb(f, &b);
    }
    static bool Penetrate(S_VECTOR4* pf, S_VECTOR4* pt, const T* f, const S_TRIANGLE* t) {
        return FindPenetrationHullTriangle(pf, pt, f, t, nullptr);
    }
    static void Plane(S_VECTOR4* pf, S_VECTOR4* pt, const T* f, const S_PLANE* p) {
        FindPenetrationHullHalfSpace(pf, pt, f, p, nullptr);
    }
};
struct S_SEGMENT_MEMBER {
    using T = S_SEGMENT;
    static void ToLocal(const T* in, const S_MATRIX& inv, T* out) {
        *out = *in;
        TransformSegment(out, &inv);
    }
    static S_AABB Box(const T* f) {
        S_AABB b{};
        return *CalcSegmentAabb(f, &b);
    }
    static bool Penetrate(S_VECTOR4* pf, S_VECTOR4* pt, const T* f, const S_TRIANGLE* t) {
        return FindPenetrationSegmentTriangle(pf, pt, f, t, nullptr);
    }
    static void Plane(S_VECTOR4* pf, S_VECTOR4* pt, const T* f, const S_PLANE* p) {
        FindPenetrationSegmentHalfSpace(pf, pt, f, p, nullptr);
    }
};
struct S_SPHERE_MEMBER {
    using T = S_SPHERE;
    static void ToLocal(const T* in, const S_MATRIX& inv, T* out) {
        *out = *in;
        TransformSphere(out, &inv);
    }
    static S_AABB Box(const T* f) {
        S_AABB b{};
        return *CalcSphereAabb(f, &b);
    }
    static bool Penetrate(S_VECTOR4* pf, S_VECTOR4* pt, const T* f, const S_TRIANGLE* t) {
        return FindPenetrationSphereTriangle(pf, pt, f, t, nullptr);
    }
    static void Plane(S_VECTOR4* pf, S_VECTOR4* pt, const T* f, const S_PLANE* p) {
        FindPenetrationSphereHalfSpace(pf, pt, f, p, nullptr);
    }
};
struct S_TRIANGLE_MEMBER {
    using T = S_TRIANGLE;
    static void ToLocal(const T* in, const S_MATRIX& inv, T* out) {
        *out = *in;
        TransformTriangle(out, &inv);
    }
    static S_AABB Box(const T* f) {
        S_AABB b{};
        return *CalcTriangleAabb(f, &b);
    }
    static bool Penetrate(S_VECTOR4* pf, S_VECTOR4* pt, const T* f, const S_TRIANGLE* t) {
        return FindPenetrationTriangleTriangle(pf, pt, f, t, nullptr);
    }
    static void Plane(S_VECTOR4* pf, S_VECTOR4* pt, const T* f, const S_PLANE* p) {
        FindPenetrationTriangleHalfSpace(pf, pt, f, p, nullptr);
    }
};

template <class M>
void AddMeshTriangleContact(const typename M::T* fig, S_MESH_CONTACT_LIST* list, const S_TRIANGLE* tri) {
    S_VECTOR4 pf, pt;
    if (!M::Penetrate(&pf, &pt, fig, tri)) {
        return;
    }
    const S_VECTOR4 d = Normalize3(Vector4Subtract(pf, pt));
    const S_VECTOR4& n = tri->plane.v;
    if (std::fabs(d.x - n.x) <= kCoincident && std::fabs(d.y - n.y) <= kCoincident &&
        std::fabs(d.z - n.z) <= kCoincident) {
        M::Plane(&pf, &pt, fig, &tri->plane);
    }
    PushMeshContact(list, tri, &pf, &pt);
}

template <class M>
void VisitMeshLeafTriangles(const S_TRIANGLE_MESH* mesh, const typename M::T* fig, S_MESH_CONTACT_LIST* list,
                            const S_MESH_NODE* leaf) {
    for (std::uint32_t t = leaf->firstTriangle; t < leaf->firstTriangle + leaf->triangleCount; ++t) {
        S_TRIANGLE tri;
        GetMeshTriangle(mesh->data, t, &tri, mesh->flip != 0);
        AddMeshTriangleContact<M>(fig, list, &tri);
    }
}

template <class M>
void WalkMeshTreeForContacts(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, const typename M::T* fig,
                             S_MESH_CONTACT_LIST* list, const S_AABB& queryBox) {
    const S_MESH_NODE* remembered[8];
    int count = 0;
    for (std::uint32_t i = 0; i < node->childCount; ++i) {
        const S_MESH_NODE* child = mesh->data->Child(node, i);
        if (child->childCount == 0) {
            VisitMeshLeafTriangles<M>(mesh, fig, list, child);
        } else {
            const S_AABB box{child->max, child->min};
            if (OverlapAabb(&queryBox, &box)) {
                remembered[count++] = child;
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        WalkMeshTreeForContacts<M>(mesh, remembered[i], fig, list, queryBox);
    }
}

template <class M>
void GatherMeshContacts(const S_TRIANGLE_MESH* mesh, const typename M::T* local, const S_AABB& queryBox,
                        S_MESH_CONTACT_LIST* list) {
    const S_MESH_NODE* root = mesh->data->Root();
    if (root->childCount == 0) {
        VisitMeshLeafTriangles<M>(mesh, local, list, root);
        return;
    }
    const S_AABB rootBox{root->max, root->min};
    if (OverlapAabb(&queryBox, &rootBox)) {
        WalkMeshTreeForContacts<M>(mesh, root, local, list, queryBox);
    }
}

int FinishMeshContacts(const S_TRIANGLE_MESH* mesh, const S_MESH_CONTACT_LIST* list, S_MESH_CONTACT* out,
                       std::uint64_t capacity) {
    const std::uint64_t n = list->count < capacity ? list->count : capacity;
    for (std::uint64_t i = 0; i < n; ++i) {
        const S_MESH_CONTACT& r = list->records[i];
        S_MESH_CONTACT& o = out[i];
        for (int k = 0; k < 3; ++k) {
            o.triangle.p[k] = TransformPoint(r.triangle.p[k], mesh->placement, 0.0f);
        }
        UpdateTrianglePlane(&o.triangle);
        o.pointOnFigure = TransformPoint(r.pointOnFigure, mesh->placement, 0.0f);
        o.pointOnTriangle = TransformPoint(r.pointOnTriangle, mesh->placement, 0.0f);
    }
    return static_cast<int>(n);
}

// The whole query state in one stack record (the 6 KB contact list included): nothing is allocated.
template <class M> struct S_MESH_CONTACT_QUERY {
    typename M::T figure; // in the mesh's local frame
    S_MESH_CONTACT_LIST list;
    S_AABB queryBox;
    const S_TRIANGLE_MESH* mesh;
    std::uint64_t capacity;
};

template <class M>
void BeginMeshContactQuery(S_MESH_CONTACT_QUERY<M>* q, const typename M::T* fig, const S_TRIANGLE_MESH* mesh,
                           std::uint64_t capacity) {
    q->list.count = 0;
    q->mesh = mesh;
    q->capacity = capacity;
    q->figure = typename M::T{};
    M::ToLocal(fig, InversePlacementOrIdentity(mesh->placement), &q->figure);
    q->queryBox = M::Box(&q->figure);
}

template <class M>
int CollectMeshContacts(const S_TRIANGLE_MESH* mesh, S_MESH_CONTACT* out, const typename M::T* fig,
                        std::uint64_t capacity) {
    S_MESH_CONTACT_QUERY<M> q;
    BeginMeshContactQuery<M>(&q, fig, mesh, capacity);
    GatherMeshContacts<M>(mesh, &q.figure, q.queryBox, &q.list);
    return FinishMeshContacts(mesh, &q.list, out, q.capacity);
}

} // namespace

int CollectMeshContactsAabb(const S_TRIANGLE_MESH* mesh, S_MESH_CONTACT* out, const S_AABB* fig,
                            std::uint64_t capacity) {
    return CollectMeshContacts<S_AABB_MEMBER>(mesh, out, fig, capacity);
}
int CollectMeshContactsBox(const S_TRIANGLE_MESH* mesh, S_MESH_CONTACT* out, const S_ORIENTED_BOX* fig,
                           std::uint64_t capacity) {
    return CollectMeshContacts<S_BOX_MEMBER>(mesh, out, fig, capacity);
}
int CollectMeshContactsCapsule(const S_TRIANGLE_MESH* mesh, S_MESH_CONTACT* out, const S_CAPSULE* fig,
                               std::uint64_t capacity) {
    return CollectMeshContacts<S_CAPSULE_MEMBER>(mesh, out, fig, capacity);
}
int CollectMeshContactsCylinder(const S_TRIANGLE_MESH* mesh, S_MESH_CONTACT* out, const S_CYLINDER* fig,
                                std::uint64_t capacity) {
    return CollectMeshContacts<S_CYLINDER_MEMBER>(mesh, out, fig, capacity);
}
int CollectMeshContactsHull(const S_TRIANGLE_MESH* mesh, S_MESH_CONTACT* out, const S_CONVEX_HULL* fig,
                            std::uint64_t capacity) {
    return CollectMeshContacts<S_HULL_MEMBER>(mesh, out, fig, capacity);
}
int CollectMeshContactsSegment(const S_TRIANGLE_MESH* mesh, S_MESH_CONTACT* out, const S_SEGMENT* fig,
                               std::uint64_t capacity) {
    return CollectMeshContacts<S_SEGMENT_MEMBER>(mesh, out, fig, capacity);
}
int CollectMeshContactsSphere(const S_TRIANGLE_MESH* mesh, S_MESH_CONTACT* out, const S_SPHERE* fig,
                              std::uint64_t capacity) {
    return CollectMeshContacts<S_SPHERE_MEMBER>(mesh, out, fig, capacity);
}
int CollectMeshContactsTriangle(const S_TRIANGLE_MESH* mesh, S_MESH_CONTACT* out, const S_TRIANGLE* fig,
                                std::uint64_t capacity) {
    return CollectMeshContacts<S_TRIANGLE_MEMBER>(mesh, out, fig, capacity);
}

// ---- capsule sweep and push-outs ----

namespace {
S_VECTOR4 AxisPointNearest(const S_CAPSULE* cap, const S_VECTOR4& p) {
    S_SEGMENT axis;
    GetAxisSegment(cap, &axis);
    S_VECTOR4 a;
    CalcClosestPointOnSegment(&axis, &a, &p);
    return a;
}
} // namespace

bool SweepCapsuleAgainstTriangle(const S_CAPSULE* start, const S_VECTOR4* m, float* time, S_VECTOR4* normal,
                                 const S_TRIANGLE* tri) {
    constexpr int kStepCap = 5;
    S_CAPSULE cap = *start;
    const float r = cap.radius;
    float t = 0.0f;
    S_VECTOR4 pc{}, pt{};
    const float mLen = Vector3Length(*m);
    for (int steps = 0; steps < kStepCap; ++steps) {
        if (!FindClosestPointsCapsuleTriangle(&pc, &pt, &cap, tri)) {
            FindPenetrationCapsuleTriangle(&pc, &pt, &cap, tri, nullptr);
            break;
        }
        const S_VECTOR4 g = Vector4Subtract(pt, pc);
        const float dist = Vector3Length(g);
        if (dist < r * kCoincident) {
            break;
        }
        const float speed = Vector3Dot(Vector4Scale(g, 1.0f / dist), *m);
        if (speed < mLen * 0.04f + kCoincident) {
            t = 1.0f;
            break;
        }
        t += dist / speed;
        if (t > 1.0f) {
            *time = 1.0f;
            return false;
        }
        cap.centre = Madd(start->centre, *m, t);
    }
    *time = t;
    *normal = WithW(Normalize3(Vector4Subtract(AxisPointNearest(&cap, pc), pc)), 0.0f);
    return true;
}

namespace {

struct S_CAPSULE_SWEEP_QUERY {
    S_CAPSULE capsule; // in the mesh's local frame
    S_VECTOR4 displacement;
    S_AABB sweptBox;
    std::uint64_t stepCap;
    S_MESH_CONTACT_LIST list;
    const S_TRIANGLE_MESH* mesh;
};

void BeginCapsuleSweep(S_CAPSULE_SWEEP_QUERY* q, const S_TRIANGLE_MESH* mesh, const S_CAPSULE* cap,
                       const S_VECTOR4* displacement) {
    const S_MATRIX inv = InversePlacementOrIdentity(mesh->placement);
    q->capsule = *cap;
    TransformCapsule(&q->capsule, &inv);
    ToFigureLocalDirection(&mesh->placement, displacement, &q->displacement);
    q->displacement.w = 0.0f;
    q->stepCap = 5;
    S_AABB b0{}, b1{};
    CalcCapsuleAabb(&q->capsule, &b0);
    S_CAPSULE moved = q->capsule;
    moved.centre = Vector4Add(q->capsule.centre, q->displacement);
    CalcCapsuleAabb(&moved, &b1);
    q->sweptBox = S_AABB{Max3(b0.max, b1.max), Min3(b0.min, b1.min)};
    q->list.count = 0;
    q->mesh = mesh;
}

bool FinishCapsuleSweep(const S_CAPSULE_SWEEP_QUERY* q, float* time, S_VECTOR4* normal) {
    float best = 2.0f;
    bool hit = false;
    S_VECTOR4 bestNormal = V4(0, 0, 0);
    for (std::uint64_t i = 0; i < q->list.count; ++i) {
        float t;
        S_VECTOR4 n;
        if (SweepCapsuleAgainstTriangle(&q->capsule, &q->displacement, &t, &n,
                                        &q->list.records[i].triangle) &&
            t < best && Vector3Dot(n, q->displacement) < -kCoincident) {
            best = t;
            bestNormal = n;
            hit = true;
        }
    }
    *time = best <= 1.0f ? best : 1.0f;
    if (hit) {
        *normal = WithW(Normalize3(TransformDir(bestNormal, q->mesh->placement)), 0.0f);
    }
    return hit;
}

} // namespace

bool SweepCapsuleAgainstMesh(const S_TRIANGLE_MESH* mesh, float* time, S_VECTOR4* normal,
                             const S_CAPSULE* cap, const S_VECTOR4* displacement) {
    S_CAPSULE_SWEEP_QUERY q;
    BeginCapsuleSweep(&q, mesh, cap, displacement);
    GatherMeshContacts<S_AABB_MEMBER>(mesh, &q.sweptBox, q.sweptBox, &q.list);
    return FinishCapsuleSweep(&q, time, normal);
}

namespace {
struct S_CAPSULE_PENETRATION_QUERY {
    S_CAPSULE capsule; // in the mesh's local frame
    S_MESH_CONTACT_LIST list;
    S_SEGMENT axis;
    S_AABB box;
    const S_TRIANGLE_MESH* mesh;
};
} // namespace

int CollectCapsuleMeshPenetrations(const S_TRIANGLE_MESH* mesh, S_VECTOR4* out, const S_CAPSULE* cap) {
    S_CAPSULE_PENETRATION_QUERY q;
    const S_MATRIX inv = InversePlacementOrIdentity(mesh->placement);
    q.capsule = *cap;
    TransformCapsule(&q.capsule, &inv);
    GetAxisSegment(&q.capsule, &q.axis);
    CalcCapsuleAabb(&q.capsule, &q.box);
    q.list.count = 0;
    q.mesh = mesh;
    GatherMeshContacts<S_CAPSULE_MEMBER>(mesh, &q.capsule, q.box, &q.list);
    const std::uint64_t n = q.list.count < 15 ? q.list.count : 15;
    for (std::uint64_t i = 0; i < n; ++i) {
        const S_VECTOR4& p = q.list.records[i].pointOnFigure;
        const S_VECTOR4& c = q.list.records[i].pointOnTriangle;
        S_VECTOR4 a;
        CalcClosestPointOnSegment(&q.axis, &a, &p);
        const S_VECTOR4 dir = Normalize3(TransformDir(Vector4Subtract(a, p), mesh->placement));
        const float depth = Vector3Length(TransformDir(Vector4Subtract(p, c), mesh->placement));
        out[i] = V4(dir.x, dir.y, dir.z, -depth);
    }
    return static_cast<int>(n);
}

// ---- point queries ----

namespace {

struct S_NEAREST_STATE {
    S_VECTOR4 p;
    float bestDistance;
    S_VECTOR4 best;
};

void SearchClosestMeshLeaf(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* leaf, S_NEAREST_STATE* s) {
    for (std::uint32_t t = leaf->firstTriangle; t < leaf->firstTriangle + leaf->triangleCount; ++t) {
        S_TRIANGLE tri;
        GetMeshTriangle(mesh->data, t, &tri, mesh->flip != 0);
        S_VECTOR4 q;
        CalcClosestPointOnTriangle(&tri, &q, &s->p);
        const float d = Vector3LengthSquared(Vector4Subtract(q, s->p));
        if (d < s->bestDistance) {
            s->bestDistance = d;
            s->best = q;
        }
    }
}

bool WorthVisiting(const S_MESH_NODE* node, const S_NEAREST_STATE* s) {
    const S_AABB box{node->max, node->min};
    if (IsPointInsideAabb(&box, &s->p)) {
        return true;
    }
    S_VECTOR4 q;
    CalcAabbSurfacePoint(&box, &q, &s->p);
    return Vector3LengthSquared(Vector4Subtract(q, s->p)) < s->bestDistance;
}

void WalkMeshTreeForClosestPoint(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, S_NEAREST_STATE* s) {
    const S_MESH_NODE* remembered[8];
    int count = 0;
    for (std::uint32_t i = 0; i < node->childCount; ++i) {
        const S_MESH_NODE* child = mesh->data->Child(node, i);
        if (child->childCount == 0) {
            SearchClosestMeshLeaf(mesh, child, s);
        } else if (WorthVisiting(child, s)) {
            remembered[count++] = child;
        }
    }
    for (int i = 0; i < count; ++i) {
        WalkMeshTreeForClosestPoint(mesh, remembered[i], s);
    }
}

// The root step of the nearest-point search: a leaf root is searched, an internal root walked when worth it.
void SearchClosestMeshNode(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* root, S_NEAREST_STATE* s) {
    if (root->childCount == 0) {
        SearchClosestMeshLeaf(mesh, root, s);
    } else if (WorthVisiting(root, s)) {
        WalkMeshTreeForClosestPoint(mesh, root, s);
    }
}

bool TestPointBehindLeafTriangles(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* leaf, const S_VECTOR4& p) {
    for (std::uint32_t t = leaf->firstTriangle; t < leaf->firstTriangle + leaf->triangleCount; ++t) {
        S_TRIANGLE tri;
        GetMeshTriangle(mesh->data, t, &tri, mesh->flip != 0);
        if (Vector3Dot(tri.plane.v, p) + tri.plane.v.w > 0.0f) {
            return false;
        }
    }
    return true;
}

bool WalkMeshTreeForContainment(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, const S_VECTOR4& p) {
    const S_MESH_NODE* remembered[8];
    int count = 0;
    for (std::uint32_t i = 0; i < node->childCount; ++i) {
        const S_MESH_NODE* child = mesh->data->Child(node, i);
        if (child->childCount == 0) {
            if (TestPointBehindLeafTriangles(mesh, child, p)) {
                return true;
            }
        } else {
            const S_AABB box{child->max, child->min};
            if (IsPointInsideAabb(&box, &p)) {
                remembered[count++] = child;
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        if (WalkMeshTreeForContainment(mesh, remembered[i], p)) {
            return true;
        }
    }
    return false;
}

} // namespace

S_VECTOR4* FindClosestPointOnMesh(const S_TRIANGLE_MESH* mesh, S_VECTOR4* out, const S_VECTOR4* point) {
    S_NEAREST_STATE s{};
    const S_MATRIX inv = InversePlacementOrIdentity(mesh->placement);
    s.p = Vector4Transform(WithW(*point, 1.0f), &inv);
    s.bestDistance = kFltMax;
    s.best = s.p;
    SearchClosestMeshNode(mesh, mesh->data->Root(), &s);
    *out = Vector4Transform(WithW(s.best, 1.0f), &mesh->placement);
    return out;
}

bool MeshContainsPoint(const S_TRIANGLE_MESH* mesh, const S_VECTOR4* point) {
    const S_MATRIX inv = InversePlacementOrIdentity(mesh->placement);
    const S_VECTOR4 p = Vector4Transform(WithW(*point, 1.0f), &inv);
    const S_MESH_NODE* root = mesh->data->Root();
    if (root->childCount == 0) {
        return TestPointBehindLeafTriangles(mesh, root, p);
    }
    const S_AABB box{root->max, root->min};
    if (!IsPointInsideAabb(&box, &p)) {
        return false;
    }
    return WalkMeshTreeForContainment(mesh, root, p);
}

} // namespace qhgl
