// The fragment physics over the physics world of a stage: bodies of its rigid-body scene, welds between
// them, the world's use lock and the shapes' placement.
#pragma once

#include "engine/gfx/renderobject/fragment_physics.h"

namespace wexo::impl_qhgl {

// The world pointers it is handed are the "Scene" objects' instances (`CPhysSceneObject`), the bodies their
// rigid-body entities and the joints their joints. What the scene does not keep answers neutrally: world
// flag bits, body notifications, identity words and wake thresholds are not stored, no neighbour query is
// built (fragments are connected by the grid pass) and no contact test passes.
class CFragmentPhysicsScene final : public IFragmentPhysics {
public:
    void RemoveBody(void* world, void* body) override;
    void ClearWorldFlags(void*, std::uint32_t) override {}
    void GetBodyShape(const void* body, float centre[4], float halfExtents[3]) override;
    void GetBodyOrientation(const void* body, float orientation[4]) override;
    void ApplyImpulse(void* body, const float impulse[4], const float point[4]) override;
    void NotifyBody(void*, std::uint32_t) override {}
    bool LockWorld(void* world) override;
    void UnlockWorld(void* world) override;
    // Position at byte 64, orientation at 80, inertia at 96, mass at 112, friction at 116 and restitution
    // at 120 of the description; a dynamic body.
    void* CreateBody(void* world, const std::uint8_t* description, qhgl::CCollisionObject* shape) override;
    // A weld, breakable unless `flag` is 0, anchored at the midpoint of the two centres.
    void* CreateJoint(void* world, void* bodyA, void* bodyB, std::uint8_t flag, const float centreA[4],
                      const float centreB[4]) override;
    void RemoveJoint(void* world, void* joint) override;
    void AddLinearVelocity(void* body, const float velocity[4]) override;
};

} // namespace wexo::impl_qhgl
