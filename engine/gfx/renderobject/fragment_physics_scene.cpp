// Fragment physics over a stage's physics world and its rigid-body scene.
#include "engine/gfx/renderobject/fragment_physics_scene.h"

#include <cstring>

#include "engine/physics/collision/collision_object.h"
#include "engine/physics/physics_kinds/phys_scene_object.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_joint.h"

namespace wexo::impl_qhgl {

namespace {

CPhysSceneObject* SceneOf(void* world) {
    return static_cast<CPhysSceneObject*>(world);
}
qhgl::CPhysEntity* EntityOf(void* body) {
    return static_cast<qhgl::CPhysEntity*>(body);
}
const qhgl::CPhysEntity* EntityOf(const void* body) {
    return static_cast<const qhgl::CPhysEntity*>(body);
}
float FloatAt(const std::uint8_t* bytes, std::size_t offset) {
    float value;
    std::memcpy(&value, bytes + offset, 4);
    return value;
}

} // namespace

void CFragmentPhysicsScene::RemoveBody(void* world, void* body) {
    if (world != nullptr && body != nullptr) {
        SceneOf(world)->DestroyRigidBody(EntityOf(body));
    }
}

void CFragmentPhysicsScene::GetBodyShape(const void* body, float centre[4], float halfExtents[3]) {
    qhgl::S_VECTOR4 position{};
    qhgl::S_QUATERNION orientation{0, 0, 0, 1};
    EntityOf(body)->GetShapeWorldPose(&position, &orientation);
    centre[0] = position.x;
    centre[1] = position.y;
    centre[2] = position.z;
    centre[3] = position.w;
    qhgl::S_VECTOR4 half{};
    if (const qhgl::CCollisionObject* shape = EntityOf(body)->GetShape()) {
        shape->GetLocalHalfExtents(&half);
    }
    halfExtents[0] = half.x;
    halfExtents[1] = half.y;
    halfExtents[2] = half.z;
}

void CFragmentPhysicsScene::GetBodyOrientation(const void* body, float orientation[4]) {
    qhgl::S_VECTOR4 position{};
    qhgl::S_QUATERNION q{0, 0, 0, 1};
    EntityOf(body)->GetShapeWorldPose(&position, &q);
    orientation[0] = q.x;
    orientation[1] = q.y;
    orientation[2] = q.z;
    orientation[3] = q.w;
}

void CFragmentPhysicsScene::ApplyImpulse(void* body, const float impulse[4], const float point[4]) {
    EntityOf(body)->AddImpulseAtPosition(qhgl::S_VECTOR4{impulse[0], impulse[1], impulse[2], 0.0f},
                                         qhgl::S_VECTOR4{point[0], point[1], point[2], 1.0f});
}

bool CFragmentPhysicsScene::LockWorld(void* world) {
    if (world == nullptr) {
        return false;
    }
    SceneOf(world)->LockForUse();
    return true;
}

void CFragmentPhysicsScene::UnlockWorld(void* world) {
    if (world != nullptr) {
        SceneOf(world)->UnlockForUse();
    }
}

void* CFragmentPhysicsScene::CreateBody(void* world, const std::uint8_t* description,
                                        qhgl::CCollisionObject* shape) {
    if (world == nullptr || description == nullptr || shape == nullptr) {
        return nullptr;
    }
    qhgl::S_PHYS_ENTITY_DESC desc{};
    std::memcpy(&desc.position, description + 64, 16);
    std::memcpy(&desc.orientation, description + 80, 16);
    desc.massOrientation = qhgl::S_QUATERNION{0, 0, 0, 1};
    for (int k = 0; k < 3; ++k) {
        desc.inertia[k] = FloatAt(description, 96 + 4 * std::size_t(k));
    }
    desc.mass = FloatAt(description, 112);
    desc.friction = FloatAt(description, 116);
    desc.restitution = FloatAt(description, 120);
    desc.kind = qhgl::PHYS_ENTITY_DYNAMIC;
    desc.shape = shape;
    return SceneOf(world)->CreateRigidBody(desc);
}

void* CFragmentPhysicsScene::CreateJoint(void* world, void* bodyA, void* bodyB, std::uint8_t flag,
                                         const float centreA[4], const float centreB[4]) {
    if (world == nullptr || bodyA == nullptr || bodyB == nullptr) {
        return nullptr;
    }
    qhgl::S_PHYS_JOINT_DESC desc{};
    desc.entity0 = EntityOf(bodyA);
    desc.entity1 = EntityOf(bodyB);
    desc.breakable = flag != 0 ? 1 : 0;
    desc.vectors[0] = qhgl::S_VECTOR4{(centreA[0] + centreB[0]) * 0.5f, (centreA[1] + centreB[1]) * 0.5f,
                                      (centreA[2] + centreB[2]) * 0.5f, 1.0f};
    desc.values[0] = desc.values[1] = desc.values[2] = -1.0f;
    return SceneOf(world)->CreateJoint(qhgl::PHYS_JOINT_WELD, desc);
}

void CFragmentPhysicsScene::RemoveJoint(void* world, void* joint) {
    if (world != nullptr && joint != nullptr) {
        SceneOf(world)->DestroyJoint(static_cast<qhgl::CPhysJoint*>(joint));
    }
}

void CFragmentPhysicsScene::AddLinearVelocity(void* body, const float velocity[4]) {
    EntityOf(body)->AddLinearVelocity(qhgl::S_VECTOR4{velocity[0], velocity[1], velocity[2], 0.0f});
}

} // namespace wexo::impl_qhgl
