// Model host functions for secondary motion, wind, character-simulation collision, the bounding collision
// objects in the collision world, physics-body and destruction registration, and the shared routines that
// add collision objects to their scene's world and take them out again under the world's lock word.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"
#include "engine/framework/result.h"
#include "engine/script/vm/cell.h"

namespace qhgl {
class CCollisionObject;
class CCollisionWorld;
} // namespace qhgl

namespace wexo {

class CEngine;
class CObject;
class CWorkerContext;

namespace impl_qhgl {

struct MotionApplyParams;
struct S_IK_EFFECTOR;
struct S_JOINT_TRANSFORM;

// The model placeable kind the model functions accept (the kind or any kind derived from it).
constexpr std::uint32_t kModelPlaceableKindHash = TypeHash("TypeInfo::Object::3D::Placeable::Model");
// The objects of the scene data the collision functions look up by name: the scene root that holds the
// collision scene, and the character-simulation collision scene.
constexpr std::uint32_t kCollisionSceneRootNameHash = TypeHash("CollisionSceneRoot");
constexpr std::uint32_t kCharacterSimulationSceneNameHash = TypeHash("CharacterSimulationCollisionScene");

// Secondary-motion categories: one enable bit each in the cloth controller's flag word.
enum E_CLOTH_CATEGORY : std::uint32_t {
    CLOTH_CATEGORY_CLOTH = 0,
    CLOTH_CATEGORY_PONYTAIL = 1,
    CLOTH_CATEGORY_VERLET = 2,
    CLOTH_CATEGORY_VERLET_PONYTAIL = 3,
    CLOTH_CATEGORY_SKINNED_CLOTH = 4,
    CLOTH_CATEGORY_CLOTH2 = 5,
};

// What the model functions use of a model placeable, its pose's cloth and strand controllers, its wind,
// its collision objects and its physics and destruction registration.
class ISceneModel {
public:
    // Cloth controller of the pose (false when the model has none).
    virtual bool HasClothController() = 0;
    virtual void SetClothCategory(std::uint32_t bit, bool on) = 0;
    virtual void SetClothWarpTime(float time) = 0;
    virtual void RunClothWarp() = 0;
    virtual void SetClothResetTime(float time) = 0;
    virtual void SetClothControllerResetType(std::int32_t type) = 0;
    // Strand controller of the pose.
    virtual bool HasStrandController() = 0;
    virtual void RunStrandWarp(float time) = 0;
    virtual void ResetStrand(float time) = 0;
    // The swing controller's switch.
    virtual void SetSwingEnabled(bool on) = 0;
    // The model's own values.
    virtual void SetWarpTime(float time) = 0;
    virtual void SetClothResetType(std::int32_t type) = 0;
    virtual void SetSelfWind(float first, float second) = 0;
    // False when the wind record cannot be made.
    virtual bool SetSimpleWind(float a, float b, float c, std::int32_t d) = 0;
    virtual void SetWindPowerScaler(float scaler) = 0;
    virtual void SetFlagBit(std::uint32_t bit, bool on) = 0;
    // Collision objects and sub-models.
    virtual std::uint32_t GetCollisionObjectCount() = 0;
    virtual qhgl::CCollisionObject* GetCollisionObject(std::uint32_t index) = 0;
    virtual void RefitCollisionObject(std::uint32_t index) = 0;
    // The first sub-model slot that holds a model, or null.
    virtual ISceneModel* GetFirstSubModel() = 0;
    // Character simulation.
    virtual void InitSimulationCollision(CEngine* engine, CObject* scene, std::uint32_t flags,
                                         std::int32_t groups) = 0;
    virtual void TermSimulationCollision() = 0;
    virtual void ResetPosePhysics() = 0;
    // Physics body and destruction.
    virtual void RegisterPhysicsBody(CEngine* engine, bool finish, std::int32_t joint, std::int32_t value8,
                                     bool value9, bool value14, std::int32_t value10,
                                     const qhgl::S_VECTOR4& first, const qhgl::S_VECTOR4& second) = 0;
    virtual bool IsDestructionRegistered() = 0;
    virtual void SetDestructionRegistration(CEngine* engine, std::int32_t mode, bool a, bool b, bool c) = 0;
    virtual void SetDestructionFrame(CEngine* engine, std::int32_t frame, std::int32_t length) = 0;
    virtual void SetDestructionRange(CEngine* engine, std::int32_t c, std::int32_t b, std::int32_t d) = 0;
    // Presentation; the defaults are those of a model without the part in question.
    // Queues a property change {property, source parameter, material group}; false when 32 are queued.
    virtual bool RecordDrawCommandLazy(CEngine*, std::uint32_t, std::uint32_t, std::int32_t) { return false; }
    virtual bool HasRenderParts() { return false; }
    virtual void SetRenderPartSelection(float, std::int32_t) {}
    virtual void SwitchRenderPart(std::uint32_t, bool) {}
    // Clears the mask and switches the default parts on, or sets every mask bit without a default list.
    virtual void ResetRenderParts() {}
    virtual bool HasPose() { return false; }
    virtual void SetMirror(bool) {}
    virtual void SetOcclusion(std::int32_t, std::int32_t) {}
    // The first override parameter becomes 0; every attached child gets (0, 0, third, true).
    virtual void SetRegisterOnlyShadow() {}
    virtual void PlayVoice(CWorkerContext*, CEngine*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t,
                           std::int32_t) {}
    virtual void StopVoice(CWorkerContext*, CEngine*) {}
    // Posing. An action the model does not have applies nothing (ApplyActionToEnd then reports ended).
    virtual bool ApplyAction(CWorkerContext*, CEngine*, std::uint32_t, float, const MotionApplyParams&,
                             float*) {
        return false;
    }
    virtual bool ApplyActionToEnd(CEngine*, std::uint32_t, float, float, bool* ended,
                                  const MotionApplyParams&, float*, std::int32_t*) {
        *ended = true;
        return false;
    }
    // The pose's mirror bit.
    virtual bool GetPoseMirror() { return false; }
    virtual bool ApplyMotionData(CEngine*, CObject*, float, const MotionApplyParams&, bool* applied) {
        *applied = false;
        return false;
    }
    virtual void ApplyShapeMotion(CEngine*, CObject*, float) {}
    virtual void NotifyPoseChanged() {}
    virtual void ResetPoseLocalTransforms() {}
    // Copies the local transform of every joint both skeletons have; the first copied joint, or -1.
    virtual std::int32_t CopyPoseFromModel(CEngine*, ISceneModel*) { return -1; }
    virtual bool GetJointWorldTransform(std::int32_t, S_JOINT_TRANSFORM*) { return false; }
    virtual void SetIKEffector(CEngine*, std::int32_t, const S_IK_EFFECTOR&, std::int32_t, bool) {}
    virtual bool HasIKSolver() { return false; }
    virtual void SolveIK(float) {}
    // The joint's local entry becomes an identity root; false for a joint outside the skeleton.
    virtual bool SetForceRootJoint(std::int32_t) { return false; }
    virtual CObject* GetRigObject() { return nullptr; }
    virtual void QueueBlendShapeWeights(CEngine*, std::int32_t, std::uint32_t) {}
    virtual void UpdateStep(CWorkerContext*, CEngine*, float, std::uint32_t) {}
    // The pose's local-transform entries, three vectors per joint slot (scale with the parent index in the
    // fourth lane, rotation, translation), and the slot count; null when the model has no pose.
    virtual qhgl::S_VECTOR4* GetLocalTransformEntries(std::uint32_t* jointSlots) {
        *jointSlots = 0;
        return nullptr;
    }

protected:
    ~ISceneModel() = default;
};

// A collision world with the lock word that guards adding and removing.
struct S_COLLISION_WORLD_AND_LOCK {
    qhgl::CCollisionWorld* world = nullptr;
    std::uint32_t* lock = nullptr;
};

// Adds or removes one collision object under the world's lock word. While the lock is held elsewhere the
// caller's worker runs ready tasks (without a worker it sleeps 1 ms between attempts).
bool AddToWorldLocked(const S_COLLISION_WORLD_AND_LOCK& world, CWorkerContext* task,
                      qhgl::CCollisionObject* object);
void RemoveFromWorldLocked(const S_COLLISION_WORLD_AND_LOCK& world, CWorkerContext* task,
                           qhgl::CCollisionObject* object);
// One bit of a collision object's 16-bit group-flag word, under its spin word; bits of 16 and more lie
// outside the word (set changes nothing, test answers false).
void SetCollisionGroupBit(qhgl::CCollisionObject* object, std::uint32_t bit);
bool TestCollisionGroupBit(qhgl::CCollisionObject* object, std::uint32_t bit);
// The model's collision objects (then its sub-models') into the scene root's collision world, with the
// scene's group bit; false when there is no scene root.
bool AddModelCollisionToWorld(ISceneModel* model, CWorkerContext* task, CEngine* engine);
bool RemoveModelCollisionFromWorld(ISceneModel* model, CWorkerContext* task, CEngine* engine);
// The single-object forms of a collision holder.
bool AddCollisionObjectToWorld(qhgl::CCollisionObject* object, CWorkerContext* task, CEngine* engine);
bool RemoveCollisionObjectFromWorld(qhgl::CCollisionObject* object, CWorkerContext* task, CEngine* engine);

} // namespace impl_qhgl

namespace placeable::model {

// "ii_": object (model).
std::uint16_t FreezeAllCloth(zop::CHostCallContext* context);
std::uint16_t FreezeAllPonytail(zop::CHostCallContext* context);
std::uint16_t FreezeAllVerlet(zop::CHostCallContext* context);
std::uint16_t FreezeAllVerletPonytail(zop::CHostCallContext* context);
std::uint16_t FreezeAllSkinnedCloth(zop::CHostCallContext* context);
std::uint16_t FreezeAllCloth2(zop::CHostCallContext* context);
std::uint16_t FreezeAllSwing(zop::CHostCallContext* context);
// "iid_": object; time.
std::uint16_t WarpCloth(zop::CHostCallContext* context);
std::uint16_t WarpCloth2(zop::CHostCallContext* context);
std::uint16_t WarpResetCloth(zop::CHostCallContext* context);
// "iid_": object; reset type.
std::uint16_t SetClothResetType(zop::CHostCallContext* context);
// "ii*_": object; optionally two decimals.
std::uint16_t SetSelfWind(zop::CHostCallContext* context);
// "iidddi_": object; three decimals and an integer.
std::uint16_t SetSimpleWind(zop::CHostCallContext* context);
// "iid_": object; scaler.
std::uint16_t SetWindPowerScaler(zop::CHostCallContext* context);
// "iib_": object; flag.
std::uint16_t EnableVelocity(zop::CHostCallContext* context);
std::uint16_t EnableBoundingCollision(zop::CHostCallContext* context);
// "ii_": object.
std::uint16_t UpdateBoundingCollision(zop::CHostCallContext* context);
std::uint16_t InitCharactorSimulationCollision(zop::CHostCallContext* context);
std::uint16_t TermCharactorSimulationCollision(zop::CHostCallContext* context);
// "ii_": a camera object, which only permits the call.
std::uint16_t UpdateCharactorSimulationCollision(zop::CHostCallContext* context);
// "iiiiiiiiiidddiddd_": object; values 3 to 17.
std::uint16_t RegisterCollision(zop::CHostCallContext* context);
// "iiiiiii_": object; a, b, c, d; a value not used.
std::uint16_t RegisterDestruction(zop::CHostCallContext* context);

} // namespace placeable::model

} // namespace wexo
