// Ray queries per figure kind, the mesh tree walks and the heightfield march.
#include "engine/physics/figure/ray_queries.h"

#include <cmath>

#include "engine/physics/figure/figure_math.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/heightfield_data.h"
#include "engine/physics/figure/hull_queries.h"
#include "engine/physics/figure/mesh_data.h"
#include "engine/physics/figure/ray_primitives.h"
#include "engine/physics/figure/segment_pair_queries.h"

namespace qhgl {

using namespace fig;

bool RaycastOrientedBox(S_VECTOR4* point, S_VECTOR4* normal, const S_ORIENTED_BOX* box, const S_RAY* ray) {
    S_RAY_SLAB_HIT h;
    if (!IntersectRayOrientedBoxSlabs(&h, box, ray)) {
        return false;
    }
    *point = WithW(Madd(ray->origin, ray->direction, h.t.x), 1.0f);
    *normal = WithW(h.normal, 0.0f);
    return true;
}

bool RayHitsOrientedBox(const S_ORIENTED_BOX* box, const S_RAY* ray) {
    S_RAY_SLAB_HIT h;
    return IntersectRayOrientedBoxSlabs(&h, box, ray);
}

bool RaycastSphere(S_VECTOR4* point, S_VECTOR4* normal, const S_SPHERE* sphere, const S_RAY* ray) {
    const S_VECTOR4& o = ray->origin;
    const S_VECTOR4& u = ray->direction;
    const S_VECTOR4 co = Vector4Subtract(sphere->centre, o);
    const float g = Vector3Dot(co, u);
    const float r2 = sphere->radius * sphere->radius;
    const bool outside = Vector3LengthSquared(Vector4Subtract(o, sphere->centre)) > r2;
    if (g < -kParallel && outside) {
        return false;
    }
    const float q = Vector3LengthSquared(Vector4Subtract(Vector4Scale(u, g), co)) - r2;
    if (q > 0.0f) {
        return false;
    }
    const float s = std::sqrt(-q);
    const float t = outside ? g - s : g + s;
    S_VECTOR4 p = Madd(o, u, t);
    const S_VECTOR4 d = Vector4Subtract(p, sphere->centre);
    *point = WithW(p, 1.0f);
    NormalizeVector3KeepW(normal, &d);
    return true;
}

bool RayHitsSphere(const S_SPHERE* sphere, const S_RAY* ray) {
    const S_VECTOR4 co = Vector4Subtract(sphere->centre, ray->origin);
    const float r2 = sphere->radius * sphere->radius;
    if (Vector3LengthSquared(co) <= r2) {
        return true;
    }
    const float g = Vector3Dot(co, ray->direction);
    if (g < -kParallel) {
        return false;
    }
    return Vector3LengthSquared(Vector4Subtract(Vector4Scale(ray->direction, g), co)) - r2 <= 0.0f;
}

bool RaycastCylinder(S_VECTOR4* point, S_VECTOR4* normal, const S_CYLINDER* cyl, const S_RAY* ray) {
    S_RAY_AXIS_FIGURE_TEST s{};
    if (!IntersectRayCylinder(&s, cyl, ray)) {
        return false;
    }
    *point = WithW(s.point, 1.0f);
    *normal = s.normal;
    return true;
}

bool RayHitsCylinder(const S_CYLINDER* cyl, const S_RAY* ray) {
    return TestRayCylinder(cyl, ray);
}

bool RaycastCapsule(S_VECTOR4* point, S_VECTOR4* normal, const S_CAPSULE* cap, const S_RAY* ray) {
    S_RAY_AXIS_FIGURE_TEST s{};
    if (!IntersectRayCapsule(&s, cap, ray)) {
        return false;
    }
    *point = WithW(s.point, 1.0f);
    *normal = s.normal;
    return true;
}

bool RayHitsCapsule(const S_CAPSULE* cap, const S_RAY* ray) {
    return TestRayCapsule(cap, ray);
}

bool RaycastTriangle(S_VECTOR4* point, S_VECTOR4* normal, const S_TRIANGLE* tri, const S_RAY* ray) {
    S_VECTOR4 p;
    if (!IntersectRayTriangle(&p, tri, ray)) {
        return false;
    }
    *point = WithW(p, 1.0f);
    *normal = WithW(tri->plane.v, 0.0f);
    return true;
}

bool RayHitsTriangle(const S_TRIANGLE* tri, const S_RAY* ray) {
    S_VECTOR4 p;
    return IntersectRayTriangle(&p, tri, ray);
}

namespace {

// First face (array order) of the hull hit by the local ray, facing toward it from outside or away from
// inside.
bool HullFaceHit(const S_CONVEX_HULL* hull, const S_RAY* local, bool inside, S_VECTOR4* point,
                 S_VECTOR4* normal) {
    const CConvexHullData* data = hull->data;
    for (std::uint32_t f = 0; f < data->Header().faceCount; ++f) {
        S_TRIANGLE tri;
        GetHullFaceTriangle(data, f, &tri);
        const bool towardRay = Vector3Dot(tri.plane.v, local->direction) > 0.0f;
        if (towardRay != inside) {
            continue;
        }
        S_VECTOR4 p;
        if (IntersectRayTriangle(&p, &tri, local)) {
            *point = WithW(p, 1.0f);
            *normal = WithW(tri.plane.v, 0.0f);
            return true;
        }
    }
    return false;
}

S_RAY LocalRay(const S_MATRIX& placement, const S_RAY* ray) {
    const S_MATRIX inv = InversePlacementOrIdentity(placement);
    S_RAY local = *ray;
    TransformRay(&local, &inv);
    return local;
}

} // namespace

bool RaycastConvexHull(S_VECTOR4* point, S_VECTOR4* normal, const S_CONVEX_HULL* hull, const S_RAY* ray) {
    const bool inside = HullContainsPoint(hull, &ray->origin);
    const S_RAY local = LocalRay(hull->placement, ray);
    S_VECTOR4 p, n;
    if (!HullFaceHit(hull, &local, inside, &p, &n)) {
        return false;
    }
    *point = Vector4Transform(p, &hull->placement);
    *normal = WithW(Normalize3(Vector4Transform(n, &hull->placement)), 0.0f);
    return true;
}

bool RayHitsConvexHull(const S_CONVEX_HULL* hull, const S_RAY* ray) {
    if (HullContainsPoint(hull, &ray->origin)) {
        return true;
    }
    const S_RAY local = LocalRay(hull->placement, ray);
    S_VECTOR4 p, n;
    return HullFaceHit(hull, &local, false, &p, &n);
}

// ---- meshes ----

namespace {

// Nearest-hit state; the any-hit walk uses the found flag alone.
struct S_MESH_RAY_NEAREST_QUERY {
    S_VECTOR4 bestPoint;
    S_VECTOR4 bestNormal;
    const S_RAY* ray;
    float bestDistance;
    std::uint8_t found;
    std::uint8_t backFace;
};

bool RayHitsBox(const S_MESH_NODE* node, const S_RAY* ray) {
    const S_AABB box{node->max, node->min};
    S_RAY_BOX_HIT h;
    return IntersectRayAabb(&h, &box, ray);
}

// 0 miss or leaf done, 1 descend, 2 stop.
int VisitMeshNodeForRay(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, S_MESH_RAY_NEAREST_QUERY* q,
                        bool anyHit) {
    if (!RayHitsBox(node, q->ray)) {
        return 0;
    }
    if (node->childCount != 0) {
        return 1;
    }
    for (std::uint32_t t = node->firstTriangle; t < node->firstTriangle + node->triangleCount; ++t) {
        S_TRIANGLE tri;
        GetMeshTriangle(mesh->data, t, &tri, mesh->flip != 0);
        if (q->backFace != 0 && Vector3Dot(tri.plane.v, q->ray->direction) > 0.0f) {
            continue;
        }
        S_VECTOR4 p;
        if (!IntersectRayTriangle(&p, &tri, q->ray)) {
            continue;
        }
        q->found = 1;
        if (anyHit) {
            return 2;
        }
        const float d = Vector3LengthSquared(Vector4Subtract(p, q->ray->origin));
        if (d < q->bestDistance) {
            q->bestDistance = d;
            q->bestPoint = WithW(p, 1.0f);
            q->bestNormal = WithW(tri.plane.v, 0.0f);
        }
    }
    return 0;
}

bool RaycastMeshSubtree(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, S_MESH_RAY_NEAREST_QUERY* q,
                        bool anyHit) {
    const S_MESH_NODE* remembered[8];
    int count = 0;
    for (std::uint32_t i = 0; i < node->childCount; ++i) {
        const S_MESH_NODE* child = mesh->data->Child(node, i);
        const int r = VisitMeshNodeForRay(mesh, child, q, anyHit);
        if (r == 2) {
            return true;
        }
        if (r == 1) {
            remembered[count++] = child;
        }
    }
    for (int i = 0; i < count; ++i) {
        if (RaycastMeshSubtree(mesh, remembered[i], q, anyHit)) {
            return true;
        }
    }
    return false;
}

// The any-hit visitor: the first triangle hit answers 2 (stop).
int VisitMeshNodeForAnyRayHit(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                              S_MESH_RAY_NEAREST_QUERY* q) {
    return VisitMeshNodeForRay(mesh, node, q, true);
}

// The any-hit walk below a node: stops at the first hit.
bool RaycastMeshChildren(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, S_MESH_RAY_NEAREST_QUERY* q) {
    return RaycastMeshSubtree(mesh, node, q, true);
}

void RunMeshRay(const S_TRIANGLE_MESH* mesh, const S_RAY* local, S_MESH_RAY_NEAREST_QUERY* q, bool anyHit) {
    q->ray = local;
    const S_MESH_NODE* root = mesh->data->Root();
    if (anyHit) {
        if (VisitMeshNodeForAnyRayHit(mesh, root, q) == 1) {
            RaycastMeshChildren(mesh, root, q);
        }
    } else if (VisitMeshNodeForRay(mesh, root, q, false) == 1) {
        RaycastMeshSubtree(mesh, root, q, false);
    }
}

} // namespace

bool RaycastMesh(S_VECTOR4* point, S_VECTOR4* normal, const S_TRIANGLE_MESH* mesh, const S_RAY* ray,
                 const std::uint8_t* backFaceCulling) {
    const S_RAY local = LocalRay(mesh->placement, ray);
    S_MESH_RAY_NEAREST_QUERY q{};
    q.bestDistance = kFltMax;
    q.backFace = backFaceCulling != nullptr ? *backFaceCulling : 0;
    RunMeshRay(mesh, &local, &q, false);
    if (q.found == 0) {
        return false;
    }
    *point = Vector4Transform(q.bestPoint, &mesh->placement);
    *normal = WithW(Normalize3(Vector4Transform(q.bestNormal, &mesh->placement)), 0.0f);
    return true;
}

bool RayHitsMesh(const S_TRIANGLE_MESH* mesh, const S_RAY* ray, const std::uint8_t* backFaceCulling) {
    const S_RAY local = LocalRay(mesh->placement, ray);
    S_MESH_RAY_NEAREST_QUERY q{};
    q.bestDistance = kFltMax;
    q.backFace = backFaceCulling != nullptr ? *backFaceCulling : 0;
    RunMeshRay(mesh, &local, &q, true);
    return q.found != 0;
}

bool RaycastAabb(S_VECTOR4* point, S_VECTOR4* normal, const S_AABB* box, const S_RAY* ray) {
    S_RAY_BOX_HIT h;
    if (!IntersectRayAabb(&h, box, ray)) {
        return false;
    }
    *point = WithW(Madd(ray->origin, ray->direction, h.t.x), 1.0f);
    *normal = h.normal;
    return true;
}

bool RayHitsAabb(const S_AABB* box, const S_RAY* ray) {
    S_RAY_BOX_HIT h;
    return IntersectRayAabb(&h, box, ray);
}

namespace {
bool SegmentRayAgreement(const S_SEGMENT* seg, const S_RAY* ray, S_VECTOR4* segPoint, S_VECTOR4* rayPoint) {
    float s, t;
    FindClosestPointsSegmentRay(&s, &t, seg, ray);
    *segPoint = Madd(seg->start, Vector4Subtract(seg->end, seg->start), s);
    *rayPoint = Madd(ray->origin, ray->direction, t);
    return ArePointsWithin(segPoint, rayPoint, kCoincident);
}
} // namespace

bool RaycastSegment(S_VECTOR4* point, S_VECTOR4* normal, const S_SEGMENT* seg, const S_RAY* ray) {
    S_VECTOR4 sp, rp;
    if (!SegmentRayAgreement(seg, ray, &sp, &rp)) {
        return false;
    }
    *point = WithW(sp, 1.0f);
    // A segment has no surface; the direction across both lines stands in, independent of the world origin.
    S_VECTOR4 n = Vector3Cross(Vector4Subtract(seg->end, seg->start), ray->direction);
    if (IsSmall3(n, kParallel)) {
        n = MakePerpendicularVector(ray->direction);
    }
    *normal = WithW(Normalize3(n), 0.0f);
    return true;
}

bool RayHitsSegment(const S_SEGMENT* seg, const S_RAY* ray) {
    S_VECTOR4 sp, rp;
    return SegmentRayAgreement(seg, ray, &sp, &rp);
}

// ---- heightfields ----

namespace {

struct S_HEIGHTFIELD_RAY_QUERY {
    S_VECTOR4 hitPoint;
    S_VECTOR4 hitNormal;
    S_VECTOR4 origin; // grid coordinates
    S_VECTOR4 direction;
    float remaining;
    const CHeightfieldData* data;
};

// Clips the ray to the grid box and the remaining length: start s and end e; false when it misses.
bool ClipHeightfieldRay(S_HEIGHTFIELD_RAY_QUERY* q, S_VECTOR4* s, S_VECTOR4* e) {
    const CHeightfieldData* d = q->data;
    S_AABB box{V4(d->m_sizeX, d->MaxHeight() + 1.0f, d->m_sizeZ), V4(0.0f, d->MinHeight() - 1.0f, 0.0f)};
    InflateDegenerateAabb(&box);
    const S_RAY ray{q->origin, q->direction};
    bool outside = false;
    for (int i = 0; i < 3; ++i) {
        const float o = q->origin[i];
        if (o <= box.min[i] - kCoincident || o >= box.max[i] + kCoincident) {
            outside = true;
        }
    }
    S_RAY_BOX_HIT h;
    if (outside) {
        if (!IntersectRayAabb(&h, &box, &ray)) {
            return false;
        }
        *s = Madd(q->origin, q->direction, h.t.x);
        const float len = Vector3Length(Vector4Subtract(*s, q->origin));
        if (q->remaining > 0.0f) {
            if (q->remaining < len) {
                return false;
            }
            q->remaining -= len;
        }
        const float back = 2.0f * Vector3Length(Vector4Subtract(box.max, box.min));
        const S_RAY reverse{Madd(*s, q->direction, back), Neg3(q->direction)};
        if (!IntersectRayAabb(&h, &box, &reverse)) {
            *e = *s;
        } else {
            *e = WithW(Madd(reverse.origin, reverse.direction, h.t.x), 1.0f);
        }
    } else {
        *s = q->origin;
        if (IntersectRayAabb(&h, &box, &ray)) {
            *e = Madd(q->origin, q->direction, h.t.x);
        } else {
            *e = q->origin;
        }
    }
    if (q->remaining > 0.0f && Vector3Length(Vector4Subtract(*e, *s)) > q->remaining) {
        *e = Madd(*s, q->direction, q->remaining);
    }
    return true;
}

// p is in grid coordinates; the height is compared in the grid's own vertical frame, the frame of the
// clipping box and of the exact triangle tests.
bool BelowSurface(const CHeightfieldData* d, const S_VECTOR4& p) {
    return p.y <= d->CalcHeight(p.x - d->m_originX, p.z - d->m_originZ);
}

// Marches in cell-size steps from s toward e until the side of the surface changes; a and b bracket it.
void MarchHeightfield(const S_HEIGHTFIELD_RAY_QUERY* q, const S_VECTOR4& s, const S_VECTOR4& e, S_VECTOR4* a,
                      S_VECTOR4* b) {
    const float cs = q->data->CellSize();
    const double steps = std::trunc(static_cast<double>(Vector3Length(Vector4Subtract(e, s))) / cs) + 2.0;
    // Bound the march: beyond the grid box's diagonal in cells nothing new can be met.
    const std::int64_t n = steps > 1e7 ? std::int64_t{10000000} : static_cast<std::int64_t>(steps);
    const bool startSide = BelowSurface(q->data, s);
    *a = s;
    *b = s;
    for (std::int64_t i = 1; i < n; ++i) {
        *b = i == n - 1 ? e : Madd(*a, q->direction, cs);
        if (BelowSurface(q->data, *b) != startSide) {
            return;
        }
        *a = *b;
    }
}

void MarchHeightfieldNearest(const S_HEIGHTFIELD_RAY_QUERY* q, const S_VECTOR4& s, const S_VECTOR4& e,
                             S_VECTOR4* a, S_VECTOR4* b) {
    MarchHeightfield(q, s, e, a, b);
}

void MarchHeightfieldAny(const S_HEIGHTFIELD_RAY_QUERY* q, const S_VECTOR4& s, const S_VECTOR4& e,
                         S_VECTOR4* a, S_VECTOR4* b) {
    MarchHeightfield(q, s, e, a, b);
}

void CellRange(const CHeightfieldData* d, const S_VECTOR4& a, const S_VECTOR4& b, std::int32_t* c0,
               std::int32_t* c1, std::int32_t* r0, std::int32_t* r1) {
    std::int32_t ca, ra, cb, rb;
    d->FindCell(&ca, &ra, a.x, a.z);
    d->FindCell(&cb, &rb, b.x, b.z);
    *c0 = ca < cb ? ca : cb;
    *c1 = ca < cb ? cb : ca;
    *r0 = ra < rb ? ra : rb;
    *r1 = ra < rb ? rb : ra;
}

bool CastRayAgainstHeightfield(S_HEIGHTFIELD_RAY_QUERY* q) {
    S_VECTOR4 s, e, a, b;
    if (!ClipHeightfieldRay(q, &s, &e)) {
        return false;
    }
    MarchHeightfieldNearest(q, s, e, &a, &b);
    std::int32_t c0, c1, r0, r1;
    CellRange(q->data, a, b, &c0, &c1, &r0, &r1);
    const S_RAY ray{q->origin, q->direction};
    float best = kFltMax;
    for (std::int32_t r = r0; r <= r1; ++r) {
        for (std::int32_t c = c0; c <= c1; ++c) {
            S_TRIANGLE tris[2];
            q->data->GetCellTriangles(tris, c, r);
            for (const auto& t : tris) {
                S_VECTOR4 p;
                if (IntersectRayTriangle(&p, &t, &ray)) {
                    const float d = Vector3LengthSquared(Vector4Subtract(p, q->origin));
                    if (d < best) {
                        best = d;
                        q->hitPoint = p;
                        q->hitNormal = WithW(t.plane.v, 0.0f);
                    }
                }
            }
        }
    }
    if (best > Vector3LengthSquared(Vector4Subtract(e, q->origin))) {
        return false;
    }
    const CHeightfieldData* d = q->data;
    q->hitPoint =
        V4(q->hitPoint.x - d->m_originX, q->hitPoint.y - d->m_originY, q->hitPoint.z - d->m_originZ, 1.0f);
    return true;
}

bool TestRayAgainstHeightfieldCore(S_HEIGHTFIELD_RAY_QUERY* q) {
    S_VECTOR4 s, e, a, b;
    if (!ClipHeightfieldRay(q, &s, &e)) {
        return false;
    }
    MarchHeightfieldAny(q, s, e, &a, &b);
    std::int32_t c0, c1, r0, r1;
    CellRange(q->data, a, b, &c0, &c1, &r0, &r1);
    const S_SEGMENT seg{WithW(a, 0.0f), WithW(b, 0.0f)};
    for (std::int32_t r = r0; r <= r1; ++r) {
        for (std::int32_t c = c0; c <= c1; ++c) {
            S_TRIANGLE tris[2];
            q->data->GetCellTriangles(tris, c, r);
            for (const auto& t : tris) {
                if (IntersectTriangleSegment(&t, &seg)) {
                    return true;
                }
            }
        }
    }
    return false;
}

S_HEIGHTFIELD_RAY_QUERY PrepareHeightfieldRay(const S_HEIGHTFIELD* hf, const S_RAY* ray,
                                              const S_RAY_QUERY_OPTIONS* options) {
    S_HEIGHTFIELD_RAY_QUERY q{};
    q.data = hf->data;
    q.origin = V4(ray->origin.x + hf->data->m_originX, ray->origin.y + hf->data->m_originY,
                  ray->origin.z + hf->data->m_originZ, 1.0f);
    q.direction = WithW(ray->direction, 0.0f);
    q.remaining = options != nullptr ? options->maxLength : 0.0f;
    return q;
}

} // namespace

bool RaycastHeightfield(S_VECTOR4* point, S_VECTOR4* normal, const S_HEIGHTFIELD* hf, const S_RAY* ray,
                        const S_RAY_QUERY_OPTIONS* options) {
    S_HEIGHTFIELD_RAY_QUERY q = PrepareHeightfieldRay(hf, ray, options);
    if (!CastRayAgainstHeightfield(&q)) {
        return false;
    }
    *point = q.hitPoint;
    *normal = q.hitNormal;
    return true;
}

bool RayHitsHeightfield(const S_HEIGHTFIELD* hf, const S_RAY* ray, const S_RAY_QUERY_OPTIONS* options) {
    S_HEIGHTFIELD_RAY_QUERY q = PrepareHeightfieldRay(hf, ray, options);
    return TestRayAgainstHeightfieldCore(&q);
}

} // namespace qhgl
