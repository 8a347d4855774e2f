// Kinematic mover: free moves, sliding along a wall, stopping in a corner, filters and push-out.
#include "engine/physics/collision/kinematic_mover.h"

#include <gtest/gtest.h>

#include "engine/physics/collision/collision_test_support.h"
#include "engine/physics/collision/collision_world.h"

namespace qhgl {
namespace {

using coll::V4;
using testsupport::CollisionFixture;

class KinematicMoverTest : public CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        m_world = m_manager->CreateWorld(8, nullptr);
        const S_AXIS_SHAPE_DESC capsule{V4(0, 1, 0), V4(0, 1, 0), V4(0.5f, 0.5f, 0)};
        m_mover = m_manager->CreateKinematicMover(&capsule);
        ASSERT_NE(m_mover, nullptr);
        EXPECT_EQ(m_mover->GetReferenceCount(), 1);
        ASSERT_TRUE(m_world->AddKinematicMover(m_mover));
    }
    void TearDown() override {
        m_world->RemoveKinematicMover(m_mover);
        EXPECT_EQ(m_mover->GetWorld(), nullptr);
        m_mover->Release();
        for (CCollisionObject* o : m_walls) {
            o->Release();
        }
        m_world->Release();
        CollisionFixture::TearDown();
    }
    CCollisionObject* Wall(const S_VECTOR4& centre, const S_VECTOR4& half) {
        CCollisionObject* wall = Box(centre, half);
        m_walls.push_back(wall);
        m_world->AddObject(wall);
        return wall;
    }
    void Walk(const S_VECTOR4& step, int steps) {
        for (int i = 0; i < steps; ++i) {
            m_mover->m_motion = step;
            m_mover->Move(1);
        }
    }

    CCollisionWorld* m_world = nullptr;
    CKinematicMover* m_mover = nullptr;
    std::vector<CCollisionObject*> m_walls;
};

TEST_F(KinematicMoverTest, EmptyWorldAppliesTheWholeMotion) {
    Walk(V4(0.25f, 0, 0.5f), 4);
    EXPECT_NEAR(m_mover->GetPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(m_mover->GetPosition().z, 2.0f, 1e-5f);
    EXPECT_FALSE(m_mover->IsGrounded());
    S_VECTOR4 centre;
    m_mover->GetCapsule()->GetCenter(&centre);
    EXPECT_NEAR(centre.z, 2.0f, 1e-5f);
}

TEST_F(KinematicMoverTest, SlidesAlongAWallItWalksInto) {
    Wall(V4(3, 1, 0), V4(1, 5, 20)); // face at x = 2
    Walk(V4(0.2f, 0, 0.2f), 30);
    const S_VECTOR4& p = m_mover->GetPosition();
    EXPECT_LT(p.x, 1.5f + 0.02f); // held at the radius from the face
    EXPECT_GT(p.x, 1.3f);
    EXPECT_GT(p.z, 4.0f); // kept moving along the wall
}

TEST_F(KinematicMoverTest, StopsInACorner) {
    Wall(V4(3, 1, 0), V4(1, 5, 20)); // face at x = 2
    Wall(V4(0, 1, 3), V4(20, 5, 1)); // face at z = 2
    Walk(V4(0.2f, 0, 0.2f), 30);
    const S_VECTOR4 before = m_mover->GetPosition();
    EXPECT_LT(before.x, 1.52f);
    EXPECT_LT(before.z, 1.52f);
    Walk(V4(0.2f, 0, 0.2f), 5);
    EXPECT_NEAR(m_mover->GetPosition().x, before.x, 0.02f);
    EXPECT_NEAR(m_mover->GetPosition().z, before.z, 0.02f);
}

TEST_F(KinematicMoverTest, FilteredObjectsDoNotBlock) {
    CCollisionObject* wall = Wall(V4(3, 1, 0), V4(1, 5, 20));
    wall->m_groupBits = 1u << 3;
    m_mover->SetIgnoreMask(0x7fffffff);
    EXPECT_EQ(m_mover->GetIgnoreMask(), 0x7fffffffu);
    Walk(V4(0.5f, 0, 0), 10);
    EXPECT_NEAR(m_mover->GetPosition().x, 5.0f, 1e-4f);
}

TEST_F(KinematicMoverTest, ZeroMotionPushesOutOfAFloor) {
    Wall(V4(0, -1, 0), V4(20, 1, 20));         // floor top at y = 0
    const S_VECTOR4 sunk = V4(0, 0.95f, 0, 1); // capsule bottom 0.05 below the floor
    m_mover->SetPosition(&sunk);
    Walk(V4(0, 0, 0), 1);
    // Depth measured with the radius widened by the skin: 0.0525, pushed out by that less 0.2 x 0.005.
    EXPECT_NEAR(m_mover->GetPosition().y, 0.95f + 0.0515f, 2e-3f);
    EXPECT_TRUE(m_mover->IsGrounded());
    EXPECT_EQ(m_mover->GetGroupNumber(), -1);
    m_mover->SetGroupBit(70);
    EXPECT_EQ(m_mover->GetGroupBits(), 1ull << 6);
}

TEST_F(KinematicMoverTest, WalksOnAHeightfieldAndStopsAtAMeshWall) {
    CCollisionObject* ground = Heightfield(17, 1.0f, 0.0f);
    m_walls.push_back(ground);
    m_world->AddObject(ground);
    // Sunk 0.05 into the flat ground: pushed up along the terrain normal.
    const S_VECTOR4 sunk = V4(4, 0.95f, 4, 1);
    m_mover->SetPosition(&sunk);
    Walk(V4(0, 0, 0), 1);
    EXPECT_GT(m_mover->GetPosition().y, 0.99f);
    EXPECT_TRUE(m_mover->IsGrounded());
    // A mesh box ahead stops the walk at the capsule's radius from its face (x = 7).
    CCollisionObject* block = Mesh(V4(8, 1, 4), 1.0f);
    m_walls.push_back(block);
    m_world->AddObject(block);
    Walk(V4(0.25f, 0, 0), 20);
    EXPECT_LT(m_mover->GetPosition().x, 6.55f);
    EXPECT_GT(m_mover->GetPosition().x, 6.0f);
    EXPECT_GT(m_mover->GetPosition().y, 0.9f);
}

} // namespace
} // namespace qhgl
