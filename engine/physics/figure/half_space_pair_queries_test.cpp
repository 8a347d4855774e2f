// Every convex kind against a half-space, in both argument orders: separated, touching and sunk in.
#include "engine/physics/figure/half_space_pair_queries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/figure_test_support.h"
#include "engine/physics/figure/hull_mesh_figure.h"

namespace qhgl {
namespace {

using fig::V4;

// The ground plane y = 0; the solid side is below it.
const S_PLANE kGround{V4(0, 1, 0, 0)};

// What one order of one kind answered.
struct S_ANSWER {
    bool closest;
    S_VECTOR4 closestFig, closestPlane;
    bool penetration;
    S_VECTOR4 penFig, penPlane, normal;
    bool overlap;
};

template <class T> struct S_KIND {
    bool (*closest)(S_VECTOR4*, S_VECTOR4*, const T*, const S_PLANE*);
    bool (*penetration)(S_VECTOR4*, S_VECTOR4*, const T*, const S_PLANE*, S_VECTOR4*);
    bool (*overlap)(const T*, const S_PLANE*);
    bool (*closestSwapped)(S_VECTOR4*, S_VECTOR4*, const S_PLANE*, const T*);
    bool (*penetrationSwapped)(S_VECTOR4*, S_VECTOR4*, const S_PLANE*, const T*, S_VECTOR4*);
    bool (*overlapSwapped)(const S_PLANE*, const T*);
};

template <class T> S_ANSWER AskFigureFirst(const S_KIND<T>& k, const T& f) {
    S_ANSWER a{};
    a.closest = k.closest(&a.closestFig, &a.closestPlane, &f, &kGround);
    a.penetration = k.penetration(&a.penFig, &a.penPlane, &f, &kGround, &a.normal);
    a.overlap = k.overlap(&f, &kGround);
    return a;
}

template <class T> S_ANSWER AskPlaneFirst(const S_KIND<T>& k, const T& f) {
    S_ANSWER a{};
    a.closest = k.closestSwapped(&a.closestPlane, &a.closestFig, &kGround, &f);
    a.penetration = k.penetrationSwapped(&a.penPlane, &a.penFig, &kGround, &f, &a.normal);
    a.overlap = k.overlapSwapped(&kGround, &f);
    return a;
}

void ExpectPoint(const S_VECTOR4& p, float y, const char* what) {
    EXPECT_NEAR(p.y, y, 1e-5f) << what;
    EXPECT_EQ(p.w, 1.0f) << what;
}

// The lowest point of every figure sits at `lift` (negative: below the plane).
template <class T> void CheckKind(const std::string& name, const S_KIND<T>& k, T (*make)(float lift)) {
    for (float lift : {0.5f, 0.0f, -0.25f}) {
        SCOPED_TRACE(name + " lift " + std::to_string(lift));
        const T f = make(lift);
        const S_ANSWER first = AskFigureFirst(k, f);
        const S_ANSWER second = AskPlaneFirst(k, f);
        for (const S_ANSWER* a : {&first, &second}) {
            SCOPED_TRACE(a == &first ? "figure first" : "plane first");
            EXPECT_EQ(a->closest, lift > 0.0f);
            EXPECT_EQ(a->overlap, lift <= 0.0f);
            EXPECT_EQ(a->penetration, lift <= 0.0f);
            ExpectPoint(a->closestFig, lift, "closest on figure");
            ExpectPoint(a->closestPlane, 0.0f, "closest on plane");
            // The plane's point is the figure's point dropped straight onto the plane.
            EXPECT_FLOAT_EQ(a->closestPlane.x, a->closestFig.x);
            EXPECT_FLOAT_EQ(a->closestPlane.z, a->closestFig.z);
            if (a->penetration) {
                ExpectPoint(a->penFig, lift, "deepest on figure");
                ExpectPoint(a->penPlane, 0.0f, "deepest on plane");
                // From the first figure toward the second.
                EXPECT_EQ(a->normal.y, a == &first ? 1.0f : -1.0f);
                EXPECT_EQ(a->normal.x, 0.0f);
                EXPECT_EQ(a->normal.z, 0.0f);
                EXPECT_EQ(a->normal.w, 0.0f);
            }
        }
        // Both orders find the same two points.
        EXPECT_EQ(first.closestFig.x, second.closestFig.x);
        EXPECT_EQ(first.closestFig.z, second.closestFig.z);
    }
}

const S_VECTOR4 kAt = V4(0.5f, 0.0f, -0.25f);

S_ORIENTED_BOX MakeBox(float lift) {
    S_ORIENTED_BOX b;
    const S_VECTOR4 c = V4(kAt.x, lift + 1.0f, kAt.z), ax = V4(1, 0, 0), ay = V4(0, 1, 0), az = V4(0, 0, 1),
                    h = V4(1, 1, 1);
    return *MakeOrientedBoxFromAxes(&b, &c, &ax, &ay, &az, &h);
}
S_SPHERE MakeSphere(float lift) {
    return S_SPHERE{V4(kAt.x, lift + 1.0f, kAt.z), 1.0f};
}
S_CYLINDER MakeCylinder(float lift) {
    // Lying on its side: the lowest points form a line along x.
    return S_CYLINDER{V4(kAt.x, lift + 1.0f, kAt.z), V4(1, 0, 0), 1.0f, 1.0f};
}
S_CAPSULE MakeCapsule(float lift) {
    return S_CAPSULE{V4(kAt.x, lift + 1.0f, kAt.z), V4(0, 1, 0), 0.5f, 0.5f};
}
S_TRIANGLE MakeTriangle(float lift) {
    S_TRIANGLE t{};
    t.p[0] = V4(kAt.x, lift, kAt.z, 1);
    t.p[1] = V4(kAt.x + 1, lift + 2, kAt.z, 1);
    t.p[2] = V4(kAt.x, lift + 2, kAt.z + 1, 1);
    return *UpdateTrianglePlane(&t);
}
S_CONVEX_HULL MakeHull(float lift) {
    S_CONVEX_HULL h{};
    h.placement = MatrixIdentity();
    h.placement.r[3] = V4(kAt.x, lift + 1.0f, kAt.z, 1);
    h.scale = 1.0f;
    h.data = test::CubeHullData();
    ComputeHullBounds(h.data, &h.localBounds);
    return h;
}
S_TRIANGLE_MESH MakeMesh(float lift) {
    S_TRIANGLE_MESH m{};
    m.placement = MatrixIdentity();
    m.placement.r[3] = V4(kAt.x, lift + 1.0f, kAt.z, 1);
    m.scale = 1.0f;
    m.data = test::CubeMeshData();
    return m;
}
S_AABB MakeAabb(float lift) {
    return S_AABB{V4(kAt.x + 1, lift + 2, kAt.z + 1), V4(kAt.x - 1, lift, kAt.z - 1)};
}
S_SEGMENT MakeSegment(float lift) {
    return S_SEGMENT{V4(kAt.x, lift + 2, kAt.z, 1), V4(kAt.x + 1, lift, kAt.z, 1)};
}

#define KIND(NAME)                                                                                           \
    S_KIND<decltype(Make##NAME(0.0f))> {                                                                     \
        &FindClosestPoints##NAME##HalfSpace, &FindPenetration##NAME##HalfSpace, &Overlap##NAME##HalfSpace,   \
            &FindClosestPointsHalfSpace##NAME, &FindPenetrationHalfSpace##NAME, &OverlapHalfSpace##NAME      \
    }

TEST(HalfSpacePairs, EveryKindInBothOrders) {
    ASSERT_NE(test::CubeHullData(), nullptr);
    ASSERT_NE(test::CubeMeshData(), nullptr);
    CheckKind("box", KIND(Box), &MakeBox);
    CheckKind("sphere", KIND(Sphere), &MakeSphere);
    CheckKind("cylinder", KIND(Cylinder), &MakeCylinder);
    CheckKind("capsule", KIND(Capsule), &MakeCapsule);
    CheckKind("triangle", KIND(Triangle), &MakeTriangle);
    CheckKind("hull", KIND(Hull), &MakeHull);
    CheckKind("mesh", KIND(Mesh), &MakeMesh);
    CheckKind("aabb", KIND(Aabb), &MakeAabb);
    CheckKind("segment", KIND(Segment), &MakeSegment);
}

TEST(HalfSpacePairs, TiltedPlaneMeasuresAlongItsNormal) {
    // x + y = 1 through the unit normal: a sphere of radius 1 at the origin sits 1 / sqrt(2) - 1 inside.
    const float r = 0.70710677f;
    const S_PLANE tilted{V4(r, r, 0, -r)};
    const S_SPHERE s{V4(0, 0, 0), 1.0f};
    S_VECTOR4 onSphere, onPlane, n;
    ASSERT_TRUE(FindPenetrationSphereHalfSpace(&onSphere, &onPlane, &s, &tilted, &n));
    EXPECT_NEAR(onSphere.x, -r, 1e-6f);
    EXPECT_NEAR(onSphere.y, -r, 1e-6f);
    EXPECT_NEAR(onPlane.x, 0.5f, 1e-6f);
    EXPECT_NEAR(onPlane.y, 0.5f, 1e-6f);
    S_VECTOR4 swappedPlane, swappedSphere, swappedNormal;
    ASSERT_TRUE(FindPenetrationHalfSpaceSphere(&swappedPlane, &swappedSphere, &tilted, &s, &swappedNormal));
    EXPECT_EQ(swappedNormal.x, -n.x);
    EXPECT_EQ(swappedNormal.y, -n.y);
    EXPECT_EQ(swappedSphere.x, onSphere.x);
    EXPECT_EQ(swappedPlane.y, onPlane.y);
}

} // namespace
} // namespace qhgl
