// The rigid-body placeables "Box" and "Sphere": one body of the physics scene with its collision shape, made
// by the scene's command pass on first request and exchanging its transform with the placeable every frame.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"
#include "engine/physics/collision_kinds/collision_placeable_object.h"
#include "engine/physics/figure/figure_records.h"

namespace qhgl {
class CCollisionObject;
class CCollisionObjectManager;
class CPhysEntity;
class CPhysScene;
struct S_PHYS_ENTITY_DESC;
} // namespace qhgl

namespace wexo {
class CEngine;
class CObject;
class CWorkerContext;
} // namespace wexo

namespace wexo::impl_qhgl {

class CPhysSceneObject;

// Bits of a rigid-body placeable's flags.
inline constexpr std::uint32_t kRigidKinematic = 0x1;            // the body is made kinematic
inline constexpr std::uint32_t kRigidRuntimeKinematic = 0x2;     // switched kinematic while running
inline constexpr std::uint32_t kRigidForceDynamic = 0x40000000u; // overrides bit 0
inline constexpr std::uint32_t kRigidForceKinematic = 0x80000000u;

// What creation keeps until the body is built. The placement W is row-major with row vectors.
struct alignas(16) S_PHYS_BODY_DESCRIPTION {
    float initialVelocity[3];
    float initialAngularVelocity[3];
    qhgl::S_MATRIX worldPlacement;
    std::int32_t attachId;
};
static_assert(sizeof(S_PHYS_BODY_DESCRIPTION) == 112);

// Switches a body between dynamic and kinematic. Only a body made dynamic keeps a motion state, so only such
// a body can be switched; false for the others (nothing changes).
bool SetBodyKinematic(qhgl::CPhysEntity* body, bool kinematic);
// The diagonal of the body's inertia and its reciprocal; nothing for a static or kinematic body.
void SetBodyInertia(qhgl::CPhysEntity* body, float x, float y, float z);

class CPhysRigidBodyObject : public CPlaceableObjectBase {
public:
    // Property-value form: no body yet; `description` is owned (freed through the engine's object
    // allocator when the body is built).
    CPhysRigidBodyObject(const float inertia[3], float mass, float friction, float restitution,
                         S_PHYS_BODY_DESCRIPTION* description, const qhgl::S_MATRIX& localInverse,
                         std::uint32_t flags);
    // Around an existing body: material from the body, no description.
    CPhysRigidBodyObject(qhgl::CPhysEntity* body, const qhgl::S_MATRIX& localInverse, std::uint32_t flags);
    ~CPhysRigidBodyObject() override = default;

    // ---- placeable operations ----
    void MoveBy(const qhgl::S_VECTOR4& v);
    void RotateBy(const qhgl::S_QUATERNION& q);
    // True when the body exists; otherwise hands the scene's framework object to `sceneRef` and queues the
    // build (kind 4) of `self` on the scene, which takes one weak reference on `self` for the command.
    bool EnsureBody(CPhysSceneObject* scene, CEngine* engine, CObject* self, CObject* sceneObject);
    void SetWorldPosition(const qhgl::S_VECTOR4& position);
    void SetWorldOrientation(const qhgl::S_QUATERNION& orientation);
    virtual void SetSize(const qhgl::S_VECTOR4& size);
    qhgl::S_VECTOR4 GetWorldPosition() const;
    qhgl::S_QUATERNION GetWorldOrientation() const;
    virtual qhgl::S_VECTOR4 GetScale() const { return qhgl::S_VECTOR4{1.0f, 1.0f, 1.0f, 0.0f}; }
    // Answers the old state of the runtime switch.
    bool SetKinematicSwitch(bool on);
    bool GetKinematicSwitch() const { return (flags & kRigidRuntimeKinematic) != 0; }
    bool IsPhysicsBody() const { return true; }
    // The debug figure: white with alpha 100, or the caller's colour; nothing for the base.
    bool SubmitDraw(CEngine* engine, ICollisionDebugDrawer* drawer) {
        return SubmitDraw(engine, drawer, kDebugColour);
    }
    virtual bool SubmitDraw(CEngine*, ICollisionDebugDrawer*, std::uint32_t) { return false; }
    bool Draw(CEngine* engine, ICollisionDebugDrawer* drawer) override { return SubmitDraw(engine, drawer); }
    static constexpr std::uint32_t kDebugColour = 0x64FFFFFFu;

    // The per-frame exchange with the placeable: pushes into a kinematic body, pulls from a dynamic one.
    void SyncTransform(qhgl::S_VECTOR4* position, qhgl::S_QUATERNION* orientation);
    // The build command's work; always complete (true), whether or not a body was made.
    bool BuildRigidBody(CPhysSceneObject* scene, CEngine* engine);
    qhgl::S_ORIENTED_BOX GetWorldOrientedBox() const;
    qhgl::S_VECTOR4 ComputeWorldPosition() const;
    qhgl::S_QUATERNION ComputeWorldOrientation() const;
    // The body's inverse orientation, or the conjugate of the placement's rotation without one.
    qhgl::S_QUATERNION GetInverseWorldOrientation() const;

    // Shape-specific: the body (null without a collision-object manager), the shape and its resize.
    virtual qhgl::CPhysEntity* CreateBody(qhgl::S_PHYS_ENTITY_DESC* description,
                                          const qhgl::S_VECTOR4& position,
                                          const qhgl::S_QUATERNION& orientation, CPhysSceneObject* scene,
                                          CEngine* engine) = 0;
    virtual qhgl::CCollisionObject* CreateCollisionShape(qhgl::CCollisionObjectManager* manager) const = 0;
    virtual void ResizeCollisionShape(qhgl::CCollisionObject* shape) const = 0;

    float inertiaTensor[3];
    float mass;
    float friction;
    float restitution;
    S_PHYS_BODY_DESCRIPTION* bodyDescription;
    CObject* sceneRef = nullptr;
    qhgl::CPhysEntity* body = nullptr;
    qhgl::S_MATRIX localInverse;
    std::uint32_t flags;

protected:
    // L x W of the description (identity placement without one).
    qhgl::S_MATRIX ComputeWorldMatrix() const;
    qhgl::CPhysEntity* MakeBody(qhgl::S_PHYS_ENTITY_DESC* description, qhgl::CCollisionObject* shape,
                                const qhgl::S_VECTOR4& position, const qhgl::S_QUATERNION& orientation,
                                CPhysSceneObject* scene);
};

class CPhysBoxObject final : public CPhysRigidBodyObject {
public:
    CPhysBoxObject(const float inertia[3], float mass, float friction, float restitution,
                   S_PHYS_BODY_DESCRIPTION* description, const qhgl::S_MATRIX& localInverse,
                   std::uint32_t flags, const qhgl::S_VECTOR4& halfExtents)
        : CPhysRigidBodyObject(inertia, mass, friction, restitution, description, localInverse, flags),
          halfExtents(halfExtents) {}
    CPhysBoxObject(qhgl::CPhysEntity* body, const qhgl::S_MATRIX& localInverse, std::uint32_t flags,
                   const qhgl::S_VECTOR4& halfExtents)
        : CPhysRigidBodyObject(body, localInverse, flags), halfExtents(halfExtents) {}

    void SetSize(const qhgl::S_VECTOR4& size) override;
    qhgl::S_VECTOR4 GetScale() const override { return halfExtents; }
    qhgl::CPhysEntity* CreateBody(qhgl::S_PHYS_ENTITY_DESC* description, const qhgl::S_VECTOR4& position,
                                  const qhgl::S_QUATERNION& orientation, CPhysSceneObject* scene,
                                  CEngine* engine) override;
    qhgl::CCollisionObject* CreateCollisionShape(qhgl::CCollisionObjectManager* manager) const override;
    void ResizeCollisionShape(qhgl::CCollisionObject* shape) const override;
    using CPhysRigidBodyObject::SubmitDraw;
    bool SubmitDraw(CEngine* engine, ICollisionDebugDrawer* drawer, std::uint32_t colour) override;

    qhgl::S_VECTOR4 halfExtents;
};

class CPhysSphereObject final : public CPhysRigidBodyObject {
public:
    CPhysSphereObject(const float inertia[3], float mass, float friction, float restitution,
                      S_PHYS_BODY_DESCRIPTION* description, const qhgl::S_MATRIX& localInverse,
                      std::uint32_t flags, float radius)
        : CPhysRigidBodyObject(inertia, mass, friction, restitution, description, localInverse, flags),
          radius(radius) {}
    CPhysSphereObject(qhgl::CPhysEntity* body, const qhgl::S_MATRIX& localInverse, std::uint32_t flags,
                      float radius)
        : CPhysRigidBodyObject(body, localInverse, flags), radius(radius) {}

    void SetSize(const qhgl::S_VECTOR4& size) override;
    qhgl::S_VECTOR4 GetScale() const override { return qhgl::S_VECTOR4{radius, radius, radius, 0.0f}; }
    qhgl::CPhysEntity* CreateBody(qhgl::S_PHYS_ENTITY_DESC* description, const qhgl::S_VECTOR4& position,
                                  const qhgl::S_QUATERNION& orientation, CPhysSceneObject* scene,
                                  CEngine* engine) override;
    qhgl::CCollisionObject* CreateCollisionShape(qhgl::CCollisionObjectManager* manager) const override;
    void ResizeCollisionShape(qhgl::CCollisionObject* shape) const override;
    using CPhysRigidBodyObject::SubmitDraw;
    bool SubmitDraw(CEngine* engine, ICollisionDebugDrawer* drawer, std::uint32_t colour) override;

    float radius;
};

} // namespace wexo::impl_qhgl
