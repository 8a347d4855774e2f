// Rigid bodies: motion integration against closed-form results, velocity limits and damping, sleep
// counters, impulses and the pending list, pinning, automatic mass and mass-frame re-basing.
#include "engine/physics/rigid/phys_entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/math/quaternion.h"
#include "engine/physics/collision/collision_object_manager.h"
#include "engine/physics/collision/collision_test_support.h"
#include "engine/physics/rigid/phys_scene.h"
#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

S_PHYS_ENTITY_DESC Desc(std::int32_t kind = PHYS_ENTITY_DYNAMIC) {
    S_PHYS_ENTITY_DESC desc{};
    desc.position = S_VECTOR4{0, 0, 0, 1};
    desc.orientation = S_QUATERNION{0, 0, 0, 1};
    desc.massOrientation = S_QUATERNION{0, 0, 0, 1};
    desc.massPosition = S_VECTOR4{0, 0, 0, 1};
    desc.inertia[0] = desc.inertia[1] = desc.inertia[2] = 1.0f;
    desc.mass = 1.0f;
    desc.kind = kind;
    desc.massFrameIsLocal = 1;
    desc.massIsGiven = 1;
    return desc;
}

class RigidBodies : public ::testing::Test {
protected:
    void SetUp() override { GetPhysEntityDefaults() = S_PHYS_ENTITY_DEFAULTS{}; }
    void TearDown() override { GetPhysEntityDefaults() = S_PHYS_ENTITY_DEFAULTS{}; }
    test::CTestAllocator m_heap;
    CPhysScene m_scene{&m_heap};
};

float Length(const S_VECTOR4& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

TEST_F(RigidBodies, FreeFlightUnderGravityMatchesTheClosedForm) {
    m_scene.SetSceneParameters(S_PHYS_SCENE_PARAMETERS{{0, -9.8f, 0, 0}, 1.0f, 0});
    S_PHYS_ENTITY_DESC desc = Desc();
    desc.position = S_VECTOR4{1, 10, -2, 1};
    desc.linearVelocity = S_VECTOR4{3, 4, 0.5f, 0};
    CPhysEntity* body = m_scene.CreateEntity(desc);
    ASSERT_NE(body, nullptr);
    const float dt = m_scene.m_timeStep;
    const int n = 90;
    for (int i = 0; i < n; ++i) {
        m_scene.Step();
    }
    // Velocity first, then position: y = y0 + vy t - g dt² n(n+1)/2.
    const float t = n * dt;
    EXPECT_NEAR(body->m_state->position.x, 1 + 3 * t, 1e-4f);
    EXPECT_NEAR(body->m_state->position.y, 10 + 4 * t - 9.8f * dt * dt * n * (n + 1) / 2, 1e-3f);
    EXPECT_NEAR(body->m_state->position.z, -2 + 0.5f * t, 1e-4f);
    EXPECT_NEAR(body->m_linearVelocity.y, 4 - 9.8f * t, 1e-3f);
    EXPECT_EQ(body->m_state->position.w, 1.0f);
}

TEST_F(RigidBodies, SpinAboutAPrincipalAxisIsAnExactRotation) {
    S_PHYS_ENTITY_DESC desc = Desc();
    desc.inertia[0] = 2;
    desc.inertia[1] = 3;
    desc.inertia[2] = 4;
    desc.angularVelocity = S_VECTOR4{0, 2.5f, 0, 0};
    CPhysEntity* body = m_scene.CreateEntity(desc);
    body->m_state->angularDamping = 1.0f;
    body->UpdateAngularMomentum();
    const int n = 120;
    for (int i = 0; i < n; ++i) {
        m_scene.Step();
    }
    S_QUATERNION expected;
    const S_VECTOR4 axis{0, 1, 0, 0};
    QuaternionFromAxisAngle(&expected, &axis, 2.5f * n * m_scene.m_timeStep);
    const S_QUATERNION& q = body->m_state->orientation;
    const float sign = q.w * expected.w + q.y * expected.y < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(q.x, sign * expected.x, 1e-5f);
    EXPECT_NEAR(q.y, sign * expected.y, 1e-5f);
    EXPECT_NEAR(q.z, sign * expected.z, 1e-5f);
    EXPECT_NEAR(q.w, sign * expected.w, 1e-5f);
    EXPECT_NEAR(body->m_angularVelocity.y, 2.5f, 1e-5f);
}

TEST_F(RigidBodies, TorqueFreeTumblingKeepsAngularMomentumAndEnergy) {
    S_PHYS_ENTITY_DESC desc = Desc();
    desc.inertia[0] = 1;
    desc.inertia[1] = 2;
    desc.inertia[2] = 3;
    desc.angularVelocity = S_VECTOR4{0.3f, 2.0f, 0.4f, 0};
    CPhysEntity* body = m_scene.CreateEntity(desc);
    body->m_state->angularDamping = 1.0f;
    body->UpdateAngularMomentum();
    const S_VECTOR4 start = body->m_state->angularMomentum;
    for (int i = 0; i < 600; ++i) {
        m_scene.Step();
        S_QUATERNION& q = body->m_state->orientation;
        ASSERT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    }
    const S_VECTOR4& end = body->m_state->angularMomentum;
    EXPECT_NEAR(end.x, start.x, 1e-3f);
    EXPECT_NEAR(end.y, start.y, 1e-3f);
    EXPECT_NEAR(end.z, start.z, 1e-3f);
    EXPECT_GT(std::fabs(body->m_angularVelocity.x - desc.angularVelocity.x) +
                  std::fabs(body->m_angularVelocity.z - desc.angularVelocity.z),
              1e-3f)
        << "the asymmetric body's angular velocity does move";
}

TEST_F(RigidBodies, VelocityRestCutClampAndDamping) {
    CPhysEntity* body = m_scene.CreateEntity(Desc());
    struct S_CASE {
        float speed;
        float expected;
    };
    for (const S_CASE& c : {S_CASE{0.03f, 0.0f}, S_CASE{0.04f, 0.04f * 0.99f}, S_CASE{100.0f, 24.881414f}}) {
        SCOPED_TRACE(c.speed);
        body->m_angularVelocity = S_VECTOR4{0, 0, c.speed, 0};
        body->ProcessVelocities();
        EXPECT_NEAR(body->m_angularVelocity.z, c.expected, 1e-5f);
        EXPECT_EQ(body->m_angularVelocity.z == 0.0f, c.expected == 0.0f);
    }
    body->m_linearVelocity = S_VECTOR4{1e6f, 0, 0, 0};
    body->ProcessVelocities();
    EXPECT_EQ(body->m_linearVelocity.x, 1e6f) << "no linear clamp under the default";
    GetPhysEntityDefaults().maxLinearSpeed = 10.0f;
    body->m_linearVelocity = S_VECTOR4{30, 40, 0, 0};
    body->ProcessVelocities();
    EXPECT_NEAR(Length(body->m_linearVelocity), 10.0f, 1e-4f);
}

TEST_F(RigidBodies, SmallAngleSeriesAndZeroSpin) {
    CPhysEntity* body = m_scene.CreateEntity(Desc());
    body->m_state->orientation = S_QUATERNION{0, 0.6f, 0, 0.8f};
    body->Integrate(1.0f / 60);
    EXPECT_NEAR(body->m_state->orientation.y, 0.6f, 1e-6f);
    EXPECT_NEAR(body->m_state->orientation.w, 0.8f, 1e-6f);
    // theta exactly at the limit takes the series: dq's vector part is w dt/2 (1 - theta²/6).
    const float dt = 0.5f;
    body->m_state->orientation = S_QUATERNION{0, 0, 0, 1};
    body->m_angularVelocity = S_VECTOR4{0, 0, kPhysSmallHalfAngle * 2 / dt, 0};
    body->Integrate(dt);
    const float theta = kPhysSmallHalfAngle;
    const float z = kPhysSmallHalfAngle * (1 - theta * theta * 0.16666667f);
    const float w = std::cos(theta);
    const float norm = std::sqrt(z * z + w * w);
    EXPECT_FLOAT_EQ(body->m_state->orientation.z, z / norm);
}

TEST_F(RigidBodies, SleepCountersSaturateAndReset) {
    CPhysEntity* body = m_scene.CreateEntity(Desc());
    for (int i = 1; i <= 8; ++i) {
        body->UpdateEnergyAndSleepCounters();
        EXPECT_EQ(body->m_state->quietCounter, std::min(i, 6));
    }
    body->m_linearVelocity = S_VECTOR4{1, 0, 0, 0}; // energy 0.5 >= mass x 0.005
    body->UpdateEnergyAndSleepCounters();
    EXPECT_EQ(body->m_state->quietCounter, 0);
    EXPECT_EQ(body->m_state->risingCounter, 1);
    body->UpdateEnergyAndSleepCounters();
    EXPECT_EQ(body->m_state->risingCounter, 0);
}

TEST_F(RigidBodies, ImpulsesListAnEntityOnceAndSkipImmovables) {
    CPhysEntity* body = m_scene.CreateEntity(Desc());
    CPhysEntity* fixed = m_scene.CreateEntity(Desc(PHYS_ENTITY_KINEMATIC));
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->m_state, nullptr);
    fixed->AddImpulse(S_VECTOR4{5, 0, 0, 0});
    EXPECT_EQ(m_scene.m_pendingCount.load(), 0u);
    body->AddImpulse(S_VECTOR4{0.001f, 0, 0, 0});
    EXPECT_EQ(body->m_state->pendingSlot, -1) << "at or below the threshold nothing is listed";
    body->AddImpulse(S_VECTOR4{0.5f, 0, 0, 0});
    EXPECT_EQ(body->m_state->pendingSlot, 0);
    body->AddImpulseAtPosition(S_VECTOR4{0, 1, 0, 0}, S_VECTOR4{1, 0, 0, 1});
    EXPECT_EQ(m_scene.m_pendingCount.load(), 1u) << "listed once";
    EXPECT_FLOAT_EQ(body->m_state->angularImpulse.z, 1.0f);
    m_scene.Step();
    EXPECT_NEAR(body->m_linearVelocity.x, 0.501f, 1e-6f);
    EXPECT_EQ(body->m_state->pendingSlot, -1);
    EXPECT_EQ(m_scene.m_pendingCount.load(), 0u);
}

TEST_F(RigidBodies, PinningAndHolding) {
    CPhysEntity* body = m_scene.CreateEntity(Desc());
    CPhysEntity* fixed = m_scene.CreateEntity(Desc(PHYS_ENTITY_KINEMATIC));
    EXPECT_FALSE(fixed->SetPinned(true));
    body->m_linearVelocity = S_VECTOR4{1, 2, 3, 0};
    EXPECT_TRUE(body->SetPinned(true));
    EXPECT_EQ(body->m_linearVelocity.y, 0.0f);
    EXPECT_TRUE(body->IsImmovable());
    S_MATRIX inertia;
    body->ComputeWorldInertia(&inertia);
    EXPECT_EQ(inertia.r[2].w, kImmovableMass);
    body->AddForce(S_VECTOR4{100, 0, 0, 0});
    EXPECT_EQ(body->m_state->linearImpulse.x, 0.0f);
    EXPECT_TRUE(body->SetPinned(true)) << "the current value is accepted";
    EXPECT_TRUE(body->SetPinned(false));
    m_scene.m_graphFlag = 0;
    body->SetHeld(true);
    EXPECT_EQ(m_scene.m_graphFlag, 1);
    m_scene.SetSceneParameters(S_PHYS_SCENE_PARAMETERS{{0, -10, 0, 0}, 1.0f, 0});
    m_scene.Step();
    EXPECT_EQ(body->m_linearVelocity.y, 0.0f) << "a held entity skips the force integration";
}

TEST_F(RigidBodies, RebaseAndRestoreRoundTrip) {
    S_PHYS_ENTITY_DESC desc = Desc();
    desc.position = S_VECTOR4{1, 2, 3, 1};
    desc.massPosition = S_VECTOR4{0.5f, 0, 0, 1};
    desc.inertia[1] = 2;
    desc.mass = 3;
    CPhysEntity* body = m_scene.CreateEntity(desc);
    const S_VECTOR4 centre = body->m_state->position;
    const S_QUATERNION orientation = body->m_state->orientation;
    body->RebaseMassFrame(10, S_VECTOR4{4, 4, 4, 1}, S_QUATERNION{0, 0, 0.6f, 0.8f}, S_VECTOR4{5, 6, 7, 1},
                          S_VECTOR4{}, S_VECTOR4{}, S_VECTOR4{}, S_VECTOR4{});
    EXPECT_EQ(body->m_clusterMember, 1);
    EXPECT_EQ(body->m_state->mass, 10.0f);
    S_VECTOR4 own;
    S_QUATERNION ownOrientation;
    body->GetOwnPose(&own, &ownOrientation);
    body->RestoreMassFrame();
    EXPECT_EQ(body->m_clusterMember, 0);
    EXPECT_EQ(body->m_state->mass, 3.0f);
    EXPECT_EQ(body->m_state->inertia.y, 2.0f);
    EXPECT_NEAR(body->m_state->position.x, centre.x, 1e-5f);
    EXPECT_NEAR(body->m_state->position.y, centre.y, 1e-5f);
    EXPECT_NEAR(body->m_state->position.z, centre.z, 1e-5f);
    EXPECT_NEAR(body->m_state->orientation.w, orientation.w, 1e-5f);
}

TEST_F(RigidBodies, BoxInertiaOfTheClampedExtents) {
    const S_VECTOR4 inertia = BoxInertia(2.0f, 0.05f, 0.2f, 0.2f);
    EXPECT_NEAR(inertia.x, 0.053333f, 1e-6f);
    EXPECT_NEAR(inertia.y, 0.028333f, 1e-6f);
    EXPECT_NEAR(inertia.z, 0.028333f, 1e-6f);
    EXPECT_FALSE(m_scene.SetAutoMass(2.0f, 0.05f) == false);
    m_scene.Step();
    EXPECT_FALSE(m_scene.SetAutoMass(1.0f, 0.1f)) << "refused once the scene runs";
}

TEST_F(RigidBodies, CreationFailuresLeaveNothing) {
    m_heap.FailAfter(0);
    EXPECT_EQ(m_scene.CreateEntity(Desc()), nullptr);
    m_heap.FailAfter(-1);
    EXPECT_EQ(m_scene.m_entityCount, 0u);
    CPhysEntity* body = m_scene.CreateEntity(Desc());
    ASSERT_NE(body, nullptr);
    m_scene.DestroyEntity(body);
    EXPECT_EQ(m_scene.m_entityCount, 0u);
    EXPECT_EQ(m_scene.m_dynamicCount, 0u);
}

using coll::V4;

class RigidBodiesWithShapes : public testsupport::CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        GetPhysEntityDefaults() = S_PHYS_ENTITY_DEFAULTS{};
    }
    void TearDown() override {
        m_scene.reset();
        CollisionFixture::TearDown();
    }
    test::CTestAllocator m_heap;
    std::unique_ptr<CPhysScene> m_scene = std::make_unique<CPhysScene>(&m_heap);
};

TEST_F(RigidBodiesWithShapes, AutomaticMassClampsTheBoxAndTheShapeFollowsTheBody) {
    ASSERT_TRUE(m_scene->SetAutoMass(2.0f, 0.05f));
    CCollisionObject* box = Box(V4(0, 0, 0), V4(0.01f, 0.2f, 0.2f));
    ASSERT_NE(box, nullptr);
    S_PHYS_ENTITY_DESC desc = Desc();
    desc.shape = box;
    desc.massIsGiven = 0;
    desc.position = S_VECTOR4{0, 5, 0, 1};
    desc.linearVelocity = S_VECTOR4{1, 0, 0, 0};
    CPhysEntity* body = m_scene->CreateEntity(desc);
    box->Release(); // the entity holds its own reference
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(box->m_ownerBody, body);
    S_VECTOR4 half;
    box->GetLocalHalfExtents(&half);
    EXPECT_NEAR(half.x, 0.05f, 1e-6f);
    EXPECT_NEAR(half.y, 0.2f, 1e-6f);
    EXPECT_NEAR(body->m_state->inertia.x, 0.053333f, 1e-6f);
    EXPECT_NEAR(body->m_state->inertia.y, 0.028333f, 1e-6f);
    EXPECT_EQ(body->m_state->mass, 2.0f);
    for (int i = 0; i < 60; ++i) {
        m_scene->Step();
    }
    body->SyncShapeFromState();
    S_VECTOR4 centre;
    box->GetCenter(&centre);
    EXPECT_NEAR(centre.x, 1.0f, 1e-4f);
    EXPECT_NEAR(centre.y, 5.0f, 1e-4f);
    EXPECT_NEAR(body->m_state->shapePosition.x, 1.0f, 1e-4f);

    // Re-basing onto another mass frame and back leaves the shape and the body where they were.
    const S_VECTOR4 before = body->m_state->position;
    body->RebaseMassFrame(9, S_VECTOR4{3, 3, 3, 1}, S_QUATERNION{0, 0.6f, 0, 0.8f}, S_VECTOR4{1, 1, 1, 1},
                          body->m_linearVelocity, S_VECTOR4{}, S_VECTOR4{}, S_VECTOR4{});
    body->RestoreMassFrame();
    EXPECT_NEAR(body->m_state->position.x, before.x, 1e-5f);
    EXPECT_NEAR(body->m_state->position.y, before.y, 1e-5f);
    EXPECT_EQ(body->m_state->mass, 2.0f);
    m_scene->DestroyEntity(body);
}

} // namespace
} // namespace qhgl
