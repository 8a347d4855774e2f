// Table tests of the pair roles (closest points, penetration, overlap, contact points) over the convex kind
// pairs: separated, overlapping and contained configurations, swapped forms, and a random agreement check.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/engine_heap.h"
#include "engine/physics/figure/box_pair_queries.h"
#include "engine/physics/figure/figure_math.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/figure_pair_queries.h"
#include "engine/physics/figure/figure_test_support.h"
#include "engine/physics/figure/hull_mesh_figure.h"
#include "engine/physics/figure/hull_pair_queries.h"
#include "engine/physics/figure/sphere_pair_queries.h"
#include "engine/physics/figure/triangle_pair_queries.h"
#include "testing/figure/figure_image_writer.h"

namespace qhgl {
namespace {

using fig::V4;

// One figure of any convex kind, placed with its centre at x on the x axis.
struct S_ANY {
    S_ORIENTED_BOX box{};
    S_SPHERE sphere{};
    S_CYLINDER cylinder{};
    S_CAPSULE capsule{};
    S_TRIANGLE triangle{};
    S_CONVEX_HULL hull{};
};

using test::CubeHullData;

S_ANY Place(float x, float angle = 0.0f) {
    S_ANY a;
    const S_VECTOR4 c = V4(x, 0, 0);
    const float s = std::sin(angle), co = std::cos(angle);
    // Rotation about x keeps every figure's extent along x.
    const S_VECTOR4 ax = V4(1, 0, 0), ay = V4(0, co, s), az = V4(0, -s, co), h = V4(1, 1, 1);
    MakeOrientedBoxFromAxes(&a.box, &c, &ax, &ay, &az, &h);
    a.sphere = S_SPHERE{c, 1.0f};
    a.cylinder = S_CYLINDER{c, ay, 1.0f, 1.0f};
    a.capsule = S_CAPSULE{c, ay, 0.5f, 1.0f};
    a.triangle.p[0] = V4(x, -1, -1);
    a.triangle.p[1] = V4(x, 2, -1);
    a.triangle.p[2] = V4(x, -1, 2);
    UpdateTrianglePlane(&a.triangle);
    a.hull.placement = MatrixIdentity();
    a.hull.placement.r[1] = ay;
    a.hull.placement.r[2] = az;
    a.hull.placement.r[3] = V4(x, 0, 0, 1);
    a.hull.scale = 1.0f;
    a.hull.data = CubeHullData();
    ComputeHullBounds(a.hull.data, &a.hull.localBounds);
    return a;
}

using ClosestFn = std::function<bool(S_VECTOR4*, S_VECTOR4*, const S_ANY&, const S_ANY&)>;
using PenetrationFn = std::function<bool(S_VECTOR4*, S_VECTOR4*, const S_ANY&, const S_ANY&, S_VECTOR4*)>;
using OverlapFn = std::function<bool(const S_ANY&, const S_ANY&)>;
using ContactFn = std::function<int(S_COLLISION_CONTACT_SET*, const S_ANY&, const S_ANY&)>;

struct S_PAIR {
    std::string name;
    float halfA, halfB; // extent along x of each figure
    ClosestFn closest;
    PenetrationFn penetration;
    OverlapFn overlap;
    ContactFn contact;                // may be empty
    ClosestFn closestSwapped;         // may be empty
    PenetrationFn penetrationSwapped; // may be empty
    float tolerance;                  // solver pairs converge to about 1e-2 on curved figures
    bool touchingOverlaps;            // sphere pairs count touching as no overlap
};

#define F_A(member) (&a.member)
#define F_B(member) (&b.member)
#define PAIR(NAME, MA, MB, HA, HB, TOL, TOUCH, CONTACT)                                                      \
    S_PAIR {                                                                                                 \
#NAME, HA, HB,                                                                                        \
            [](S_VECTOR4* p, S_VECTOR4* q, const S_ANY& a, const S_ANY& b) {                                      \
                return FindClosestPoints##NAME(p, q, F_A(MA), F_B(MB));                                       \
            },                                                                                                \
            [](S_VECTOR4* p, S_VECTOR4* q, const S_ANY& a, const S_ANY& b, S_VECTOR4* n) {                          \
                return FindPenetration##NAME(p, q, F_A(MA), F_B(MB), n);                                      \
            },                                                                                                \
            [](const S_ANY& a, const S_ANY& b) { return Overlap##NAME(F_A(MA), F_B(MB)); }, CONTACT, {}, {},  \
            TOL, TOUCH      \
    }
#define CONTACT_OF(NAME, MA, MB)                                                                             \
    [](S_COLLISION_CONTACT_SET* s, const S_ANY& a, const S_ANY& b) {                                         \
        return GenerateContactPoints##NAME(s, F_A(MA), F_B(MB));                                             \
    }

bool OverlapBoxBox(const S_ORIENTED_BOX* a, const S_ORIENTED_BOX* b) {
    return OverlapOrientedBoxes(a, b);
}

std::vector<S_PAIR> Pairs() {
    std::vector<S_PAIR> pairs = {
        PAIR(BoxBox, box, box, 1, 1, 1e-4f, true, CONTACT_OF(BoxBox, box, box)),
        PAIR(BoxSphere, box, sphere, 1, 1, 1e-4f, false, CONTACT_OF(BoxSphere, box, sphere)),
        PAIR(SphereSphere, sphere, sphere, 1, 1, 1e-4f, false, CONTACT_OF(SphereSphere, sphere, sphere)),
        PAIR(SphereCylinder, sphere, cylinder, 1, 1, 1e-4f, false,
             CONTACT_OF(SphereCylinder, sphere, cylinder)),
        PAIR(SphereCapsule, sphere, capsule, 1, 1, 1e-4f, false, CONTACT_OF(SphereCapsule, sphere, capsule)),
        PAIR(SphereTriangle, sphere, triangle, 1, 0, 1e-4f, false,
             CONTACT_OF(SphereTriangle, sphere, triangle)),
        PAIR(SphereHull, sphere, hull, 1, 1, 1e-4f, false, CONTACT_OF(SphereHull, sphere, hull)),
        PAIR(BoxCylinder, box, cylinder, 1, 1, 1e-3f, true, CONTACT_OF(BoxCylinder, box, cylinder)),
        PAIR(BoxCapsule, box, capsule, 1, 1, 1e-4f, true, CONTACT_OF(BoxCapsule, box, capsule)),
        PAIR(CapsuleCapsule, capsule, capsule, 1, 1, 1e-4f, true,
             CONTACT_OF(CapsuleCapsule, capsule, capsule)),
        PAIR(CylinderCylinder, cylinder, cylinder, 1, 1, 2e-2f, true,
             CONTACT_OF(CylinderCylinder, cylinder, cylinder)),
        PAIR(CylinderCapsule, cylinder, capsule, 1, 1, 2e-2f, true,
             CONTACT_OF(CylinderCapsule, cylinder, capsule)),
        PAIR(CapsuleTriangle, capsule, triangle, 1, 0, 1e-4f, true,
             CONTACT_OF(CapsuleTriangle, capsule, triangle)),
        PAIR(CylinderTriangle, cylinder, triangle, 1, 0, 2e-2f, true,
             CONTACT_OF(CylinderTriangle, cylinder, triangle)),
        PAIR(BoxTriangle, box, triangle, 1, 0, 1e-4f, true, CONTACT_OF(BoxTriangle, box, triangle)),
        PAIR(TriangleTriangle, triangle, triangle, 0, 0, 1e-4f, true, {}),
        PAIR(BoxHull, box, hull, 1, 1, 1e-2f, true, CONTACT_OF(BoxHull, box, hull)),
        PAIR(CylinderHull, cylinder, hull, 1, 1, 2e-2f, true, CONTACT_OF(CylinderHull, cylinder, hull)),
        PAIR(CapsuleHull, capsule, hull, 1, 1, 1e-2f, true, CONTACT_OF(CapsuleHull, capsule, hull)),
        PAIR(TriangleHull, triangle, hull, 0, 1, 1e-2f, true, CONTACT_OF(TriangleHull, triangle, hull)),
        PAIR(HullHull, hull, hull, 1, 1, 1e-2f, true, CONTACT_OF(HullHull, hull, hull)),
    };
    // Swapped entries that the pair tables reach through the world's swap, checked against the direct form.
    auto setSwap = [&](const std::string& name, ClosestFn c, PenetrationFn p) {
        for (auto& pr : pairs) {
            if (pr.name == name) {
                pr.closestSwapped = c;
                pr.penetrationSwapped = p;
            }
        }
    };
    setSwap(
        "BoxCylinder",
        [](S_VECTOR4* p, S_VECTOR4* q, const S_ANY& a, const S_ANY& b) {
            return FindClosestPointsCylinderBox(p, q, &a.cylinder, &b.box);
        },
        [](S_VECTOR4* p, S_VECTOR4* q, const S_ANY& a, const S_ANY& b, S_VECTOR4* n) {
            return FindPenetrationCylinderBox(p, q, &a.cylinder, &b.box, n);
        });
    setSwap(
        "BoxCapsule",
        [](S_VECTOR4* p, S_VECTOR4* q, const S_ANY& a, const S_ANY& b) {
            return FindClosestPointsCapsuleBox(p, q, &a.capsule, &b.box);
        },
        [](S_VECTOR4* p, S_VECTOR4* q, const S_ANY& a, const S_ANY& b, S_VECTOR4* n) {
            return FindPenetrationCapsuleBox(p, q, &a.capsule, &b.box, n);
        });
    setSwap(
        "BoxTriangle",
        [](S_VECTOR4* p, S_VECTOR4* q, const S_ANY& a, const S_ANY& b) {
            return FindClosestPointsTriangleBox(p, q, &a.triangle, &b.box);
        },
        [](S_VECTOR4* p, S_VECTOR4* q, const S_ANY& a, const S_ANY& b, S_VECTOR4* n) {
            return FindPenetrationTriangleBox(p, q, &a.triangle, &b.box, n);
        });
    setSwap(
        "BoxHull",
        [](S_VECTOR4* p, S_VECTOR4* q, const S_ANY& a, const S_ANY& b) {
            return FindClosestPointsHullBox(p, q, &a.hull, &b.box);
        },
        [](S_VECTOR4* p, S_VECTOR4* q, const S_ANY& a, const S_ANY& b, S_VECTOR4* n) {
            return FindPenetrationHullBox(p, q, &a.hull, &b.box, n);
        });
    setSwap(
        "SphereCapsule",
        [](S_VECTOR4* p, S_VECTOR4* q, const S_ANY& a, const S_ANY& b) {
            return FindClosestPointsCapsuleSphere(p, q, &a.capsule, &b.sphere);
        },
        [](S_VECTOR4* p, S_VECTOR4* q, const S_ANY& a, const S_ANY& b, S_VECTOR4* n) {
            return FindPenetrationCapsuleSphere(p, q, &a.capsule, &b.sphere, n);
        });
    return pairs;
}

void ExpectNear3(const S_VECTOR4& v, float x, float y, float z, float tol, const std::string& what) {
    EXPECT_NEAR(v.x, x, tol) << what;
    EXPECT_NEAR(v.y, y, tol) << what;
    EXPECT_NEAR(v.z, z, tol) << what;
}

TEST(PairRoles, SeparatedPairsGiveClosestPointsAlongTheGap) {
    for (const S_PAIR& p : Pairs()) {
        for (float angle : {0.0f, 0.3f}) {
            const float gap = 0.5f;
            const S_ANY a = Place(0.0f, angle), b = Place(p.halfA + p.halfB + gap, -angle);
            S_VECTOR4 pa{}, pb{};
            ASSERT_TRUE(p.closest(&pa, &pb, a, b)) << p.name;
            const float tol = std::max(p.tolerance, 1e-4f) * 5.0f;
            EXPECT_NEAR(pa.x, p.halfA, tol) << p.name;
            EXPECT_NEAR(pb.x, p.halfA + gap, tol) << p.name;
            EXPECT_NEAR(Vector3Length(Vector4Subtract(pb, pa)), gap, tol) << p.name;
            EXPECT_EQ(pa.w, 1.0f) << p.name;
            EXPECT_EQ(pb.w, 1.0f) << p.name;
            S_VECTOR4 n{};
            EXPECT_FALSE(p.penetration(&pa, &pb, a, b, &n)) << p.name;
            EXPECT_FALSE(p.overlap(a, b)) << p.name;
            if (p.contact) {
                S_COLLISION_CONTACT_SET set{};
                EXPECT_EQ(p.contact(&set, a, b), 0) << p.name;
            }
            if (p.closestSwapped) {
                S_VECTOR4 sb{}, sa{};
                ASSERT_TRUE(p.closestSwapped(&sb, &sa, b, a)) << p.name;
                ExpectNear3(sa, pa.x, pa.y, pa.z, tol, p.name + " swapped");
            }
        }
    }
}

TEST(PairRoles, OverlappingPairsGivePenetrationFromFirstTowardSecond) {
    for (const S_PAIR& p : Pairs()) {
        if (p.name == "TriangleTriangle") {
            continue; // two parallel plates never overlap; crossing triangles are tested on their own
        }
        const float depth = 0.25f;
        const S_ANY a = Place(0.0f), b = Place(p.halfA + p.halfB - depth);
        S_VECTOR4 pa{}, pb{}, n{};
        EXPECT_FALSE(p.closest(&pa, &pb, a, b)) << p.name;
        ASSERT_TRUE(p.penetration(&pa, &pb, a, b, &n)) << p.name;
        const float tol = std::max(p.tolerance, 1e-4f) * 5.0f;
        EXPECT_NEAR(n.x, 1.0f, tol * 5.0f) << p.name;
        EXPECT_EQ(n.w, 0.0f) << p.name;
        EXPECT_NEAR(Vector3Dot(Vector4Subtract(pa, pb), n), depth, tol * 4.0f) << p.name;
        EXPECT_TRUE(p.overlap(a, b)) << p.name;
        if (p.penetrationSwapped) {
            S_VECTOR4 sb{}, sa{}, sn{};
            ASSERT_TRUE(p.penetrationSwapped(&sb, &sa, b, a, &sn)) << p.name;
            ExpectNear3(sn, -n.x, -n.y, -n.z, tol, p.name + " swapped normal");
            ExpectNear3(sa, pa.x, pa.y, pa.z, tol, p.name + " swapped point");
        }
        if (p.contact) {
            S_COLLISION_CONTACT_SET set{};
            ASSERT_EQ(p.contact(&set, a, b), 1) << p.name;
            const S_COLLISION_CONTACT& r = set.records[0];
            EXPECT_NEAR(r.normal.x, 1.0f, tol * 5.0f) << p.name;
            EXPECT_EQ(r.pointOnFirst.w, 1.0f) << p.name;
            S_COLLISION_CONTACT flipped = r;
            FlipCollisionContact(&flipped);
            EXPECT_EQ(flipped.pointOnFirst.x, r.pointOnSecond.x);
            EXPECT_EQ(flipped.normal.x, -r.normal.x);
        }
    }
}

TEST(PairRoles, TouchingCountsAsOverlapExceptForSpheres) {
    for (const S_PAIR& p : Pairs()) {
        if (p.tolerance > 1e-3f) {
            continue; // the solver pairs touch only within their tolerance
        }
        const S_ANY a = Place(0.0f), b = Place(p.halfA + p.halfB);
        EXPECT_EQ(p.overlap(a, b), p.touchingOverlaps) << p.name;
    }
}

TEST(PairRoles, ContainedFigureIsPenetrating) {
    for (const S_PAIR& p : Pairs()) {
        if (p.halfB == 0.0f || p.halfA == 0.0f) {
            continue;
        }
        const S_ANY a = Place(0.0f), b = Place(0.1f);
        S_VECTOR4 pa{}, pb{}, n{};
        EXPECT_TRUE(p.overlap(a, b)) << p.name;
        EXPECT_TRUE(p.penetration(&pa, &pb, a, b, &n)) << p.name;
        EXPECT_FALSE(p.closest(&pa, &pb, a, b)) << p.name;
        EXPECT_NEAR(Vector3Length(n), 1.0f, 1e-3f) << p.name;
    }
}

TEST(PairRoles, RandomPairsOverlapAgreesWithPenetrationDepth) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> pos(-2.5f, 2.5f), ang(-3.0f, 3.0f);
    const std::vector<S_PAIR> pairs = Pairs();
    for (const S_PAIR& p : pairs) {
        if (p.tolerance > 1e-3f) {
            continue; // curved solver pairs disagree within their tolerance near touching
        }
        int disagreements = 0;
        for (int i = 0; i < 200; ++i) {
            const float x = pos(rng);
            const S_ANY a = Place(0.0f, ang(rng)), b = Place(x, ang(rng));
            S_VECTOR4 pa{}, pb{}, n{};
            const bool overlap = p.overlap(a, b);
            const bool pen = p.penetration(&pa, &pb, a, b, &n);
            S_VECTOR4 ca{}, cb{};
            const bool apart = p.closest(&ca, &cb, a, b);
            if (overlap != pen || overlap == apart) {
                ++disagreements;
            }
            if (pen) {
                EXPECT_GE(Vector3Dot(Vector4Subtract(pa, pb), n), -1e-3f) << p.name << " x=" << x;
            }
        }
        EXPECT_EQ(disagreements, 0) << p.name;
    }
}

TEST(PairRoles, BoxBoxFaceAxisAndFeatures) {
    // A small box resting on a larger one, face against face: features cleared, normal A -> B.
    S_ORIENTED_BOX a, b;
    const S_VECTOR4 ca = V4(0, 0, 0), cb = V4(0, 1.4f, 0), ax = V4(1, 0, 0), ay = V4(0, 1, 0),
                    az = V4(0, 0, 1);
    const S_VECTOR4 ha = V4(2, 1, 2), hb = V4(0.5f, 0.5f, 0.5f);
    MakeOrientedBoxFromAxes(&a, &ca, &ax, &ay, &az, &ha);
    MakeOrientedBoxFromAxes(&b, &cb, &ax, &ay, &az, &hb);
    S_COLLISION_CONTACT_SET set{};
    ASSERT_EQ(GenerateContactPointsBoxBox(&set, &a, &b), 1);
    EXPECT_EQ(set.records[0].firstFeature, 0u);
    EXPECT_EQ(set.records[0].secondFeature, 0u);
    EXPECT_NEAR(set.records[0].normal.y, 1.0f, 1e-5f);

    // A box standing on a corner: (face, vertex) survive.
    S_ORIENTED_BOX corner;
    const S_QUATERNION aboutX{0.3826834f, 0, 0, 0.9238795f}, aboutZ{0, 0, 0.3826834f, 0.9238795f};
    S_QUATERNION q;
    QuaternionNormalize(&q, QuaternionMultiply(&q, &aboutX, &aboutZ));
    const S_VECTOR4 cc = V4(0, 1.8f, 0);
    MakeOrientedBoxFromQuaternion(&corner, &cc, &q, &hb);
    S_COLLISION_CONTACT_SET set2{};
    ASSERT_EQ(GenerateContactPointsBoxBox(&set2, &a, &corner), 1);
    EXPECT_EQ(ContactFeatureClass(set2.records[0].firstFeature), 0);
    EXPECT_EQ(ContactFeatureClass(set2.records[0].secondFeature), 2);
    const S_VECTOR4 d = Vector4Subtract(set2.records[0].pointOnFirst, set2.records[0].pointOnSecond);
    EXPECT_GE(Vector3Dot(d, set2.records[0].normal), 0.0f);
}

TEST(PairRoles, SphereEdgeCasesPinnedValues) {
    const S_ANY box = Place(0.0f);
    S_SPHERE s{V4(3, 0, 0), 1.0f};
    S_VECTOR4 pb, ps, n;
    ASSERT_TRUE(FindClosestPointsBoxSphere(&pb, &ps, &box.box, &s));
    ExpectNear3(pb, 1, 0, 0, 1e-6f, "box point");
    ExpectNear3(ps, 2, 0, 0, 1e-6f, "sphere point");
    s.centre = V4(2, 0, 0);
    EXPECT_FALSE(OverlapBoxSphere(&box.box, &s));
    EXPECT_FALSE(FindPenetrationBoxSphere(&pb, &ps, &box.box, &s, &n));
    s.centre = V4(0.5f, 0, 0);
    ASSERT_TRUE(FindPenetrationBoxSphere(&pb, &ps, &box.box, &s, &n));
    ExpectNear3(pb, 1, 0, 0, 1e-6f, "inside box point");
    ExpectNear3(ps, -0.5f, 0, 0, 1e-6f, "inside sphere point");
    ExpectNear3(n, 1, 0, 0, 1e-6f, "inside normal");
    s.centre = V4(0, 0, 0);
    ASSERT_TRUE(FindPenetrationBoxSphere(&pb, &ps, &box.box, &s, &n));
    ExpectNear3(n, 0, 0, 1, 1e-6f, "centre tie takes +z");

    S_SPHERE a{V4(0, 0, 0), 1.0f}, b{V4(0, 0, 0), 1.0f};
    ASSERT_TRUE(FindPenetrationSphereSphere(&pb, &ps, &a, &b, &n));
    ExpectNear3(n, 1, 0, 0, 1e-6f, "same centres");

    S_TRIANGLE t{};
    t.p[0] = V4(0, 0, 0);
    t.p[1] = V4(1, 0, 0);
    t.p[2] = V4(0, 1, 0);
    UpdateTrianglePlane(&t);
    S_SPHERE onTri{V4(0.2f, 0.2f, 0), 1.0f};
    ASSERT_TRUE(FindPenetrationTriangleSphere(&pb, &ps, &t, &onTri, &n));
    ExpectNear3(n, 0, 0, 1, 1e-6f, "centre on triangle");
    S_COLLISION_CONTACT rec{};
    rec.normal = V4(0, 1, 0);
    EXPECT_TRUE(IsContactRecordConsistent(&rec));
    rec.normal = V4(0, 2, 0);
    EXPECT_FALSE(IsContactRecordConsistent(&rec));
}

TEST(PairRoles, CapsuleFeaturesOnEndAndSide) {
    S_SPHERE above{V4(0, 2.4f, 0), 1.0f};
    S_CAPSULE cap{V4(0, 0, 0), V4(0, 1, 0), 1.0f, 0.5f};
    S_COLLISION_CONTACT_SET set{};
    ASSERT_EQ(GenerateContactPointsSphereCapsule(&set, &above, &cap), 1);
    EXPECT_EQ(set.records[0].secondFeature, 258u);
    EXPECT_NEAR(set.records[0].normal.y, -1.0f, 1e-5f);
    S_SPHERE side{V4(1.4f, 0, 0), 1.0f};
    ASSERT_EQ(GenerateContactPointsSphereCapsule(&set, &side, &cap), 1);
    EXPECT_EQ(ContactFeatureClass(set.records[0].secondFeature), 1);
    EXPECT_EQ((set.records[0].secondFeature >> 22) & 0x7FFF, 1u);
}

TEST(PairRoles, CrossingTrianglesAndClipEdgeCases) {
    S_TRIANGLE a{}, b{};
    a.p[0] = V4(0, 0, 0);
    a.p[1] = V4(2, 0, 0);
    a.p[2] = V4(0, 2, 0);
    UpdateTrianglePlane(&a);
    // b pierces a's plane vertically at x = 0.5.
    b.p[0] = V4(0.5f, 0.5f, -1);
    b.p[1] = V4(0.5f, 0.5f, 0.2f);
    b.p[2] = V4(0.5f, -0.5f, 0.2f);
    UpdateTrianglePlane(&b);
    EXPECT_TRUE(OverlapTriangleTriangle(&a, &b));
    S_VECTOR4 pa, pb, n;
    EXPECT_FALSE(FindClosestPointsTriangleTriangle(&pa, &pb, &a, &b));
    ASSERT_TRUE(FindPenetrationTriangleTriangle(&pa, &pb, &a, &b, &n));
    EXPECT_NEAR(Vector3Length(n), 1.0f, 1e-5f);
    EXPECT_GE(Vector3Dot(Vector4Subtract(pa, pb), n), -1e-5f);
    S_COLLISION_CONTACT_SET set{};
    EXPECT_EQ(GenerateContactPointsTriangleTriangle(&set, &a, &b), 1);
    // Lift b above a: separated along a's normal.
    for (auto& p : b.p) {
        p.z += 1.5f;
    }
    UpdateTrianglePlane(&b);
    EXPECT_FALSE(OverlapTriangleTriangle(&a, &b));
    EXPECT_FALSE(FindPenetrationTriangleTriangle(&pa, &pb, &a, &b, &n));
    ASSERT_TRUE(FindClosestPointsTriangleTriangle(&pa, &pb, &a, &b));
    EXPECT_NEAR(pb.z - pa.z, 0.5f, 1e-5f);
}

TEST(PairRoles, TriangleBoxFaceAxisTie) {
    S_TRIANGLE t{};
    t.p[0] = V4(0, 0, 0);
    t.p[1] = V4(1, 0, 0);
    t.p[2] = V4(0, 1, 0);
    UpdateTrianglePlane(&t);
    S_AABB box{V4(0.5f, 0.5f, 0.1f), V4(0.2f, 0.2f, -0.1f)};
    S_TRIANGLE_BOX_SAT rec{};
    rec.box = &box;
    rec.triangle = &t;
    ASSERT_TRUE(MeasureTriangleAabbSeparation(&rec));
    S_VECTOR4 n;
    float depth;
    int axis;
    SelectTriangleAabbContactAxis(&rec, &n, &depth, &axis);
    EXPECT_EQ(axis, 2);
    EXPECT_NEAR(depth, -0.1f, 1e-6f);
    EXPECT_EQ(n.z, 1.0f);
    // A vertex exactly on a box face overlaps; closest points then report false.
    S_AABB touching{V4(0, 1, 1), V4(-1, -1, -1)};
    EXPECT_TRUE(OverlapAabbTriangle(&touching, &t));
    S_VECTOR4 pb, pt;
    EXPECT_FALSE(FindClosestPointsAabbTriangle(&pb, &pt, &touching, &t));
}

TEST(PairRoles, HullFeatureSlots) {
    CConvexHullData* data = CubeHullData();
    EXPECT_EQ(MakeHullFeatureFromSlots(data, 7, 7, 7), 2u | (7u << 8));
    EXPECT_EQ(MakeHullFeatureFromSlots(data, 7, -1, -1), 2u | (7u << 8));
    EXPECT_EQ(MakeHullFeatureFromSlots(data, 7, 3, 3), 1u | (7u << 8) | (3ull << 22));
    // Slots (7, 3, 5) stored from the smallest: (3, 5, 7).
    const ContactFeatureId face = MakeHullFeatureFromSlots(data, 7, 3, 5);
    EXPECT_EQ(face & 0xFF, 5u);
    EXPECT_EQ((face >> 8) & 0xFFFF, 3u);
    EXPECT_EQ((face >> 24) & 0xFFFF, 5u);
    EXPECT_EQ((face >> 40) & 0xFFFF, 7u);
    // Collinear vertices 0, 1 and (a fake third on the same line) fall back to an edge: 0, 1, 1 is an edge.
    EXPECT_EQ(MakeHullFeatureFromSlots(data, 0, 1, 0) & 0xFF, 1u);
}

} // namespace
} // namespace qhgl
