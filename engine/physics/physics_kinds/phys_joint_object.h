// The joint placeables "RagdollBallJoint", "RagdollHingeJoint" and "HingeJoint": a joint of the physics scene
// between the bodies of two rigid-body placeables, built by the scene's command pass once both have bodies.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"
#include "engine/physics/collision_kinds/collision_placeable_object.h"

namespace qhgl {
class CPhysEntity;
class CPhysJoint;
} // namespace qhgl

namespace wexo {
class CEngine;
class CObject;
} // namespace wexo

namespace wexo::impl_qhgl {

class CPhysRigidBodyObject;
class CPhysSceneObject;

// What creation keeps until the joint is built.
struct alignas(16) S_PHYS_JOINT_OBJECT_DESC {
    qhgl::S_QUATERNION entity0Space; // the joint frame in side 0's space
    qhgl::S_QUATERNION entity1Space;
    std::uint32_t side0Hash;
    std::uint32_t side1Hash;
    CObject* side0; // one strong reference each
    CObject* side1;
    std::uint32_t sceneHash;
};
static_assert(sizeof(S_PHYS_JOINT_OBJECT_DESC) == 64);

struct S_PHYS_BALL_JOINT_PARAMS {
    float swingMaxY;
    float swingMaxZ;
    float twistMin[5];
    float twistMax[5];
    std::int32_t flags;
};
static_assert(sizeof(S_PHYS_BALL_JOINT_PARAMS) == 52);

struct S_PHYS_HINGE_JOINT_PARAMS {
    float hingeAngleLimitMin;
    float hingeAngleLimitMax;
};

class CPhysJointObject : public CPlaceableObjectBase {
public:
    // Takes ownership of both records (freed through the engine's object allocator).
    CPhysJointObject(S_PHYS_JOINT_OBJECT_DESC* description, void* parameters)
        : jointDescription(description), jointParameters(parameters) {}
    ~CPhysJointObject() override = default;

    // ---- placeable operations ----
    void MoveBy(const qhgl::S_VECTOR4&) {}
    void RotateBy(const qhgl::S_QUATERNION&) {}
    bool EnsureBody() const { return true; }
    // A joint's anchor follows its sides: nothing changes.
    void SetWorldPosition(const qhgl::S_VECTOR4&) {}
    // Before the build: both entity-space frames become the given world frame.
    void SetWorldOrientation(const qhgl::S_QUATERNION& orientation);
    qhgl::S_VECTOR4 GetWorldPosition() const;
    qhgl::S_QUATERNION GetWorldOrientation() const;

    // The build command's work: true (done) without a description or once the joint is made; false (stays
    // queued) while a side has no body or the joint cannot be made.
    bool BuildJoint(CPhysSceneObject* scene, CEngine* engine);

    // ---- kind operations ----
    virtual qhgl::CPhysJoint* CreateJointIn(qhgl::CPhysEntity* body0, qhgl::CPhysEntity* body1,
                                            CPhysSceneObject* scene, const qhgl::S_VECTOR4& anchor,
                                            const qhgl::S_QUATERNION& orientation0,
                                            const qhgl::S_QUATERNION& orientation1, CEngine* engine) = 0;
    virtual qhgl::S_VECTOR4 ComputeAnchor(const CPhysRigidBodyObject* side0,
                                          const CPhysRigidBodyObject* side1) const;
    virtual qhgl::S_QUATERNION ComputeFrameOrientation(const CPhysRigidBodyObject* side0,
                                                       const CPhysRigidBodyObject* side1) const;
    virtual void SetJointFrame(const qhgl::S_QUATERNION& orientation, const CPhysRigidBodyObject* side0,
                               const CPhysRigidBodyObject* side1);
    virtual bool IsBallJoint() const { return false; }

    // The debug figure of a built joint, drawn through the figure shader object found by its name hash;
    // false when nothing was drawn (not built, no figure object, or no view took it).
    bool SubmitDraw(CEngine* engine, ICollisionDebugDrawer* drawer);
    static constexpr std::uint32_t kFigureShaderNameHash = 0x3E38D860u;
    static constexpr std::uint32_t kFigureColour = 0xBBBB55u;

    S_PHYS_JOINT_OBJECT_DESC* jointDescription;
    CObject* sceneObject = nullptr;
    qhgl::CPhysJoint* joint = nullptr;
    void* jointParameters;

protected:
    const CPhysRigidBodyObject* Side(const CObject* side) const;
    // Hands the local anchors and both frames to a made joint and frees the parameters.
    qhgl::CPhysJoint* FinishJoint(qhgl::CPhysJoint* made, qhgl::CPhysEntity* body0, qhgl::CPhysEntity* body1,
                                  const qhgl::S_VECTOR4& anchor, const qhgl::S_QUATERNION& orientation0,
                                  const qhgl::S_QUATERNION& orientation1, CEngine* engine);
};

class CPhysRagdollBallJointObject final : public CPhysJointObject {
public:
    using CPhysJointObject::CPhysJointObject;
    bool IsBallJoint() const override { return true; }
    qhgl::CPhysJoint* CreateJointIn(qhgl::CPhysEntity* body0, qhgl::CPhysEntity* body1,
                                    CPhysSceneObject* scene, const qhgl::S_VECTOR4& anchor,
                                    const qhgl::S_QUATERNION& orientation0,
                                    const qhgl::S_QUATERNION& orientation1, CEngine* engine) override;
};

class CPhysRagdollHingeJointObject : public CPhysJointObject {
public:
    using CPhysJointObject::CPhysJointObject;
    qhgl::CPhysJoint* CreateJointIn(qhgl::CPhysEntity* body0, qhgl::CPhysEntity* body1,
                                    CPhysSceneObject* scene, const qhgl::S_VECTOR4& anchor,
                                    const qhgl::S_QUATERNION& orientation0,
                                    const qhgl::S_QUATERNION& orientation1, CEngine* engine) override;
};

// The ragdoll hinge at a fixed world anchor.
class CPhysHingeJointObject final : public CPhysRagdollHingeJointObject {
public:
    CPhysHingeJointObject(S_PHYS_JOINT_OBJECT_DESC* description, void* parameters,
                          const qhgl::S_VECTOR4& anchorPosition)
        : CPhysRagdollHingeJointObject(description, parameters), anchorPosition(anchorPosition) {}
    qhgl::CPhysJoint* CreateJointIn(qhgl::CPhysEntity* body0, qhgl::CPhysEntity* body1,
                                    CPhysSceneObject* scene, const qhgl::S_VECTOR4& anchor,
                                    const qhgl::S_QUATERNION& orientation0,
                                    const qhgl::S_QUATERNION& orientation1, CEngine* engine) override;

    qhgl::S_VECTOR4 anchorPosition;
};

} // namespace wexo::impl_qhgl
