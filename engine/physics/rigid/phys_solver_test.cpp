// The scene's solver: free fall against its closed form, a box resting on the ground, hinges holding their
// limits and axes, energy not growing on a jointed pendulum, a hanging chain settling.
#include "engine/physics/rigid/phys_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/math/quaternion.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_joint.h"
#include "engine/physics/rigid/phys_scene.h"
#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

constexpr float kG = 9.8f;

S_PHYS_ENTITY_DESC Body(std::int32_t kind, S_VECTOR4 position, float mass, float inertia) {
    S_PHYS_ENTITY_DESC desc{};
    desc.position = position;
    desc.orientation = S_QUATERNION{0, 0, 0, 1};
    desc.massOrientation = S_QUATERNION{0, 0, 0, 1};
    desc.massPosition = S_VECTOR4{0, 0, 0, 1};
    desc.inertia[0] = desc.inertia[1] = desc.inertia[2] = inertia;
    desc.mass = mass;
    desc.kind = kind;
    desc.massFrameIsLocal = 1;
    desc.massIsGiven = 1;
    return desc;
}

class Solver : public ::testing::Test {
protected:
    void SetUp() override {
        S_PHYS_SCENE_PARAMETERS parameters{};
        parameters.gravity = S_VECTOR4{0, -kG, 0, 0};
        parameters.unitLength = 1.0f;
        m_scene->SetSceneParameters(parameters);
    }
    void TearDown() override {
        m_scene.reset();
        EXPECT_EQ(m_heap.LiveBlocks(), 0);
    }
    CPhysEntity* Make(std::int32_t kind, S_VECTOR4 position, float mass = 1.0f, float inertia = 1.0f / 6.0f) {
        return m_scene->CreateEntity(Body(kind, position, mass, inertia));
    }
    // A hinge about world z through `anchor`, its angle measured from world x.
    CPhysJoint* Hinge(CPhysEntity* a, CPhysEntity* b, S_VECTOR4 anchor, float minimum, float maximum) {
        S_PHYS_JOINT_DESC desc{};
        desc.entity0 = a;
        desc.entity1 = b;
        desc.vectors[0] = anchor;
        desc.vectors[1] = S_VECTOR4{0, 0, 1, 0};
        desc.vectors[2] = S_VECTOR4{1, 0, 0, 0};
        desc.values[0] = desc.values[1] = desc.values[2] = -1.0f;
        desc.parameters[2] = minimum;
        desc.parameters[3] = maximum;
        return CreateJointT3(m_scene.get(), desc);
    }

    test::CTestAllocator m_heap;
    std::unique_ptr<CPhysScene> m_scene = std::make_unique<CPhysScene>(&m_heap);
};

TEST_F(Solver, AFallingBodyFollowsTheClosedForm) {
    CPhysEntity* body = Make(PHYS_ENTITY_DYNAMIC, S_VECTOR4{0, 10, 0, 1});
    CPhysEntity* ground = Make(PHYS_ENTITY_KINEMATIC, S_VECTOR4{5, 0, 0, 1});
    CPhysEntity* resting = Make(PHYS_ENTITY_DYNAMIC, S_VECTOR4{5, 0, 0, 1});
    // A contact elsewhere in the scene makes the solver run on every other step; it must not touch the
    // falling body.
    const float dt = m_scene->m_timeStep;
    for (int n = 1; n <= 60; ++n) {
        if (n % 2 == 0) {
            const S_VECTOR4 at = resting->m_state->position;
            ASSERT_TRUE(m_scene->AddContact(S_PHYS_CONTACT{ground, resting, at, at, {0, 1, 0, 0}}));
        }
        m_scene->Step();
        const float t = static_cast<float>(n) * dt;
        // Semi-implicit Euler: v_n = -g n dt, y_n = y0 - g dt² n(n+1)/2; within g dt t / 2 of the exact path.
        const float discrete = 10.0f - kG * dt * dt * static_cast<float>(n * (n + 1)) / 2.0f;
        EXPECT_NEAR(body->m_state->position.y, discrete, 1e-4f) << n;
        EXPECT_NEAR(body->m_linearVelocity.y, -kG * static_cast<float>(n) * dt, 1e-4f) << n;
        EXPECT_NEAR(body->m_state->position.y, 10.0f - 0.5f * kG * t * t, 0.5f * kG * dt * t + 1e-4f) << n;
        EXPECT_EQ(body->m_state->position.x, 0.0f);
    }
}

// Contacts of a unit box (half extent 0.5) with the ground plane y = 0: each corner within the skin of it
// or below it.
struct S_BOX_ON_GROUND {
    CPhysEntity* ground;
    CPhysEntity* box;
};

void BoxGroundContacts(CPhysScene* scene, void* user) {
    const auto* pair = static_cast<const S_BOX_ON_GROUND*>(user);
    const S_PHYS_ENTITY_STATE* s = pair->box->m_state;
    for (int i = 0; i < 8; ++i) {
        const S_VECTOR4 local{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f, 0};
        S_VECTOR4 corner;
        QuaternionRotateVector(&corner, &s->orientation, &local);
        corner = S_VECTOR4{corner.x + s->position.x, corner.y + s->position.y, corner.z + s->position.z, 1};
        if (corner.y < 0.005f) {
            scene->AddContact(
                S_PHYS_CONTACT{pair->ground, pair->box, {corner.x, 0, corner.z, 1}, corner, {0, 1, 0, 0}});
        }
    }
}

TEST_F(Solver, ABoxOnTheGroundComesToRestAndStays) {
    struct S_CASE {
        float height;
        float restitution;
    };
    // Resting from the start, dropped, and dropped with some bounce: each ends at rest on its face.
    for (const S_CASE& c : {S_CASE{0.5f, 0.0f}, S_CASE{1.0f, 0.0f}, S_CASE{1.5f, 0.3f}}) {
        SCOPED_TRACE(c.height);
        m_scene = std::make_unique<CPhysScene>(&m_heap);
        SetUp();
        S_BOX_ON_GROUND pair{Make(PHYS_ENTITY_KINEMATIC, S_VECTOR4{0, 0, 0, 1}),
                             Make(PHYS_ENTITY_DYNAMIC, S_VECTOR4{0, c.height, 0, 1})};
        pair.box->m_friction = 0.5f;
        pair.box->m_restitution = c.restitution;
        pair.ground->m_restitution = c.restitution;
        m_scene->SetContactSource(&BoxGroundContacts, &pair);
        float lowest = c.height;
        for (int n = 0; n < 240; ++n) {
            m_scene->Step();
            lowest = std::min(lowest, pair.box->m_state->position.y);
        }
        const S_PHYS_ENTITY_STATE* s = pair.box->m_state;
        EXPECT_GT(lowest, 0.5f - 0.05f) << "the box never sinks far into the ground";
        // Then it stays: over another second nothing moves beyond the skin.
        const float settled = s->position.y;
        for (int n = 0; n < 60; ++n) {
            m_scene->Step();
            EXPECT_NEAR(s->position.y, settled, 1e-3f);
        }
        EXPECT_NEAR(s->position.y, 0.5f, 0.01f);
        EXPECT_NEAR(s->position.x, 0.0f, 1e-3f);
        EXPECT_NEAR(s->position.z, 0.0f, 1e-3f);
        EXPECT_LT(std::fabs(pair.box->m_linearVelocity.y), 1e-2f);
        EXPECT_LT(std::fabs(pair.box->m_angularVelocity.x) + std::fabs(pair.box->m_angularVelocity.z), 1e-3f);
        EXPECT_NEAR(std::fabs(s->orientation.w), 1.0f, 1e-4f);
        m_scene->SetContactSource(nullptr, nullptr);
    }
}

// The pendulum's angle about z from world x, and its distance from the hinge's anchor at the origin.
float PendulumAngle(const CPhysEntity* bob) {
    return std::atan2(bob->m_state->position.y, bob->m_state->position.x);
}
float PendulumRadius(const CPhysEntity* bob) {
    const S_VECTOR4& p = bob->m_state->position;
    return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
}

TEST_F(Solver, AHingeHoldsItsAnchorAxisAndLimit) {
    struct S_CASE {
        float minimum;
        float maximum;
        float lowestAtLeast; // the angle never goes below this
        float lowestBelow;   // and it does go below this (the limit is what stops it)
    };
    const float slop = 0.06283186f;
    for (const S_CASE& c :
         {S_CASE{-0.5f, 0.5f, -0.5f - slop - 0.05f, -0.45f},
          S_CASE{-1.2f, 1.2f, -1.2f - slop - 0.05f, -1.15f}, S_CASE{-3.0f, 3.0f, -3.2f, -1.5f}}) {
        SCOPED_TRACE(c.minimum);
        m_scene = std::make_unique<CPhysScene>(&m_heap);
        SetUp();
        CPhysEntity* pivot = Make(PHYS_ENTITY_KINEMATIC, S_VECTOR4{0, 0, 0, 1});
        CPhysEntity* bob = Make(PHYS_ENTITY_DYNAMIC, S_VECTOR4{1, 0, 0, 1}, 1.0f, 0.05f);
        ASSERT_NE(Hinge(pivot, bob, S_VECTOR4{0, 0, 0, 1}, c.minimum, c.maximum), nullptr);
        // A sideways push tries to tip the hinge axis; the alignment rows must hold it.
        bob->AddImpulseAtPosition(S_VECTOR4{0, 0, 0.5f, 0}, S_VECTOR4{1, 0.2f, 0, 1});
        float lowest = 0.0f;
        for (int n = 0; n < 300; ++n) {
            m_scene->Step();
            lowest = std::min(lowest, PendulumAngle(bob));
            ASSERT_NEAR(PendulumRadius(bob), 1.0f, 0.02f) << n;
            ASSERT_NEAR(bob->m_state->position.z, 0.0f, 0.02f) << n;
            S_VECTOR4 axis;
            const S_VECTOR4 z{0, 0, 1, 0};
            QuaternionRotateVector(&axis, &bob->m_state->orientation, &z);
            ASSERT_GT(axis.z, 0.999f) << n;
        }
        EXPECT_GE(lowest, c.lowestAtLeast);
        EXPECT_LT(lowest, c.lowestBelow);
    }
}

TEST_F(Solver, ATwoAxisJointKeepsItsLockedAxisAndBothLimits) {
    CPhysEntity* pivot = Make(PHYS_ENTITY_KINEMATIC, S_VECTOR4{0, 0, 0, 1});
    CPhysEntity* bob = Make(PHYS_ENTITY_DYNAMIC, S_VECTOR4{1, 0, 0, 1}, 1.0f, 0.05f);
    S_PHYS_JOINT_DESC desc{};
    desc.entity0 = pivot;
    desc.entity1 = bob;
    desc.vectors[0] = S_VECTOR4{0, 0, 0, 1};
    desc.vectors[1] = S_VECTOR4{0, 0, 1, 0};
    desc.vectors[2] = S_VECTOR4{1, 0, 0, 0};
    desc.values[0] = desc.values[1] = desc.values[2] = -1.0f;
    // Angle 1 (about the pivot's z) within ±0.5, angle 2 (about the arm) within ±0.2.
    desc.parameters[0] = -0.5f;
    desc.parameters[1] = 0.5f;
    desc.parameters[2] = -0.2f;
    desc.parameters[3] = 0.2f;
    ASSERT_NE(CreateJointT4(m_scene.get(), desc), nullptr);
    // A sideways push (it would swing the arm out of the plane) and a twist about the arm.
    bob->AddImpulseAtPosition(S_VECTOR4{0, 0, 0.5f, 0}, S_VECTOR4{1, 0, 0, 1});
    bob->AddAngularVelocity(S_VECTOR4{3.0f, 0, 0, 0});
    const float tolerance = 0.06283186f + 0.05f;
    float lowest = 0.0f;
    float mostTwist = 0.0f;
    for (int n = 0; n < 300; ++n) {
        m_scene->Step();
        const float angle1 = PendulumAngle(bob);
        lowest = std::min(lowest, angle1);
        ASSERT_NEAR(PendulumRadius(bob), 1.0f, 0.02f) << n;
        ASSERT_NEAR(bob->m_state->position.z, 0.0f, 0.05f)
            << n << ": the arm stays perpendicular to the axis";
        // The twist: the body's z axis tilts about the arm.
        S_VECTOR4 z;
        const S_VECTOR4 unitZ{0, 0, 1, 0};
        QuaternionRotateVector(&z, &bob->m_state->orientation, &unitZ);
        const float twist = std::asin(std::max(-1.0f, std::min(1.0f, std::sqrt(z.x * z.x + z.y * z.y))));
        mostTwist = std::max(mostTwist, twist);
    }
    EXPECT_GE(lowest, -0.5f - tolerance);
    EXPECT_LT(lowest, -0.45f);
    EXPECT_LE(mostTwist, 0.2f + tolerance);
    EXPECT_GT(mostTwist, 0.1f) << "the twist did reach its limit";
}

TEST_F(Solver, AConeTwistJointKeepsItsConeAndTwistRange) {
    struct S_CASE {
        float halfZ, halfY; // the cone's half-angles
        float swingBelow;   // the swing reached under gravity stays below this
    };
    const float tolerance = 0.06283186f + 0.05f;
    // The arm tilts towards -y, so the half-angle towards ±y is the one that holds it.
    for (const S_CASE& c : {S_CASE{0.5f, 0.5f, 0.5f + tolerance}, S_CASE{0.3f, 0.8f, 0.8f + tolerance},
                            S_CASE{0.8f, 0.3f, 0.3f + tolerance}, S_CASE{0.0f, 0.0f, tolerance}}) {
        SCOPED_TRACE(c.halfZ);
        m_scene = std::make_unique<CPhysScene>(&m_heap);
        SetUp();
        CPhysEntity* pivot = Make(PHYS_ENTITY_KINEMATIC, S_VECTOR4{0, 0, 0, 1});
        CPhysEntity* bob = Make(PHYS_ENTITY_DYNAMIC, S_VECTOR4{1, 0, 0, 1}, 1.0f, 0.05f);
        S_PHYS_JOINT_DESC desc{};
        desc.entity0 = pivot;
        desc.entity1 = bob;
        desc.vectors[0] = S_VECTOR4{0, 0, 0, 1};
        desc.vectors[1] = S_VECTOR4{0, 0, 1, 0};
        desc.vectors[2] = S_VECTOR4{1, 0, 0, 0}; // the twist axis along the arm
        desc.values[0] = desc.values[1] = desc.values[2] = -1.0f;
        desc.parameters[0] = c.halfZ;
        desc.parameters[1] = c.halfY;
        desc.parameters[2] = -0.2f;
        desc.parameters[3] = 0.2f;
        ASSERT_NE(CreateJointT5(m_scene.get(), desc), nullptr);
        bob->AddAngularVelocity(S_VECTOR4{3.0f, 0, 0, 0}); // a twist about the arm
        float widest = 0.0f;
        float mostTwist = 0.0f;
        for (int n = 0; n < 300; ++n) {
            m_scene->Step();
            ASSERT_NEAR(PendulumRadius(bob), 1.0f, 0.02f) << n;
            widest =
                std::max(widest, std::acos(std::min(1.0f, bob->m_state->position.x / PendulumRadius(bob))));
            S_VECTOR4 y;
            const S_VECTOR4 unitY{0, 1, 0, 0};
            QuaternionRotateVector(&y, &bob->m_state->orientation, &unitY);
            mostTwist = std::max(mostTwist, std::fabs(std::atan2(y.z, y.y)));
        }
        // Gravity swings the arm down (towards -y, a rotation about z) as far as the cone lets it.
        EXPECT_LT(widest, c.swingBelow);
        EXPECT_GT(widest, c.swingBelow - 2.0f * tolerance);
        EXPECT_LT(mostTwist, 0.2f + tolerance + 0.05f);
    }
}

TEST_F(Solver, ADriveJointFollowsItsVelocityAndSpringTargets) {
    m_scene->SetSceneParameters(S_PHYS_SCENE_PARAMETERS{{0, 0, 0, 0}, 1.0f, 0});
    CPhysEntity* anchor = Make(PHYS_ENTITY_KINEMATIC, S_VECTOR4{0, 0, 0, 1});
    CPhysEntity* body = Make(PHYS_ENTITY_DYNAMIC, S_VECTOR4{0, 1, 0, 1});
    S_PHYS_JOINT_DESC desc{};
    desc.entity0 = anchor;
    desc.entity1 = body;
    desc.vectors[0] = S_VECTOR4{0, 1, 0, 1};
    auto* joint = static_cast<CPhysJointT0*>(CreateJointT0(m_scene.get(), desc));
    ASSERT_NE(joint, nullptr);
    joint->m_parameters[0] = joint->m_parameters[2] = 3000000.0f;
    joint->m_parameters[1] = joint->m_parameters[3] = 100000.0f;
    // Undriven: the joint applies nothing, the body keeps its own motion.
    body->SetLinearVelocity(S_VECTOR4{0, 0, 0.5f, 0});
    m_scene->Step();
    EXPECT_NEAR(body->m_linearVelocity.z, 0.5f, 1e-5f);
    // Velocity targets: 1 m/s along x and 2 rad/s about z.
    joint->m_driveMode = 0;
    joint->m_drive.enabled = 1;
    joint->m_ownDrive.enabled = 1;
    joint->m_drive.velocityTarget = S_VECTOR4{1, 0, 0, 0};
    joint->m_ownDrive.velocityTarget = S_VECTOR4{0, 0, 2, 0};
    for (int n = 0; n < 10; ++n) {
        m_scene->Step();
    }
    EXPECT_NEAR(body->m_linearVelocity.x, 1.0f, 0.02f);
    EXPECT_NEAR(body->m_linearVelocity.z, 0.0f, 0.02f);
    EXPECT_NEAR(body->m_angularVelocity.z, 2.0f * 0.99f, 0.05f) << "less one step's angular damping";
    // Spring towards a position error: the body closes it instead of holding a speed.
    joint->m_driveMode = 1;
    joint->m_drive.target = S_VECTOR4{0.5f, 0, 0, 0};
    joint->m_ownDrive.target = S_VECTOR4{0, 0, 0, 0};
    m_scene->Step();
    const float speed = body->m_linearVelocity.x;
    EXPECT_GT(speed, 0.0f);
    EXPECT_LT(speed, 0.5f / m_scene->m_timeStep + 1e-3f) << "at most the whole error in one step";
}

TEST_F(Solver, EnergyOfAJointedPendulumDoesNotGrow) {
    CPhysEntity* pivot = Make(PHYS_ENTITY_KINEMATIC, S_VECTOR4{0, 0, 0, 1});
    CPhysEntity* bob = Make(PHYS_ENTITY_DYNAMIC, S_VECTOR4{1, 0, 0, 1}, 2.0f, 0.1f);
    ASSERT_NE(Hinge(pivot, bob, S_VECTOR4{0, 0, 0, 1}, -4.0f, 4.0f), nullptr);
    bob->m_state->angularDamping = 1.0f; // no damping: the energy is the solver's alone
    const auto energy = [&] {
        const S_PHYS_ENTITY_STATE* s = bob->m_state;
        const S_VECTOR4& v = bob->m_linearVelocity;
        const S_VECTOR4& w = bob->m_angularVelocity;
        return 0.5f * s->mass * (v.x * v.x + v.y * v.y + v.z * v.z) +
               0.5f * s->inertia.z * (w.x * w.x + w.y * w.y + w.z * w.z) + s->mass * kG * s->position.y;
    };
    const float start = energy(); // 0: at rest level with the pivot
    float highest = start;
    float lowestLate = 0.0f;
    for (int n = 0; n < 600; ++n) {
        m_scene->Step();
        highest = std::max(highest, energy());
        if (n >= 480) {
            lowestLate = std::min(lowestLate, bob->m_state->position.y);
        }
    }
    EXPECT_LE(highest, start + 0.02f * 2.0f * kG);
    // It keeps swinging rather than losing its energy to the correction.
    EXPECT_LT(lowestLate, -0.9f);
}

TEST_F(Solver, AHangingChainOfBallJointsLosesItsEnergyAndHangs) {
    CPhysEntity* top = Make(PHYS_ENTITY_KINEMATIC, S_VECTOR4{0, 0, 0, 1});
    CPhysEntity* parent = top;
    CPhysEntity* links[3];
    for (int i = 0; i < 3; ++i) {
        // Links laid out sideways, each joined at its end to the one before.
        links[i] = Make(PHYS_ENTITY_DYNAMIC, S_VECTOR4{0.5f + static_cast<float>(i), 0, 0, 1}, 1.0f, 0.1f);
        S_PHYS_JOINT_DESC desc{};
        desc.entity0 = parent;
        desc.entity1 = links[i];
        desc.vectors[0] = S_VECTOR4{static_cast<float>(i), 0, 0, 1};
        desc.vectors[2] = S_VECTOR4{1, 0, 0, 0};
        desc.values[0] = desc.values[1] = desc.values[2] = -1.0f;
        // A cone wide open and a free twist: ball joints.
        desc.parameters[0] = desc.parameters[1] = 3.2f;
        desc.parameters[2] = -3.2f;
        desc.parameters[3] = 3.2f;
        ASSERT_NE(CreateJointT5Defaults(m_scene.get(), desc), nullptr);
        parent = links[i];
    }
    const auto energy = [&] {
        float e = 0.0f;
        for (const CPhysEntity* link : links) {
            const S_VECTOR4& v = link->m_linearVelocity;
            const S_VECTOR4& w = link->m_angularVelocity;
            e += 0.5f * (v.x * v.x + v.y * v.y + v.z * v.z) + 0.05f * (w.x * w.x + w.y * w.y + w.z * w.z) +
                 kG * link->m_state->position.y;
        }
        return e;
    };
    // Only the entities' angular damping takes energy out, slowly: it falls from one second to the next,
    // and the joints stay closed throughout.
    const float start = energy();
    float previous = start;
    for (int n = 1; n <= 6000; ++n) {
        m_scene->Step();
        if (n % 60 == 0) {
            const float e = energy();
            ASSERT_LE(e, previous + 0.05f) << n;
            previous = e;
            for (CPhysEntity* link : links) {
                S_VECTOR4 a0;
                S_VECTOR4 a1;
                link->GetFirstJoint()->GetWorldAnchors(&a0, &a1);
                ASSERT_LT(std::fabs(a0.x - a1.x) + std::fabs(a0.y - a1.y) + std::fabs(a0.z - a1.z), 0.02f)
                    << n;
            }
        }
    }
    // Most of the energy it could lose is gone: it hangs down, each link below the one before.
    const float lowestPossible = -kG * (0.5f + 1.5f + 2.5f);
    EXPECT_LT(energy() - lowestPossible, 0.05f * (start - lowestPossible));
    EXPECT_LT(links[0]->m_state->position.y, -0.4f);
    EXPECT_LT(links[1]->m_state->position.y, links[0]->m_state->position.y - 0.8f);
    EXPECT_LT(links[2]->m_state->position.y, links[1]->m_state->position.y - 0.8f);
}

TEST(AngleLimitViolation, InsideBelowAboveAndWrapped) {
    struct S_CASE {
        float angle, minimum, maximum, expected;
    };
    for (const S_CASE& c : {S_CASE{0.0f, -1.0f, 1.0f, 0.0f}, S_CASE{-1.5f, -1.0f, 1.0f, 0.5f},
                            S_CASE{1.25f, -1.0f, 1.0f, -0.25f}, S_CASE{1.0f, -1.0f, 1.0f, 0.0f},
                            S_CASE{3.0f, 2.5f, -2.5f, 0.0f}, S_CASE{-3.0f, 2.5f, -2.5f, 0.0f},
                            S_CASE{2.0f, 2.5f, -2.5f, 0.5f}, S_CASE{-2.0f, 2.5f, -2.5f, -0.5f}}) {
        EXPECT_FLOAT_EQ(AngleLimitViolation(c.angle, c.minimum, c.maximum), c.expected)
            << c.angle << " in [" << c.minimum << ", " << c.maximum << "]";
    }
}

TEST_F(Solver, ContactsNeedTwoEntitiesAndDieWithThem) {
    CPhysEntity* a = Make(PHYS_ENTITY_KINEMATIC, S_VECTOR4{0, 0, 0, 1});
    CPhysEntity* b = Make(PHYS_ENTITY_DYNAMIC, S_VECTOR4{0, 1, 0, 1});
    EXPECT_FALSE(m_scene->AddContact(S_PHYS_CONTACT{a, nullptr, {}, {}, {0, 1, 0, 0}}));
    EXPECT_FALSE(m_scene->AddContact(S_PHYS_CONTACT{a, a, {}, {}, {0, 1, 0, 0}}));
    EXPECT_TRUE(m_scene->AddContact(S_PHYS_CONTACT{a, b, {}, {}, {0, 1, 0, 0}}));
    EXPECT_EQ(m_scene->GetContactCount(), 1u);
    m_scene->DestroyEntity(b);
    EXPECT_EQ(m_scene->GetContactCount(), 0u);
    m_scene->Step();
}

TEST_F(Solver, APausedSceneSolvesNothing) {
    CPhysEntity* pivot = Make(PHYS_ENTITY_KINEMATIC, S_VECTOR4{0, 0, 0, 1});
    CPhysEntity* bob = Make(PHYS_ENTITY_DYNAMIC, S_VECTOR4{1, 0, 0, 1});
    ASSERT_NE(Hinge(pivot, bob, S_VECTOR4{0, 0, 0, 1}, -1.0f, 1.0f), nullptr);
    m_scene->m_timeStep = 0.0f;
    m_scene->Step();
    EXPECT_EQ(bob->m_state->position.x, 1.0f);
    EXPECT_TRUE(std::isfinite(bob->m_linearVelocity.y));
    EXPECT_TRUE(std::isfinite(bob->m_angularVelocity.z));
}

} // namespace
} // namespace qhgl
