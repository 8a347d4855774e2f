// Tests of the fragment physics over a stage's physics world: bodies from fragment descriptions, their
// shape placement, pushes and welds, and the world's use lock.
#include "engine/gfx/renderobject/fragment_physics_scene.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/physics/collision/collision_object.h"
#include "engine/physics/collision/collision_object_manager.h"
#include "engine/physics/physics_kinds/phys_scene_object.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_scene.h"

namespace wexo::impl_qhgl {
namespace {

TEST(FragmentPhysicsScene, BodiesWeldsAndPushesInTheRigidBodyScene) {
    qhgl::CCollisionObjectManager* manager =
        qhgl::CreateCollisionObjectManager(nullptr, 1, nullptr, 64, false, nullptr);
    ASSERT_NE(manager, nullptr);
    {
        qhgl::CPhysScene scene;
        CPhysSceneObject world(&scene, nullptr, nullptr, false);
        CFragmentPhysicsScene physics;
        qhgl::S_BOX_DESC box{};
        box.axis[0] = {1, 0, 0, 0};
        box.axis[1] = {0, 1, 0, 0};
        box.axis[2] = {0, 0, 1, 0};
        box.halfExtents = {0.5f, 0.5f, 0.5f, 0};
        void* bodies[2] = {};
        for (int i = 0; i < 2; ++i) {
            std::uint8_t description[144] = {};
            const float position[4] = {float(2 * i), 1, 0, 1};
            const float orientation[4] = {0, 0, 0, 1};
            const float inertia[3] = {1, 1, 1};
            const float mass = 1.0f;
            std::memcpy(description + 64, position, 16);
            std::memcpy(description + 80, orientation, 16);
            std::memcpy(description + 96, inertia, 12);
            std::memcpy(description + 112, &mass, 4);
            qhgl::CCollisionObject* shape = manager->CreateBox(&box);
            bodies[i] = physics.CreateBody(&world, description, shape);
            shape->Release(); // the body keeps its own reference
            ASSERT_NE(bodies[i], nullptr);
        }
        EXPECT_EQ(scene.m_entityCount, 2u);
        float centre[4], half[3];
        physics.GetBodyShape(bodies[1], centre, half);
        EXPECT_FLOAT_EQ(centre[0], 2.0f);
        EXPECT_FLOAT_EQ(centre[1], 1.0f);
        EXPECT_FLOAT_EQ(half[0], 0.5f);

        ASSERT_TRUE(physics.LockWorld(&world));
        const float push[4] = {0, 0, 100, 0};
        physics.AddLinearVelocity(bodies[0], push);
        physics.UnlockWorld(&world);
        EXPECT_FLOAT_EQ(static_cast<qhgl::CPhysEntity*>(bodies[0])->m_linearVelocity.z, 100.0f);
        EXPECT_FALSE(physics.LockWorld(nullptr));

        float other[4];
        physics.GetBodyShape(bodies[0], other, half);
        void* joint = physics.CreateJoint(&world, bodies[0], bodies[1], 1, other, centre);
        ASSERT_NE(joint, nullptr);
        EXPECT_EQ(scene.m_jointCount, 1u);
        physics.RemoveJoint(&world, joint);
        EXPECT_EQ(scene.m_jointCount, 0u);
        physics.RemoveBody(&world, bodies[0]);
        physics.RemoveBody(&world, bodies[1]);
        EXPECT_EQ(scene.m_entityCount, 0u);
    }
    manager->Release();
}

} // namespace
} // namespace wexo::impl_qhgl
