// Impulses: the simple impulse over its targets, the placeable impulse's transforms under a parent, its
// arrow, and the scene applying the armed pending impulse to the body its ray hits.
#include "engine/physics/physics_kinds/phys_impulse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/math/math.h"
#include "engine/physics/collision/collision_test_support.h"
#include "engine/physics/physics_kinds/phys_scene_object.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_scene.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

using qhgl::S_QUATERNION;
using qhgl::S_VECTOR4;

qhgl::S_PHYS_ENTITY_DESC BodyAt(const S_VECTOR4& p, qhgl::CCollisionObject* shape) {
    qhgl::S_PHYS_ENTITY_DESC desc{};
    desc.position = p;
    desc.orientation = S_QUATERNION{0, 0, 0, 1};
    desc.massOrientation = S_QUATERNION{0, 0, 0, 1};
    desc.massPosition = S_VECTOR4{0, 0, 0, 1};
    desc.inertia[0] = desc.inertia[1] = desc.inertia[2] = 1.0f;
    desc.mass = 1.0f;
    desc.kind = qhgl::PHYS_ENTITY_DYNAMIC;
    desc.shape = shape;
    desc.massFrameIsLocal = 1;
    desc.massIsGiven = 1;
    return desc;
}

class CTargets final : public IPhysActionTargets {
public:
    u32 GetCount() const override { return static_cast<u32>(bodies.size()); }
    qhgl::CPhysEntity* GetBody(u32 index) const override { return bodies[index]; }
    std::vector<qhgl::CPhysEntity*> bodies;
};

TEST(PhysImpulseTest, SimpleImpulseSkipsTargetsWithoutBodies) {
    qhgl::test::CTestAllocator heap;
    qhgl::CPhysScene scene(&heap);
    qhgl::CPhysEntity* a = scene.CreateEntity(BodyAt(S_VECTOR4{0, 0, 0, 1}, nullptr));
    qhgl::CPhysEntity* b = scene.CreateEntity(BodyAt(S_VECTOR4{5, 0, 0, 1}, nullptr));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    CTargets targets;
    targets.bodies = {a, nullptr, b};
    CPhysSimpleImpulseObject impulse;
    impulse.impulse = S_VECTOR4{0, 3, 0, 0};
    impulse.actionPoint = S_VECTOR4{1, 0, 0, 1};
    impulse.Apply(targets, 0, 0);
    EXPECT_EQ(a->m_state->linearImpulse.y, 3.0f);
    EXPECT_EQ(b->m_state->linearImpulse.y, 3.0f);
    EXPECT_EQ(a->m_state->angularImpulse.z, 3.0f);   // (1, 0, 0) x (0, 3, 0)
    EXPECT_EQ(b->m_state->angularImpulse.z, -12.0f); // (-4, 0, 0) x (0, 3, 0)
    scene.DestroyEntity(a);
    scene.DestroyEntity(b);
}

TEST(PhysImpulseTest, PlaceableTransformsFollowTheParent) {
    CPhysPlaceableImpulseObject impulse;
    const float h = std::sqrt(0.5f);
    const S_QUATERNION quarterY{0, h, 0, h}; // +Z turns to +X
    ASSERT_TRUE(impulse.AttachTo(3, S_VECTOR4{2, 2, 2, 0}, quarterY, S_VECTOR4{10, 0, 0, 1}));
    impulse.SetWorldPosition(S_VECTOR4{12, 4, -6, 1});
    const S_VECTOR4 p = impulse.GetWorldPosition();
    EXPECT_NEAR(p.x, 12.0f, 1e-5f);
    EXPECT_NEAR(p.y, 4.0f, 1e-5f);
    EXPECT_NEAR(p.z, -6.0f, 1e-5f);
    EXPECT_NEAR(impulse.localPosition.y, 2.0f, 1e-5f);
    EXPECT_EQ(impulse.GetScale().x, 2.0f);

    // Armed, the impulse points along the world +Z of the impulse: the parent turns it to +X.
    impulse.impulseMagnitude = 5.0f;
    S_VECTOR4 at;
    S_VECTOR4 j;
    impulse.GetImpulse(&at, &j);
    EXPECT_EQ(j.x, 0.0f); // not armed
    impulse.impulseFlags = kImpulseArmed;
    impulse.GetImpulse(&at, &j);
    EXPECT_NEAR(j.x, 5.0f, 1e-5f);
    EXPECT_NEAR(j.z, 0.0f, 1e-5f);
    impulse.SetWorldOrientation(S_QUATERNION{0, 0, 0, 1});
    impulse.GetImpulse(&at, &j);
    EXPECT_NEAR(j.z, 5.0f, 1e-5f);
    EXPECT_TRUE(impulse.Detach());
    EXPECT_EQ(impulse.GetParent(), nullptr);

    // The arrow: full length without a time constant, 1 - e^-1 of it with tau 1 and impulse 1.
    impulse.impulseMagnitude = 1.0f;
    EXPECT_EQ(impulse.ArrowLength(), 100.0f);
    impulse.visualTau = 1.0f;
    EXPECT_NEAR(impulse.ArrowLength(), (1.0f - std::exp(-1.0f)) * 100.0f, 1e-4f);
    impulse.impulseMagnitude = 0.0f;
    EXPECT_EQ(impulse.ArrowLength(), 0.0f);
}

class CArrowRecorder final : public IPhysArrowDrawer {
public:
    bool HasFigureShader() const override { return shader; }
    bool SubmitCullBox(const qhgl::S_ORIENTED_BOX& box) override {
        cull = box;
        return visible;
    }
    void DrawLine(const S_VECTOR4& a, const S_VECTOR4& b, qhgl::u32 colour, qhgl::s32 key) override {
        from = a;
        to = b;
        lineColour = colour;
        sortKey = key;
        ++records;
    }
    void DrawFigure(const qhgl::S_MATRIX& world, qhgl::u32, qhgl::s32) override {
        head = world;
        ++records;
    }
    bool shader = true;
    bool visible = true;
    qhgl::S_ORIENTED_BOX cull{};
    S_VECTOR4 from{};
    S_VECTOR4 to{};
    qhgl::S_MATRIX head{};
    qhgl::u32 lineColour = 0;
    qhgl::s32 sortKey = 0;
    int records = 0;
};

// The arrow runs along the world +Z axis of the placeable: the line to two thirds of its length, the head's
// long axis along it; nothing without a length, a figure shader or a view that takes it.
TEST(PhysImpulseTest, TheDebugArrowFollowsTheWorldAxis) {
    CPhysPlaceableImpulseObject impulse;
    impulse.SetWorldPosition(S_VECTOR4{1.0f, 2.0f, 3.0f, 1.0f});
    // A quarter turn about Y: local +Z becomes world +X.
    const float h = std::sqrt(0.5f);
    impulse.SetWorldOrientation(S_QUATERNION{0.0f, h, 0.0f, h});
    impulse.impulseMagnitude = 5.0f;
    impulse.visualMaxScale = 30.0f;
    CArrowRecorder drawer;
    ASSERT_TRUE(impulse.DrawDebugArrow(&drawer));
    EXPECT_EQ(drawer.records, 2);
    EXPECT_EQ(drawer.lineColour, kImpulseArrowColour);
    EXPECT_EQ(drawer.sortKey, kImpulseArrowSortKey);
    EXPECT_NEAR(drawer.to.x, 1.0f + 0.667f * 30.0f, 1e-3f);
    EXPECT_NEAR(drawer.to.z, 3.0f, 1e-3f);
    EXPECT_NEAR(drawer.cull.centre.x, 1.0f + 15.0f, 1e-3f);
    EXPECT_NEAR(drawer.cull.halfExtents.z, 15.0f, 1e-4f);
    EXPECT_NEAR(drawer.head.r[1].x, 0.333f * 30.0f, 1e-3f); // the head's long axis
    EXPECT_NEAR(drawer.head.r[3].x, drawer.to.x, 1e-4f);

    drawer.visible = false;
    drawer.records = 0;
    EXPECT_FALSE(impulse.DrawDebugArrow(&drawer));
    drawer.visible = true;
    drawer.shader = false;
    EXPECT_FALSE(impulse.DrawDebugArrow(&drawer));
    drawer.shader = true;
    impulse.impulseMagnitude = 0.0f;
    EXPECT_FALSE(impulse.DrawDebugArrow(&drawer));
    EXPECT_EQ(drawer.records, 0);
}

class PendingImpulseTest : public qhgl::testsupport::CollisionFixture {};

TEST_F(PendingImpulseTest, TheStepAppliesTheArmedImpulseToTheBodyHit) {
    qhgl::test::CTestAllocator heap;
    qhgl::CCollisionWorld* world = m_manager->CreateWorld(64, nullptr);
    ASSERT_NE(world, nullptr);
    qhgl::CCollisionObject* ball = Sphere(S_VECTOR4{0, 0, 20, 1}, 1.0f);
    qhgl::CCollisionObject* loose = Sphere(S_VECTOR4{20, 0, 0, 1}, 1.0f);
    ASSERT_TRUE(world->AddObject(ball));
    ASSERT_TRUE(world->AddObject(loose));
    {
        qhgl::CPhysScene physScene(&heap);
        qhgl::CPhysEntity* body = physScene.CreateEntity(BodyAt(S_VECTOR4{0, 0, 20, 1}, ball));
        ASSERT_NE(body, nullptr);
        physScene.m_timeStep = 0.0f; // keeps the accumulated impulse readable
        CPhysSceneObject scene(&physScene, world, &heap, false);
        scene.UpdateCollisionWorld();

        CPhysPlaceableImpulseObject impulse;
        impulse.impulseMagnitude = 4.0f;
        impulse.impulseFlags = kImpulseArmed;
        scene.SetPendingImpulse(&impulse);
        scene.Step(nullptr, nullptr, nullptr);
        EXPECT_NEAR(body->m_state->linearImpulse.z, 4.0f, 1e-5f);
        EXPECT_EQ(impulse.impulseFlags & kImpulseArmed, 0u); // disarmed: the next step pushes nothing
        scene.Step(nullptr, nullptr, nullptr);
        EXPECT_NEAR(body->m_state->linearImpulse.z, 4.0f, 1e-5f);

        // A ray that hits an object of no body applies nothing.
        impulse.impulseFlags = kImpulseArmed;
        impulse.SetWorldOrientation(S_QUATERNION{0, std::sqrt(0.5f), 0, std::sqrt(0.5f)});
        EXPECT_FALSE(ApplyPlaceableImpulse(&scene, impulse, 10000.0f));
        physScene.DestroyEntity(body);
    }
    world->RemoveObject(ball);
    world->RemoveObject(loose);
    ball->Release();
    loose->Release();
    world->Release();
}

} // namespace
} // namespace wexo::impl_qhgl
