// Figures against heightfields.
#include "engine/physics/figure/heightfield_pair_queries.h"

#include <cmath>

#include "engine/physics/figure/contact_feature.h"
#include "engine/physics/figure/figure_closest.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/figure_pair_queries.h"
#include "engine/physics/figure/half_space_pair_queries.h"
#include "engine/physics/figure/heightfield_query.h"
#include "engine/physics/figure/hull_mesh_figure.h"
#include "engine/physics/figure/hull_pair_queries.h"
#include "engine/physics/figure/hull_queries.h"
#include "engine/physics/figure/mesh_pair_queries.h"
#include "engine/physics/figure/pair_entry_points.h"
#include "engine/physics/figure/segment_pair_queries.h"
#include "engine/physics/figure/sphere_pair_queries.h"
#include "engine/physics/figure/triangle_pair_queries.h"

namespace qhgl {

using namespace fig;

namespace {

const S_VECTOR4 kDown = {0.0f, -1.0f, 0.0f, 0.0f};

struct S_CANDIDATES {
    S_VECTOR4 points[4];
    int count;
};

S_CANDIDATES CandidatesOf(const S_SUPPORT_FEATURE& f) {
    S_CANDIDATES c{};
    c.count = static_cast<int>(f.count);
    for (int i = 0; i < c.count; ++i) {
        c.points[i] = f.points[i];
    }
    return c;
}

// ---- partners: frame copy, low-point candidates and triangle routines ----

// Figures placed by a centre: the frame moves the centre to the origin, w kept.
template <class TFigure> struct S_CENTRED_FRAME {
    using T = TFigure;
    static S_VECTOR4 Reference(const T* x) { return x->centre; }
    static T Moved(const T* x, const S_VECTOR4&) {
        T m = *x;
        m.centre = V4(0, 0, 0, x->centre.w);
        return m;
    }
};

// Figures placed by a matrix: the frame moves its translation row to the origin.
template <class TFigure> struct S_PLACED_FRAME {
    using T = TFigure;
    static S_VECTOR4 Reference(const T* x) { return x->placement.r[3]; }
    static T Moved(const T* x, const S_VECTOR4&) {
        T m = *x;
        m.placement.r[3] = V4(0, 0, 0, 1);
        return m;
    }
};

struct S_AABB_P {
    using T = S_AABB;
    static S_VECTOR4 Reference(const T* x) { return Vector4Scale(Vector4Add(x->max, x->min), 0.5f); }
    static T Moved(const T* x, const S_VECTOR4& tr) {
        return T{Vector4Add(x->max, tr), Vector4Add(x->min, tr)};
    }
    static S_CANDIDATES Candidates(const T* x) {
        S_SUPPORT_FEATURE f;
        GetAabbSupportFeature(x, &f, &kDown);
        return S_CANDIDATES{{f.points[0], f.points[1], f.points[2], f.points[3]}, 4};
    }
    static bool Closest(S_VECTOR4* a, S_VECTOR4* b, const T* x, const S_TRIANGLE* t) {
        return FindClosestPointsAabbTriangle(a, b, x, t);
    }
    static bool HalfSpace(const T* x, const S_PLANE* p) { return OverlapAabbHalfSpace(x, p); }
    static bool Overlap(const T* x, const S_TRIANGLE* t) { return OverlapAabbTriangle(x, t); }
    static bool Penetrate(S_VECTOR4* a, S_VECTOR4* b, const T* x, const S_TRIANGLE* t) {
        return FindPenetrationAabbTriangle(a, b, x, t, nullptr);
    }
};

struct S_BOX_P : S_CENTRED_FRAME<S_ORIENTED_BOX> {
    static S_CANDIDATES Candidates(const T* x) {
        S_SUPPORT_FEATURE f;
        GetOrientedBoxSupportFeature(x, &f, &kDown);
        return S_CANDIDATES{{f.points[0], f.points[1], f.points[2], f.points[3]}, 4};
    }
    static bool Closest(S_VECTOR4* a, S_VECTOR4* b, const T* x, const S_TRIANGLE* t) {
        return FindClosestPointsBoxTriangle(a, b, x, t);
    }
    static bool HalfSpace(const T* x, const S_PLANE* p) { return OverlapBoxHalfSpace(x, p); }
    static bool Overlap(const T* x, const S_TRIANGLE* t) { return OverlapBoxTriangle(x, t); }
    static bool Penetrate(S_VECTOR4* a, S_VECTOR4* b, const T* x, const S_TRIANGLE* t) {
        return FindPenetrationBoxTriangle(a, b, x, t, nullptr);
    }
};

struct S_SPHERE_P : S_CENTRED_FRAME<S_SPHERE> {
    static S_CANDIDATES Candidates(const T* x) {
        S_SUPPORT_FEATURE f;
        GetSphereSupportFeature(x, &f, &kDown);
        S_CANDIDATES c{};
        c.points[0] = f.points[0];
        c.count = 1;
        return c;
    }
    static bool Closest(S_VECTOR4* a, S_VECTOR4* b, const T* x, const S_TRIANGLE* t) {
        return FindClosestPointsSphereTriangle(a, b, x, t);
    }
    static bool HalfSpace(const T* x, const S_PLANE* p) { return OverlapSphereHalfSpace(x, p); }
    static bool Overlap(const T* x, const S_TRIANGLE* t) { return OverlapSphereTriangle(x, t); }
    static bool Penetrate(S_VECTOR4* a, S_VECTOR4* b, const T* x, const S_TRIANGLE* t) {
        return FindPenetrationSphereTriangle(a, b, x, t, nullptr);
    }
};

struct S_CYLINDER_P : S_CENTRED_FRAME<S_CYLINDER> {
    static S_CANDIDATES Candidates(const T* x) {
        S_SUPPORT_FEATURE f;
        GetCylinderSupportFeature(x, &f, &kDown);
        return CandidatesOf(f);
    }
    static bool Closest(S_VECTOR4* a, S_VECTOR4* b, const T* x, const S_TRIANGLE* t) {
        return FindClosestPointsCylinderTriangle(a, b, x, t);
    }
    static bool HalfSpace(const T* x, const S_PLANE* p) { return OverlapCylinderHalfSpace(x, p); }
    static bool Overlap(const T* x, const S_TRIANGLE* t) { return OverlapCylinderTriangle(x, t); }
    static bool Penetrate(S_VECTOR4* a, S_VECTOR4* b, const T* x, const S_TRIANGLE* t) {
        return FindPenetrationCylinderTriangle(a, b, x, t, nullptr);
    }
};

struct S_CAPSULE_P : S_CENTRED_FRAME<S_CAPSULE> {
    static S_CANDIDATES Candidates(const T* x) {
        S_SUPPORT_FEATURE f{};
        f.count = 0;
        GetCapsuleSupportPoints(x, &f, &kDown);
        return CandidatesOf(f);
    }
    static bool Closest(S_VECTOR4* a, S_VECTOR4* b, const T* x, const S_TRIANGLE* t) {
        return FindClosestPointsCapsuleTriangle(a, b, x, t);
    }
    static bool HalfSpace(const T* x, const S_PLANE* p) { return OverlapCapsuleHalfSpace(x, p); }
    static bool Overlap(const T* x, const S_TRIANGLE* t) { return OverlapCapsuleTriangle(x, t); }
    static bool Penetrate(S_VECTOR4* a, S_VECTOR4* b, const T* x, const S_TRIANGLE* t) {
        return FindPenetrationCapsuleTriangle(a, b, x, t, nullptr);
    }
};

struct S_TRIANGLE_P {
    using T = S_TRIANGLE;
    static S_VECTOR4 Reference(const T* x) { return TriangleCentroid(x->p); }
    static T Moved(const T* x, const S_VECTOR4& tr) {
        T m = *x;
        TranslateTriangle(&m, &tr);
        return m;
    }
    static S_CANDIDATES Candidates(const T* x) {
        return S_CANDIDATES{{x->p[0], x->p[1], x->p[2], x->p[2]}, 3};
    }
    static bool Closest(S_VECTOR4* a, S_VECTOR4* b, const T* x, const S_TRIANGLE* t) {
        return FindClosestPointsTriangleTriangle(a, b, x, t);
    }
    static bool HalfSpace(const T* x, const S_PLANE* p) { return OverlapTriangleHalfSpace(x, p); }
    static bool Overlap(const T* x, const S_TRIANGLE* t) { return OverlapTriangleTriangle(x, t); }
    static bool Penetrate(S_VECTOR4* a, S_VECTOR4* b, const T* x, const S_TRIANGLE* t) {
        return FindPenetrationTriangleTriangle(a, b, x, t, nullptr);
    }
};

struct S_HULL_P : S_PLACED_FRAME<S_CONVEX_HULL> {
    static S_CANDIDATES Candidates(const T* x) {
        S_SUPPORT_FEATURE f{};
        GetConvexHullSupportFeature(x, &kDown, &f);
        return CandidatesOf(f);
    }
    static bool Closest(S_VECTOR4* a, S_VECTOR4* b, const T* x, const S_TRIANGLE* t) {
        return FindClosestPointsHullTriangle(a, b, x, t);
    }
    static bool HalfSpace(const T* x, const S_PLANE* p) { return OverlapHullHalfSpace(x, p); }
    static bool Overlap(const T* x, const S_TRIANGLE* t) { return OverlapHullTriangle(x, t); }
    static bool Penetrate(S_VECTOR4* a, S_VECTOR4* b, const T* x, const S_TRIANGLE* t) {
        return FindPenetrationHullTriangle(a, b, x, t, nullptr);
    }
};

struct S_MESH_P : S_PLACED_FRAME<S_TRIANGLE_MESH> {
    static S_CANDIDATES Candidates(const T* x) {
        S_TRIANGLE tri;
        S_VECTOR4 out;
        GetTriangleMeshSupportTriangle(x, &kDown, &tri, &out);
        S_CANDIDATES c{};
        for (int i = 0; i < 3; ++i) {
            c.points[i] = Vector4Transform(WithW(tri.p[i], 1.0f), &x->placement);
        }
        c.count = 3;
        return c;
    }
    static bool Closest(S_VECTOR4* a, S_VECTOR4* b, const T* x, const S_TRIANGLE* t) {
        return FindClosestPointsMeshTriangle(a, b, x, t);
    }
    static bool HalfSpace(const T* x, const S_PLANE* p) { return OverlapMeshHalfSpace(x, p); }
    static bool Overlap(const T* x, const S_TRIANGLE* t) { return OverlapMeshTriangle(x, t); }
    static bool Penetrate(S_VECTOR4* a, S_VECTOR4* b, const T* x, const S_TRIANGLE* t) {
        return FindPenetrationMeshTriangle(a, b, x, t, nullptr);
    }
};

struct S_SEGMENT_P {
    using T = S_SEGMENT;
    static S_VECTOR4 Reference(const T* x) { return Vector4Scale(Vector4Add(x->start, x->end), 0.5f); }
    static T Moved(const T* x, const S_VECTOR4& tr) {
        return T{Vector4Add(x->start, tr), Vector4Add(x->end, tr)};
    }
    static S_CANDIDATES Candidates(const T* x) { return S_CANDIDATES{{x->start, x->end, x->end, x->end}, 2}; }
    static bool Closest(S_VECTOR4* a, S_VECTOR4* b, const T* x, const S_TRIANGLE* t) {
        return FindClosestPointsSegmentTriangle(a, b, x, t);
    }
    static bool HalfSpace(const T* x, const S_PLANE* p) { return OverlapSegmentHalfSpace(x, p); }
    static bool Overlap(const T* x, const S_TRIANGLE* t) { return IntersectSegmentTriangle(x, t); }
    static bool Penetrate(S_VECTOR4* a, S_VECTOR4* b, const T* x, const S_TRIANGLE* t) {
        return FindPenetrationSegmentTriangle(a, b, x, t, nullptr);
    }
};

template <class P> struct S_HEIGHTFIELD_PAIR_FRAME {
    typename P::T partner;
    S_VECTOR4 translation;
    const CHeightfieldData* data;
};

template <class P> S_HEIGHTFIELD_PAIR_FRAME<P> MakeFrame(const typename P::T* x, const S_HEIGHTFIELD* hf) {
    const S_VECTOR4 r = P::Reference(x);
    const S_VECTOR4 tr = V4(-r.x, -r.y, -r.z, 0.0f);
    return S_HEIGHTFIELD_PAIR_FRAME<P>{P::Moved(x, tr), tr, hf->data};
}

int LowestCandidate(const S_CANDIDATES& c) {
    int best = 0;
    float y = kFltMax;
    for (int i = 0; i < c.count; ++i) {
        if (c.points[i].y < y) {
            y = c.points[i].y;
            best = i;
        }
    }
    return best;
}

template <class P>
int GatherHeightfieldTriangles(const S_HEIGHTFIELD_PAIR_FRAME<P>& frame, S_TRIANGLE* out,
                               const typename P::T* x) {
    const S_CANDIDATES c = P::Candidates(x);
    if (c.count == 0) {
        return 0;
    }
    const S_VECTOR4& low = c.points[LowestCandidate(c)];
    for (int i = 0; i < 18; ++i) {
        for (auto& p : out[i].p) {
            p.w = 0.0f;
        }
    }
    const int n = CollectHeightfieldTriangles(frame.data, out, low.x, low.z);
    for (int i = 0; i < n; ++i) {
        TranslateTriangle(&out[i], &frame.translation);
    }
    return n;
}

template <class P>
bool HeightfieldClosest(S_VECTOR4* pX, S_VECTOR4* pH, const typename P::T* x, const S_HEIGHTFIELD* hf) {
    const S_HEIGHTFIELD_PAIR_FRAME<P> frame = MakeFrame<P>(x, hf);
    S_TRIANGLE tris[18];
    const int n = GatherHeightfieldTriangles<P>(frame, tris, x);
    float best = kFltMax;
    S_VECTOR4 a{}, b{};
    bool any = false;
    for (int i = 0; i < n; ++i) {
        S_VECTOR4 pa, pb;
        if (!P::Closest(&pa, &pb, &frame.partner, &tris[i])) {
            return false;
        }
        const float d = Vector3LengthSquared(Vector4Subtract(pa, pb));
        if (d < best) {
            best = d;
            a = pa;
            b = pb;
            any = true;
        }
    }
    if (!any) {
        // No cell under the figure: apart, with no nearest points to report; the outputs stay untouched.
        return true;
    }
    *pX = WithW(Vector4Subtract(a, frame.translation), 1.0f);
    *pH = WithW(Vector4Subtract(b, frame.translation), 1.0f);
    return true;
}

template <class P> bool HeightfieldOverlap(const typename P::T* x, const S_HEIGHTFIELD* hf) {
    const S_HEIGHTFIELD_PAIR_FRAME<P> frame = MakeFrame<P>(x, hf);
    S_TRIANGLE tris[18];
    const int n = GatherHeightfieldTriangles<P>(frame, tris, x);
    for (int i = 0; i < n; ++i) {
        if (P::HalfSpace(&frame.partner, &tris[i].plane) && P::Overlap(&frame.partner, &tris[i])) {
            return true;
        }
    }
    return false;
}

template <class P>
bool HeightfieldPenetration(S_VECTOR4* pX, S_VECTOR4* pH, const typename P::T* x, const S_HEIGHTFIELD* hf,
                            S_VECTOR4* normal) {
    const S_CANDIDATES c = P::Candidates(x);
    bool found = false;
    float best = -kFltMax;
    int index = 0;
    S_TRIANGLE bestTri{};
    for (int i = 0; i < c.count; ++i) {
        const S_VECTOR4& p = c.points[i];
        float h;
        S_TRIANGLE tri;
        if (!FindHeightfieldTriangle(hf->data, &h, &tri, p.x, p.z)) {
            continue;
        }
        if (h > p.y) {
            found = true;
            const float depth = h - p.y;
            if (depth > best) {
                best = depth;
                index = i;
                bestTri = tri;
            }
        }
    }
    S_VECTOR4 P0 = c.count > 0 ? c.points[index] : V4(0, 0, 0);
    const S_VECTOR4 n = WithW(bestTri.plane.v, 0.0f);
    S_VECTOR4 Q = WithW(Madd(P0, n, best * n.y), P0.w);
    if (normal != nullptr) {
        *normal = n;
    }
    if (!found) {
        return false;
    }
    S_VECTOR4 a, b;
    if (P::Penetrate(&a, &b, x, &bestTri)) {
        const S_VECTOR4 d = Vector4Subtract(b, a);
        if (d.y > best) {
            P0 = a;
            Q = b;
            const float len = Vector3Length(d);
            if (normal != nullptr && len > kCoincident) {
                *normal = V4(d.x / len, d.y / len, d.z / len, d.w);
            }
        }
    }
    *pX = P0;
    *pH = Q;
    return true;
}

} // namespace

QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Aabb, S_AABB_P::T, Heightfield, S_HEIGHTFIELD, HeightfieldClosest<S_AABB_P>,
                                 HeightfieldOverlap<S_AABB_P>, HeightfieldPenetration<S_AABB_P>)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Box, S_BOX_P::T, Heightfield, S_HEIGHTFIELD, HeightfieldClosest<S_BOX_P>,
                                 HeightfieldOverlap<S_BOX_P>, HeightfieldPenetration<S_BOX_P>)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Sphere, S_SPHERE_P::T, Heightfield, S_HEIGHTFIELD,
                                 HeightfieldClosest<S_SPHERE_P>, HeightfieldOverlap<S_SPHERE_P>,
                                 HeightfieldPenetration<S_SPHERE_P>)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Cylinder, S_CYLINDER_P::T, Heightfield, S_HEIGHTFIELD,
                                 HeightfieldClosest<S_CYLINDER_P>, HeightfieldOverlap<S_CYLINDER_P>,
                                 HeightfieldPenetration<S_CYLINDER_P>)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Capsule, S_CAPSULE_P::T, Heightfield, S_HEIGHTFIELD,
                                 HeightfieldClosest<S_CAPSULE_P>, HeightfieldOverlap<S_CAPSULE_P>,
                                 HeightfieldPenetration<S_CAPSULE_P>)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Triangle, S_TRIANGLE_P::T, Heightfield, S_HEIGHTFIELD,
                                 HeightfieldClosest<S_TRIANGLE_P>, HeightfieldOverlap<S_TRIANGLE_P>,
                                 HeightfieldPenetration<S_TRIANGLE_P>)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Hull, S_HULL_P::T, Heightfield, S_HEIGHTFIELD, HeightfieldClosest<S_HULL_P>,
                                 HeightfieldOverlap<S_HULL_P>, HeightfieldPenetration<S_HULL_P>)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Mesh, S_MESH_P::T, Heightfield, S_HEIGHTFIELD, HeightfieldClosest<S_MESH_P>,
                                 HeightfieldOverlap<S_MESH_P>, HeightfieldPenetration<S_MESH_P>)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Segment, S_SEGMENT_P::T, Heightfield, S_HEIGHTFIELD,
                                 HeightfieldClosest<S_SEGMENT_P>, HeightfieldOverlap<S_SEGMENT_P>,
                                 HeightfieldPenetration<S_SEGMENT_P>)

void GetCapsuleSupportPoints(const S_CAPSULE* cap, S_SUPPORT_FEATURE* f, const S_VECTOR4* d) {
    const S_VECTOR4& c = cap->centre;
    const S_VECTOR4& a = cap->axis;
    const float h = cap->halfLength, r = cap->radius;
    const float k = Vector3Dot(*d, a);
    const S_VECTOR4 v = Vector3Cross(Vector3Cross(a, *d), a);
    const float len = Vector3Length(v);
    if (len > kParallel) {
        const S_VECTOR4 s = Vector4Scale(v, r / len);
        const S_VECTOR4 e = Vector4Scale(a, h);
        if (std::fabs(k) < (r / (2.0f * h)) * 0.034899f) {
            const S_VECTOR4 base = WithW(Vector4Add(c, s), c.w);
            f->points[0] = Vector4Subtract(base, e);
            f->points[1] = Vector4Add(base, e);
            f->count = 2;
        }
    }
    if (f->count == 2 && k >= -kCoincident && k <= kCoincident) {
        return;
    }
    const bool nearPlus = k > 0.0f;
    S_SPHERE end;
    const S_CYLINDER asCyl{c, a, h, r};
    GetCylinderCapDisc(&asCyl, &end, nearPlus);
    const S_VECTOR4 q = end.centre;
    if (f->count < 4) {
        f->points[f->count++] = Madd(q, *d, r);
    }
    if ((k >= 0.99998808f && k <= 1.0000119f) || (-k >= 0.99998808f && -k <= 1.0000119f)) {
        return;
    }
    const float g = r * r / (1.0f - k * k);
    if (f->count >= 4 || !(g > 0.0f)) {
        return;
    }
    const S_VECTOR4 m = nearPlus ? Madd(c, a, -h) : Madd(c, a, h);
    if (g < 4.0f * h * h + r * r) {
        f->points[f->count++] = Madd(m, *d, std::sqrt(g));
        return;
    }
    const S_VECTOR4 w = Vector4Subtract(m, q);
    const float A = Vector3LengthSquared(*d), B = 2.0f * Vector3Dot(*d, w);
    const float disc = B * B - 4.0f * A * (4.0f * h * h - r * r);
    if (disc < 0.0f) {
        return;
    }
    float t = (std::sqrt(disc) - B) / (2.0f * A);
    if (t < 0.0f) {
        t = (-B - std::sqrt(disc)) / (2.0f * A);
        if (t < 0.0f) {
            return;
        }
    }
    f->points[f->count++] = Madd(m, *d, t);
}

bool FindClosestPointsHeightfieldHalfSpace(S_VECTOR4*, S_VECTOR4*, const S_HEIGHTFIELD*, const S_PLANE*) {
    return false;
}
bool FindPenetrationHeightfieldHalfSpace(S_VECTOR4*, S_VECTOR4*, const S_HEIGHTFIELD*, const S_PLANE*,
                                         S_VECTOR4* normal) {
    FlipNormal(normal);
    return false;
}
bool OverlapHeightfieldHalfSpace(const S_HEIGHTFIELD*, const S_PLANE*) {
    return false;
}

// ---- contact points ----

namespace {

ContactFeatureId HeightfieldWord(const S_HEIGHTFIELD_PROBE& probe) {
    return E_CONTACT_FEATURE_HEIGHTFIELD_TRIANGLE |
           ((static_cast<std::uint64_t>(probe.cellIndex) & 0x1FFFFFFu) << 8) |
           ((static_cast<std::uint64_t>(probe.triangleCase) & 0xFu) << 33);
}

bool ProbeBelow(const CHeightfieldData* data, const S_VECTOR4& p, S_HEIGHTFIELD_PROBE* probe) {
    probe->x = p.x;
    probe->z = p.z;
    probe->normal.w = 0.0f;
    if (!ProbeHeightfield(data, probe)) {
        return false;
    }
    return p.y - probe->height < 0.0f;
}

void KeepDeepest(S_COLLISION_CONTACT_SET* set, int k) {
    for (int j = 1; j < k; ++j) {
        const float dj =
            Vector3Length(Vector4Subtract(set->records[j].pointOnFirst, set->records[j].pointOnSecond));
        const float d0 =
            Vector3Length(Vector4Subtract(set->records[0].pointOnFirst, set->records[0].pointOnSecond));
        if (dj > d0) {
            set->records[0] = set->records[j];
        }
    }
}

template <class FeatureFn>
int GenericHeightfieldContacts(S_COLLISION_CONTACT_SET* set, const S_VECTOR4* pts, int count,
                               const CHeightfieldData* data, FeatureFn feature) {
    int k = 0;
    for (int i = 0; i < count && k < 4; ++i) {
        const S_VECTOR4& p = pts[i];
        S_HEIGHTFIELD_PROBE probe{};
        if (!ProbeBelow(data, p, &probe)) {
            continue;
        }
        const float depth = probe.height - p.y;
        const S_VECTOR4& n = probe.normal;
        S_COLLISION_CONTACT& r = set->records[k];
        r.pointOnFirst = WithW(p, 1.0f);
        r.pointOnSecond = WithW(Madd(p, n, depth * n.y), 1.0f);
        r.normal = V4(-n.x, -n.y, -n.z, 0.0f);
        r.firstFeature = feature(i, p);
        r.secondFeature = HeightfieldWord(probe);
        ++k;
    }
    if (k <= 1) {
        return k;
    }
    KeepDeepest(set, k);
    return 1;
}

// The sphere procedure, also run per end sphere of a capsule.
int SphereHeightfieldContact(S_COLLISION_CONTACT* r, const S_SPHERE* s, const CHeightfieldData* data,
                             std::uint64_t index) {
    S_SUPPORT_FEATURE f;
    GetSphereSupportFeature(s, &f, &kDown);
    const S_VECTOR4 p = f.points[0];
    S_HEIGHTFIELD_PROBE probe{};
    if (!ProbeBelow(data, p, &probe)) {
        return 0;
    }
    const S_VECTOR4& n = probe.normal;
    const S_VECTOR4& c = s->centre;
    const S_VECTOR4 q = V4(p.x, probe.height, p.z);
    r->pointOnFirst = WithW(Madd(c, n, Vector3Dot(Vector4Subtract(p, c), n)), 1.0f);
    r->pointOnSecond = WithW(Madd(c, n, Vector3Dot(Vector4Subtract(q, c), n)), 1.0f);
    r->normal = V4(-n.x, -n.y, -n.z, 0.0f);
    r->firstFeature = E_CONTACT_FEATURE_VERTEX | ((index & 0x3FFFu) << 8);
    r->secondFeature = HeightfieldWord(probe);
    return 1;
}

ContactFeatureId VertexClassOf(ContactFeatureId w) {
    return ((w & ~0xFFull) | E_CONTACT_FEATURE_VERTEX) & 0x3FFFFFull;
}

} // namespace

int GenerateContactPointsBoxHeightfield(S_COLLISION_CONTACT_SET* set, const S_ORIENTED_BOX* x,
                                        const S_HEIGHTFIELD* hf) {
    S_SUPPORT_FEATURE f;
    GetOrientedBoxSupportFeature(x, &f, &kDown);
    return GenericHeightfieldContacts(set, f.points, 4, hf->data, [&](int, const S_VECTOR4& p) {
        ContactFeatureId w = 0;
        const S_VECTOR4 d = Normalize3(Vector4Subtract(p, x->centre));
        const S_VECTOR4 q = WithW(p, 0.0f);
        FindBoxContactFeature(&w, x, &q, &d);
        return VertexClassOf(w);
    });
}

int GenerateContactPointsCylinderHeightfield(S_COLLISION_CONTACT_SET* set, const S_CYLINDER* x,
                                             const S_HEIGHTFIELD* hf) {
    S_SUPPORT_FEATURE f;
    GetCylinderSupportFeature(x, &f, &kDown);
    return GenericHeightfieldContacts(set, f.points, static_cast<int>(f.count), hf->data,
                                      [&](int, const S_VECTOR4& p) {
                                          ContactFeatureId w = 0;
                                          const S_VECTOR4 d = Normalize3(Vector4Subtract(p, x->centre));
                                          const S_VECTOR4 q = WithW(p, 0.0f);
                                          FindCylinderContactFeature(&w, x, &q, &d);
                                          return VertexClassOf(w);
                                      });
}

int GenerateContactPointsTriangleHeightfield(S_COLLISION_CONTACT_SET* set, const S_TRIANGLE* x,
                                             const S_HEIGHTFIELD* hf) {
    return GenericHeightfieldContacts(set, x->p, 3, hf->data, [](int, const S_VECTOR4&) {
        return ContactFeatureId{E_CONTACT_FEATURE_VERTEX};
    });
}

int GenerateContactPointsHullHeightfield(S_COLLISION_CONTACT_SET* set, const S_CONVEX_HULL* x,
                                         const S_HEIGHTFIELD* hf) {
    S_TRIANGLE under;
    GetHeightfieldTriangle(hf->data, &under, x->placement.r[3].x, x->placement.r[3].z);
    const S_VECTOR4 d = Neg3(WithW(under.plane.v, 0.0f));
    S_SUPPORT_FEATURE f{};
    std::uint32_t ids[4] = {0, 0, 0, 0};
    GetConvexHullSupportFeatureIndices(x, &d, &f, ids);
    return GenericHeightfieldContacts(
        set, f.points, static_cast<int>(f.count), hf->data, [&](int i, const S_VECTOR4&) {
            return ContactFeatureId{E_CONTACT_FEATURE_VERTEX | ((std::uint64_t(ids[i]) & 0x3FFFu) << 8)};
        });
}

int GenerateContactPointsSphereHeightfield(S_COLLISION_CONTACT_SET* set, const S_SPHERE* x,
                                           const S_HEIGHTFIELD* hf) {
    return SphereHeightfieldContact(&set->records[0], x, hf->data, 0);
}

int GenerateContactPointsCapsuleHeightfield(S_COLLISION_CONTACT_SET* set, const S_CAPSULE* x,
                                            const S_HEIGHTFIELD* hf) {
    const S_CYLINDER asCyl{x->centre, x->axis, x->halfLength, x->radius};
    S_SPHERE end0, end1;
    GetCylinderCapDisc(&asCyl, &end0, false);
    GetCylinderCapDisc(&asCyl, &end1, true);
    const int r0 = SphereHeightfieldContact(&set->records[0], &end0, hf->data, 0);
    const int r1 = SphereHeightfieldContact(&set->records[r0], &end1, hf->data, 1);
    const int total = r0 + r1;
    if (total < 2) {
        set->count = total;
        return total;
    }
    KeepDeepest(set, 2);
    set->count = 1;
    return 1;
}

int GenerateContactPointsMeshHeightfield(S_COLLISION_CONTACT_SET*, const S_TRIANGLE_MESH*,
                                         const S_HEIGHTFIELD*) {
    return 0;
}

} // namespace qhgl
