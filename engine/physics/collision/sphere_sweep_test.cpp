// Sphere sweeps: advancement to the first touch, misses, hit lists and the heightfield cell walk.
#include "engine/physics/collision/sphere_sweep.h"

#include <gtest/gtest.h>

#include "engine/physics/collision/collision_test_support.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/heightfield_data.h"

namespace qhgl {
namespace {

using coll::V4;
using testsupport::CollisionFixture;

class SphereSweepTest : public CollisionFixture {};

TEST_F(SphereSweepTest, AdvancesToTheFirstTouchOfEachConvexKind) {
    CCollisionObject* shapes[6] = {
        Box(V4(0, 0, 5), V4(1, 1, 1)),
        Sphere(V4(0, 0, 5), 1.0f),
        Cylinder(V4(0, 0, 5), V4(0, 1, 0), 1.0f, 1.0f),
        Capsule(V4(0, 0, 5), V4(0, 1, 0), 1.0f, 1.0f),
        Triangle(V4(-2, -2, 4, 1), V4(2, -2, 4, 1), V4(0, 3, 4, 1)),
        Hull(V4(0, 0, 5), 1.0f),
    };
    const S_VECTOR4 centre = V4(0, 0, 0);
    const S_VECTOR4 motion = V4(0, 0, 1);
    for (CCollisionObject* shape : shapes) {
        SCOPED_TRACE(shape->GetShapeKind());
        S_VECTOR4 sp;
        S_VECTOR4 pp;
        S_VECTOR4 n;
        float t = -1.0f;
        ASSERT_TRUE(SweepSphereAgainstObject(&centre, 0.5f, 10.0f, &sp, &pp, &t, shape, &motion, &n));
        EXPECT_NEAR(t, 3.5f, 0.01f); // the near surface is 4 away, less the radius
        EXPECT_NEAR(pp.z, 4.0f, 0.01f);
        EXPECT_LT(n.z, -0.9f);
        // Beyond the maximum t the hit is refused.
        EXPECT_FALSE(SweepSphereAgainstObject(&centre, 0.5f, 3.0f, &sp, &pp, &t, shape, &motion, &n));
        // Moving sideways never approaches.
        const S_VECTOR4 side = V4(1, 0, 0);
        EXPECT_FALSE(SweepSphereAgainstObject(&centre, 0.5f, 10.0f, &sp, &pp, &t, shape, &side, &n));
        shape->Release();
    }
}

TEST_F(SphereSweepTest, StartingInsideHitsAtZeroAndMeshesAreNotSwept) {
    CCollisionObject* box = Box(V4(0, 0, 0), V4(1, 1, 1));
    const S_VECTOR4 centre = V4(0, 0, 1.2f);
    const S_VECTOR4 motion = V4(0, 0, 1);
    S_VECTOR4 sp;
    S_VECTOR4 pp;
    S_VECTOR4 n;
    float t = -1.0f;
    ASSERT_TRUE(SweepSphereAgainstObject(&centre, 0.5f, 10.0f, &sp, &pp, &t, box, &motion, &n));
    EXPECT_EQ(t, 0.0f);
    CCollisionObject* mesh = Mesh(V4(0, 0, 5), 1.0f);
    EXPECT_FALSE(SweepSphereAgainstObject(&centre, 0.5f, 10.0f, &sp, &pp, &t, mesh, &motion, &n));
    // A shape met only at a grazing angle needs more than five advancement steps: no hit. Head on, the
    // same shape is met.
    CCollisionObject* far = Sphere(V4(0.995f, 0, 10), 0.5f);
    const S_VECTOR4 origin = V4(0, 0, 0);
    EXPECT_FALSE(SweepSphereAgainstObject(&origin, 0.5f, 100.0f, &sp, &pp, &t, far, &motion, &n));
    const S_VECTOR4 aimed = V4(0.0995f, 0, 1);
    EXPECT_TRUE(SweepSphereAgainstObject(&origin, 0.5f, 100.0f, &sp, &pp, &t, far, &aimed, &n));
    box->Release();
    mesh->Release();
    far->Release();
}

TEST_F(SphereSweepTest, TriangleHitListsKeepTheBestBand) {
    S_TRIANGLE near{};
    near.p[0] = V4(-2, -2, 3, 1);
    near.p[1] = V4(2, -2, 3, 1);
    near.p[2] = V4(0, 3, 3, 1);
    UpdateTrianglePlane(&near);
    S_TRIANGLE close = near; // 0.0005 farther: inside the tolerance band
    for (S_VECTOR4& p : close.p) {
        p.z += 0.0005f;
    }
    UpdateTrianglePlane(&close);
    S_TRIANGLE far = near;
    for (S_VECTOR4& p : far.p) {
        p.z += 1.0f;
    }
    UpdateTrianglePlane(&far);
    S_SPHERE sphere{V4(0, 0, 0), 0.5f};
    const S_VECTOR4 motion = V4(0, 0, 1);
    S_VECTOR4 points[4];
    S_VECTOR4 normals[4];
    float best = 100.0f;
    s32 count = 0;
    EXPECT_TRUE(
        SweepSphereAgainstTriangleHits(nullptr, points, &sphere, &far, &motion, normals, 4, &best, &count));
    EXPECT_TRUE(
        SweepSphereAgainstTriangleHits(nullptr, points, &sphere, &near, &motion, normals, 4, &best, &count));
    EXPECT_EQ(count, 1); // the nearer hit replaced the list
    const float first = best;
    EXPECT_TRUE(
        SweepSphereAgainstTriangleHits(nullptr, points, &sphere, &close, &motion, normals, 4, &best, &count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(best, first);
    EXPECT_EQ(sphere.centre.z, 0.0f); // restored

    // With room for one hit an equal later hit loses.
    best = 100.0f;
    count = 0;
    EXPECT_TRUE(
        SweepSphereAgainstTriangleHits(nullptr, points, &sphere, &near, &motion, normals, 1, &best, &count));
    EXPECT_FALSE(
        SweepSphereAgainstTriangleHits(nullptr, points, &sphere, &near, &motion, normals, 1, &best, &count));
    EXPECT_EQ(count, 1);
}

TEST_F(SphereSweepTest, HeightfieldSweepSkipsHoles) {
    CCollisionObject* ground = Heightfield(9, 1.0f, 0.0f);
    const S_HEIGHTFIELD& hf = ground->Shape().heightfield;
    const S_VECTOR4 centre = V4(4.5f, 3.0f, 4.5f);
    const S_VECTOR4 down = V4(0, -1, 0);
    S_VECTOR4 points[4];
    S_VECTOR4 normals[4];
    float t = -1.0f;
    ASSERT_GE(
        SweepSphereAgainstHeightfield(&centre, 0.5f, 10.0f, nullptr, points, &t, &hf, &down, normals, 4), 1);
    EXPECT_NEAR(t, 2.5f, 0.01f);
    EXPECT_GT(normals[0].y, 0.9f);
    // Cut a hole under the sphere's whole footprint: nothing is met.
    CHeightfieldData* data = hf.data;
    for (s32 r = 3; r <= 5; ++r) {
        for (s32 c = 3; c <= 5; ++c) {
            HeightfieldSample& s = data->Samples()[r * (data->Width() + 1) + c];
            s = (s & ~0xFFu) | 2u;
        }
    }
    t = -1.0f;
    EXPECT_EQ(
        SweepSphereAgainstHeightfield(&centre, 0.5f, 10.0f, nullptr, points, &t, &hf, &down, normals, 4), 0);
    EXPECT_EQ(t, -1.0f);
    ground->Release();
}

TEST(SphereSweepFootprint, CellTouchTest) {
    S_CAPSULE footprint{V4(0, 0, 0), V4(1, 0, 0), 2.0f, 0.5f};
    EXPECT_TRUE(IsCellTouchedByFootprint(1.0f, 0.2f, 2.0f, 1.2f, &footprint));   // edge within the radius
    EXPECT_FALSE(IsCellTouchedByFootprint(1.0f, 1.0f, 2.0f, 2.0f, &footprint));  // beyond the radius
    EXPECT_TRUE(IsCellTouchedByFootprint(-5.0f, -5.0f, 5.0f, 5.0f, &footprint)); // centre inside
}

} // namespace
} // namespace qhgl
