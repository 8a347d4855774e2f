// The ragdoll's pose-tracking controller: its correction terms and caps, quiet asks for an unchanged pose,
// the momentum it reports, the drive targets of the drive modes, and a ragdoll following a moving pose.
#include "engine/physics/rigid/phys_ragdoll_controller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/matrix.h"
#include "engine/core/math/pose.h"
#include "engine/physics/collision/collision_test_support.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_joint.h"
#include "engine/physics/rigid/phys_ragdoll.h"
#include "engine/physics/rigid/phys_scene.h"
#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

float Length(const S_VECTOR4& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

TEST(RagdollControl, ShortestDifferenceTakesTheNearerSign) {
    const S_QUATERNION a{0, 0, 0, 1};
    const S_QUATERNION quarter{0, 0, std::sin(0.25f), std::cos(0.25f)};
    const S_QUATERNION negated{-quarter.x, -quarter.y, -quarter.z, -quarter.w};
    for (const S_QUATERNION& b : {quarter, negated}) {
        const S_QUATERNION d = ShortestQuaternionDifference(a, b);
        EXPECT_GT(d.w, 0.0f);
        EXPECT_NEAR(d.z, std::sin(0.25f), 1e-6f);
    }
}

class RagdollController : public testsupport::CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        // No gravity: what moves the parts is the controller alone.
        m_scene->SetSceneParameters(S_PHYS_SCENE_PARAMETERS{{0, 0, 0, 0}, 1.0f, 0});
        m_pose = CPose::Create(2, &m_heap);
        ASSERT_NE(m_pose, nullptr);
        m_pose->GetParentIndices()[1] = 0;
        m_pose->GetLocalTransforms()[0].position = S_VECTOR4{0, 1, 0, 0};
        m_pose->GetLocalTransforms()[1].position = S_VECTOR4{0.5f, 0, 0, 0};
        m_pose->GetGlobalDirtyFlags()[0] = m_pose->GetGlobalDirtyFlags()[1] = 1;
        for (int i = 0; i < 2; ++i) {
            S_PHYS_RAGDOLL_PART& part = m_parts[i];
            part = S_PHYS_RAGDOLL_PART{};
            part.shapeKind = RAGDOLL_SHAPE_SPHERE;
            part.size[0] = 0.1f;
            part.offset = S_VECTOR4{0.25f, 0, 0, 0};
            part.shapeOrientation = S_QUATERNION{0, 0, 0, 1};
            part.mass = 1.0f;
            part.inertia = S_VECTOR4{0.01f, 0.01f, 0.01f, 1};
            part.linkKind = RAGDOLL_LINK_HINGE;
            part.linkFrame = S_QUATERNION{0, 0, 0, 1};
            part.linkValues[0] = part.linkValues[1] = part.linkValues[2] = -1.0f;
            part.linkParameters[2] = -3.0f;
            part.linkParameters[3] = 3.0f;
        }
        m_ragdoll = CPhysRagdoll::Create(&m_heap, m_scene.get());
        ASSERT_TRUE(m_ragdoll->SetupWithDefaultDrive(2, m_partJoint, m_pose, m_parts, MatrixIdentity()));
        m_controller = CPhysRagdollController::Create(&m_heap);
        ASSERT_NE(m_controller, nullptr);
        ASSERT_TRUE(
            m_controller->Begin(m_ragdoll, 1, 2, MatrixIdentity(), m_pose, m_scene->m_timeStep, 7, true));
    }
    void TearDown() override {
        m_controller->Release();
        CPhysRagdoll::Destroy(m_ragdoll);
        m_pose->Release();
        m_scene.reset();
        EXPECT_EQ(m_heap.LiveBlocks(), 0);
        CollisionFixture::TearDown();
    }
    CPhysEntity* Root() { return m_ragdoll->m_partEntity[0]; }

    test::CTestAllocator m_heap;
    std::unique_ptr<CPhysScene> m_scene = std::make_unique<CPhysScene>(&m_heap);
    CPose* m_pose = nullptr;
    CPhysRagdoll* m_ragdoll = nullptr;
    CPhysRagdollController* m_controller = nullptr;
    S_PHYS_RAGDOLL_PART m_parts[2];
    const std::int32_t m_partJoint[2] = {0, 1};
};

TEST_F(RagdollController, AnUnchangedPoseAsksForNothing) {
    S_VECTOR4 linear;
    S_VECTOR4 angular;
    m_controller->Update(m_ragdoll, MatrixIdentity(), m_pose, 0, &linear, &angular);
    for (int i = 0; i < 2; ++i) {
        EXPECT_LT(Length(m_controller->m_parts[i].targetAngularVelocity), 1e-5f);
        EXPECT_LT(Length(m_controller->m_parts[i].desiredAngularVelocity), 1e-4f);
        EXPECT_LT(Length(m_controller->m_parts[i].desiredLinearVelocity), 1e-4f);
    }
    EXPECT_LT(Length(linear), 1e-3f);
    EXPECT_LT(Length(angular), 1e-3f);
}

TEST_F(RagdollController, RootPositionErrorsPullBackAtMostTheCap) {
    struct S_CASE {
        float away;
        float expectedSpeed;
    };
    // 0.25 x 60 per unit of error: 10 units give 150, 100 units would give 1500 and are capped at 1000.
    for (const S_CASE& c : {S_CASE{10.0f, 150.0f}, S_CASE{100.0f, 1000.0f}}) {
        SCOPED_TRACE(c.away);
        ASSERT_TRUE(m_controller->Reset(m_ragdoll, MatrixIdentity(), m_pose, m_scene->m_timeStep, 0, false));
        const S_VECTOR4 home = Root()->m_state->position;
        Root()->SetPosition(S_VECTOR4{home.x + c.away, home.y, home.z, 1});
        S_VECTOR4 linear;
        m_controller->Update(m_ragdoll, MatrixIdentity(), m_pose, 0, &linear, nullptr);
        EXPECT_NEAR(m_controller->m_rootVelocityTarget.x, -c.expectedSpeed, c.expectedSpeed * 1e-4f);
        EXPECT_NEAR(Root()->m_linearVelocity.x, -c.expectedSpeed, c.expectedSpeed * 1e-4f);
        EXPECT_NEAR(m_controller->m_rootPositionError.x, -c.away, 1e-3f);
        EXPECT_NEAR(linear.x, -2.0f * c.expectedSpeed, c.expectedSpeed * 1e-3f) << "both parts, mass 1 each";
        Root()->SetPosition(home);
        Root()->SetLinearVelocity(S_VECTOR4{0, 0, 0, 0});
    }
}

TEST_F(RagdollController, ARotationErrorAsksForAQuarterOfItsCappedRate) {
    // A quarter turn of the root about z: 0.25 x min(pi/2 x 60, 10 pi) = 7.853982 rad/s back.
    const float half = 0.785398163f;
    Root()->SetOrientation(S_QUATERNION{0, 0, std::sin(half), std::cos(half)});
    m_controller->Update(m_ragdoll, MatrixIdentity(), m_pose, 0, nullptr, nullptr);
    const S_VECTOR4& ask = m_controller->m_parts[0].desiredRelativeAngularVelocity;
    EXPECT_NEAR(ask.z, -7.853982f, 1e-3f);
    EXPECT_NEAR(std::fabs(ask.x) + std::fabs(ask.y), 0.0f, 1e-4f);
    EXPECT_NEAR(m_controller->m_parts[0].rotationError.z, -2.0f * half, 1e-4f);
}

TEST_F(RagdollController, DriveModesWriteTheDriveTargets) {
    CPhysJoint* rootDrive = m_ragdoll->m_partDrive[0];
    CPhysJoint* childDrive = m_ragdoll->m_partDrive[1];
    ASSERT_NE(rootDrive, nullptr);
    ASSERT_NE(childDrive, nullptr);
    GetJointDrive(childDrive)->enabled = 1;
    const S_VECTOR4 home = Root()->m_state->position;
    Root()->SetPosition(S_VECTOR4{home.x + 1.0f, home.y, home.z, 1});
    m_controller->Update(m_ragdoll, MatrixIdentity(), m_pose, 2, nullptr, nullptr);
    EXPECT_EQ(rootDrive->m_driveMode, RAGDOLL_DRIVE_VELOCITY);
    EXPECT_NEAR(GetJointSecondRecord(rootDrive)->velocityTarget.x, -15.0f, 1e-3f);
    EXPECT_EQ(Root()->m_linearVelocity.x, 0.0f) << "mode 2 leaves the entities to the drives";
    m_controller->Update(m_ragdoll, MatrixIdentity(), m_pose, 3, nullptr, nullptr);
    EXPECT_EQ(childDrive->m_driveMode, RAGDOLL_DRIVE_ROTATION_ERROR);
    EXPECT_NEAR(GetJointSecondRecord(rootDrive)->target.x, -1.0f, 1e-3f);
    m_controller->Update(m_ragdoll, MatrixIdentity(), m_pose, 0, nullptr, nullptr);
    EXPECT_EQ(childDrive->m_driveMode, RAGDOLL_DRIVE_NONE);
}

TEST_F(RagdollController, TheRagdollFollowsAMovingPose) {
    // The animation carries the skeleton along +x at 1 unit per second and bends the child joint.
    const float dt = m_scene->m_timeStep;
    for (int n = 1; n <= 120; ++n) {
        m_pose->GetLocalTransforms()[0].position = S_VECTOR4{static_cast<float>(n) * dt, 1, 0, 0};
        const float bend = 0.5f * std::min(1.0f, static_cast<float>(n) / 60.0f);
        m_pose->GetLocalTransforms()[1].rotation = S_QUATERNION{0, 0, std::sin(bend / 2), std::cos(bend / 2)};
        m_pose->GetGlobalDirtyFlags()[0] = m_pose->GetGlobalDirtyFlags()[1] = 1;
        m_controller->Update(m_ragdoll, MatrixIdentity(), m_pose, 0, nullptr, nullptr);
        m_scene->Step();
    }
    // Each part sits where the animation has it, within a small lag.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const S_VECTOR4 expected = m_ragdoll->PartPoint(m_pose, i, MatrixIdentity());
        const S_VECTOR4& got = m_ragdoll->m_partEntity[i]->m_state->position;
        EXPECT_NEAR(got.x, expected.x, 0.05f);
        EXPECT_NEAR(got.y, expected.y, 0.05f);
        EXPECT_NEAR(m_ragdoll->m_partEntity[i]->m_linearVelocity.x, 1.0f, 0.2f);
    }
}

TEST_F(RagdollController, UpdateWithoutRecordsDoesNothing) {
    CPhysRagdollController* fresh = CPhysRagdollController::Create(&m_heap);
    S_VECTOR4 linear{9, 9, 9, 9};
    fresh->Update(m_ragdoll, MatrixIdentity(), m_pose, 0, &linear, nullptr);
    EXPECT_EQ(linear.x, 0.0f);
    EXPECT_EQ(Root()->m_linearVelocity.x, 0.0f);
    EXPECT_FALSE(fresh->Reset(m_ragdoll, MatrixIdentity(), m_pose, 1.0f / 60.0f, 0, false))
        << "no records yet";
    fresh->Release();
}

} // namespace
} // namespace qhgl
