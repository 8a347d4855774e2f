// Convex figures against triangle meshes through the mesh's bounding-volume tree.
#include "engine/physics/figure/mesh_pair_queries.h"

#include <cmath>
#include <type_traits>

#include "engine/physics/figure/box_pair_queries.h"
#include "engine/physics/figure/contact_feature.h"
#include "engine/physics/figure/figure_closest.h"
#include "engine/physics/figure/figure_math.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/figure_pair_queries.h"
#include "engine/physics/figure/half_space_pair_queries.h"
#include "engine/physics/figure/hull_mesh_figure.h"
#include "engine/physics/figure/hull_pair_queries.h"
#include "engine/physics/figure/hull_queries.h"
#include "engine/physics/figure/hull_support_mapping.h"
#include "engine/physics/figure/mesh_contacts.h"
#include "engine/physics/figure/pair_entry_points.h"
#include "engine/physics/figure/portal_solver.h"
#include "engine/physics/figure/segment_pair_queries.h"
#include "engine/physics/figure/sphere_pair_queries.h"
#include "engine/physics/figure/triangle_pair_queries.h"

namespace qhgl {

using namespace fig;

namespace {

// Partner kinds: local copy, node-box and triangle tests, plane routine, support and closest point.
struct S_BOX_PARTNER {
    using In = S_ORIENTED_BOX;
    using T = S_ORIENTED_BOX;
    static T Local(const In* x, const S_MATRIX& inv) {
        T l = *x;
        TransformOrientedBox(&l, &inv);
        return l;
    }
    static bool NodeOverlap(const T* f, const S_AABB* b) { return OverlapOrientedBoxAabb(f, b); }
    static bool TriOverlap(const T* f, const S_TRIANGLE* t) { return OverlapBoxTriangle(f, t); }
    static bool NodeClosest(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_AABB* box) {
        return FindClosestPointsBoxAabb(a, b, f, box);
    }
    static bool TriClosest(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_TRIANGLE* t) {
        return FindClosestPointsBoxTriangle(a, b, f, t);
    }
    static bool TriPenetrate(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_TRIANGLE* t) {
        return FindPenetrationBoxTriangle(a, b, f, t, nullptr);
    }
    static void Plane(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_PLANE* p) {
        FindPenetrationBoxHalfSpace(a, b, f, p, nullptr);
    }
    static S_VECTOR4 Support(const T* f, const S_VECTOR4& d) {
        S_VECTOR4 s;
        return *GetOrientedBoxSupport(f, &s, &d);
    }
    static S_VECTOR4 Closest(const T* f, const S_VECTOR4& q) {
        S_VECTOR4 s;
        return *CalcOrientedBoxSurfacePoint(f, &s, &q);
    }
};

struct S_AABB_PARTNER : S_BOX_PARTNER {
    using In = S_AABB;
    static T Local(const In* x, const S_MATRIX& inv) {
        T l;
        MakeOrientedBoxFromAabb(x, &l);
        TransformOrientedBox(&l, &inv);
        return l;
    }
};

struct S_SPHERE_PARTNER {
    using In = S_SPHERE;
    using T = S_SPHERE;
    static T Local(const In* x, const S_MATRIX& inv) {
        T l = *x;
        TransformSphere(&l, &inv);
        return l;
    }
    static bool NodeOverlap(const T* f, const S_AABB* b) { return OverlapSphereAabb(f, b); }
    static bool TriOverlap(const T* f, const S_TRIANGLE* t) { return OverlapSphereTriangle(f, t); }
    static bool NodeClosest(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_AABB* box) {
        return FindClosestPointsSphereAabb(a, b, f, box);
    }
    static bool TriClosest(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_TRIANGLE* t) {
        return FindClosestPointsSphereTriangle(a, b, f, t);
    }
    static bool TriPenetrate(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_TRIANGLE* t) {
        return FindPenetrationSphereTriangle(a, b, f, t, nullptr);
    }
    static void Plane(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_PLANE* p) {
        FindPenetrationSphereHalfSpace(a, b, f, p, nullptr);
    }
    static S_VECTOR4 Support(const T* f, const S_VECTOR4& d) {
        S_VECTOR4 s;
        return *GetSphereSupport(f, &s, &d);
    }
    static S_VECTOR4 Closest(const T* f, const S_VECTOR4& q) {
        S_VECTOR4 s;
        return *CalcSphereSurfacePoint(f, &s, &q);
    }
};

struct S_CAPSULE_PARTNER {
    using In = S_CAPSULE;
    using T = S_CAPSULE;
    static T Local(const In* x, const S_MATRIX& inv) {
        T l = *x;
        TransformCapsule(&l, &inv);
        return l;
    }
    static bool NodeOverlap(const T* f, const S_AABB* b) { return OverlapCapsuleAabb(f, b); }
    static bool TriOverlap(const T* f, const S_TRIANGLE* t) { return OverlapCapsuleTriangle(f, t); }
    static bool NodeClosest(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_AABB* box) {
        return FindClosestPointsCapsuleAabb(a, b, f, box);
    }
    static bool TriClosest(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_TRIANGLE* t) {
        return FindClosestPointsCapsuleTriangle(a, b, f, t);
    }
    static bool TriPenetrate(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_TRIANGLE* t) {
        return FindPenetrationCapsuleTriangle(a, b, f, t, nullptr);
    }
    static void Plane(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_PLANE* p) {
        FindPenetrationCapsuleHalfSpace(a, b, f, p, nullptr);
    }
    static S_VECTOR4 Support(const T* f, const S_VECTOR4& d) {
        S_VECTOR4 s;
        return *GetCapsuleSupport(f, &s, &d);
    }
    static S_VECTOR4 Closest(const T* f, const S_VECTOR4& q) {
        S_VECTOR4 s;
        return *CalcCapsuleSurfacePoint(f, &s, &q);
    }
};

struct S_CYLINDER_PARTNER {
    using In = S_CYLINDER;
    using T = S_CYLINDER;
    static T Local(const In* x, const S_MATRIX& inv) {
        T l = *x;
        TransformCylinder(&l, &inv);
        return l;
    }
    static bool NodeOverlap(const T* f, const S_AABB* b) { return OverlapCylinderAabb(f, b); }
    static bool TriOverlap(const T* f, const S_TRIANGLE* t) { return OverlapCylinderTriangle(f, t); }
    static bool NodeClosest(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_AABB* box) {
        return FindClosestPointsCylinderAabb(a, b, f, box);
    }
    static bool TriClosest(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_TRIANGLE* t) {
        return FindClosestPointsCylinderTriangle(a, b, f, t);
    }
    static bool TriPenetrate(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_TRIANGLE* t) {
        return FindPenetrationCylinderTriangle(a, b, f, t, nullptr);
    }
    static void Plane(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_PLANE* p) {
        FindPenetrationCylinderHalfSpace(a, b, f, p, nullptr);
    }
    static S_VECTOR4 Support(const T* f, const S_VECTOR4& d) {
        S_VECTOR4 s;
        return *GetCylinderSupport(f, &s, &d);
    }
    static S_VECTOR4 Closest(const T* f, const S_VECTOR4& q) {
        S_VECTOR4 s;
        return *CalcCylinderSurfacePoint(f, &s, &q);
    }
};

struct S_HULL_PARTNER {
    using In = S_CONVEX_HULL;
    using T = S_CONVEX_HULL;
    static T Local(const In* x, const S_MATRIX& inv) {
        T l{};
        TransformHullFigureToFrame(&inv, &l, x);
        return l;
    }
    static bool NodeOverlap(const T* f, const S_AABB* b) { return OverlapHullAabb(f, b); }
    static bool TriOverlap(const T* f, const S_TRIANGLE* t) { return OverlapHullTriangle(f, t); }
    static bool NodeClosest(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_AABB* box) {
        return FindClosestPointsHullAabb(a, b, f, box);
    }
    static bool TriClosest(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_TRIANGLE* t) {
        return FindClosestPointsHullTriangle(a, b, f, t);
    }
    static bool TriPenetrate(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_TRIANGLE* t) {
        return FindPenetrationHullTriangle(a, b, f, t, nullptr);
    }
    static void Plane(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_PLANE* p) {
        FindPenetrationHullHalfSpace(a, b, f, p, nullptr);
    }
    static S_VECTOR4 Support(const T* f, const S_VECTOR4& d) {
        S_VECTOR4 s;
        return *GetConvexHullSupport(f, &d, &s, nullptr);
    }
    static S_VECTOR4 Closest(const T* f, const S_VECTOR4& q) {
        S_VECTOR4 s;
        return *FindClosestPointOnHull(f, &q, &s, nullptr);
    }
};

struct S_SEGMENT_PARTNER {
    using In = S_SEGMENT;
    using T = S_SEGMENT;
    static T Local(const In* x, const S_MATRIX& inv) {
        T l = *x;
        TransformSegment(&l, &inv);
        return l;
    }
    static bool NodeOverlap(const T* f, const S_AABB* b) { return OverlapAabbSegment(b, f); }
    static bool TriOverlap(const T* f, const S_TRIANGLE* t) { return IntersectSegmentTriangle(f, t); }
    static bool NodeClosest(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_AABB* box) {
        return FindClosestPointsSegmentAabb(a, b, f, box);
    }
    static bool TriClosest(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_TRIANGLE* t) {
        return FindClosestPointsSegmentTriangle(a, b, f, t);
    }
    static bool TriPenetrate(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_TRIANGLE* t) {
        return FindPenetrationSegmentTriangle(a, b, f, t, nullptr);
    }
    static void Plane(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_PLANE* p) {
        FindPenetrationSegmentHalfSpace(a, b, f, p, nullptr);
    }
    static S_VECTOR4 Support(const T* f, const S_VECTOR4& d) {
        S_VECTOR4 s;
        return *GetSegmentSupport(f, &s, &d);
    }
    static S_VECTOR4 Closest(const T* f, const S_VECTOR4& q) {
        S_VECTOR4 s;
        return *CalcClosestPointOnSegment(f, &s, &q);
    }
};

struct S_TRIANGLE_PARTNER {
    using In = S_TRIANGLE;
    using T = S_TRIANGLE;
    static T Local(const In* x, const S_MATRIX& inv) {
        T l = *x;
        TransformTriangle(&l, &inv);
        return l;
    }
    static bool NodeOverlap(const T* f, const S_AABB* b) { return OverlapTriangleAabb(f, b); }
    static bool TriOverlap(const T* f, const S_TRIANGLE* t) { return OverlapTriangleTriangle(f, t); }
    static bool NodeClosest(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_AABB* box) {
        return FindClosestPointsTriangleAabb(a, b, f, box);
    }
    static bool TriClosest(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_TRIANGLE* t) {
        return FindClosestPointsTriangleTriangle(a, b, f, t);
    }
    static bool TriPenetrate(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_TRIANGLE* t) {
        return FindPenetrationTriangleTriangle(a, b, f, t, nullptr);
    }
    static void Plane(S_VECTOR4* a, S_VECTOR4* b, const T* f, const S_PLANE* p) {
        FindPenetrationTriangleHalfSpace(a, b, f, p, nullptr);
    }
    static S_VECTOR4 Support(const T* f, const S_VECTOR4& d) {
        S_VECTOR4 s;
        return *GetTriangleSupport(f, &s, &d);
    }
    static S_VECTOR4 Closest(const T* f, const S_VECTOR4& q) {
        S_VECTOR4 s;
        return *CalcClosestPointOnTriangle(f, &s, &q);
    }
};

// ---- the shared tree walk: leaves visited at once, internal children kept when the partner meets their box
// ----

template <class P, class LeafFn>
bool WalkMeshTree(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, const typename P::T* local,
                  LeafFn& leaf) {
    const S_MESH_NODE* kept[8];
    int count = 0;
    for (std::uint32_t i = 0; i < node->childCount; ++i) {
        const S_MESH_NODE* child = mesh->data->Child(node, i);
        if (child->childCount == 0) {
            if (leaf(child)) {
                return true;
            }
        } else {
            const S_AABB box{child->max, child->min};
            if (P::NodeOverlap(local, &box)) {
                kept[count++] = child;
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        if (WalkMeshTree<P>(mesh, kept[i], local, leaf)) {
            return true;
        }
    }
    return false;
}

// The named members of the walk, one per family and partner kind: the same walk, with the partner kind's
// node-box test (the box-built-from-an-AABB members are the box members under a second name).

template <class L>
bool WalkMeshTreeForOverlapAabb(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                                const S_ORIENTED_BOX* local, L& leaf) {
    return WalkMeshTree<S_AABB_PARTNER>(mesh, node, local, leaf);
}

template <class L>
bool WalkMeshTreeForOverlapBox(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                               const S_ORIENTED_BOX* local, L& leaf) {
    return WalkMeshTree<S_BOX_PARTNER>(mesh, node, local, leaf);
}

template <class L>
bool WalkMeshTreeForOverlapCapsule(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                                   const S_CAPSULE* local, L& leaf) {
    return WalkMeshTree<S_CAPSULE_PARTNER>(mesh, node, local, leaf);
}

template <class L>
bool WalkMeshTreeForOverlapCylinder(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                                    const S_CYLINDER* local, L& leaf) {
    return WalkMeshTree<S_CYLINDER_PARTNER>(mesh, node, local, leaf);
}

template <class L>
bool WalkMeshTreeForOverlapHull(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                                const S_CONVEX_HULL* local, L& leaf) {
    return WalkMeshTree<S_HULL_PARTNER>(mesh, node, local, leaf);
}

template <class L>
bool WalkMeshTreeForOverlapSegment(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                                   const S_SEGMENT* local, L& leaf) {
    return WalkMeshTree<S_SEGMENT_PARTNER>(mesh, node, local, leaf);
}

template <class L>
bool WalkMeshTreeForOverlapSphere(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, const S_SPHERE* local,
                                  L& leaf) {
    return WalkMeshTree<S_SPHERE_PARTNER>(mesh, node, local, leaf);
}

template <class L>
bool WalkMeshTreeForOverlapTriangle(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                                    const S_TRIANGLE* local, L& leaf) {
    return WalkMeshTree<S_TRIANGLE_PARTNER>(mesh, node, local, leaf);
}

template <class L>
bool WalkMeshTreeForPenetrationAabb(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                                    const S_ORIENTED_BOX* local, L& leaf) {
    return WalkMeshTree<S_AABB_PARTNER>(mesh, node, local, leaf);
}

template <class L>
bool WalkMeshTreeForPenetrationBox(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                                   const S_ORIENTED_BOX* local, L& leaf) {
    return WalkMeshTree<S_BOX_PARTNER>(mesh, node, local, leaf);
}

template <class L>
bool WalkMeshTreeForPenetrationCapsule(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                                       const S_CAPSULE* local, L& leaf) {
    return WalkMeshTree<S_CAPSULE_PARTNER>(mesh, node, local, leaf);
}

template <class L>
bool WalkMeshTreeForPenetrationCylinder(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                                        const S_CYLINDER* local, L& leaf) {
    return WalkMeshTree<S_CYLINDER_PARTNER>(mesh, node, local, leaf);
}

template <class L>
bool WalkMeshTreeForPenetrationHull(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                                    const S_CONVEX_HULL* local, L& leaf) {
    return WalkMeshTree<S_HULL_PARTNER>(mesh, node, local, leaf);
}

template <class L>
bool WalkMeshTreeForPenetrationSegment(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                                       const S_SEGMENT* local, L& leaf) {
    return WalkMeshTree<S_SEGMENT_PARTNER>(mesh, node, local, leaf);
}

template <class L>
bool WalkMeshTreeForPenetrationSphere(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                                      const S_SPHERE* local, L& leaf) {
    return WalkMeshTree<S_SPHERE_PARTNER>(mesh, node, local, leaf);
}

template <class L>
bool WalkMeshTreeForPenetrationTriangle(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                                        const S_TRIANGLE* local, L& leaf) {
    return WalkMeshTree<S_TRIANGLE_PARTNER>(mesh, node, local, leaf);
}

template <class L>
bool WalkMeshTreeForContactPointsBox(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                                     const S_ORIENTED_BOX* local, L& leaf) {
    return WalkMeshTree<S_BOX_PARTNER>(mesh, node, local, leaf);
}

template <class L>
bool WalkMeshTreeForContactPointsCapsule(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                                         const S_CAPSULE* local, L& leaf) {
    return WalkMeshTree<S_CAPSULE_PARTNER>(mesh, node, local, leaf);
}

template <class L>
bool WalkMeshTreeForContactPointsCylinder(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                                          const S_CYLINDER* local, L& leaf) {
    return WalkMeshTree<S_CYLINDER_PARTNER>(mesh, node, local, leaf);
}

template <class L>
bool WalkMeshTreeForContactPointsHull(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                                      const S_CONVEX_HULL* local, L& leaf) {
    return WalkMeshTree<S_HULL_PARTNER>(mesh, node, local, leaf);
}

template <class L>
bool WalkMeshTreeForContactPointsSphere(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                                        const S_SPHERE* local, L& leaf) {
    return WalkMeshTree<S_SPHERE_PARTNER>(mesh, node, local, leaf);
}

template <class L>
bool WalkMeshTreeForContactPointsTriangle(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                                          const S_TRIANGLE* local, L& leaf) {
    return WalkMeshTree<S_TRIANGLE_PARTNER>(mesh, node, local, leaf);
}

template <class P> struct S_MESH_WALKS;

template <> struct S_MESH_WALKS<S_AABB_PARTNER> {
    template <class L>
    static bool Overlap(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, const S_ORIENTED_BOX* local,
                        L& leaf) {
        return WalkMeshTreeForOverlapAabb(mesh, node, local, leaf);
    }
    template <class L>
    static bool Penetration(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, const S_ORIENTED_BOX* local,
                            L& leaf) {
        return WalkMeshTreeForPenetrationAabb(mesh, node, local, leaf);
    }
};

template <> struct S_MESH_WALKS<S_BOX_PARTNER> {
    template <class L>
    static bool Overlap(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, const S_ORIENTED_BOX* local,
                        L& leaf) {
        return WalkMeshTreeForOverlapBox(mesh, node, local, leaf);
    }
    template <class L>
    static bool Penetration(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, const S_ORIENTED_BOX* local,
                            L& leaf) {
        return WalkMeshTreeForPenetrationBox(mesh, node, local, leaf);
    }
    template <class L>
    static bool ContactPoints(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                              const S_ORIENTED_BOX* local, L& leaf) {
        return WalkMeshTreeForContactPointsBox(mesh, node, local, leaf);
    }
};

template <> struct S_MESH_WALKS<S_CAPSULE_PARTNER> {
    template <class L>
    static bool Overlap(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, const S_CAPSULE* local,
                        L& leaf) {
        return WalkMeshTreeForOverlapCapsule(mesh, node, local, leaf);
    }
    template <class L>
    static bool Penetration(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, const S_CAPSULE* local,
                            L& leaf) {
        return WalkMeshTreeForPenetrationCapsule(mesh, node, local, leaf);
    }
    template <class L>
    static bool ContactPoints(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, const S_CAPSULE* local,
                              L& leaf) {
        return WalkMeshTreeForContactPointsCapsule(mesh, node, local, leaf);
    }
};

template <> struct S_MESH_WALKS<S_CYLINDER_PARTNER> {
    template <class L>
    static bool Overlap(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, const S_CYLINDER* local,
                        L& leaf) {
        return WalkMeshTreeForOverlapCylinder(mesh, node, local, leaf);
    }
    template <class L>
    static bool Penetration(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, const S_CYLINDER* local,
                            L& leaf) {
        return WalkMeshTreeForPenetrationCylinder(mesh, node, local, leaf);
    }
    template <class L>
    static bool ContactPoints(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, const S_CYLINDER* local,
                              L& leaf) {
        return WalkMeshTreeForContactPointsCylinder(mesh, node, local, leaf);
    }
};

template <> struct S_MESH_WALKS<S_HULL_PARTNER> {
    template <class L>
    static bool Overlap(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, const S_CONVEX_HULL* local,
                        L& leaf) {
        return WalkMeshTreeForOverlapHull(mesh, node, local, leaf);
    }
    template <class L>
    static bool Penetration(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, const S_CONVEX_HULL* local,
                            L& leaf) {
        return WalkMeshTreeForPenetrationHull(mesh, node, local, leaf);
    }
    template <class L>
    static bool ContactPoints(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                              const S_CONVEX_HULL* local, L& leaf) {
        return WalkMeshTreeForContactPointsHull(mesh, node, local, leaf);
    }
};

template <> struct S_MESH_WALKS<S_SEGMENT_PARTNER> {
    template <class L>
    static bool Overlap(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, const S_SEGMENT* local,
                        L& leaf) {
        return WalkMeshTreeForOverlapSegment(mesh, node, local, leaf);
    }
    template <class L>
    static bool Penetration(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, const S_SEGMENT* local,
                            L& leaf) {
        return WalkMeshTreeForPenetrationSegment(mesh, node, local, leaf);
    }
};

template <> struct S_MESH_WALKS<S_SPHERE_PARTNER> {
    template <class L>
    static bool Overlap(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, const S_SPHERE* local,
                        L& leaf) {
        return WalkMeshTreeForOverlapSphere(mesh, node, local, leaf);
    }
    template <class L>
    static bool Penetration(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, const S_SPHERE* local,
                            L& leaf) {
        return WalkMeshTreeForPenetrationSphere(mesh, node, local, leaf);
    }
    template <class L>
    static bool ContactPoints(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, const S_SPHERE* local,
                              L& leaf) {
        return WalkMeshTreeForContactPointsSphere(mesh, node, local, leaf);
    }
};

template <> struct S_MESH_WALKS<S_TRIANGLE_PARTNER> {
    template <class L>
    static bool Overlap(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, const S_TRIANGLE* local,
                        L& leaf) {
        return WalkMeshTreeForOverlapTriangle(mesh, node, local, leaf);
    }
    template <class L>
    static bool Penetration(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, const S_TRIANGLE* local,
                            L& leaf) {
        return WalkMeshTreeForPenetrationTriangle(mesh, node, local, leaf);
    }
    template <class L>
    static bool ContactPoints(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, const S_TRIANGLE* local,
                              L& leaf) {
        return WalkMeshTreeForContactPointsTriangle(mesh, node, local, leaf);
    }
};

// Calls fn(triangle) for the leaf's triangles in order; true from fn stops the visit.
template <class Fn> bool VisitLeaf(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* leaf, Fn fn) {
    for (std::uint32_t t = leaf->firstTriangle; t < leaf->firstTriangle + leaf->triangleCount; ++t) {
        S_TRIANGLE tri;
        GetMeshTriangle(mesh->data, t, &tri, mesh->flip != 0);
        if (fn(tri)) {
            return true;
        }
    }
    return false;
}

template <class P> bool MeshOverlap(const typename P::In* x, const S_TRIANGLE_MESH* mesh) {
    const typename P::T local = P::Local(x, InversePlacementOrIdentity(mesh->placement));
    auto leaf = [&](const S_MESH_NODE* n) {
        return VisitLeaf(mesh, n, [&](const S_TRIANGLE& t) { return P::TriOverlap(&local, &t); });
    };
    const S_MESH_NODE* root = mesh->data->Root();
    if (root->childCount == 0) {
        return leaf(root);
    }
    const S_AABB box{root->max, root->min};
    if (!P::NodeOverlap(&local, &box)) {
        return false;
    }
    return S_MESH_WALKS<P>::Overlap(mesh, root, &local, leaf);
}

// ---- closest points: best-first search ordered by box distance ----

struct S_BEST_PAIR {
    float key;
    const S_MESH_NODE* node;
    S_VECTOR4 a;
    S_VECTOR4 b;
};

template <class P>
bool SearchLeafClosest(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* leaf, const typename P::T* local,
                       S_BEST_PAIR* best) {
    best->key = kFltMax;
    return !VisitLeaf(mesh, leaf, [&](const S_TRIANGLE& t) {
        S_VECTOR4 a, b;
        if (!P::TriClosest(&a, &b, local, &t)) {
            return true;
        }
        const float d = Vector3LengthSquared(Vector4Subtract(a, b));
        if (d < best->key) {
            best->key = d;
            best->a = a;
            best->b = b;
        }
        return false;
    });
}

void SortMeshCandidates(S_BEST_PAIR* c, int n) {
    for (int i = 1; i < n; ++i) {
        const S_BEST_PAIR x = c[i];
        int j = i;
        while (j > 0 && x.key < c[j - 1].key) {
            c[j] = c[j - 1];
            --j;
        }
        c[j] = x;
    }
}

template <class P>
bool SearchMeshClosestPoints(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node, const typename P::T* local,
                             S_BEST_PAIR* out) {
    S_BEST_PAIR c[8];
    int n = static_cast<int>(node->childCount);
    for (int i = 0; i < n; ++i) {
        const S_MESH_NODE* child = mesh->data->Child(node, static_cast<std::uint32_t>(i));
        const S_AABB box{child->max, child->min};
        c[i].node = child;
        c[i].a = V4(0, 0, 0);
        c[i].b = V4(0, 0, 0);
        c[i].key = P::NodeClosest(&c[i].a, &c[i].b, local, &box)
                       ? Vector3LengthSquared(Vector4Subtract(c[i].a, c[i].b))
                       : 0.0f;
    }
    SortMeshCandidates(c, n);
    while (n > 0 && c[0].node != nullptr) {
        const S_MESH_NODE* open = c[0].node;
        S_BEST_PAIR found{};
        if (open->childCount == 0) {
            if (!SearchLeafClosest<P>(mesh, open, local, &found)) {
                return false;
            }
        } else if (!SearchMeshClosestPoints<P>(mesh, open, local, &found)) {
            return false;
        }
        c[0] = S_BEST_PAIR{found.key, nullptr, found.a, found.b};
        const float bound = c[0].key;
        for (int i = 1; i < n; ++i) {
            if (c[i].key > bound) {
                n = i;
                break;
            }
        }
        SortMeshCandidates(c, n);
    }
    *out = c[0];
    return true;
}

template <class P>
bool MeshClosest(S_VECTOR4* pX, S_VECTOR4* pM, const typename P::In* x, const S_TRIANGLE_MESH* mesh) {
    const typename P::T local = P::Local(x, InversePlacementOrIdentity(mesh->placement));
    const S_MESH_NODE* root = mesh->data->Root();
    S_BEST_PAIR best{};
    if (root->childCount == 0) {
        if (!SearchLeafClosest<P>(mesh, root, &local, &best)) {
            return false;
        }
    } else if (!SearchMeshClosestPoints<P>(mesh, root, &local, &best)) {
        return false;
    }
    if (best.key == kFltMax) {
        // Only empty leaves were reached: no triangle gave a pair.
        return false;
    }
    *pX = Vector4Transform(WithW(best.a, 1.0f), &mesh->placement);
    *pM = Vector4Transform(WithW(best.b, 1.0f), &mesh->placement);
    return true;
}

// ---- penetration: collect triangle contacts and merge them into one ----

// Merges the collected triangle contacts into one: averaged direction, deepest mesh point, depth over the
// agreeing contacts.
template <class P>
bool ResolveMeshPenetration(const S_MESH_CONTACT_LIST* list, const typename P::T* localPartner,
                            const S_TRIANGLE_MESH* mesh, S_VECTOR4* pX, S_VECTOR4* pM, S_VECTOR4* normal) {
    const typename P::T& local = *localPartner;
    if (list->count == 0) {
        return false;
    }
    S_VECTOR4 a = V4(0, 0, 0), b = V4(0, 0, 0);
    for (std::uint64_t i = 0; i < list->count; ++i) {
        const S_MESH_CONTACT& c = list->records[i];
        const S_VECTOR4 e = Vector4Subtract(c.pointOnTriangle, c.pointOnFigure);
        a = Vector4Add(a, WithW(e, 0.0f));
        b = Vector4Add(b, Vector4Scale(WithW(c.triangle.plane.v, 0.0f), Vector3Length(e)));
    }
    const bool bSmall = IsSmall3(b, kCoincident), aSmall = IsSmall3(a, kCoincident);
    if (!bSmall) {
        b = Normalize3(b);
    }
    if (!aSmall) {
        a = Normalize3(a);
    }
    const bool agree = Vector3Dot(a, b) >= 0.3f;
    S_VECTOR4 d = agree ? Vector4Add(a, b) : b;
    if (IsSmall3(d, kCoincident)) {
        d = IsSmall3(b, kCoincident) ? a : b;
        if (IsSmall3(d, kCoincident)) {
            return false;
        }
    }
    const S_VECTOR4 n = Normalize3(d);
    float lo = kFltMax, hi = -kFltMax;
    int best = -1;
    for (int pass = 0; pass < 2 && best < 0; ++pass) {
        for (std::uint64_t i = 0; i < list->count; ++i) {
            const S_MESH_CONTACT& c = list->records[i];
            const S_VECTOR4 e = Vector4Subtract(c.pointOnTriangle, c.pointOnFigure);
            if (pass == 0 && (IsSmall3(e, kCoincident) || Vector3Dot(n, Normalize3(e)) < 0.35f)) {
                continue;
            }
            const float pl = Vector3Dot(n, c.pointOnFigure);
            if (pl < lo) {
                lo = pl;
            }
            const float th = Vector3Dot(n, c.pointOnTriangle);
            if (th > hi) {
                hi = th;
                best = static_cast<int>(i);
            }
        }
    }
    if (best < 0) {
        return false;
    }
    const S_VECTOR4 meshPoint = list->records[best].pointOnTriangle;
    S_VECTOR4 partnerPoint;
    if (agree) {
        partnerPoint = Madd(meshPoint, n, lo - hi);
    } else {
        const S_VECTOR4 s = WithW(P::Support(&local, Neg3(n)), 0.0f);
        const S_VECTOR4 q = Madd(meshPoint, n, Vector3Dot(n, Vector4Subtract(s, meshPoint)));
        partnerPoint = P::Closest(&local, q);
    }
    *pX = Vector4Transform(WithW(partnerPoint, 1.0f), &mesh->placement);
    *pM = Vector4Transform(WithW(meshPoint, 1.0f), &mesh->placement);
    if (normal != nullptr) {
        const S_VECTOR4 w = TransformDir(n, mesh->placement);
        *normal = WithW(Neg3(Normalize3(w)), 0.0f);
    }
    return true;
}

template <class P> struct S_MESH_PENETRATION_QUERY {
    S_VECTOR4 pointOnPartner; // local frame
    S_VECTOR4 pointOnMesh;
    typename P::T partner; // in the mesh's local frame
    S_MESH_CONTACT_LIST list;
    const S_TRIANGLE_MESH* mesh;
};

template <class P>
void InitMeshPenetrationQuery(S_MESH_PENETRATION_QUERY<P>* q, const typename P::In* x,
                              const S_TRIANGLE_MESH* mesh) {
    q->list.count = 0;
    q->pointOnPartner = V4(0, 0, 0);
    q->pointOnMesh = V4(0, 0, 0);
    q->mesh = mesh;
    q->partner = P::Local(x, InversePlacementOrIdentity(mesh->placement));
}

// The root step: a leaf root is visited directly, an internal root walked when the partner meets its box
// (for the segment, the segment-box test).
template <class P, class LeafFn>
void StartMeshPenetration(const S_MESH_PENETRATION_QUERY<P>* q, LeafFn& leaf) {
    const S_MESH_NODE* root = q->mesh->data->Root();
    if (root->childCount == 0) {
        leaf(root);
        return;
    }
    const S_AABB box{root->max, root->min};
    if (P::NodeOverlap(&q->partner, &box)) {
        S_MESH_WALKS<P>::Penetration(q->mesh, root, &q->partner, leaf);
    }
}

template <class LeafFn>
void StartMeshSegmentPenetration(const S_MESH_PENETRATION_QUERY<S_SEGMENT_PARTNER>* q, LeafFn& leaf) {
    StartMeshPenetration<S_SEGMENT_PARTNER>(q, leaf);
}

template <class P>
bool MeshPenetration(S_VECTOR4* pX, S_VECTOR4* pM, const typename P::In* x, const S_TRIANGLE_MESH* mesh,
                     S_VECTOR4* normal) {
    S_MESH_PENETRATION_QUERY<P> q;
    InitMeshPenetrationQuery<P>(&q, x, mesh);
    const typename P::T& local = q.partner;
    auto leaf = [&](const S_MESH_NODE* n) {
        return VisitLeaf(mesh, n, [&](const S_TRIANGLE& t) {
            S_VECTOR4 pf, pt;
            if (!P::TriPenetrate(&pf, &pt, &local, &t)) {
                return false;
            }
            const S_VECTOR4 d = Normalize3(Vector4Subtract(pf, pt));
            const S_VECTOR4& n3 = t.plane.v;
            if (std::fabs(d.x - n3.x) <= kCoincident && std::fabs(d.y - n3.y) <= kCoincident &&
                std::fabs(d.z - n3.z) <= kCoincident) {
                P::Plane(&pf, &pt, &local, &t.plane);
            }
            PushMeshContact(&q.list, &t, &pf, &pt);
            return false;
        });
    };
    if constexpr (std::is_same_v<P, S_SEGMENT_PARTNER>) {
        StartMeshSegmentPenetration(&q, leaf);
    } else {
        StartMeshPenetration<P>(&q, leaf);
    }
    return ResolveMeshPenetration<P>(&q.list, &local, mesh, pX, pM, normal);
}

} // namespace

QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Aabb, S_AABB_PARTNER::In, Mesh, S_TRIANGLE_MESH, MeshClosest<S_AABB_PARTNER>,
                                 MeshOverlap<S_AABB_PARTNER>, MeshPenetration<S_AABB_PARTNER>)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Box, S_BOX_PARTNER::In, Mesh, S_TRIANGLE_MESH, MeshClosest<S_BOX_PARTNER>,
                                 MeshOverlap<S_BOX_PARTNER>, MeshPenetration<S_BOX_PARTNER>)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Capsule, S_CAPSULE_PARTNER::In, Mesh, S_TRIANGLE_MESH,
                                 MeshClosest<S_CAPSULE_PARTNER>, MeshOverlap<S_CAPSULE_PARTNER>,
                                 MeshPenetration<S_CAPSULE_PARTNER>)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Cylinder, S_CYLINDER_PARTNER::In, Mesh, S_TRIANGLE_MESH,
                                 MeshClosest<S_CYLINDER_PARTNER>, MeshOverlap<S_CYLINDER_PARTNER>,
                                 MeshPenetration<S_CYLINDER_PARTNER>)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Hull, S_HULL_PARTNER::In, Mesh, S_TRIANGLE_MESH, MeshClosest<S_HULL_PARTNER>,
                                 MeshOverlap<S_HULL_PARTNER>, MeshPenetration<S_HULL_PARTNER>)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Segment, S_SEGMENT_PARTNER::In, Mesh, S_TRIANGLE_MESH,
                                 MeshClosest<S_SEGMENT_PARTNER>, MeshOverlap<S_SEGMENT_PARTNER>,
                                 MeshPenetration<S_SEGMENT_PARTNER>)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Sphere, S_SPHERE_PARTNER::In, Mesh, S_TRIANGLE_MESH,
                                 MeshClosest<S_SPHERE_PARTNER>, MeshOverlap<S_SPHERE_PARTNER>,
                                 MeshPenetration<S_SPHERE_PARTNER>)
QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(Triangle, S_TRIANGLE_PARTNER::In, Mesh, S_TRIANGLE_MESH,
                                 MeshClosest<S_TRIANGLE_PARTNER>, MeshOverlap<S_TRIANGLE_PARTNER>,
                                 MeshPenetration<S_TRIANGLE_PARTNER>)

// ---- contact points ----

void SortEdgeFeatureIndices(ContactFeatureId* word) {
    if (ContactFeatureClass(*word) != E_CONTACT_FEATURE_EDGE) {
        return;
    }
    const std::uint64_t first = (*word >> 8) & 0x3FFFu;
    const std::uint64_t second = (*word >> 22) & 0x7FFFu;
    if (second < first) {
        *word &= ~((0x3FFFull << 8) | (0x7FFFull << 22));
        *word |= ((second & 0x3FFFu) << 8) | ((first & 0x7FFFu) << 22);
    }
}

void PushMeshPointCandidate(S_MESH_POINT_LIST* list, const S_TRIANGLE* tri, const S_VECTOR4* pointOnPartner,
                            const S_VECTOR4* pointOnTriangle, const std::uint16_t* indices,
                            std::uint64_t triangleNumber, ContactFeatureId partnerFeature) {
    list->count = list->count + 1 < 64 ? list->count + 1 : 64;
    S_MESH_POINT_CANDIDATE& c = list->candidates[list->count - 1];
    c.triangle = *tri;
    c.pointOnPartner = WithW(*pointOnPartner, 0.0f);
    c.pointOnTriangle = WithW(*pointOnTriangle, 0.0f);
    for (int k = 0; k < 3; ++k) {
        c.indices[k] = indices[k];
    }
    c.triangleNumber = triangleNumber;
    c.partnerFeature = partnerFeature;
}

void ClassifyMeshTrianglePoint(ContactFeatureId* word, const S_MESH_POINT_CANDIDATE* c, const S_VECTOR4* t) {
    const std::uint64_t number = (c->triangleNumber & 0x1FFFFFFFu) << 8;
    *word = E_CONTACT_FEATURE_MESH_OFF_FACE | number;
    const S_VECTOR4& n = c->triangle.plane.v;
    const float s = Vector3Dot(n, *t) + n.w;
    if (s < -kCoincident || s > kCoincident) {
        return;
    }
    for (int k = 0; k < 3; ++k) {
        if (ArePointsWithin(t, &c->triangle.p[k], kCoincident)) {
            *word =
                E_CONTACT_FEATURE_VERTEX | ((c->indices[k] & 0x3FFFu) << 8) | (c->indices[(k + 1) % 3] << 22);
            return;
        }
    }
    for (int k = 0; k < 3; ++k) {
        const S_VECTOR4& a = c->triangle.p[k];
        const S_VECTOR4& b = c->triangle.p[(k + 1) % 3];
        const S_VECTOR4 m = Normalize3(Vector3Cross(n, Vector4Subtract(b, a)));
        const float e = Vector3Dot(m, *t) - Vector3Dot(m, a);
        if (e >= -kCoincident && e <= kCoincident) {
            *word = E_CONTACT_FEATURE_EDGE | ((c->indices[k] & 0x3FFFu) << 8) |
                    ((c->indices[(k + 1) % 3] & 0x7FFFu) << 22);
            SortEdgeFeatureIndices(word);
            return;
        }
    }
    *word = E_CONTACT_FEATURE_FACE | number;
}

void PairBoxMeshFeatures(ContactFeatureId* p, ContactFeatureId* q, const S_MESH_POINT_CANDIDATE* c) {
    auto setClass = [](ContactFeatureId* w, std::uint64_t cls) { *w = (*w & ~0xFFull) | cls; };
    const std::uint8_t pc = ContactFeatureClass(*p), qc = ContactFeatureClass(*q);
    if (qc == E_CONTACT_FEATURE_EDGE) {
        if (pc == E_CONTACT_FEATURE_VERTEX) {
            setClass(p, E_CONTACT_FEATURE_EDGE);
            SortEdgeFeatureIndices(p);
        } else if (pc == E_CONTACT_FEATURE_FACE) {
            setClass(q, E_CONTACT_FEATURE_VERTEX);
        }
    } else if (qc == E_CONTACT_FEATURE_VERTEX) {
        if (pc == E_CONTACT_FEATURE_EDGE) {
            setClass(q, E_CONTACT_FEATURE_EDGE);
            SortEdgeFeatureIndices(q);
        } else if (pc == E_CONTACT_FEATURE_VERTEX) {
            *q = (*q & ~(0xFFull | (0x1FFFFFFFull << 8))) | E_CONTACT_FEATURE_FACE |
                 ((c->triangleNumber & 0x1FFFFFFFu) << 8);
        }
    } else if (pc == E_CONTACT_FEATURE_EDGE) {
        setClass(p, E_CONTACT_FEATURE_VERTEX);
    }
    *p = TrimVertexFeature(*p);
    *q = TrimVertexFeature(*q);
}

namespace {

float Reach(const S_ORIENTED_BOX* b) {
    return std::fmax(b->halfExtents.x, std::fmax(b->halfExtents.y, b->halfExtents.z));
}
float Reach(const S_CAPSULE* c) {
    return std::fmax(c->halfLength, c->radius);
}
float Reach(const S_CYLINDER* c) {
    return std::fmax(c->halfLength, c->radius);
}
float Reach(const S_SPHERE* s) {
    return s->radius;
}
float Reach(const S_TRIANGLE*) {
    return 1.0f;
}
float Reach(const S_CONVEX_HULL* h) {
    S_VECTOR4 e;
    CalcHullFigureHalfExtents(h, &e);
    return std::fmax(e.x, std::fmax(e.y, e.z));
}

CBoxSupportMapping Mapping(const S_ORIENTED_BOX* f) {
    return CBoxSupportMapping(f);
}
CCapsuleSupportMapping Mapping(const S_CAPSULE* f) {
    return CCapsuleSupportMapping(f);
}
CCylinderSupportMapping Mapping(const S_CYLINDER* f) {
    return CCylinderSupportMapping(f);
}
CSphereSupportMapping Mapping(const S_SPHERE* f) {
    return CSphereSupportMapping(f);
}
CTriangleSupportMapping Mapping(const S_TRIANGLE* f) {
    return CTriangleSupportMapping(f);
}

void Encode(ContactFeatureId* w, const S_ORIENTED_BOX* f, const S_VECTOR4* p, const S_VECTOR4* d) {
    FindBoxContactFeature(w, f, p, d);
}
void Encode(ContactFeatureId* w, const S_CAPSULE* f, const S_VECTOR4* p, const S_VECTOR4* d) {
    FindCapsuleContactFeature(w, f, p, d);
}
void Encode(ContactFeatureId* w, const S_CYLINDER* f, const S_VECTOR4* p, const S_VECTOR4* d) {
    FindCylinderContactFeature(w, f, p, d);
}
void Encode(ContactFeatureId* w, const S_SPHERE*, const S_VECTOR4*, const S_VECTOR4*) {
    SetContactFeatureVertexZero(w);
}
void Encode(ContactFeatureId* w, const S_TRIANGLE*, const S_VECTOR4*, const S_VECTOR4*) {
    SetContactFeatureFaceZero(w);
}
void Encode(ContactFeatureId*, const S_CONVEX_HULL*, const S_VECTOR4*, const S_VECTOR4*) {}

S_TRIANGLE_PRISM PrismOf(const S_TRIANGLE& t, float r) {
    S_TRIANGLE_PRISM prism{};
    for (int k = 0; k < 3; ++k) {
        prism.triangle.p[k] = WithW(t.p[k], 0.0f);
    }
    UpdateTrianglePlane(&prism.triangle);
    prism.halfDepth = 2.0f * r;
    return prism;
}

bool AlongFaceNormal(const S_VECTOR4& p, const S_VECTOR4& t, const S_TRIANGLE& tri) {
    const S_VECTOR4 u = Normalize3(Vector4Subtract(p, t));
    const S_VECTOR4& n = tri.plane.v;
    return std::fabs(u.x - n.x) <= kCoincident && std::fabs(u.y - n.y) <= kCoincident &&
           std::fabs(u.z - n.z) <= kCoincident;
}

// The partner against the triangle extruded backwards: P and T written only on contact.
template <class T>
bool PenetrateExtrudedTriangle(S_VECTOR4* p, S_VECTOR4* t, const T* local, const S_TRIANGLE_PRISM* prism,
                               S_VECTOR4* normal) {
    const auto mp = Mapping(local);
    CTrianglePrismSupportMapping mt(prism);
    CPortalSolver s{};
    s.Initialize(&mp, &mt);
    if (!s.Penetrate(normal)) {
        return false;
    }
    *p = WithW(s.m_result[0], 1.0f);
    *t = WithW(s.m_result[1], 1.0f);
    return true;
}

// Per-triangle candidate step for the partners whose triangle test is a penetration test.
template <class P>
void CollectMeshTrianglePoint(const typename P::T* local, float r, S_MESH_POINT_LIST* list,
                              const S_TRIANGLE& tri, const std::uint16_t* indices, std::uint64_t number) {
    S_VECTOR4 pp, tp;
    if (!P::TriPenetrate(&pp, &tp, local, &tri)) {
        return;
    }
    if (AlongFaceNormal(pp, tp, tri)) {
        const S_TRIANGLE_PRISM prism = PrismOf(tri, r);
        PenetrateExtrudedTriangle(&pp, &tp, local, &prism, nullptr);
    }
    const float sd = Vector3Dot(tri.plane.v, tp) + tri.plane.v.w;
    if (sd >= -kCoincident && sd <= kCoincident) {
        PushMeshPointCandidate(list, &tri, &pp, &tp, indices, number, 0);
    }
}

void CollectHullTrianglePoint(const S_CONVEX_HULL* local, float r, S_MESH_POINT_LIST* list,
                              const S_TRIANGLE& tri, const std::uint16_t* indices, std::uint64_t number) {
    S_COLLISION_CONTACT_SET set{};
    if (GenerateContactPointsHullTriangle(&set, local, &tri) == 0) {
        return;
    }
    S_VECTOR4 pp = set.records[0].pointOnFirst, tp = set.records[0].pointOnSecond;
    ContactFeatureId word = set.records[0].firstFeature;
    if (AlongFaceNormal(pp, tp, tri)) {
        const S_TRIANGLE_PRISM prism = PrismOf(tri, r);
        CHullSupportMapping mh(local);
        CTrianglePrismSupportMapping mt(&prism);
        CPortalSolver s{};
        s.Initialize(&mh, &mt);
        if (s.Penetrate(&set.records[0].normal)) {
            pp = WithW(s.m_result[0], 1.0f);
            tp = WithW(s.m_result[1], 1.0f);
            const std::int32_t a = s.m_feature1[1], b = s.m_feature1[2], c = s.m_feature1[3];
            if (a == c || c < 0) {
                // keep the generator's word
            } else if (a == b || b == c || b < 0) {
                word = E_CONTACT_FEATURE_EDGE | ((std::uint64_t(a) & 0x3FFFu) << 8) |
                       ((std::uint64_t(c) & 0x7FFFu) << 22);
            } else {
                std::int32_t f0 = a, f1 = c, f2 = b;
                if (c < a && c < b) {
                    f0 = c;
                    f1 = b;
                    f2 = a;
                } else if (b < a && b < c) {
                    f0 = b;
                    f1 = a;
                    f2 = c;
                }
                word = E_CONTACT_FEATURE_TRIANGLE_VERTICES | (std::uint64_t(std::uint16_t(f0)) << 8) |
                       (std::uint64_t(std::uint16_t(f1)) << 24) | (std::uint64_t(std::uint16_t(f2)) << 40);
            }
        }
    }
    const float sd = Vector3Dot(tri.plane.v, tp) + tri.plane.v.w;
    if (sd >= -kCoincident && sd <= kCoincident) {
        PushMeshPointCandidate(list, &tri, &pp, &tp, indices, number, word);
    }
}

template <class Fn> bool VisitLeafIndexed(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* leaf, Fn fn) {
    for (std::uint32_t t = leaf->firstTriangle; t < leaf->firstTriangle + leaf->triangleCount; ++t) {
        S_TRIANGLE tri;
        GetMeshTriangle(mesh->data, t, &tri, mesh->flip != 0);
        fn(tri, mesh->data->Triangle(t)->i, static_cast<std::uint64_t>(t));
    }
    return false;
}

struct S_MESH_POINT_ENTRY {
    S_VECTOR4 dir;
    ContactFeatureId partner;
    ContactFeatureId meshWord;
    const S_MESH_POINT_CANDIDATE* c;
    float key;
};

// Stable insertion sort by ascending depth |P - T|^2.
void SortMeshPointCandidates(S_MESH_POINT_ENTRY* table, int n) {
    for (int i = 1; i < n; ++i) {
        const S_MESH_POINT_ENTRY e = table[i];
        int j = i;
        while (j > 0 && e.key < table[j - 1].key) {
            table[j] = table[j - 1];
            --j;
        }
        table[j] = e;
    }
}

// Drops candidates whose partner point lies in front of the face, names the features and reports the
// deepest one; false only when nothing was collected.
template <class P>
bool ResolveMeshContactPoint(S_COLLISION_CONTACT_SET* set, const S_MESH_POINT_LIST* list,
                             const typename P::T* localPartner, const S_TRIANGLE_MESH* mesh,
                             bool boxPairing) {
    const typename P::T& local = *localPartner;
    if (list->count == 0) {
        return false;
    }
    S_MESH_POINT_ENTRY table[64];
    int n = 0;
    for (std::uint64_t i = 0; i < list->count; ++i) {
        const S_MESH_POINT_CANDIDATE& c = list->candidates[i];
        S_VECTOR4 dir;
        if (!ArePointsWithin(&c.pointOnPartner, &c.pointOnTriangle, kCoincident)) {
            dir = WithW(Normalize3(Vector4Subtract(c.pointOnPartner, c.pointOnTriangle)), 0.0f);
        } else {
            dir = WithW(c.triangle.plane.v, 0.0f);
        }
        if (Vector3Dot(c.triangle.plane.v, dir) > 0.0f) {
            continue;
        }
        S_MESH_POINT_ENTRY e{dir, 0, 0, &c,
                             Vector3LengthSquared(Vector4Subtract(c.pointOnPartner, c.pointOnTriangle))};
        ClassifyMeshTrianglePoint(&e.meshWord, &c, &c.pointOnTriangle);
        if (std::is_same_v<typename P::T, S_CONVEX_HULL>) {
            e.partner = c.partnerFeature;
        } else {
            Encode(&e.partner, &local, &c.pointOnPartner, &dir);
        }
        if (boxPairing) {
            PairBoxMeshFeatures(&e.partner, &e.meshWord, &c);
        } else {
            e.partner = TrimVertexFeature(e.partner);
        }
        table[n++] = e;
    }
    SortMeshPointCandidates(table, n);
    if (n == 0) {
        set->count = 0;
        return true;
    }
    const S_MESH_POINT_ENTRY& best = table[n - 1];
    S_COLLISION_CONTACT& rec = set->records[0];
    rec.pointOnFirst = Vector4Transform(WithW(best.c->pointOnPartner, 1.0f), &mesh->placement);
    rec.pointOnSecond = Vector4Transform(WithW(best.c->pointOnTriangle, 1.0f), &mesh->placement);
    rec.normal = WithW(Normalize3(TransformDir(best.dir, mesh->placement)), best.dir.w);
    rec.firstFeature = best.partner;
    rec.secondFeature = TrimVertexFeature(best.meshWord);
    set->count = 1;
    return true;
}

template <class P> struct S_MESH_POINT_QUERY {
    typename P::T partner; // in the mesh's local frame
    S_MESH_POINT_LIST list;
    const S_TRIANGLE_MESH* mesh;
};

void InitMeshPointList(S_MESH_POINT_LIST* list) {
    list->count = 0;
}

template <class P, class Collect>
int GenerateMeshContact(S_COLLISION_CONTACT_SET* set, const typename P::In* x, const S_TRIANGLE_MESH* mesh,
                        Collect collect, bool boxPairing) {
    S_MESH_POINT_QUERY<P> q;
    q.partner = P::Local(x, InversePlacementOrIdentity(mesh->placement));
    q.mesh = mesh;
    InitMeshPointList(&q.list);
    const typename P::T& local = q.partner;
    S_MESH_POINT_LIST& list = q.list;
    const float r = Reach(&local);
    auto leaf = [&](const S_MESH_NODE* n) {
        return VisitLeafIndexed(mesh, n,
                                [&](const S_TRIANGLE& t, const std::uint16_t* idx, std::uint64_t num) {
                                    collect(&local, r, &list, t, idx, num);
                                });
    };
    const S_MESH_NODE* root = mesh->data->Root();
    if (root->childCount == 0) {
        leaf(root);
    } else {
        const S_AABB box{root->max, root->min};
        if (P::NodeOverlap(&local, &box)) {
            S_MESH_WALKS<P>::ContactPoints(mesh, root, &local, leaf);
        }
    }
    return ResolveMeshContactPoint<P>(set, &list, &local, mesh, boxPairing) ? set->count : 0;
}

} // namespace

int GenerateContactPointsBoxMesh(S_COLLISION_CONTACT_SET* set, const S_ORIENTED_BOX* x,
                                 const S_TRIANGLE_MESH* mesh) {
    return GenerateMeshContact<S_BOX_PARTNER>(set, x, mesh, CollectMeshTrianglePoint<S_BOX_PARTNER>, true);
}
int GenerateContactPointsCapsuleMesh(S_COLLISION_CONTACT_SET* set, const S_CAPSULE* x,
                                     const S_TRIANGLE_MESH* mesh) {
    return GenerateMeshContact<S_CAPSULE_PARTNER>(set, x, mesh, CollectMeshTrianglePoint<S_CAPSULE_PARTNER>,
                                                  false);
}
int GenerateContactPointsCylinderMesh(S_COLLISION_CONTACT_SET* set, const S_CYLINDER* x,
                                      const S_TRIANGLE_MESH* mesh) {
    return GenerateMeshContact<S_CYLINDER_PARTNER>(set, x, mesh, CollectMeshTrianglePoint<S_CYLINDER_PARTNER>,
                                                   false);
}
int GenerateContactPointsHullMesh(S_COLLISION_CONTACT_SET* set, const S_CONVEX_HULL* x,
                                  const S_TRIANGLE_MESH* mesh) {
    return GenerateMeshContact<S_HULL_PARTNER>(set, x, mesh, CollectHullTrianglePoint, false);
}
int GenerateContactPointsSphereMesh(S_COLLISION_CONTACT_SET* set, const S_SPHERE* x,
                                    const S_TRIANGLE_MESH* mesh) {
    return GenerateMeshContact<S_SPHERE_PARTNER>(set, x, mesh, CollectMeshTrianglePoint<S_SPHERE_PARTNER>,
                                                 false);
}
int GenerateContactPointsTriangleMesh(S_COLLISION_CONTACT_SET* set, const S_TRIANGLE* x,
                                      const S_TRIANGLE_MESH* mesh) {
    return GenerateMeshContact<S_TRIANGLE_PARTNER>(set, x, mesh, CollectMeshTrianglePoint<S_TRIANGLE_PARTNER>,
                                                   false);
}

} // namespace qhgl
