// The joint chain controller: a chain of model joints (a tail, a braid, a strap) moved as rigid segments
// with an elliptic cross-section, swinging under gravity, the root's inertia, drag and wind, bent back
// towards their rest shape, kept out of limit spheres around the root and optionally pinned at the tip to
// another joint of the model.
#pragma once

#include <vector>

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"
#include "engine/physics/cloth/capsule_contact.h"
#include "engine/physics/cloth/cloth_controller.h"
#include "engine/physics/cloth/collider_step.h"

namespace qhgl {

// One joint of a chain as the model data gives it.
struct S_CLOTH_CHAIN_JOINT_RECORD {
    s32 joint;
    float restLength; // length of the segment from this joint to the next (or to the tip)
    float halfAxisA;
    float halfAxisB;
};

// The parameters of one joint chain as the model data gives them; outside data, checked by the build.
struct S_CLOTH_CHAIN_PARAM {
    u32 rootJoint;
    s32 anchorJoint; // the joint the tip follows, -1 for none
    u32 jointCount;
    u32 groupCount;
    float gravityScale;
    float drag;           // times 30 when built
    float swingStiffness; // times 4900 when built
    float endStiffness[3];
    float maxStretch;
    float contactSlide;
    float rateBase;
    u8 rateSteps; // step rate = rateSteps x rateBase
    u8 keepRestShape;
    u8 swingLimits; // bits 0 to 3: limit spheres at +Y, -Y, -Z, +Z of the first joint
    float settleTime;
    float settleStep;
    float gustStrength;
    float gustScale;
    float windAttenuation; // in (0, 1]: the wind decays by 1 - a per step
    float rootStiffness[3];
    const S_CLOTH_CHAIN_JOINT_RECORD* jointRecords; // jointCount
    const s32* groups;                              // groupCount
    // The skeleton's rest transforms: joint 0 relative to the root joint, each further joint relative to
    // the one before it (jointCount matrices).
    const S_MATRIX* jointLocals;
};

enum class EChainBuildError {
    None,
    NoJoints,
    TooManyJoints,
    MissingArray,
    BadRate,
    BadNumber, // a non-finite value, a negative length or half-axis, a stretch limit below 1
    OutOfMemory,
};
const char* ChainBuildErrorText(EChainBuildError error);

struct alignas(16) S_CLOTH_CHAIN_JOINT {
    S_MATRIX frame; // row 0 the segment's direction, rows 1 and 2 the cross-section axes, row 3 the position
    S_MATRIX inverse;   // of frame
    S_VECTOR4 velocity; // of the segment's tip
    float restLength;
    float halfAxisA;
    float halfAxisB;
    float length;
    S_VECTOR4 bendStiffness; // x twist, y and z bending
    S_VECTOR4 bendDamping;
    S_VECTOR4 bendImplicit;
    float twistDamping;
    float twistRate;
    float inverseMass;
    float inverseInertia;
    s32 joint;
};

struct alignas(16) S_CLOTH_SWING_LIMIT {
    S_VECTOR4 point;
    u32 joint;
    float k;
    float c;
    float radius;
};

// The force on one joint during a step: linear part and twist torque.
struct alignas(16) S_CLOTH_CHAIN_FORCE {
    S_VECTOR4 f;
    float tau;
};

// The alignment torque that turns `joint` by the rotation R (in its own frame), damped by the relative
// tip velocity v and twist rate; `g` is the bending part in the root frame.
void AlignTorque(const S_CLOTH_CHAIN_JOINT& joint, const S_MATRIX& r, const S_VECTOR4& v, float twist,
                 float h, float* tau, S_VECTOR4* g);
// Points the joint's row 0 at p by the shortest turn; its length becomes the distance (at least 1e-6).
void AimJoint(S_CLOTH_CHAIN_JOINT* joint, const S_VECTOR4& p);
// The joint states' records, cross-sections, masses and bending coefficients from the parameters (the
// frames come from the skeleton's rest transforms).
void InitChainJoints(S_CLOTH_CHAIN_JOINT* joints, const S_CLOTH_CHAIN_PARAM& param);
// AimJoint, and the tip velocity that took the old tip to p in t seconds.
void AimJointWithVelocity(S_CLOTH_CHAIN_JOINT* joint, const S_VECTOR4& p, float t);
// The acceleration a point p moving at v feels in the root's frame (gravity, the root's linear and angular
// acceleration, centrifugal and Coriolis terms), and its velocity relative to still air u.
void InertialAcceleration(const S_CLOTH_INERTIA& inertia, const S_VECTOR4& p, const S_VECTOR4& v,
                          S_VECTOR4* a, S_VECTOR4* u);

class CClothChainController final : public CClothController {
public:
    // Null with `error` set when the parameters do not hold together or memory ran out.
    static CClothChainController* Create(const S_CLOTH_CHAIN_PARAM& param, IMemoryAllocator* allocator,
                                         const IModelAttachment* modelObject, bool locked,
                                         EChainBuildError* error);

    void Update(float dt, const S_CLOTH_FRAME_INPUT* frameInput);
    // Turns the last joint to the anchor's target; over t > 0 its tip velocity follows the move, and a move
    // past the fail limit (with the teleport test on) asks for a reset.
    void TrackAnchor(float t, const S_CLOTH_FRAME_INPUT* frameInput);
    void ResetRootAndVelocities(const S_CLOTH_FRAME_INPUT* frameInput);
    // The base's part mask, then the parts that lack the anchor or a joint of the chain.
    void Rebind() override;
    // The joint frames as model-space matrices of the model's joints: frame x root matrix.
    void WriteBack(S_MATRIX* jointMatrices, const s16* paletteSlots, u32 slotCount) const;

    u32 GetJointCount() const { return static_cast<u32>(m_joints.size()); }
    const S_CLOTH_CHAIN_JOINT* GetJoints() const { return m_joints.data(); }
    u32 GetLimitCount() const { return static_cast<u32>(m_limits.size()); }
    const S_CLOTH_SWING_LIMIT* GetLimits() const { return m_limits.data(); }
    S_VECTOR4 TipPosition() const;
    u32 GetNonFiniteResets() const { return m_nonFiniteResets; }

    float drag = 0.0f;
    float contactSlide = 0.0f;
    float stretchFactor = 1.0f;
    float gustStrength = 0.0f;
    float gustScale = 0.0f;
    float windAttenuation = 0.0f;

private:
    CClothChainController(IMemoryAllocator* allocator, const IModelAttachment* modelObject, u32 rootJoint,
                          bool locked);
    EChainBuildError Build(const S_CLOTH_CHAIN_PARAM& param);
    bool Anchored() const { return m_anchorJoint >= 0; }
    bool TracksAnchor() const { return m_anchorJoint >= 0 && static_cast<u32>(m_anchorJoint) != RootJoint(); }
    S_MATRIX AnchorWorld(const S_CLOTH_FRAME_INPUT* frameInput) const;
    void PlaceAtRest();
    void StepFixedRate(float dt, const S_CLOTH_FRAME_INPUT* frameInput);
    void Step(S_CLOTH_INERTIA* inertia, float h, S_VECTOR4* tipTarget, const S_MATRIX& anchor, u32 colliders);
    void ApplyExternalForces(const S_CLOTH_INERTIA& inertia);
    void ApplySwingLimits();
    void BendChainJoints(float h);
    void ApplyTipAlignment(const S_MATRIX& anchor, float h);
    void IntegrateVelocities(float h);
    void UpdateChainJointStates(float h);
    void RelaxChainTowards(const S_VECTOR4& tipTarget);
    void PropagateChain(S_VECTOR4 tipTarget, float h);
    void AdvanceJoint(u32 i, S_VECTOR4* c, float h);
    void Twist(S_CLOTH_CHAIN_JOINT* joint, float angle) const;
    void OrthonormalizeJoints();
    // Collider step records for an update of `steps` sub-steps over `duration`; the number built (0 without
    // an enabled collider or when the records could not be had).
    u32 PrepareColliders(float duration, u32 steps, const S_CLOTH_FRAME_INPUT* frameInput);
    // One sub-step's collider phase: every joint's tip as the step would move it (the end target for the
    // last joint of a free chain; an anchored last joint is not tested) against the box, sphere,
    // frame-capsule and plane colliders. A tip in contact starts from the contact point less the shape's
    // carried displacement and takes that displacement as its velocity, so the propagation lands it on the
    // surface.
    void CollideChainJoints(u32 colliders, float h, S_VECTOR4* tipTarget);
    // At a reset: each enabled record advanced to the current pose, the joints (and a free chain's end
    // point) pushed out of those colliders and the segments aimed again.
    void PushJointsOutOfColliders(u32 colliders, S_VECTOR4* tipTarget);
    // The end of a step: the inverses the collider phase and the propagation left behind are refreshed.
    void FinishChainStep();
    void Reset(const S_CLOTH_FRAME_INPUT* frameInput, bool fromRequest);
    bool StateIsFinite() const;

    s32 m_anchorJoint = -1;
    S_CLOTH_CHAIN_PARAM m_param{};
    std::vector<S_CLOTH_CHAIN_JOINT> m_joints;
    std::vector<S_CLOTH_CHAIN_FORCE> m_forces;
    std::vector<S_CLOTH_SWING_LIMIT> m_limits;
    std::vector<S_MATRIX> m_restRelatives; // empty without a kept rest shape
    std::vector<S_MATRIX> m_locals;
    std::vector<S_CLOTH_COLLIDER_STEP> m_colliderSteps;
    std::vector<S_CLOTH_CONTACT> m_contacts; // one per joint
    S_MATRIX m_tipSlot;
    S_MATRIX m_restRootInverse; // inverse of joint 0's rest frame
    u32 m_nonFiniteResets = 0;
};

} // namespace qhgl
