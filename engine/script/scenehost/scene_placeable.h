// What the scene host functions use of placeables and visibility sets: the transform operations of the
// placeable base and the member switch of a visibility set, reached through services the scene layer
// installs. While none is installed no object is a placeable: the functions do nothing and answer zeros.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"

namespace qhgl {
class CCollisionObject;
class CCollisionWorld;
class CShader;
class CTexture;
struct S_TEXTURE;
} // namespace qhgl

namespace wexo {

class CEngine;
class CObject;
class CWorkerContext;

namespace impl_qhgl {

// A scale-rotation-translation record: scale (w 0), rotation quaternion, translation (w 1).
struct alignas(16) S_JOINT_TRANSFORM {
    qhgl::S_VECTOR4 scale{1.0f, 1.0f, 1.0f, 0.0f};
    qhgl::S_QUATERNION rotation{0.0f, 0.0f, 0.0f, 1.0f};
    qhgl::S_VECTOR4 translation{0.0f, 0.0f, 0.0f, 1.0f};
};

class ISceneCharacterController;

// The placeable base's transform operations. Positions carry w (1 for points); scales are 3-vectors.
// A placeable without a parent answers its local operations with its world ones.
class IScenePlaceable {
public:
    virtual void Translate(const qhgl::S_VECTOR4& offset) = 0;
    // Pre-multiplies the world rotation by q and normalises.
    virtual void Rotate(const qhgl::S_QUATERNION& q) = 0;
    virtual void SetWorldPosition(const qhgl::S_VECTOR4& position) = 0;
    virtual void SetWorldRotation(const qhgl::S_QUATERNION& rotation) = 0;
    virtual void SetWorldScale(const qhgl::S_VECTOR4& scale) = 0;
    virtual void GetWorldPosition(qhgl::S_VECTOR4* out) = 0;
    virtual void GetWorldRotation(qhgl::S_QUATERNION* out) = 0;
    virtual void GetWorldScale(qhgl::S_VECTOR4* out) = 0;
    virtual void SetLocalPosition(const qhgl::S_VECTOR4& position) = 0;
    virtual void SetLocalRotation(const qhgl::S_QUATERNION& rotation) = 0;
    virtual void SetLocalScale(const qhgl::S_VECTOR4& scale) = 0;
    virtual void GetLocalPosition(qhgl::S_VECTOR4* out) = 0;
    virtual void GetLocalRotation(qhgl::S_QUATERNION* out) = 0;
    virtual void GetLocalScale(qhgl::S_VECTOR4* out) = 0;
    // A secondary attachment to (kind, index) with three transform vectors; the base does nothing.
    virtual void SetSecondaryAttach(CEngine*, std::int32_t /*kind*/, std::int32_t /*index*/,
                                    const qhgl::S_VECTOR4* /*transform*/, bool /*flag*/) {}
    // Joint -1 is the object's own transform; the base knows no other joint (false).
    virtual bool GetJointLocalTransform(std::int32_t joint, S_JOINT_TRANSFORM* out) = 0;
    virtual void SetJointLocalTransform(const S_JOINT_TRANSFORM&, std::int32_t /*joint*/) {}
    // The ray (origin, direction) against the placeable; the hit point on true.
    virtual bool HitRay(CEngine* engine, qhgl::S_VECTOR4* hit, const qhgl::S_VECTOR4* ray,
                        std::uint32_t flags, const qhgl::S_VECTOR4& scale) = 0;
    // World bounds by the two selectors (the base answers only a = -1); false when there are none.
    virtual bool GetWorldBounds(CEngine*, qhgl::S_VECTOR4* /*minimum*/, qhgl::S_VECTOR4* /*maximum*/,
                                std::int32_t /*a*/, std::int32_t /*b*/) {
        return false;
    }
    // The object's own transform as a matrix (selector 1); false when it has none.
    virtual bool GetAttachTransform(std::int32_t /*selector*/, qhgl::S_MATRIX* /*out*/) { return false; }
    virtual bool GetLocalBounds(qhgl::S_VECTOR4* /*minimum*/, qhgl::S_VECTOR4* /*maximum*/) { return false; }
    // The object's character controller, or null.
    virtual ISceneCharacterController* GetCharacterController(CEngine*) { return nullptr; }
    // The kind's behaviour step; the base does nothing.
    virtual void UpdateBehavior(CEngine*, CObject* /*element*/, CObject* /*camera*/,
                                CObject* const* /*lights*/, std::uint32_t /*lightCount*/, CObject* /*list*/,
                                float /*time*/, bool /*flag1*/, bool /*flag2*/) {}

protected:
    ~IScenePlaceable() = default;
};

// A camera's eye, look-at point and view matrix as a copy of the camera gives them.
struct alignas(16) S_CAMERA_VIEW {
    qhgl::S_VECTOR4 eye;
    qhgl::S_VECTOR4 at;
    qhgl::S_MATRIX view;
};

// The camera object's operations and lens fields the camera functions use.
class ISceneCamera {
public:
    virtual void Update(CEngine* engine) = 0;
    virtual bool CopyToCamera(S_CAMERA_VIEW* out) = 0;
    virtual bool GetTimeOfDay(float* first, float* second) = 0;
    virtual void SetTimeOfDay(float first, float second) = 0;
    virtual void ApplyMotion(CEngine* engine, CObject* motion, float position) = 0;
    virtual void CopyLastCommit(ISceneCamera* source) = 0;
    virtual void Reset() = 0;
    virtual void CheckLocation(CWorkerContext* worker, CEngine* engine, std::uint32_t flags,
                               std::uint32_t zero, std::int32_t index) = 0;
    virtual float GetFieldOfView() = 0;
    virtual void SetFieldOfView(float radians) = 0;
    virtual float GetFarClip() = 0;
    virtual void SetFarClip(float distance) = 0;
    virtual float GetNearClip() { return 0.0f; }
    virtual void SetNearClip(float) {}
    virtual void SetTargetDistance(float distance) = 0;
    // Under the camera's lock: drops the old stream-set reference and keeps one on the new object.
    virtual void SetVideoStreamSet(CEngine* engine, CObject* streamSet) = 0;
    // The low-resolution enable word and the four values after it become 0.
    virtual void DisableLowResolutionEffect() = 0;

protected:
    ~ISceneCamera() = default;
};

// The skeleton of a model placeable as the joint functions use it.
class IModelJoints {
public:
    // Below the joint map's count and mapped to a slot.
    virtual bool IsValidJoint(std::int32_t joint) = 0;
    // The parent joint, negative for a root.
    virtual std::int32_t GetJointParent(std::int32_t joint) = 0;
    virtual void GetJointWorldTransform(std::int32_t joint, S_JOINT_TRANSFORM* out) = 0;
    virtual void GetJointBindPoseWorldTransform(std::int32_t joint, S_JOINT_TRANSFORM* out) = 0;
    // The joint's local entry takes scale (x, y, z), rotation and translation.
    virtual void SetJointLocal(std::int32_t joint, const S_JOINT_TRANSFORM& local) = 0;

protected:
    ~IModelJoints() = default;
};

// A placeable's character controller: a collision shape that the collision world moves with contacts.
class ISceneCharacterController {
public:
    // The shape's four parameters; false when the controller has no shape.
    virtual bool GetShapeParameters(qhgl::S_VECTOR4* out) = 0;
    virtual void SetShapeParameters(const qhgl::S_VECTOR4& parameters) = 0;
    // Moves from `position` by `displacement` with the option word; the position reached on success.
    virtual bool Move(qhgl::S_VECTOR4* out, const qhgl::S_VECTOR4& position,
                      const qhgl::S_VECTOR4& displacement, std::uint32_t options) = 0;
    // The shape's collision filter.
    virtual std::uint64_t GetCollisionFilter() = 0;
    virtual void SetCollisionFilter(std::uint64_t filter) = 0;

protected:
    ~ISceneCharacterController() = default;
};

// A height-field object's height query: the height along a vertical ray, false when it meets nothing.
class ISceneHeightQuery {
public:
    virtual bool QueryHeight(const qhgl::S_VECTOR4& origin, const qhgl::S_VECTOR4& direction,
                             const qhgl::S_VECTOR4& scale, float* height) = 0;

protected:
    ~ISceneHeightQuery() = default;
};

class ISceneModel;
class ISceneIllusionManager;
class CRigDebugInfo;
struct S_COLLISION_WORLD_AND_LOCK;
struct S_RIG_BIN;
struct S_IK_EFFECTOR;

// A visibility set's member switch: false for an index at or beyond the member count or a missing member.
class IVisibilitySet {
public:
    virtual bool SetMemberFlag(CEngine* engine, std::uint32_t member, std::uint8_t flag) = 0;

protected:
    ~IVisibilitySet() = default;
};

// The renderer's shader clock: time, base time and delta, in seconds.
struct S_SHADER_CLOCK_VIEW {
    float time;
    float baseTime;
    float delta;
};

class ISceneObjectServices {
public:
    // The placeable behind an object that passed the "Placeable" kind test, or null.
    virtual IScenePlaceable* FindPlaceable(CEngine* engine, CObject* object) = 0;
    // The object's contents as a visibility set, or null.
    virtual IVisibilitySet* FindVisibilitySet(CEngine* engine, CObject* object) = 0;
    // The skeleton of a model placeable, or null for any other object.
    virtual IModelJoints* FindModelJoints(CEngine*, CObject*) { return nullptr; }
    // A camera's rotation as its view sees it (the transposed rotation of its rolled view matrix).
    virtual bool GetCameraViewRotation(CEngine*, CObject*, qhgl::S_QUATERNION*) { return false; }
    // Records in the scene's octree update container that the object moved.
    virtual void NotifyTransformChanged(CEngine*, CObject*) {}
    // The camera object's contents, or null.
    virtual ISceneCamera* FindCamera(CEngine*, CObject*) { return nullptr; }
    // Clears the force-hide state of a model or effect "WorldPQ" object (sub-models included); false for
    // other objects.
    virtual bool ClearForceHide(CEngine*, CObject*) { return false; }
    // The shader clock the renderer object keeps, or null.
    virtual S_SHADER_CLOCK_VIEW* FindShaderClock(CEngine*, CObject*) { return nullptr; }
    // The camera a "Reference" camera stands for, or null.
    virtual CObject* GetReferencedCamera(CEngine*, CObject*) { return nullptr; }
    // The first collision object of a model placeable, or null.
    virtual qhgl::CCollisionObject* FindModelCollisionObject(CEngine*, CObject*) { return nullptr; }
    // The height query of a height-field object, or null.
    virtual ISceneHeightQuery* FindHeightQuery(CEngine*, CObject*) { return nullptr; }
    // The model placeable behind an object of the model kind, or null.
    virtual ISceneModel* FindModel(CEngine*, CObject*) { return nullptr; }
    // A collision scene object's world and lock word and its group index (0xFFFF without one); false when
    // the object holds no collision scene.
    virtual bool GetCollisionWorldAndLock(CEngine*, CObject*, S_COLLISION_WORLD_AND_LOCK*, std::uint16_t*) {
        return false;
    }
    // The object that owns a collision world, or null.
    virtual CObject* GetCollisionWorldOwner(CEngine*, qhgl::CCollisionWorld*) { return nullptr; }
    // Steps the character-simulation collision scene once.
    virtual void StepCharacterSimulation(CEngine*, CObject*) {}
    // Lets a collision holder react to its object's registration in a world.
    virtual void NotifyCollisionRegistered(CEngine*, qhgl::CCollisionObject*) {}
    // The rig bin of a "Model" render object, or null.
    virtual const S_RIG_BIN* FindRigBin(CEngine*, CObject*) { return nullptr; }
    // The illusion manager of a camera, or null.
    virtual ISceneIllusionManager* FindIllusionManager(CEngine*, CObject*) { return nullptr; }
    // The rig debug list of the scene's debug-information object, or null.
    virtual CRigDebugInfo* FindRigDebugInfo(CEngine*, CObject*) { return nullptr; }
    // A full-body IK link object's two effector descriptors and its link mode.
    virtual bool GetFullBodyIKLinkDescriptors(CEngine*, CObject*, S_IK_EFFECTOR*, S_IK_EFFECTOR*,
                                              std::int32_t*) {
        return false;
    }
    // The first object a constraint targets, or null.
    virtual CObject* GetConstraintTarget(CEngine*, CObject*) { return nullptr; }
    // Runs a rig object's pose-operator script on the model (camera optional).
    virtual void CallUpdatePoseOperatorWithScript(CEngine*, CObject*, CObject*, CObject*) {}
    // Updates a stage model animation parameter object at a time in seconds.
    virtual void UpdateStageModelAnimation(CEngine*, CObject*, float) {}
    // The texture resource of a "Texture" object, or null.
    virtual const qhgl::S_TEXTURE* FindTextureRecord(CEngine*, CObject*) { return nullptr; }
    // A render target object's texture by index, or null.
    virtual qhgl::CTexture* FindRenderTargetTexture(CEngine*, CObject*, std::uint32_t) { return nullptr; }
    // The material shader a "Shader" object holds (resource kind 16), or null.
    virtual qhgl::CShader* FindMaterialShader(CEngine*, CObject*) { return nullptr; }
    // The shader program a "State" object holds when its resource is of the kind, else null.
    virtual void* FindStateShaderProgram(CEngine*, CObject*, std::uint32_t) { return nullptr; }
    // The application's custom callback {a, model object, b, c}; false without an application.
    virtual bool ExecuteCustomCallback(CEngine*, std::int32_t, CObject*, std::int32_t, std::int32_t) {
        return false;
    }

protected:
    ~ISceneObjectServices() = default;
};

void SetSceneObjectServices(ISceneObjectServices* services);
ISceneObjectServices* GetSceneObjectServices();

} // namespace impl_qhgl
} // namespace wexo
