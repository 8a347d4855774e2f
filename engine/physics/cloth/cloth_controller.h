// Base of the cloth layer's controllers: tracking of the root joint and the inertia it gives each step, the
// colliders bound to model joints, the double-buffered frame input records and the fixed-rate step clock.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/core/types.h"
#include "engine/physics/cloth/collider_step.h"
#include "engine/physics/cloth/model_attachment.h"
#include "platform/kernel/critical_section.h"

namespace qhgl {

class IMemoryAllocator;

// Controller flag bits.
enum EClothControllerFlag : u32 {
    kClothResetPending = 0x1,
    kClothSuspended = 0x2,
    kClothTeleportTest = 0x4,
    kClothSoftAccelLimit = 0x8,
    kClothZeroInertia = 0x10,
    kClothReanchor = 0x40,
    kClothNodeSpeedLimit = 0x80,
    kClothSettling = 0x100,
    kClothResetScaled = 0x200,
    kClothKindFlag = 0x400,
    kClothForceCallback = 0x800,
    kClothBoundsEachStep = 0x1000,
};

struct alignas(16) S_CLOTH_COLLIDER {
    const S_CLOTH_SHAPE_RECORD* shape;
    const IModelAttachment* model;
    s32 enabled;
    S_MATRIX matrix; // shape transform relative to the root; at bind pose when added
};

// The joint matrices one step reads, written on the main thread and read by the stepping thread.
struct S_CLOTH_FRAME_INPUT {
    // The joint world matrices of the model (and of its second model) as the part being stepped lays
    // them out: a joint index goes through its remap table to a palette slot of the matrix array. Joint
    // indexes with bit 31 set name the second model.
    const S_MATRIX* jointMatrices;
    const S_MATRIX* secondJointMatrices;
    s32 paletteCount;
    s32 secondPaletteCount;
    const s16* jointRemap;
    const s16* secondJointRemap;
    s32 remapCount;
    s32 secondRemapCount;
    const S_MATRIX* rootMatrixAddress;
    u32 colliderCount;
    const S_MATRIX** colliderMatrixAddress; // one per collider, in collider order
};

// What a frame record is filled from: the joint matrix arrays and the part tables (palette slot per joint
// index) of the model and of its second model, each of which may be absent.
struct S_CLOTH_FRAME_SOURCE {
    const S_MATRIX* jointMatrices;
    const S_MATRIX* secondJointMatrices;
    u32 paletteCount;
    u32 secondPaletteCount;
    const s16* jointRemap;
    const s16* secondJointRemap;
    u32 remapCount;
    u32 secondRemapCount;
};

// The world matrix of `joint` from the record's arrays (rows 0 to 2 with w 0, row 3 with w 1). False, with
// `out` untouched, when the record has no arrays for that model or the joint has no palette slot in range:
// the caller then asks the model object.
bool FrameJointMatrix(const S_CLOTH_FRAME_INPUT& record, u32 joint, S_MATRIX* out);

// The root's motion over one step, every vector in the root's local frame.
struct alignas(16) S_CLOTH_INERTIA {
    S_VECTOR4 previousLinearVelocity;
    S_VECTOR4 linearAcceleration;
    S_VECTOR4 previousAngularVelocity;
    S_VECTOR4 angularAcceleration;
    S_VECTOR4 gravityLessAcceleration;
    S_VECTOR4 wind;
};

// An outside force asked at a node's or joint's world position, answered as a wind (world space) that adds to
// the controller's.
using ClothForceCallback = S_VECTOR4 (*)(const S_VECTOR4& position, u64 userData);

// The rotation vector (axis times angle) of the 3x3 part of a rotation matrix; w 0.
S_VECTOR4 RotationVector(const S_MATRIX& m);

// Whole steps at `stepRate` that `dt` plus the carried time give, rounding half up; the carry keeps the
// rest (within half a step either way). No upper bound: a long frame runs all of its steps.
u64 ClothStepCount(float stepRate, float dt, float* carry);

// Moves the inertia record on by one sub-step of length h: the air's motion relative to the accelerating
// root and the root's spin follow the frame's motion.
void AdvanceInertia(S_CLOTH_INERTIA* inertia, float h);

class CClothController : public CResource {
public:
    // Colliders grow through `allocator` (null: the engine's default). `locked` controllers take a critical
    // section around flag, collider and record changes and keep two frame records.
    CClothController(IMemoryAllocator* allocator, const IModelAttachment* modelObject, u32 rootJoint,
                     bool locked);
    ~CClothController() override;

    // Frees the controller's own memory; kinds decide where that came from.
    void DeleteThis() override { delete this; }

    // ---- locked operations ----
    void SetActive(bool active);
    void SetGroupCollidersEnabled(const S_CLOTH_SHAPE_RECORD* shapes, u32 shapeCount, bool enabled);
    // The same for every group of the model data's group table whose id is `groupId`.
    void SetGroupCollidersEnabled(u32 groupId, bool enabled);
    // Adds every shape of the groups with id `groupId` of `groups` (the other model's table) with `model`.
    // False when memory ran out; the colliders added before that stay.
    bool AddColliderGroup(const S_CLOTH_MODEL_PARTS* groups, const IModelAttachment* model, u32 groupId);
    // Removes every collider whose shape lies in a group with id `groupId` of the model data, keeping order.
    void RemoveColliderGroup(u32 groupId);
    void SetForceCallback(ClothForceCallback callback, u64 userData);
    // Null when the pair is present already or memory ran out.
    S_CLOTH_COLLIDER* AddCollider(const S_CLOTH_SHAPE_RECORD* shape, const IModelAttachment* model);
    // False when memory ran out; the colliders added before that stay.
    bool AddColliders(const S_CLOTH_SHAPE_RECORD* shapes, u32 count, const IModelAttachment* model);
    void ClearColliders();
    void RemoveCollidersOfModel(const IModelAttachment* model);
    void RemoveCollidersOfShape(const S_CLOTH_SHAPE_RECORD* shape);
    void UpdateColliderTransforms();
    void ResetRoot(const S_CLOTH_FRAME_INPUT* record);
    // Marks a reset as running (a teleport found while settling then returns at once).
    void SetSettling() { ChangeFlags(kClothSettling, 0); }
    // ResetRoot; a pending reset also brings the colliders to the current pose and is taken off.
    void RestartRoot(const S_CLOTH_FRAME_INPUT* record);
    void RequestReset() { ChangeFlags(kClothResetPending, 0); }
    // Sets `flag` (re-anchor or scaled reset) together with the settle scale, locked.
    void RequestSettle(u32 flag, float scale);
    // Fills the record the main thread writes next with the current joint matrix addresses and, with a
    // source, the joint matrix arrays and remap tables of the part being stepped.
    void PublishFrameInput(const S_CLOTH_FRAME_SOURCE* source = nullptr);
    // The record the stepping thread reads next.
    const S_CLOTH_FRAME_INPUT* AcquireReadRecord();

    // ---- unlocked operations ----
    S_CLOTH_COLLIDER* FindCollider(const S_CLOTH_SHAPE_RECORD* shape, const IModelAttachment* model);
    bool HasEnabledCollider() const;
    bool HasCollider(const S_CLOTH_SHAPE_RECORD* shape, const IModelAttachment* model) {
        return FindCollider(shape, model) != nullptr;
    }
    // Binds the model data the part mask and the group operations read (null: none), and the second
    // model's, which joints with bit 31 name; then `Rebind`.
    void SetModelData(const S_CLOTH_MODEL_PARTS* modelData, const S_CLOTH_MODEL_PARTS* secondModelData);
    // A new second model asks for a rebuild and binds again; the same one changes nothing.
    void SetSecondModelData(const S_CLOTH_MODEL_PARTS* secondModelData);
    // The colliders of `oldShape` move over to `newShape`, their matrices re-expressed so that the next
    // sweep starts where the old shape stood.
    void RefreshShapeColliders(const S_CLOTH_SHAPE_RECORD* oldShape, const S_CLOTH_SHAPE_RECORD* newShape);
    // Stores the group index list (indexes into the model data's group table; outside data, an index past
    // the table is skipped) and adds the shapes of every listed group whose id is 1 with the model object.
    // False when memory ran out.
    bool SetGroups(u32 count, const s32* indexes);
    // Recomputes `partMask`: the root joint and the joints of the listed id-1 groups' shapes.
    virtual void Rebind();
    // Sets bit (i mod 32) of `partMask` for every part i that has no palette slot for `joint`.
    void FlagMissingParts(u32 joint);
    // Reserves room for `n` colliders; false (nothing changed) when memory ran out.
    bool ReserveColliders(u32 n);

    // Root tracking once per update. False for a teleport (an acceleration past the fail limits while the
    // teleport test is on and no reset is settling); `resetOut` is 1 when the re-anchor bit was taken.
    bool TrackRootMotion(S_CLOTH_INERTIA* out, float dt, float invDt, const S_CLOTH_FRAME_INPUT* record,
                         u8* resetOut);
    void TrackRootVelocity(float dt, const S_CLOTH_FRAME_INPUT* record);

    // Builds one step record per collider for an update of `steps` sub-steps over `duration` seconds.
    void BuildColliderSteps(S_CLOTH_COLLIDER_STEP* records, float duration, u32 steps,
                            const S_CLOTH_FRAME_INPUT* record);

    u32 GetFlags() const { return m_flags; }
    void ChangeFlags(u32 set, u32 clear);
    u32 GetColliderCount() const { return m_colliderCount; }
    u32 GetColliderCapacity() const { return m_colliderCapacity; }
    const S_CLOTH_COLLIDER* GetColliders() const { return m_colliders; }
    const S_MATRIX& GetRootMatrix() const { return m_rootMatrix; }
    const S_MATRIX& GetRootInverse() const { return m_rootInverse; }
    const S_VECTOR4& GetLinearVelocity() const { return m_linearVelocity; }
    const S_VECTOR4& GetAngularVelocity() const { return m_angularVelocity; }
    bool IsLocked() const { return m_locked; }

    s32 updateMode = 2;
    s32 collidersOn = 1;
    S_VECTOR4 gravity;
    S_VECTOR4 wind{0.0f, 0.0f, 0.0f, 0.0f};
    float linearAccelFail = 1.296e11f;
    float angularAccelFail = 31977518.0f;
    float linearAccelSoft = 5.184e7f;
    float angularAccelSoft = 15791.368f;
    float translationScale = 1.0f;
    float settleScale = -1.0f;
    float nodeSpeedLimit = 3.5530581f;
    float stiffnessScale = 0.0f;

    // Fixed-rate stepping.
    float stepRate = 60.0f;
    float stepCarry = 0.0f;
    float settleTime = 0.0f;
    float settleStep = 1.0f / 60.0f;
    float simTime = 0.0f;

    // Bit (i mod 32) set: the controller lacks a joint of model part i and sits that part out.
    u32 partMask = 0;
    ClothForceCallback forceCallback = nullptr;
    u64 forceUserData = 0;

protected:
    void Enter() {
        if (m_locked) {
            m_lock.Enter();
        }
    }
    void Leave() {
        if (m_locked) {
            m_lock.Leave();
        }
    }
    const IModelAttachment* ModelObject() const { return m_modelObject; }
    u32 RootJoint() const { return m_rootJoint; }

private:
    S_MATRIX CurrentRootMatrix(const S_CLOTH_FRAME_INPUT* record) const;
    S_MATRIX BindPoseColliderMatrix(const S_CLOTH_COLLIDER& collider) const;
    void RefreshWriterRecord();
    bool AddColliderUnlocked(const S_CLOTH_SHAPE_RECORD* shape, const IModelAttachment* model);
    void RemoveIf(bool (*match)(const S_CLOTH_COLLIDER&, const void*), const void* key);
    bool ShapeInGroup(const S_CLOTH_SHAPE_RECORD* shape, u32 groupId) const;

    const S_CLOTH_MODEL_PARTS* m_modelData = nullptr;
    const S_CLOTH_MODEL_PARTS* m_secondModelData = nullptr;
    u32 m_groupIndexCount = 0;
    const s32* m_groupIndexes = nullptr; // the model data's own array

    IMemoryAllocator* m_allocator;
    const IModelAttachment* m_modelObject;
    u32 m_rootJoint;
    bool m_locked;
    u32 m_flags = kClothResetPending | kClothTeleportTest | kClothSoftAccelLimit;
    S_MATRIX m_rootMatrix;
    S_MATRIX m_rootInverse;
    S_VECTOR4 m_linearVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    S_VECTOR4 m_angularVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    // One block: the colliders, then the collider matrix addresses of each frame record.
    S_CLOTH_COLLIDER* m_colliders = nullptr;
    u32 m_colliderCount = 0;
    u32 m_colliderCapacity = 0;
    u32 m_recordIndex = 0; // bit 0: record the main thread writes next; bit 1: record the stepper reads next
    S_CLOTH_FRAME_INPUT m_records[2]{};
    plat::CCriticalSection m_lock;
};

} // namespace qhgl
