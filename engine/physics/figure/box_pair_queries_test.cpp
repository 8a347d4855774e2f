// Box-box contact records of known configurations, asked in both argument orders.
#include "engine/physics/figure/box_pair_queries.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/quaternion.h"
#include "engine/physics/figure/figure_ops.h"

namespace qhgl {
namespace {

using fig::V4;

S_ORIENTED_BOX Box(const S_VECTOR4& centre, const S_VECTOR4& half, const S_QUATERNION& q = {0, 0, 0, 1}) {
    S_ORIENTED_BOX b;
    return *MakeOrientedBoxFromQuaternion(&b, &centre, &q, &half);
}

// Turn of `angle` radians about a unit axis.
S_QUATERNION Turn(float x, float y, float z, float angle) {
    const float s = std::sin(angle * 0.5f);
    return S_QUATERNION{x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

constexpr float kQuarterPi = 0.78539816f;
constexpr float kRootHalf = 0.70710677f;

struct S_CASE {
    const char* name;
    S_ORIENTED_BOX a, b;
    S_VECTOR4 normal; // expected, from a toward b
    float depth;      // expected dot(pointOnFirst - pointOnSecond, normal); < 0 not checked
    std::uint8_t classA, classB;
};

void ExpectNear3(const S_VECTOR4& got, const S_VECTOR4& want, float tol, const char* what) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

TEST(BoxBoxContacts, KnownConfigurationsInBothOrders) {
    const S_VECTOR4 big = V4(2, 1, 2), small = V4(0.5f, 0.5f, 0.5f);
    const S_VECTOR4 origin = V4(0, 0, 0);
    const S_QUATERNION cornerDown = [] {
        S_QUATERNION aboutX = Turn(1, 0, 0, kQuarterPi), aboutZ = Turn(0, 0, 1, kQuarterPi), q;
        QuaternionMultiply(&q, &aboutX, &aboutZ);
        return *QuaternionNormalize(&q, &q);
    }();
    const S_CASE cases[] = {
        // Face on face: the face words are cleared.
        {"face on face", Box(origin, big), Box(V4(0, 1.4f, 0), small), V4(0, 1, 0), 0.1f, 0, 0},
        {"face beside face", Box(origin, small), Box(V4(0.95f, 0.2f, 0.1f), small), V4(1, 0, 0), 0.05f, 0, 0},
        // An edge of b lying level in a's top face: an end corner of the edge is reported against the face.
        {"edge on face", Box(origin, big),
         Box(V4(0, 1.0f + 0.5f * 1.4142135f - 0.1f, 0), small, Turn(0, 0, 1, kQuarterPi)), V4(0, 1, 0), 0.1f,
         E_CONTACT_FEATURE_FACE, E_CONTACT_FEATURE_VERTEX},
        // A corner of b dipping into a's top face: face and vertex survive.
        {"corner on face", Box(origin, big), Box(V4(0, 1.8f, 0), small, cornerDown), V4(0, 1, 0), -1.0f,
         E_CONTACT_FEATURE_FACE, E_CONTACT_FEATURE_VERTEX},
        // Two edges crossing at right angles: a's ridge along z, b's ridge along x.
        {"crossed edges", Box(origin, small, Turn(0, 0, 1, kQuarterPi)),
         Box(V4(0, 1.3f, 0), small, Turn(1, 0, 0, kQuarterPi)), V4(0, 1, 0), 2.0f * kRootHalf - 1.3f,
         E_CONTACT_FEATURE_EDGE, E_CONTACT_FEATURE_EDGE},
    };
    for (const S_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        S_COLLISION_CONTACT_SET ab{}, ba{};
        ASSERT_EQ(GenerateContactPointsBoxBox(&ab, &c.a, &c.b), 1);
        ASSERT_EQ(GenerateContactPointsBoxBox(&ba, &c.b, &c.a), 1);
        const S_COLLISION_CONTACT& r = ab.records[0];
        const S_COLLISION_CONTACT& s = ba.records[0];
        ExpectNear3(r.normal, c.normal, 1e-5f, "normal a to b");
        EXPECT_EQ(r.normal.w, 0.0f);
        EXPECT_EQ(r.pointOnFirst.w, 1.0f);
        EXPECT_EQ(r.pointOnSecond.w, 1.0f);
        const float depth = Vector3Dot(Vector4Subtract(r.pointOnFirst, r.pointOnSecond), r.normal);
        if (c.depth >= 0.0f) {
            EXPECT_NEAR(depth, c.depth, 1e-5f);
        } else {
            EXPECT_GT(depth, 0.0f);
        }
        EXPECT_EQ(ContactFeatureClass(r.firstFeature), c.classA);
        EXPECT_EQ(ContactFeatureClass(r.secondFeature), c.classB);
        // The other order: the same contact seen from b, normal reversed, features exchanged.
        ExpectNear3(s.normal, Vector4Scale(c.normal, -1.0f), 1e-5f, "normal b to a");
        EXPECT_NEAR(Vector3Dot(Vector4Subtract(s.pointOnFirst, s.pointOnSecond), s.normal), depth, 1e-5f);
        EXPECT_EQ(ContactFeatureClass(s.firstFeature), c.classB);
        EXPECT_EQ(ContactFeatureClass(s.secondFeature), c.classA);
    }
}

TEST(BoxBoxContacts, CrossedEdgesMeetAtTheRidges) {
    const S_ORIENTED_BOX a = Box(V4(0, 0, 0), V4(0.5f, 0.5f, 0.5f), Turn(0, 0, 1, kQuarterPi));
    const S_ORIENTED_BOX b = Box(V4(0, 1.3f, 0), V4(0.5f, 0.5f, 0.5f), Turn(1, 0, 0, kQuarterPi));
    S_COLLISION_CONTACT_SET set{};
    ASSERT_EQ(GenerateContactPointsBoxBox(&set, &a, &b), 1);
    ExpectNear3(set.records[0].pointOnFirst, V4(0, kRootHalf, 0), 1e-5f, "a's ridge");
    ExpectNear3(set.records[0].pointOnSecond, V4(0, 1.3f - kRootHalf, 0), 1e-5f, "b's ridge");
    // Different edges of each box give different words.
    const ContactFeatureId edgeA = set.records[0].firstFeature;
    const S_ORIENTED_BOX under = Box(V4(0, -1.3f, 0), V4(0.5f, 0.5f, 0.5f), Turn(1, 0, 0, kQuarterPi));
    ASSERT_EQ(GenerateContactPointsBoxBox(&set, &a, &under), 1);
    EXPECT_EQ(ContactFeatureClass(set.records[0].firstFeature), E_CONTACT_FEATURE_EDGE);
    EXPECT_NE(set.records[0].firstFeature, edgeA);
}

TEST(BoxBoxContacts, SeparatedOrTouchingBoxes) {
    const S_VECTOR4 small = V4(0.5f, 0.5f, 0.5f);
    const S_ORIENTED_BOX a = Box(V4(0, 0, 0), small);
    for (float gap : {0.5f, 1e-3f}) {
        SCOPED_TRACE(gap);
        const S_ORIENTED_BOX b = Box(V4(0, 1.0f + gap, 0), small, Turn(0, 1, 0, 0.3f));
        S_COLLISION_CONTACT_SET set{};
        EXPECT_EQ(GenerateContactPointsBoxBox(&set, &a, &b), 0);
        EXPECT_EQ(GenerateContactPointsBoxBox(&set, &b, &a), 0);
    }
    // Touching faces count as contact, with zero depth.
    const S_ORIENTED_BOX touching = Box(V4(0.25f, 1.0f, 0), small);
    S_COLLISION_CONTACT_SET set{};
    ASSERT_EQ(GenerateContactPointsBoxBox(&set, &a, &touching), 1);
    EXPECT_NEAR(Vector3Dot(Vector4Subtract(set.records[0].pointOnFirst, set.records[0].pointOnSecond),
                           set.records[0].normal),
                0.0f, 1e-6f);
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

using fig::V4;

S_AABB Aabb(const S_VECTOR4& centre, const S_VECTOR4& half) {
    return S_AABB{Vector4Add(centre, half), Vector4Subtract(centre, half)};
}

TEST(AabbPairs, SeparatedAndOverlappingInBothOrders) {
    const S_VECTOR4 half = V4(0.5f, 0.5f, 0.5f);
    const S_AABB a = Aabb(V4(0, 0, 0), half);
    struct S_CASE {
        const char* name;
        S_VECTOR4 centre;
        bool overlap;
        S_VECTOR4 normal; // a to b on overlap
        float depth;      // of the overlap, or the gap between the closest points
    };
    const S_CASE cases[] = {
        {"gap along x", V4(1.5f, 0.2f, 0.1f), false, V4(1, 0, 0), 0.5f},
        {"gap along -y", V4(0.1f, -1.25f, 0), false, V4(0, -1, 0), 0.25f},
        {"overlap along z", V4(0.1f, 0.2f, 0.8f), true, V4(0, 0, 1), 0.2f},
        {"overlap along -x", V4(-0.9f, 0.05f, 0), true, V4(-1, 0, 0), 0.1f},
    };
    for (const S_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const S_AABB b = Aabb(c.centre, half);
        EXPECT_EQ(OverlapAabb(&a, &b), c.overlap);
        EXPECT_EQ(OverlapAabb(&b, &a), c.overlap);
        S_VECTOR4 pa, pb, n;
        if (!c.overlap) {
            ASSERT_TRUE(FindClosestPointsAabbAabb(&pa, &pb, &a, &b));
            EXPECT_NEAR(Vector3Length(Vector4Subtract(pb, pa)), c.depth, 1e-5f);
            EXPECT_NEAR(Vector3Dot(Vector4Subtract(pb, pa), c.normal), c.depth, 1e-5f);
            EXPECT_FALSE(FindPenetrationAabbAabb(&pa, &pb, &a, &b, &n));
            continue;
        }
        EXPECT_FALSE(FindClosestPointsAabbAabb(&pa, &pb, &a, &b));
        ASSERT_TRUE(FindPenetrationAabbAabb(&pa, &pb, &a, &b, &n));
        EXPECT_NEAR(n.x, c.normal.x, 1e-6f);
        EXPECT_NEAR(n.y, c.normal.y, 1e-6f);
        EXPECT_NEAR(n.z, c.normal.z, 1e-6f);
        EXPECT_NEAR(Vector3Dot(Vector4Subtract(pa, pb), n), c.depth, 1e-5f);
        // The other order: the normal turned round, the same depth.
        S_VECTOR4 qa, qb, m;
        ASSERT_TRUE(FindPenetrationAabbAabb(&qb, &qa, &b, &a, &m));
        EXPECT_NEAR(m.x, -c.normal.x, 1e-6f);
        EXPECT_NEAR(Vector3Dot(Vector4Subtract(qb, qa), m), c.depth, 1e-5f);
    }
}

TEST(AabbPairs, AabbAgainstOrientedBoxInBothOrders) {
    const S_AABB box = Aabb(V4(0, 0, 0), V4(1, 1, 1));
    S_ORIENTED_BOX turned;
    const S_VECTOR4 centre = V4(0, 2.2f, 0), half = V4(0.5f, 0.5f, 0.5f);
    const float s = 0.38268343f, c = 0.92387953f; // a quarter turn's half angle about z
    const S_QUATERNION q{0, 0, s, c};
    MakeOrientedBoxFromQuaternion(&turned, &centre, &q, &half);
    EXPECT_FALSE(OverlapOrientedBoxAabb(&turned, &box));
    EXPECT_FALSE(OverlapAabbOrientedBox(&box, &turned));
    S_VECTOR4 onBox, onTurned, onBox2, onTurned2;
    ASSERT_TRUE(FindClosestPointsBoxAabb(&onTurned, &onBox, &turned, &box));
    ASSERT_TRUE(FindClosestPointsAabbBox(&onBox2, &onTurned2, &box, &turned));
    // The turned box stands on an edge 0.5 x sqrt(2) below its centre: the gap is 1.2 - 0.7071.
    EXPECT_NEAR(onTurned.y - onBox.y, 1.2f - 0.70710677f, 1e-4f);
    EXPECT_EQ(onTurned.y, onTurned2.y);
    EXPECT_EQ(onBox.y, onBox2.y);

    // Lowered into the box: penetration along y, the normal turned round with the order.
    const S_VECTOR4 lowered = V4(0, 1.5f, 0);
    MakeOrientedBoxFromQuaternion(&turned, &lowered, &q, &half);
    S_VECTOR4 n, m;
    ASSERT_TRUE(FindPenetrationBoxAabb(&onTurned, &onBox, &turned, &box, &n));
    ASSERT_TRUE(FindPenetrationAabbBox(&onBox2, &onTurned2, &box, &turned, &m));
    EXPECT_NEAR(n.y, -1.0f, 1e-5f);
    EXPECT_NEAR(m.y, 1.0f, 1e-5f);
    EXPECT_NEAR(Vector3Dot(Vector4Subtract(onTurned, onBox), n), 1.0f + 0.70710677f - 1.5f, 1e-4f);
}

} // namespace
} // namespace qhgl
