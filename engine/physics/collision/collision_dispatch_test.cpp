// Shape-pair dispatch over all kind pairs: the key table, swapped calls expressed in the caller's order,
// unsupported pairs, manifolds, and the single-object operations.
#include "engine/physics/collision/collision_dispatch.h"

#include <gtest/gtest.h>

#include "engine/physics/collision/collision_test_support.h"

namespace qhgl {
namespace {

using coll::V4;
using testsupport::CollisionFixture;

class CollisionDispatchTest : public CollisionFixture {
protected:
    // An object of the kind around p; the heightfield is a flat 8 x 8 grid at y = 0 and ignores p.
    CCollisionObject* Make(u32 kind, const S_VECTOR4& p, bool second = false) {
        switch (kind) {
        case 0:
            return Box(p, V4(0.5f, 0.5f, 0.5f));
        case 1:
            return Sphere(p, 0.6f);
        case 2:
            return Cylinder(p, V4(0, 1, 0), 0.5f, 0.5f);
        case 3:
            return Capsule(p, V4(0, 1, 0), 0.4f, 0.4f);
        case 4:
            if (second) {
                // Stands across the first one's plane.
                return Triangle(Vector4Add(p, V4(-0.7f, -0.6f, 0.1f, 1)),
                                Vector4Add(p, V4(0.7f, -0.6f, -0.1f, 1)),
                                Vector4Add(p, V4(0.0f, 0.8f, 0.0f, 1)));
            }
            return Triangle(Vector4Add(p, V4(-0.8f, -0.3f, -0.6f, 1)),
                            Vector4Add(p, V4(0.8f, -0.2f, -0.5f, 1)), Vector4Add(p, V4(0.1f, 0.5f, 0.7f, 1)));
        case 5:
            return Hull(p, 0.5f);
        case 6:
            return Mesh(p, 0.5f);
        default:
            return Heightfield(9, 1.0f, 0.0f);
        }
    }
};

bool Inside(const S_AABB& box, const S_VECTOR4& p, float slack) {
    return p.x >= box.min.x - slack && p.x <= box.max.x + slack && p.y >= box.min.y - slack &&
           p.y <= box.max.y + slack && p.z >= box.min.z - slack && p.z <= box.max.z + slack;
}

TEST(CollisionPairKeys, TableOrderAndUnsupportedPairs) {
    EXPECT_EQ(MakeCollisionPairKey(1, 0), 0x10000u);
    EXPECT_EQ(MakeCollisionPairKey(3, 3), 0x30003u);
    int index = 0;
    for (u32 a = 0; a < 8; ++a) {
        for (u32 b = a; b < 8; ++b) {
            if ((a == 6 && b == 6) || (a == 7 && b == 7)) {
                EXPECT_EQ(FindCollisionPairIndex(MakeCollisionPairKey(a, b)), -1);
                continue;
            }
            EXPECT_EQ(FindCollisionPairIndex(MakeCollisionPairKey(a, b)), index) << a << "," << b;
            ++index;
        }
    }
    EXPECT_EQ(index, 34);
}

TEST_F(CollisionDispatchTest, EveryPairAnswersInTheCallersOrder) {
    const S_VECTOR4 p = V4(4.0f, 0.0f, 4.0f);
    for (u32 ka = 0; ka < 8; ++ka) {
        for (u32 kb = 0; kb < 8; ++kb) {
            if (ka == kb && (ka == 6 || ka == 7)) {
                continue;
            }
            SCOPED_TRACE(::testing::Message() << "kinds " << ka << "," << kb);
            // Overlapping: the second object sits a little off the first.
            CCollisionObject* a = Make(ka, p);
            CCollisionObject* b = Make(kb, Vector4Add(p, V4(0.15f, 0.1f, 0.1f)), true);
            // Equal kinds are never swapped, so the reversed call runs the test with the figures exchanged
            // and may differ in the last bits; other pairs run the same test both ways.
            const float tol = ka == kb ? 0.05f : 0.0f;
            ASSERT_NE(a, nullptr);
            ASSERT_NE(b, nullptr);
            EXPECT_TRUE(TestObjectOverlap(a, b));
            EXPECT_TRUE(TestObjectOverlap(b, a));
            S_VECTOR4 pa{};
            S_VECTOR4 pb{};
            S_VECTOR4 qa{};
            S_VECTOR4 qb{};
            S_VECTOR4 n1{};
            S_VECTOR4 n2{};
            const bool c1 = CalcObjectContact(&pa, &pb, a, b, &n1);
            const bool c2 = CalcObjectContact(&qb, &qa, b, a, &n2);
            EXPECT_EQ(c1, c2);
            EXPECT_TRUE(c1);
            if (ka != kb) {
                EXPECT_FLOAT_EQ(pa.x, qa.x);
                EXPECT_FLOAT_EQ(pb.y, qb.y);
                EXPECT_FLOAT_EQ(n1.x, -n2.x);
                EXPECT_FLOAT_EQ(n1.y, -n2.y);
                EXPECT_FLOAT_EQ(n1.z, -n2.z);
            } else {
                EXPECT_LT(Vector3Dot(n1, n2), 0.0f);
            }

            S_COLLISION_MANIFOLD m1{};
            S_COLLISION_MANIFOLD m2{};
            const s32 count1 = CalcObjectContactManifold(&m1, a, b);
            const s32 count2 = CalcObjectContactManifold(&m2, b, a);
            if (ka != kb) {
                EXPECT_EQ(count1, count2);
            }
            EXPECT_EQ(m1.count, count1);
            EXPECT_EQ(m1.hasContact, count1 != 0 ? 1 : 0);
            const u8 meshPair = (ka >= 6 || kb >= 6) ? 1 : 0;
            EXPECT_EQ(m1.reserved, meshPair);
            if ((ka == 6 && kb == 7) || (ka == 7 && kb == 6)) {
                EXPECT_EQ(count1, 0);
            }
            for (s32 i = 0; i < count1 && ka != kb; ++i) {
                EXPECT_FLOAT_EQ(m1.records[i].pointOnFirst.x, m2.records[i].pointOnSecond.x);
                EXPECT_FLOAT_EQ(m1.records[i].pointOnSecond.z, m2.records[i].pointOnFirst.z);
                EXPECT_FLOAT_EQ(m1.records[i].normal.y, -m2.records[i].normal.y);
                EXPECT_EQ(m1.records[i].firstFeature, m2.records[i].secondFeature);
            }
            b->Release();

            // Apart: the second object well above the first (and above the heightfield).
            // The heightfield stays where it is; the other object is lifted.
            b = Make(kb, Vector4Add(p, V4(0.2f, 4.0f, 0.1f)), true);
            if (kb == 7) {
                a->Release();
                a = Make(ka, Vector4Add(p, V4(0.0f, 4.0f, 0.0f)));
            }
            EXPECT_FALSE(TestObjectOverlap(a, b));
            EXPECT_FALSE(TestObjectOverlap(b, a));
            EXPECT_FALSE(CalcObjectContact(&pa, &pb, b, a, nullptr));
            ASSERT_TRUE(CalcObjectClosestPoints(&pa, &pb, a, b));
            ASSERT_TRUE(CalcObjectClosestPoints(&qb, &qa, b, a));
            S_AABB boxA;
            S_AABB boxB;
            a->CalcAabb(&boxA);
            b->CalcAabb(&boxB);
            EXPECT_TRUE(Inside(boxA, pa, 0.01f));
            EXPECT_TRUE(Inside(boxB, pb, 0.01f));
            EXPECT_NEAR(pa.y, qa.y, tol);
            EXPECT_NEAR(pb.y, qb.y, tol);
            a->Release();
            b->Release();
        }
    }
}

TEST_F(CollisionDispatchTest, UnsupportedPairsWriteNothing) {
    for (u32 kind : {6u, 7u}) {
        CCollisionObject* a = Make(kind, V4(2, 0, 2));
        CCollisionObject* b = Make(kind, V4(2, 0, 2));
        S_VECTOR4 pa = V4(9, 9, 9);
        S_VECTOR4 pb = V4(9, 9, 9);
        S_VECTOR4 n = V4(9, 9, 9);
        EXPECT_FALSE(TestObjectOverlap(a, b));
        EXPECT_FALSE(CalcObjectClosestPoints(&pa, &pb, a, b));
        EXPECT_FALSE(CalcObjectContact(&pa, &pb, a, b, &n));
        S_COLLISION_MANIFOLD m{};
        m.count = 3;
        m.reserved = 7;
        EXPECT_EQ(CalcObjectContactManifold(&m, a, b), 0);
        EXPECT_EQ(m.count, 3);
        EXPECT_EQ(m.reserved, 7);
        EXPECT_EQ(pa.x, 9.0f);
        EXPECT_EQ(n.z, 9.0f);
        a->Release();
        b->Release();
    }
}

TEST_F(CollisionDispatchTest, SphereBeforeBoxKeepsPointsAndNormalInCallersOrder) {
    CCollisionObject* sphere = Sphere(V4(0, 1.4f, 0), 0.5f);
    CCollisionObject* box = Box(V4(0, 0, 0), V4(1, 1, 1));
    S_VECTOR4 ps;
    S_VECTOR4 pb;
    S_VECTOR4 n;
    ASSERT_TRUE(CalcObjectContact(&ps, &pb, sphere, box, &n));
    EXPECT_LT(n.y, -0.9f); // from the sphere toward the box
    EXPECT_NEAR(ps.y, 0.9f, 1e-3f);
    EXPECT_NEAR(pb.y, 1.0f, 1e-3f);
    // A null normal output is left alone by the swap.
    EXPECT_TRUE(CalcObjectContact(&ps, &pb, sphere, box, nullptr));
    sphere->Release();
    box->Release();
}

TEST_F(CollisionDispatchTest, SingleObjectOperations) {
    const S_PLANE floor{V4(0, 1, 0, 0)};
    CCollisionObject* sphere = Sphere(V4(0, 2, 0), 1.0f);
    S_VECTOR4 po;
    S_VECTOR4 pp;
    S_VECTOR4 n;
    EXPECT_FALSE(TestObjectPlaneOverlap(sphere, &floor));
    EXPECT_TRUE(CalcObjectPlaneClosestPoints(&po, &pp, sphere, &floor));
    EXPECT_NEAR(po.y, 1.0f, 1e-5f);
    EXPECT_NEAR(pp.y, 0.0f, 1e-5f);
    EXPECT_FALSE(CalcObjectPlaneContact(&po, &pp, sphere, &floor, &n));
    const S_VECTOR4 low = V4(0, 0.5f, 0);
    sphere->SetPosition(&low);
    EXPECT_TRUE(TestObjectPlaneOverlap(sphere, &floor));
    EXPECT_TRUE(CalcObjectPlaneContact(&po, &pp, sphere, &floor, &n));
    EXPECT_NEAR(n.y, 1.0f, 1e-6f);

    const S_VECTOR4 up = V4(0, 1, 0, 7);
    S_VECTOR4 support;
    CalcObjectSupportPoint(&support, sphere, &up);
    EXPECT_NEAR(support.y, 1.5f, 1e-5f);
    EXPECT_EQ(support.w, 1.0f);

    S_COLLISION_FEATURE feature{};
    feature.object = sphere;
    feature.featureWord = 2; // vertex
    EXPECT_EQ(GetObjectFeatureGeometry(&feature), 1u);
    EXPECT_NEAR(feature.points[0].y, 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(feature.radius, 1.0f);

    CCollisionObject* ground = Heightfield(9, 1.0f, 0.0f);
    EXPECT_FALSE(TestObjectPlaneOverlap(ground, &floor));
    EXPECT_FALSE(CalcObjectPlaneClosestPoints(&po, &pp, ground, &floor));
    EXPECT_FALSE(CalcObjectPlaneContact(&po, &pp, ground, &floor, &n));
    S_AABB box;
    ground->CalcAabb(&box);
    const S_VECTOR4 corner = V4(1, 1, 1);
    CalcObjectSupportPoint(&support, ground, &corner);
    EXPECT_FLOAT_EQ(support.x, box.max.x);
    EXPECT_FLOAT_EQ(support.y, box.max.y);
    const S_VECTOR4 query = V4(4.5f, 3.0f, 4.5f, 1);
    S_VECTOR4 closest;
    CalcObjectClosestPoint(&closest, ground, &query);
    EXPECT_NEAR(closest.x, 4.5f, 1e-4f);
    EXPECT_NEAR(closest.y, 0.0f, 1e-3f);
    EXPECT_EQ(closest.w, 1.0f);
    sphere->Release();
    ground->Release();
}

} // namespace
} // namespace qhgl
