// Ragdolls: set-up and its failures, poses in and out, driving velocities, momentum, a ragdoll falling onto
// the ground and settling there, and its support polygon.
#include "engine/physics/rigid/phys_ragdoll.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/matrix.h"
#include "engine/core/math/pose.h"
#include "engine/core/math/quaternion.h"
#include "engine/physics/collision/collision_test_support.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_joint.h"
#include "engine/physics/rigid/phys_scene.h"
#include "engine/physics/rigid/phys_solver.h"
#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

TEST(RagdollGeometry, RotationVectorTakesTheLongWayForNegativeW) {
    float angle;
    S_VECTOR4 axis;
    RagdollRotationVector(S_QUATERNION{0, 0.8660254f, 0, -0.5f}, &angle, &axis);
    EXPECT_NEAR(angle, 4.1887902f, 1e-5f);
    EXPECT_NEAR(axis.y, 1.0f, 1e-6f);
    RagdollRotationVector(S_QUATERNION{0, 0, 0, -1}, &angle, &axis);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis.x, 1.0f);
    RagdollRotationVector(S_QUATERNION{0, 0, std::sin(0.25f), std::cos(0.25f)}, &angle, &axis);
    EXPECT_NEAR(angle, 0.5f, 1e-6f);
    EXPECT_NEAR(axis.z, 1.0f, 1e-6f);
}

TEST(RagdollGeometry, ConvexHullOnTheGroundPlane) {
    // (x, z) of a unit square: every corner, the one straight ahead in +z of the start too.
    const S_VECTOR4 square[4] = {{0, 5, 0, 0}, {1, 5, 0, 0}, {1, 5, 1, 0}, {0, 5, 1, 0}};
    std::int32_t order[5];
    ASSERT_EQ(ConvexHullXZ(square, 4, order), 4);
    EXPECT_EQ(order[0], 0);
    EXPECT_EQ(order[1], 3);
    EXPECT_EQ(order[2], 2);
    EXPECT_EQ(order[3], 1);
    // A triangle with a point inside: the inner point is not on the hull.
    const S_VECTOR4 triangle[4] = {{0, 0, 0, 0}, {2, 0, 1, 0}, {0.3f, 0, 0.6f, 0}, {0, 0, 2, 0}};
    ASSERT_EQ(ConvexHullXZ(triangle, 4, order), 3);
    EXPECT_EQ(order[0], 0);
    EXPECT_EQ(order[1], 3);
    EXPECT_EQ(order[2], 1);
    EXPECT_EQ(ConvexHullXZ(triangle, 0, order), 0);
    const S_VECTOR4 one[1] = {{3, 0, 3, 0}};
    EXPECT_EQ(ConvexHullXZ(one, 1, order), 1);
}

class Ragdolls : public testsupport::CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        S_PHYS_SCENE_PARAMETERS parameters{};
        parameters.gravity = S_VECTOR4{0, -9.8f, 0, 0};
        parameters.unitLength = 1.0f;
        m_scene->SetSceneParameters(parameters);
        // Skeleton: 0 root, 1 and 2 a chain below it along +x, 3 an unsimulated tip.
        m_pose = CPose::Create(4, &m_heap);
        ASSERT_NE(m_pose, nullptr);
        for (std::int32_t j = 0; j < 4; ++j) {
            m_pose->GetParentIndices()[j] = j - 1;
            m_pose->GetLocalTransforms()[j].position = S_VECTOR4{j == 0 ? 0.0f : 0.5f, 0, 0, 0};
            m_pose->GetGlobalDirtyFlags()[j] = 1;
        }
        m_pose->GetLocalTransforms()[0].position = S_VECTOR4{0, 1, 0, 0};
        for (int i = 0; i < 3; ++i) {
            S_PHYS_RAGDOLL_PART& part = m_parts[i];
            part = S_PHYS_RAGDOLL_PART{};
            part.shapeKind = RAGDOLL_SHAPE_SPHERE;
            part.size[0] = 0.1f;
            part.offset = S_VECTOR4{0.25f, 0, 0, 0};
            part.shapeOrientation = S_QUATERNION{0, 0, 0, 1};
            part.mass = 1.0f + static_cast<float>(i);
            part.friction = 0.5f;
            part.inertia = S_VECTOR4{0.01f, 0.01f, 0.01f, 1};
            part.group = 10 + i;
            part.linkKind = RAGDOLL_LINK_CONE_TWIST;
            part.linkFrame = S_QUATERNION{0, 0, 0, 1};
            part.linkValues[0] = part.linkValues[1] = part.linkValues[2] = -1.0f;
            // Cone half-angles and twist range of the cone-twist links.
            part.linkParameters[0] = part.linkParameters[1] = 1.0f;
            part.linkParameters[2] = -0.5f;
            part.linkParameters[3] = 0.5f;
        }
        m_parts[2].linkKind = RAGDOLL_LINK_NONE;
        m_ragdoll = CPhysRagdoll::Create(&m_heap, m_scene.get());
        ASSERT_NE(m_ragdoll, nullptr);
    }
    void TearDown() override {
        CPhysRagdoll::Destroy(m_ragdoll);
        if (m_pose != nullptr) {
            m_pose->Release();
        }
        m_scene.reset();
        EXPECT_EQ(m_heap.LiveBlocks(), 0);
        CollisionFixture::TearDown();
    }
    bool SetUpRagdoll(const S_MATRIX& world) {
        return m_ragdoll->SetupWithDefaultDrive(3, m_partJoint, m_pose, m_parts, world);
    }

    test::CTestAllocator m_heap;
    std::unique_ptr<CPhysScene> m_scene = std::make_unique<CPhysScene>(&m_heap);
    CPose* m_pose = nullptr;
    CPhysRagdoll* m_ragdoll = nullptr;
    S_PHYS_RAGDOLL_PART m_parts[3];
    const std::int32_t m_partJoint[3] = {0, 1, 2};
};

TEST_F(Ragdolls, SetupPlacesPartsAndTiesTheRootToTheAnchor) {
    ASSERT_TRUE(SetUpRagdoll(MatrixIdentity()));
    EXPECT_EQ(m_ragdoll->m_partCount, 3);
    EXPECT_EQ(m_scene->m_dynamicCount, 3u);
    EXPECT_EQ(m_scene->m_kinematicCount, 1u); // the anchor
    EXPECT_EQ(m_parts[0].linkKind, RAGDOLL_LINK_DRIVE) << "the caller's root descriptor is rewritten";
    ASSERT_NE(m_ragdoll->m_partLink[0], nullptr);
    EXPECT_EQ(m_ragdoll->m_partLink[0]->m_type, PHYS_JOINT_T0);
    EXPECT_EQ(m_ragdoll->m_partLink[0]->m_entity0, m_ragdoll->m_anchor);
    EXPECT_EQ(m_ragdoll->m_partLink[1]->m_type, PHYS_JOINT_T5);
    EXPECT_EQ(m_ragdoll->m_partLink[1]->m_entity0, m_ragdoll->m_partEntity[0]);
    EXPECT_EQ(m_ragdoll->m_partLink[2], nullptr);
    EXPECT_EQ(m_ragdoll->m_partDrive[2], nullptr);
    EXPECT_EQ(m_ragdoll->m_jointPart[3], -1);
    EXPECT_EQ(m_ragdoll->m_jointPart[2], 2);
    // Part i sits at its joint plus its offset: joints at x = 0, 0.5, 1.0 (y = 1), offset 0.25.
    for (int i = 0; i < 3; ++i) {
        const CPhysEntity* e = m_ragdoll->m_partEntity[i];
        EXPECT_NEAR(e->m_state->position.x, 0.25f + 0.5f * static_cast<float>(i), 1e-5f);
        EXPECT_NEAR(e->m_state->position.y, 1.0f, 1e-5f);
        EXPECT_EQ(e->m_userGroup, 10 + i);
        EXPECT_EQ(e->m_ownerIndex, i);
        EXPECT_TRUE(m_ragdoll->ContainsEntity(e));
    }
    EXPECT_FALSE(m_ragdoll->ContainsEntity(m_ragdoll->m_anchor));
    // Centre of mass: masses 1, 2, 3 at x 0.25, 0.75, 1.25.
    EXPECT_NEAR(m_ragdoll->ComputeCentreOfMass().x, (0.25f + 1.5f + 3.75f) / 6.0f, 1e-5f);
    EXPECT_NEAR(m_ragdoll->ComputePoseCentreOfMass(m_pose, MatrixIdentity()).x, (0.25f + 1.5f + 3.75f) / 6.0f,
                1e-5f);
    // A second set-up replaces the first.
    ASSERT_TRUE(SetUpRagdoll(MatrixIdentity()));
    EXPECT_EQ(m_scene->m_entityCount, 4u);
}

TEST_F(Ragdolls, DriveValuesGoToEnabledDrivesOnly) {
    m_parts[1].linkKind = RAGDOLL_LINK_HINGE;
    ASSERT_TRUE(SetUpRagdoll(MatrixIdentity()));
    CPhysJoint* root = m_ragdoll->m_partDrive[0];
    CPhysJoint* child = m_ragdoll->m_partDrive[1];
    m_ragdoll->SetAllDriveValues(3.0f);
    m_ragdoll->SetRootDriveValue(4.0f);
    EXPECT_EQ(GetJointDrive(child)->value, 0.0f) << "its drive is not enabled";
    EXPECT_EQ(GetJointSecondRecord(root)->value, 0.0f);
    GetJointDrive(child)->enabled = 1;
    GetJointSecondRecord(root)->enabled = 1;
    m_ragdoll->SetAllDriveValues(3.0f);
    m_ragdoll->SetRootDriveValue(4.0f);
    m_ragdoll->SetPartDriveValue(7, 5.0f); // no such part: nothing
    EXPECT_EQ(GetJointDrive(child)->value, 3.0f);
    EXPECT_EQ(GetJointSecondRecord(root)->value, 4.0f);
}

TEST_F(Ragdolls, AFailedPartLeavesNothingBehind) {
    m_parts[2].shapeKind = 7;
    EXPECT_FALSE(SetUpRagdoll(MatrixIdentity()));
    EXPECT_EQ(m_ragdoll->m_partCount, 0);
    EXPECT_EQ(m_ragdoll->m_arrays, nullptr);
    EXPECT_EQ(m_scene->m_entityCount, 0u);
    EXPECT_EQ(m_scene->m_jointCount, 0u);
    // Bad skeleton references are refused before anything is made.
    m_parts[2].shapeKind = RAGDOLL_SHAPE_SPHERE;
    const std::int32_t outside[3] = {0, 1, 9};
    EXPECT_FALSE(m_ragdoll->SetupWithDefaultDrive(3, outside, m_pose, m_parts, MatrixIdentity()));
    const std::int32_t twice[3] = {0, 1, 1};
    EXPECT_FALSE(m_ragdoll->SetupWithDefaultDrive(3, twice, m_pose, m_parts, MatrixIdentity()));
    EXPECT_EQ(m_scene->m_entityCount, 0u);
    // Operations on a ragdoll that is not set up do nothing.
    m_ragdoll->TeleportToPose(m_pose, MatrixIdentity());
    EXPECT_EQ(m_ragdoll->DriveToPose(m_pose, m_pose, MatrixIdentity(), MatrixIdentity(), 0.1f), 0);
}

TEST_F(Ragdolls, PosesGoInAndComeBackOutUnderAPlacedWorldMatrix) {
    S_MATRIX world;
    const S_QUATERNION turn{0, std::sin(0.4f), 0, std::cos(0.4f)};
    const S_VECTOR4 move{3, 0, -2, 1};
    MatrixFromQuaternionTranslation(&world, &turn, &move);
    ASSERT_TRUE(SetUpRagdoll(world));
    // A bent pose: the root moved and turned, the first child bent about z.
    CPose* bent = CPose::Create(4, &m_heap);
    ASSERT_TRUE(CPose::CopyFrom(bent, m_pose));
    bent->GetLocalTransforms()[0].position = S_VECTOR4{0.5f, 1.5f, 0, 0};
    bent->GetLocalTransforms()[0].rotation = S_QUATERNION{std::sin(0.2f), 0, 0, std::cos(0.2f)};
    bent->GetLocalTransforms()[1].rotation = S_QUATERNION{0, 0, std::sin(0.3f), std::cos(0.3f)};
    for (std::int32_t j = 0; j < 4; ++j) {
        bent->GetGlobalDirtyFlags()[j] = 1;
    }
    m_ragdoll->TeleportToPose(bent, world);
    CPose* read = CPose::Create(4, &m_heap);
    m_ragdoll->ReadPose(world, read);
    for (std::int32_t j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        const S_SRT* expected = CPose::GetTransform(bent, j);
        const S_SRT* got = CPose::GetTransform(read, j);
        EXPECT_NEAR(got->position.x, expected->position.x, 1e-4f);
        EXPECT_NEAR(got->position.y, expected->position.y, 1e-4f);
        EXPECT_NEAR(got->position.z, expected->position.z, 1e-4f);
        const float dot = got->rotation.x * expected->rotation.x + got->rotation.y * expected->rotation.y +
                          got->rotation.z * expected->rotation.z + got->rotation.w * expected->rotation.w;
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-4f);
    }
    // Driving from a pose to itself moves nothing; to the pose moved by 0.1 along world x in 0.1 s, 1 m/s.
    ASSERT_EQ(m_ragdoll->DriveToPose(bent, bent, world, world, 0.1f), 3);
    for (int i = 0; i < 3; ++i) {
        const CPhysEntity* e = m_ragdoll->m_partEntity[i];
        EXPECT_NEAR(std::fabs(e->m_linearVelocity.x) + std::fabs(e->m_linearVelocity.y), 0.0f, 1e-4f);
        EXPECT_NEAR(std::fabs(e->m_angularVelocity.y) + std::fabs(e->m_angularVelocity.z), 0.0f, 1e-4f);
    }
    S_MATRIX moved = world;
    moved.r[3].x += 0.1f;
    m_ragdoll->DriveToPose(bent, bent, world, moved, 0.1f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(m_ragdoll->m_partEntity[i]->m_linearVelocity.x, 1.0f, 1e-3f);
    }
    EXPECT_NEAR(m_ragdoll->ComputeLinearMomentum().x, 6.0f, 1e-2f);
    EXPECT_FALSE(m_ragdoll->DriveToPose(bent, bent, world, moved, 0.0f))
        << "no velocities from a zero interval";
    // The momentum of that motion as the poses give it, without moving anything.
    S_VECTOR4 linear;
    S_VECTOR4 angular;
    m_ragdoll->ComputePoseMomentum(bent, bent, world, moved, 0.1f, &linear, &angular);
    EXPECT_NEAR(linear.x, 6.0f, 1e-2f);
    EXPECT_NEAR(linear.y, 0.0f, 1e-3f);
    // The own-pose read-out agrees with ReadPose for parts that follow their joints.
    const S_MATRIX inverse = MatrixInverse(world);
    m_ragdoll->TeleportToPose(bent, world);
    m_ragdoll->ReadPoseOwn(inverse, read, true);
    for (std::int32_t j = 0; j < 3; ++j) {
        const S_SRT* expected = CPose::GetTransform(bent, j);
        const S_SRT* got = CPose::GetTransform(read, j);
        EXPECT_NEAR(got->position.x, expected->position.x, 1e-4f) << j;
        EXPECT_NEAR(got->position.z, expected->position.z, 1e-4f) << j;
    }
    // Placing with velocities: a spin about the arm's joint moves each part's centre sideways.
    S_VECTOR4 velocities[3] = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    S_VECTOR4 spins[3] = {{0, 2, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    m_ragdoll->TeleportWithVelocities(MatrixIdentity(), m_pose, velocities, spins);
    // Root part: offset 0.25 along x, spin 2 about y: 1 + (0, 2, 0) x (0.25, 0, 0) = (1, 0, -0.5).
    EXPECT_NEAR(m_ragdoll->m_partEntity[0]->m_linearVelocity.x, 1.0f, 1e-5f);
    EXPECT_NEAR(m_ragdoll->m_partEntity[0]->m_linearVelocity.z, -0.5f, 1e-5f);
    EXPECT_NEAR(m_ragdoll->m_partEntity[0]->m_angularVelocity.y, 2.0f, 1e-5f);
    m_ragdoll->TeleportWithVelocities(MatrixIdentity(), m_pose, velocities, nullptr);
    EXPECT_EQ(m_ragdoll->m_partEntity[0]->m_linearVelocity.x, 0.0f) << "without both arrays the parts stop";
    bent->Release();
    read->Release();
}

// Sphere parts of radius 0.1 against the ground plane y = 0.
struct S_GROUND {
    CPhysEntity* ground;
    CPhysRagdoll* ragdoll;
};
void SphereGroundContacts(CPhysScene* scene, void* user) {
    const auto* g = static_cast<const S_GROUND*>(user);
    for (std::int32_t i = 0; i < g->ragdoll->m_partCount; ++i) {
        CPhysEntity* part = g->ragdoll->m_partEntity[i];
        const S_VECTOR4 c = part->m_state->position;
        if (c.y - 0.1f < 0.005f) {
            scene->AddContact(
                S_PHYS_CONTACT{g->ground, part, {c.x, 0, c.z, 1}, {c.x, c.y - 0.1f, c.z, 1}, {0, 1, 0, 0}});
        }
    }
}

TEST_F(Ragdolls, ARagdollFallsOntoTheGroundAndSettles) {
    ASSERT_TRUE(SetUpRagdoll(MatrixIdentity()));
    S_PHYS_ENTITY_DESC groundDesc{};
    groundDesc.position = S_VECTOR4{0, 0, 0, 1};
    groundDesc.orientation = S_QUATERNION{0, 0, 0, 1};
    groundDesc.massOrientation = S_QUATERNION{0, 0, 0, 1};
    groundDesc.mass = 1;
    groundDesc.inertia[0] = groundDesc.inertia[1] = groundDesc.inertia[2] = 1;
    groundDesc.kind = PHYS_ENTITY_KINEMATIC;
    groundDesc.friction = 0.5f;
    groundDesc.massFrameIsLocal = 1;
    groundDesc.massIsGiven = 1;
    S_GROUND ground{m_scene->CreateEntity(groundDesc), m_ragdoll};
    ASSERT_NE(ground.ground, nullptr);
    S_VECTOR4 support[8];
    EXPECT_EQ(m_ragdoll->GetSupportPolygon(ground.ground, support, 8), 0) << "nothing touches yet";
    m_scene->SetContactSource(&SphereGroundContacts, &ground);
    for (int n = 0; n < 600; ++n) {
        m_scene->Step();
    }
    for (int i = 0; i < 3; ++i) {
        const CPhysEntity* e = m_ragdoll->m_partEntity[i];
        SCOPED_TRACE(i);
        EXPECT_NEAR(e->m_state->position.y, 0.1f, 0.02f);
        EXPECT_LT(std::fabs(e->m_linearVelocity.x) + std::fabs(e->m_linearVelocity.y) +
                      std::fabs(e->m_linearVelocity.z),
                  0.05f);
    }
    // The linked parts stay half a unit apart.
    const S_VECTOR4 a = m_ragdoll->m_partEntity[0]->m_state->position;
    const S_VECTOR4 b = m_ragdoll->m_partEntity[1]->m_state->position;
    EXPECT_NEAR(std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z)), 0.5f, 0.02f);
    const std::int32_t count = m_ragdoll->GetSupportPolygon(ground.ground, support, 8);
    EXPECT_GE(count, 2);
    for (std::int32_t i = 0; i < count; ++i) {
        EXPECT_NEAR(support[i].y, 0.0f, 0.02f);
    }
    m_scene->SetContactSource(nullptr, nullptr);
}

} // namespace
} // namespace qhgl
