// Swing joints: one joint of a model moved by a small point-mass simulation so that it trails, sags and sways
// after its parent, in one of the motion kinds of its "SwingData" record.
#pragma once

#include <cstddef>

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"

namespace qhgl {

inline constexpr u32 kSwingJointRecordSize = 72;

// One 72-byte joint record of a "SwingData" file, decoded.
struct S_SWING_JOINT_PARAM {
    u16 id;
    u16 joint;
    float angleLimitPosY, angleLimitNegY, angleLimitPosZ, angleLimitNegZ; // degrees
    float boxLimit[6]; // +x, -x, +y, -y, +z, -z, hundredths of the force scale
    float delay;
    u8 windMode;
    float windReferenceLength;
    float windAttenuation;
    float noiseSpeed;
    u8 weight;
    s8 gravity;
    u8 kind;
    u8 group;
    u8 tipWeight;
    u8 softness;
    u8 dampingPercent;
    u8 flags;
};

enum class ESwingRecordError { None, Short, BadNumber, BadKind };

// Decodes a record from `size` bytes; a short record or a non-finite number is refused.
ESwingRecordError ReadSwingJointRecord(const u8* bytes, size_t size, S_SWING_JOINT_PARAM* out);

// Turns `rest` so that its x axis points at `tip`, keeping its translation.
void AimAtTip(const S_VECTOR4& tip, const S_MATRIX& rest, S_MATRIX* out);

// An outside force on a swing joint: called with the user data and the simulated position, it writes a
// velocity change per second (x, y, z) into `out`.
using SwingForceCallback = void (*)(void* userData, const S_VECTOR4& position, float out[3]);

// The parameters and point-mass state of one joint, and the motion kinds that step it.
class CSwingMotion {
public:
    void SetParam(const S_SWING_JOINT_PARAM& param);

    // One update. `joint` holds the joint's current matrix on entry and the moved one on return; `parent` is
    // its parent's current matrix. The state arguments are the joint's own (Part of CSwingJoint).
    void Update(float dt, float gravityFactor, bool reset, S_MATRIX* joint, const S_MATRIX& parent,
                S_VECTOR4* previousPosition, const S_VECTOR4& restOffset, S_VECTOR4* velocity,
                bool resetPending, const S_MATRIX& restLocal);

    // The soft angle limiter on an offset (x, y, z) along the rest axes of length r.
    void LimitAngles(float* x, float* y, float* z, float r);
    // Keeps local offsets within the box limits; a negative limit leaves that side free.
    void ClampToBox(float* x, float* y, float* z) const;

    // Moves the joint's read position in the wind ring on by the 60 Hz frames of dt and picks the entry
    // `delayFrames` behind it; advances the noise phase. `d` is the target's motion since the last update.
    void AdvanceWind(float dt, const S_VECTOR4& d);
    // Carries a position by the wind of the joint's ring entry and the force callback over dt.
    void ApplyExternalForce(S_VECTOR4* p, float dt) const;
    // The spring weight modulated by the noise (unchanged while the noise is off).
    float ApplyNoiseToWeight(float w, float dt, const S_VECTOR4& d) const;
    // Links the joint to a wind ring of `size` entries (null: no wind) blowing at `percent`.
    void SetWindSource(const S_VECTOR4* ring, s32 size, float percent) {
        windRing = ring;
        windRingSize = ring != nullptr ? size : 0;
        windPercent = percent;
    }
    void StoreForceCallback(SwingForceCallback callback, void* userData) {
        forceCallback = callback;
        forceUserData = userData;
    }

    float GetWeight() const { return static_cast<float>(weight); }
    float GetGravity() const { return static_cast<float>(gravity); }

    // Holds the simulated points in the parent's frame (inverse(parent) applied to all four lanes) until the
    // next update carries them back with the parent's new matrix; a second re-base before then does nothing.
    void Rebase(S_VECTOR4* previousPosition, S_VECTOR4* velocity, const S_MATRIX& parent);

    float angleLimitPosY = 0.0f, angleLimitNegY = 0.0f, angleLimitPosZ = 0.0f, angleLimitNegZ = 0.0f;
    // Box half-sizes per side, in hundredths of the force scale; a negative one leaves that side free.
    float boxLimitPosX = 0.0f, boxLimitNegX = 0.0f;
    float boxLimitPosY = 0.0f, boxLimitNegY = 0.0f;
    float boxLimitPosZ = 0.0f, boxLimitNegZ = 0.0f;
    float windAttenuation = 0.0f;
    float noiseSpeed = 0.0f;
    u8 weight = 0, tipWeight = 0;
    s8 gravity = 0;
    u8 kind = 0, group = 0, softness = 0;
    u8 dampingPercent = 0;
    u8 flags = 0;
    float windReferenceLength = 0.0f;
    S_VECTOR4 previousTarget{};
    S_MATRIX previousParentMatrix{};
    float limitAngleY = 0.0f, limitAngleZ = 0.0f;
    float contactCounter = 1.0f;
    float forceScale = 100.0f;
    u32 fileVersion = 0; // version of the owning set's file: from 14 on the aiming kinds use `tipWeight`
    u8 windMode = 0;     // 1: the noise follows the wind's strength
    s32 delayFrames = 0; // 60 Hz frames the joint's wind lags behind the newest
    const S_VECTOR4* windRing = nullptr;
    s32 windRingSize = 0;
    s32 windReadIndex = 0;
    const S_VECTOR4* windEntry = nullptr; // the ring entry of the current frame, or null
    float windPercent = 100.0f;           // the owning set's
    s32 noisePhase = 0;                   // 0 to 255999
    float noiseSeed = 0.0f;
    SwingForceCallback forceCallback = nullptr;
    void* forceUserData = nullptr;
    S_VECTOR4 tipPosition{};
    S_VECTOR4 tipVelocity{};
    bool rebasePending = false;
    // The owning set's root motion since its previous frame (null: none); with flags bit 1 it carries the
    // simulated points along with the root.
    const S_MATRIX* rootDelta = nullptr;

private:
    float WindScale(float dt) const;
    void FollowPoint(float dt, bool reset, S_MATRIX* joint, const S_VECTOR4& target,
                     S_VECTOR4* previousPosition, S_VECTOR4* velocity);
    void Pendulum(float dt, float g, bool startOver, S_MATRIX* joint, const S_MATRIX& parent,
                  const S_VECTOR4& target, S_VECTOR4* previousPosition, S_VECTOR4* velocity);
    void AimingTip(float dt, float g, bool startOver, S_MATRIX* joint, const S_MATRIX& parent,
                   const S_MATRIX& rest, const S_VECTOR4& target, S_VECTOR4* previousPosition,
                   S_VECTOR4* velocity);
    void SpringInBox(float dt, float g, bool startOver, S_MATRIX* joint, const S_MATRIX& parent,
                     const S_MATRIX& rest, const S_VECTOR4& target, S_VECTOR4* previousPosition,
                     S_VECTOR4* velocity);
    void SpringInBoxWithTip(float dt, float g, bool startOver, S_MATRIX* joint, const S_MATRIX& parent,
                            const S_MATRIX& rest, const S_VECTOR4& target, S_VECTOR4* previousPosition,
                            S_VECTOR4* velocity);
};

// The joints' view of a model part: the palette slot of each joint index (-1 for none) and the parent slot
// of each palette slot (-1 for the root).
struct S_SWING_PART_TABLE {
    const s16* jointToSlot;
    u32 jointCount;
    const s32* slotParent;
    u32 slotCount;
};

// The model object as swing joints see it: the table of its current part and its joint matrix array (one
// world matrix per palette slot of that part). Either may be null while the model has no pose.
class ISwingModel {
public:
    virtual ~ISwingModel() = default;
    virtual const S_SWING_PART_TABLE* GetCurrentPartTable() const = 0;
    virtual S_MATRIX* GetJointMatrices() const = 0;
};

// A pose entry given as scale, rotation and translation, each in four floats.
struct alignas(16) S_SWING_LOCAL_TRANSFORM {
    S_VECTOR4 scale;
    S_QUATERNION rotation;
    S_VECTOR4 translation;
};
S_MATRIX SwingLocalTransformMatrix(const S_SWING_LOCAL_TRANSFORM& transform);

class CSwingJoint {
public:
    // Stores the record and enables the joint with a reset pending.
    void InitFromRecord(const S_SWING_JOINT_PARAM& param);
    // restLocal = joint x inverse(parent); restOffset its translation.
    void BindToPalette(const S_MATRIX& joint, const S_MATRIX& parent);
    void ResetMotion();
    // One update of a joint whose current matrix is `joint` (in and out) under `parent`.
    void Update(float dt, float gravityFactor, bool reset, S_MATRIX* joint, const S_MATRIX& parent);
    // Re-bases the state on the parent's current matrix.
    void Rebase(const S_MATRIX& parent) { motion.Rebase(&previousPosition, &velocity, parent); }

    // ---- the pose forms: joint matrices or local transforms, one per palette slot of `part` ----
    // The joint's palette slot and its parent's; false when either is missing (the operations below then
    // leave the joint as it is).
    bool Slots(const S_SWING_PART_TABLE& part, s32* slot, s32* parentSlot) const;
    void BindToPalette(const S_MATRIX* jointMatrices, const S_SWING_PART_TABLE& part);
    void BindToLocalTransforms(const S_SWING_LOCAL_TRANSFORM* transforms, const S_SWING_PART_TABLE& part);
    void RebaseFromPalette(const S_MATRIX* jointMatrices, const S_SWING_PART_TABLE& part);
    void RebaseFromLocalTransforms(const S_SWING_LOCAL_TRANSFORM* transforms, const S_SWING_PART_TABLE& part);
    // One update under the parent's current matrix; the moved matrix is written back to the pose when the
    // joint is enabled (rows rescaled to their former lengths with `preserveScale`).
    void UpdateFromPalette(float dt, S_MATRIX* jointMatrices, const S_SWING_PART_TABLE& part,
                           float gravityFactor, bool reset);
    void UpdateFromLocalTransforms(float dt, S_SWING_LOCAL_TRANSFORM* transforms,
                                   const S_SWING_PART_TABLE& part, float gravityFactor, bool reset);
    // ---- the model forms: the pose forms over the model object's current part and joint matrices ----
    // Binds to the model's current pose (nothing bound without one) and remembers the model in every case.
    void BindToModel(const ISwingModel* model);
    void RebaseFromModel();
    // Nothing happens without a model or a pose.
    void UpdateFromModel(float dt, float gravityFactor, bool reset);
    void UpdateFromModel(float dt, bool reset) { UpdateFromModel(dt, 1.0f, reset); }
    // Copies the motion and state of `source`; the destination keeps its parent links and switches.
    static void CopyJointState(CSwingJoint* destination, const CSwingJoint& source);

    CSwingMotion motion;
    S_VECTOR4 previousPosition{};
    S_VECTOR4 velocity{};
    S_VECTOR4 restOffset{0.0f, 0.0f, 0.0f, 1.0f};
    S_MATRIX restLocal{};
    bool resetPending = true;
    bool enabled = false;
    u16 id = 0;
    u16 parentJointId = 0xFFFF;
    u16 jointIndex = 0; // the model joint the joint drives
    bool useModelMatrices = false;
    // The set's update keeps the lengths of the joint matrix's axis rows.
    bool preserveScale = false;
    const ISwingModel* modelObject = nullptr;
};

} // namespace qhgl
