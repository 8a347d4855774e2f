// The joint chain controller: parameters, construction, the per-update pattern, the forces, limits and
// alignment torques of a step, the propagation from the root to the tip, the anchor and the reset.
#include "engine/physics/cloth/chain_cloth.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "engine/core/debug_log.h"
#include "engine/core/math/math.h"
#include "engine/physics/cloth/cloth_noise.h"
#include "engine/physics/cloth/shape_contact.h"

namespace qhgl {

namespace {

constexpr u32 kMaxChainJoints = 4096;
constexpr u32 kMaxSettleCalls = 100000;
constexpr float kMaxStepRate = 100000.0f;
constexpr float kChainPi = std::numbers::pi_v<float>;

S_VECTOR4 Add(const S_VECTOR4& a, const S_VECTOR4& b) {
    return Vector4Add(a, b);
}
S_VECTOR4 Sub(const S_VECTOR4& a, const S_VECTOR4& b) {
    return Vector4Subtract(a, b);
}
S_VECTOR4 Mul(const S_VECTOR4& a, float s) {
    return Vector4Scale(a, s);
}
S_VECTOR4 Dir(const S_VECTOR4& a) {
    return S_VECTOR4{a.x, a.y, a.z, 0.0f};
}
S_VECTOR4 Cross(const S_VECTOR4& a, const S_VECTOR4& b) {
    return Dir(Vector3Cross(a, b));
}
float Dot(const S_VECTOR4& a, const S_VECTOR4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float Length(const S_VECTOR4& a) {
    return std::sqrt(Dot(a, a));
}
S_VECTOR4 Normalized(const S_VECTOR4& a) {
    const float l = Length(a);
    return l > 0.0f ? Mul(Dir(a), 1.0f / l) : Dir(a);
}
// A direction carried by the 3x3 part of a matrix.
S_VECTOR4 Turn(const S_VECTOR4& v, const S_MATRIX& m) {
    return Vector4Transform(Dir(v), &m);
}
S_VECTOR4 Point(const S_VECTOR4& p, const S_MATRIX& m) {
    return Vector4Transform(S_VECTOR4{p.x, p.y, p.z, 1.0f}, &m);
}
S_MATRIX Affine(const S_MATRIX& m) {
    S_MATRIX a = m;
    a.r[0].w = a.r[1].w = a.r[2].w = 0.0f;
    a.r[3].w = 1.0f;
    return a;
}
S_MATRIX InverseOf(const S_MATRIX& m) {
    S_MATRIX out = MatrixIdentity();
    if (!MatrixInverseAffine(&out, &m)) {
        out = MatrixIdentity();
    }
    return out;
}
S_MATRIX Rotation(const S_MATRIX& m) {
    S_MATRIX r = Affine(m);
    r.r[3] = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    return r;
}
void RefreshInverse(S_CLOTH_CHAIN_JOINT* joint) {
    joint->inverse = InverseOf(joint->frame);
}
void Orthonormalize(S_MATRIX* f) {
    const S_VECTOR4 x = Normalized(f->r[0]);
    const S_VECTOR4 y = Normalized(Cross(f->r[2], x));
    const S_VECTOR4 z = Normalized(Cross(x, y));
    f->r[0] = x;
    f->r[1] = y;
    f->r[2] = z;
    f->r[3].w = 1.0f;
}
bool Finite(float f) {
    return std::isfinite(f);
}
bool FiniteMatrix(const S_MATRIX& m) {
    for (const S_VECTOR4& r : m.r) {
        if (!Finite(r.x) || !Finite(r.y) || !Finite(r.z) || !Finite(r.w)) {
            return false;
        }
    }
    return true;
}

EChainBuildError CheckParam(const S_CLOTH_CHAIN_PARAM& p) {
    if (p.jointCount == 0) {
        return EChainBuildError::NoJoints;
    }
    if (p.jointCount > kMaxChainJoints) {
        return EChainBuildError::TooManyJoints;
    }
    if (p.jointRecords == nullptr || p.jointLocals == nullptr || (p.groupCount > 0 && p.groups == nullptr)) {
        return EChainBuildError::MissingArray;
    }
    const float rate = static_cast<float>(p.rateSteps) * p.rateBase;
    if (!(rate > 0.0f && rate <= kMaxStepRate)) {
        return EChainBuildError::BadRate;
    }
    const float numbers[] = {p.gravityScale,     p.drag,
                             p.swingStiffness,   p.endStiffness[0],
                             p.endStiffness[1],  p.endStiffness[2],
                             p.contactSlide,     p.settleTime,
                             p.settleStep,       p.gustStrength,
                             p.gustScale,        p.windAttenuation,
                             p.rootStiffness[0], p.rootStiffness[1],
                             p.rootStiffness[2], p.maxStretch};
    for (const float f : numbers) {
        if (!Finite(f)) {
            return EChainBuildError::BadNumber;
        }
    }
    if (p.maxStretch < 1.0f || p.settleTime < 0.0f || p.anchorJoint < -1 ||
        (p.settleTime > 0.0f && !(p.settleStep > 0.0f && p.settleTime / p.settleStep <= kMaxSettleCalls))) {
        return EChainBuildError::BadNumber;
    }
    for (u32 i = 0; i < p.jointCount; ++i) {
        const S_CLOTH_CHAIN_JOINT_RECORD& r = p.jointRecords[i];
        if (!Finite(r.restLength) || !Finite(r.halfAxisA) || !Finite(r.halfAxisB) || r.restLength < 0.0f ||
            r.halfAxisA < 0.0f || r.halfAxisB < 0.0f || !FiniteMatrix(p.jointLocals[i])) {
            return EChainBuildError::BadNumber;
        }
    }
    return EChainBuildError::None;
}

} // namespace

const char* ChainBuildErrorText(EChainBuildError error) {
    switch (error) {
    case EChainBuildError::None:
        return "none";
    case EChainBuildError::NoJoints:
        return "no joints";
    case EChainBuildError::TooManyJoints:
        return "too many joints";
    case EChainBuildError::MissingArray:
        return "an array is missing";
    case EChainBuildError::BadRate:
        return "bad step rate";
    case EChainBuildError::BadNumber:
        return "bad number";
    case EChainBuildError::OutOfMemory:
        return "out of memory";
    }
    return "?";
}

void AlignTorque(const S_CLOTH_CHAIN_JOINT& joint, const S_MATRIX& r, const S_VECTOR4& v, float twist,
                 float h, float* tau, S_VECTOR4* g) {
    const S_VECTOR4 rv = RotationVector(r);
    const S_VECTOR4 m = Turn(Cross(joint.frame.r[0], v), joint.inverse);
    const S_VECTOR4& k = joint.bendStiffness;
    const S_VECTOR4& c = joint.bendDamping;
    const S_VECTOR4& d = joint.bendImplicit;
    const float tx = (m.x + twist) / (h * d.x + 1.0f) * c.x + rv.x * k.x;
    const float ty = m.y / (h * d.y + 1.0f) * c.y + rv.y * k.y;
    const float tz = m.z / (h * d.z + 1.0f) * c.z + rv.z * k.z;
    *tau = tx;
    *g = Add(Mul(joint.frame.r[1], ty), Mul(joint.frame.r[2], tz));
    g->w = 0.0f;
}

void InitChainJoints(S_CLOTH_CHAIN_JOINT* joints, const S_CLOTH_CHAIN_PARAM& p) {
    const u32 n = p.jointCount;
    // Cross-sections: each half-axis at least half the chain's mean (means below 1 count as 1).
    float meanA = 0.0f;
    float meanB = 0.0f;
    for (u32 i = 0; i < n; ++i) {
        meanA += p.jointRecords[i].halfAxisA;
        meanB += p.jointRecords[i].halfAxisB;
    }
    meanA = std::max(meanA / static_cast<float>(n), 1.0f);
    meanB = std::max(meanB / static_cast<float>(n), 1.0f);
    for (u32 i = 0; i < n; ++i) {
        const S_CLOTH_CHAIN_JOINT_RECORD& r = p.jointRecords[i];
        S_CLOTH_CHAIN_JOINT& j = joints[i];
        j.joint = r.joint;
        j.restLength = r.restLength;
        j.halfAxisA = std::max(r.halfAxisA, meanA * 0.5f);
        j.halfAxisB = std::max(r.halfAxisB, meanB * 0.5f);
        const float a = j.halfAxisA;
        const float b = j.halfAxisB;
        j.inverseMass = 1.0f / (kChainPi * a * b);
        j.inverseInertia = 4.0f / (kChainPi * a * b * (a * a + b * b));
        // Stiffness runs from the root's values to the end's along the chain.
        const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
        float k[3];
        for (int axis = 0; axis < 3; ++axis) {
            k[axis] = std::max(
                0.0f, (p.rootStiffness[axis] + (p.endStiffness[axis] - p.rootStiffness[axis]) * t) * 98.0f);
        }
        j.bendStiffness = S_VECTOR4{k[0], k[1], k[2], 0.0f};
        j.bendDamping =
            S_VECTOR4{2.0f * std::sqrt(k[0]), 2.0f * std::sqrt(k[1]), 2.0f * std::sqrt(k[2]), 0.0f};
        j.bendImplicit = Mul(j.bendDamping, j.inverseInertia);
        j.twistDamping = j.bendDamping.x * j.inverseInertia;
    }
}

void AimJointWithVelocity(S_CLOTH_CHAIN_JOINT* joint, const S_VECTOR4& p, float t) {
    const S_VECTOR4 oldTip = Add(joint->frame.r[3], Mul(joint->frame.r[0], joint->length));
    AimJoint(joint, p);
    RefreshInverse(joint);
    joint->velocity = Mul(Dir(Sub(p, oldTip)), 1.0f / t);
}

void InertialAcceleration(const S_CLOTH_INERTIA& inertia, const S_VECTOR4& p, const S_VECTOR4& v,
                          S_VECTOR4* a, S_VECTOR4* u) {
    const S_VECTOR4& w = inertia.previousAngularVelocity;
    *a = Sub(Sub(Sub(inertia.gravityLessAcceleration, Cross(inertia.angularAcceleration, p)),
                 Cross(w, Cross(w, p))),
             Mul(Cross(w, v), 2.0f));
    *u = Add(Add(Dir(inertia.previousLinearVelocity), Cross(w, p)), Dir(v));
}

void AimJoint(S_CLOTH_CHAIN_JOINT* joint, const S_VECTOR4& p) {
    S_MATRIX& f = joint->frame;
    const S_VECTOR4 d = Dir(Sub(p, f.r[3]));
    const float len = std::max(Length(d), 1e-6f);
    const S_VECTOR4 u = Mul(d, 1.0f / len);
    const S_VECTOR4 from = Dir(f.r[0]);
    S_QUATERNION q;
    QuaternionFromTwoVectors(&q, &from, &u);
    S_MATRIX turn;
    MatrixFromQuaternion(&turn, &q);
    f.r[1] = Turn(f.r[1], turn);
    f.r[2] = Turn(f.r[2], turn);
    f.r[0] = u;
    f.r[3].w = 1.0f;
    joint->length = len;
}

CClothChainController::CClothChainController(IMemoryAllocator* allocator, const IModelAttachment* modelObject,
                                             u32 rootJoint, bool locked)
    : CClothController(allocator, modelObject, rootJoint, locked), m_tipSlot(MatrixIdentity()),
      m_restRootInverse(MatrixIdentity()) {}

CClothChainController* CClothChainController::Create(const S_CLOTH_CHAIN_PARAM& param,
                                                     IMemoryAllocator* allocator,
                                                     const IModelAttachment* modelObject, bool locked,
                                                     EChainBuildError* error) {
    EChainBuildError reason = CheckParam(param);
    if (reason == EChainBuildError::None) {
        auto* controller =
            new (std::nothrow) CClothChainController(allocator, modelObject, param.rootJoint, locked);
        if (controller == nullptr) {
            reason = EChainBuildError::OutOfMemory;
        } else {
            reason = controller->Build(param);
            if (reason == EChainBuildError::None) {
                *error = reason;
                return controller;
            }
            controller->Release();
        }
    }
    DebugLog(E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "cloth", "joint chain refused: %s",
             ChainBuildErrorText(reason));
    *error = reason;
    return nullptr;
}

EChainBuildError CClothChainController::Build(const S_CLOTH_CHAIN_PARAM& p) {
    const u32 n = p.jointCount;
    m_param = p;
    m_anchorJoint = p.anchorJoint;
    stepRate = static_cast<float>(p.rateSteps) * p.rateBase;
    settleTime = p.settleTime;
    settleStep = p.settleStep;
    drag = p.drag * 30.0f;
    contactSlide = p.contactSlide;
    stretchFactor = p.maxStretch;
    gustStrength = p.gustStrength;
    gustScale = p.gustScale;
    windAttenuation = p.windAttenuation;
    gravity = Vector4Scale(gravity, p.gravityScale);
    try {
        m_joints.assign(n, S_CLOTH_CHAIN_JOINT{});
        m_forces.assign(n, S_CLOTH_CHAIN_FORCE{});
        m_contacts.assign(n, S_CLOTH_CONTACT{});
        m_locals.assign(p.jointLocals, p.jointLocals + n);
    } catch (...) {
        return EChainBuildError::OutOfMemory;
    }

    InitChainJoints(m_joints.data(), p);
    PlaceAtRest();
    m_restRootInverse = m_joints[0].inverse;
    if (p.keepRestShape != 0 && n > 1) {
        m_restRelatives.resize(n - 1);
        for (u32 i = 0; i + 1 < n; ++i) {
            // The child's rest frame relative to its parent's, the form the bending reads.
            m_restRelatives[i] = Rotation(MatrixMultiply(m_joints[i + 1].frame, &m_joints[i].inverse));
        }
    }

    const S_CLOTH_CHAIN_JOINT& first = m_joints[0];
    const float length = first.restLength;
    if (p.swingStiffness > 0.0f && p.swingLimits != 0 && length > 0.0f) {
        const float m = first.inverseMass;
        S_CLOTH_SWING_LIMIT limit{};
        limit.k = p.swingStiffness * 4900.0f / (m * length);
        limit.c = std::sqrt(limit.k / (4.0f * m));
        limit.radius = length * 1.41421354f;
        const S_MATRIX& f = first.frame;
        const S_VECTOR4 points[4] = {Add(f.r[3], Mul(f.r[1], length)), Sub(f.r[3], Mul(f.r[1], length)),
                                     Sub(f.r[3], Mul(f.r[2], length)), Add(f.r[3], Mul(f.r[2], length))};
        for (u32 bit = 0; bit < 4; ++bit) {
            if ((p.swingLimits & (1u << bit)) != 0) {
                limit.point = points[bit];
                m_limits.push_back(limit);
            }
        }
    }

    if (Anchored()) {
        const S_CLOTH_CHAIN_JOINT& last = m_joints[n - 1];
        m_tipSlot = last.frame;
        if (TracksAnchor()) {
            S_MATRIX rootBind = MatrixIdentity();
            S_MATRIX anchorBind = MatrixIdentity();
            if (ModelObject() != nullptr) {
                ModelObject()->GetJointBindMatrix(RootJoint(), &rootBind);
                ModelObject()->GetJointBindMatrix(static_cast<u32>(m_anchorJoint), &anchorBind);
            }
            const S_MATRIX anchorInverse = InverseOf(anchorBind);
            m_tipSlot = MatrixMultiply(MatrixMultiply(last.frame, &rootBind), &anchorInverse);
        }
        m_tipSlot.r[3] = Add(m_tipSlot.r[3], Mul(m_tipSlot.r[0], last.restLength));
    }
    return EChainBuildError::None;
}

void CClothChainController::PlaceAtRest() {
    for (u32 i = 0; i < m_joints.size(); ++i) {
        S_CLOTH_CHAIN_JOINT& j = m_joints[i];
        j.frame = i == 0 ? Affine(m_locals[0]) : MatrixMultiply(Affine(m_locals[i]), &m_joints[i - 1].frame);
        Orthonormalize(&j.frame);
        RefreshInverse(&j);
        j.velocity = S_VECTOR4{};
        j.length = j.restLength;
        j.twistRate = 0.0f;
    }
}

S_VECTOR4 CClothChainController::TipPosition() const {
    const S_CLOTH_CHAIN_JOINT& last = m_joints.back();
    S_VECTOR4 e = Add(last.frame.r[3], Mul(last.frame.r[0], last.length));
    e.w = 1.0f;
    return e;
}

S_MATRIX CClothChainController::AnchorWorld(const S_CLOTH_FRAME_INPUT* frameInput) const {
    S_MATRIX m = MatrixIdentity();
    if (frameInput != nullptr && FrameJointMatrix(*frameInput, static_cast<u32>(m_anchorJoint), &m)) {
        return m;
    }
    if (ModelObject() != nullptr) {
        ModelObject()->GetJointMatrix(static_cast<u32>(m_anchorJoint), &m);
    }
    return Affine(m);
}

void CClothChainController::Update(float dt, const S_CLOTH_FRAME_INPUT* frameInput) {
    const u32 flags = GetFlags();
    if (!(dt > 0.0f) || (flags & kClothSuspended) != 0 ||
        ((flags & (kClothResetScaled | kClothResetPending)) == 0 && updateMode == 0)) {
        TrackRootVelocity(dt, frameInput);
        if (TracksAnchor()) {
            TrackAnchor(dt > 0.0f ? dt : 0.0f, frameInput);
        }
        return;
    }
    if ((flags & kClothResetScaled) != 0) {
        Reset(frameInput, true);
        ChangeFlags(0, kClothResetScaled);
    } else if ((flags & kClothResetPending) != 0) {
        Reset(frameInput, false);
    } else {
        StepFixedRate(dt, frameInput);
    }
    if (!StateIsFinite()) {
        DebugLog(E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "cloth",
                 "joint chain produced a non-finite state; back to its rest pose");
        ++m_nonFiniteResets;
        PlaceAtRest();
        ResetRoot(frameInput);
        stepCarry = 0.0f;
    }
}

void CClothChainController::TrackAnchor(float t, const S_CLOTH_FRAME_INPUT* frameInput) {
    const S_MATRIX anchor = AnchorWorld(frameInput);
    const S_VECTOR4 p = Point(Point(m_tipSlot.r[3], anchor), GetRootInverse());
    S_CLOTH_CHAIN_JOINT& last = m_joints.back();
    if (t == 0.0f) {
        AimJoint(&last, p);
        RefreshInverse(&last);
        return;
    }
    const S_VECTOR4 oldVelocity = last.velocity;
    AimJointWithVelocity(&last, p, t);
    const S_VECTOR4 accel = Mul(Sub(last.velocity, oldVelocity), 1.0f / t);
    if ((GetFlags() & kClothTeleportTest) != 0 && Dot(accel, accel) > linearAccelFail) {
        ChangeFlags(kClothResetPending, 0);
    }
}

void CClothChainController::StepFixedRate(float dt, const S_CLOTH_FRAME_INPUT* frameInput) {
    S_CLOTH_INERTIA inertia{};
    u8 resetOut = 0;
    if (!TrackRootMotion(&inertia, dt, 1.0f / dt, frameInput, &resetOut)) {
        Reset(frameInput, resetOut != 0);
        return;
    }
    const u64 steps = ClothStepCount(stepRate, dt, &stepCarry);
    if (steps == 0) {
        return;
    }
    const float h = 1.0f / stepRate;
    if (TracksAnchor()) {
        TrackAnchor(static_cast<float>(steps) * h, frameInput);
    }
    const u32 colliders =
        PrepareColliders(static_cast<float>(steps) * h,
                         steps > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(steps), frameInput);
    S_VECTOR4 tipTarget = TipPosition();
    S_MATRIX anchor = MatrixIdentity();
    if (Anchored()) {
        const S_MATRIX anchorWorld = AnchorWorld(frameInput);
        anchor = MatrixMultiply(MatrixMultiply(m_tipSlot, &anchorWorld), &GetRootInverse());
    }
    for (u64 s = 0; s < steps; ++s) {
        Step(&inertia, h, &tipTarget, anchor, colliders);
        if (!Anchored()) {
            tipTarget = TipPosition();
        }
        AdvanceInertia(&inertia, h);
    }
    OrthonormalizeJoints();
}

void CClothChainController::Step(S_CLOTH_INERTIA* inertia, float h, S_VECTOR4* tipTarget,
                                 const S_MATRIX& anchor, u32 colliders) {
    bool overStretched = false;
    for (const S_CLOTH_CHAIN_JOINT& j : m_joints) {
        overStretched = overStretched || j.length > stretchFactor * j.restLength;
    }
    if (overStretched) {
        // Recovery: no time passes and no wind decays; the chain is pulled back and carried on.
        for (S_CLOTH_CHAIN_JOINT& j : m_joints) {
            j.twistRate = 0.0f;
            if (Anchored()) {
                j.velocity = S_VECTOR4{};
            }
        }
        if (Anchored()) {
            UpdateChainJointStates(h);
        } else {
            RelaxChainTowards(*tipTarget);
        }
    } else {
        simTime += h;
        if (windAttenuation > 0.0f && windAttenuation <= 1.0f) {
            inertia->wind = Mul(inertia->wind, 1.0f - windAttenuation);
        }
        for (S_CLOTH_CHAIN_FORCE& f : m_forces) {
            f = S_CLOTH_CHAIN_FORCE{};
        }
        ApplyExternalForces(*inertia);
        ApplySwingLimits();
        BendChainJoints(h);
        if (Anchored()) {
            ApplyTipAlignment(anchor, h);
        }
        IntegrateVelocities(h);
        UpdateChainJointStates(h);
    }
    if (colliders > 0) {
        CollideChainJoints(colliders, h, tipTarget);
    }
    PropagateChain(*tipTarget, h);
    FinishChainStep();
}

u32 CClothChainController::PrepareColliders(float duration, u32 steps,
                                            const S_CLOTH_FRAME_INPUT* frameInput) {
    if (!HasEnabledCollider()) {
        return 0;
    }
    const u32 count = GetColliderCount();
    if (m_colliderSteps.size() < count) {
        try {
            m_colliderSteps.resize(count);
        } catch (const std::bad_alloc&) {
            return 0; // this update runs without colliders rather than not at all
        }
    }
    BuildColliderSteps(m_colliderSteps.data(), duration, steps, frameInput);
    return count;
}

void CClothChainController::CollideChainJoints(u32 colliders, float h, S_VECTOR4* tipTarget) {
    const u32 count = static_cast<u32>(m_joints.size());
    const u32 tested = Anchored() ? count - 1 : count;
    // The tip of joint i is the next joint's position, the end target for the last.
    const auto tipOf = [&](u32 i) -> S_VECTOR4& {
        return i + 1 < count ? m_joints[i + 1].frame.r[3] : *tipTarget;
    };
    for (u32 i = 0; i < count; ++i) {
        m_contacts[i].point = S_VECTOR4{};
    }
    for (u32 c = 0; c < colliders; ++c) {
        S_CLOTH_COLLIDER_STEP& record = m_colliderSteps[c];
        if (record.rate < 0.0f) {
            continue;
        }
        AdvanceColliderStep(&record);
        if (!HasShapeTest(record.shapeKind)) {
            continue;
        }
        for (u32 i = 0; i < tested; ++i) {
            S_CLOTH_CONTACT& contact = m_contacts[i];
            // A tip already put on one surface is tested from there against the next shape.
            S_VECTOR4 moved = contact.point;
            if (moved.w == 0.0f) {
                moved = Add(tipOf(i), Mul(Dir(m_joints[i].velocity), h));
                moved.w = 1.0f;
            }
            CollideShape(&contact, moved, contactSlide, record);
        }
    }
    for (u32 i = 0; i < tested; ++i) {
        const S_CLOTH_CONTACT& contact = m_contacts[i];
        if (contact.point.w == 0.0f) {
            continue;
        }
        S_VECTOR4 start = Sub(contact.point, contact.carried);
        start.w = 1.0f;
        tipOf(i) = start;
        m_joints[i].velocity = Mul(Dir(contact.carried), 1.0f / h);
    }
}

void CClothChainController::PushJointsOutOfColliders(u32 colliders, S_VECTOR4* tipTarget) {
    const u32 count = static_cast<u32>(m_joints.size());
    bool moved = false;
    for (u32 c = 0; c < colliders; ++c) {
        S_CLOTH_COLLIDER_STEP& record = m_colliderSteps[c];
        if (record.rate < 0.0f) {
            continue;
        }
        AdvanceColliderStep(&record);
        if (!HasShapeTest(record.shapeKind)) {
            continue;
        }
        // Joint 0 sits on the root joint and stays; the others and a free chain's end point are pushed.
        for (u32 i = 1; i < count; ++i) {
            moved = PushPointOutOfShape(&m_joints[i].frame.r[3], record) || moved;
        }
        if (!Anchored()) {
            moved = PushPointOutOfShape(tipTarget, record) || moved;
        }
    }
    if (!moved) {
        return;
    }
    for (u32 i = 0; i < count; ++i) {
        S_CLOTH_CHAIN_JOINT& j = m_joints[i];
        if (i + 1 < count) {
            AimJoint(&j, m_joints[i + 1].frame.r[3]);
        } else if (!Anchored()) {
            AimJoint(&j, *tipTarget);
        }
        RefreshInverse(&j);
    }
}

void CClothChainController::FinishChainStep() {
    // The collider phase moved tips (the next joints' positions) after their own frames were inverted.
    for (S_CLOTH_CHAIN_JOINT& j : m_joints) {
        RefreshInverse(&j);
    }
}

void CClothChainController::ApplyExternalForces(const S_CLOTH_INERTIA& inertia) {
    const bool callback = (GetFlags() & kClothForceCallback) != 0 && forceCallback != nullptr;
    for (u32 i = 0; i < m_joints.size(); ++i) {
        const S_CLOTH_CHAIN_JOINT& j = m_joints[i];
        const S_MATRIX& f = j.frame;
        S_VECTOR4 wind = inertia.wind;
        if (gustStrength > 0.0f && Dot(wind, wind) > 1e-6f) {
            const S_MATRIX& root = GetRootMatrix();
            const S_VECTOR4 world = Point(f.r[3], root);
            const S_VECTOR4 drift = Turn(wind, root);
            const S_VECTOR4 q = Mul(Sub(world, Mul(drift, simTime)), gustScale * 0.01f);
            wind = Mul(wind, 1.0f + gustStrength * ClothGradientNoise(q.x, q.y, q.z));
        }
        if (callback) {
            // As for node cloths: asked at the joint's world position, blowing in world space.
            const S_VECTOR4 out = forceCallback(Point(f.r[3], GetRootMatrix()), forceUserData);
            wind = Add(wind, Turn(out, GetRootInverse()));
        }
        const float l = std::max(j.length, 1e-6f);
        const S_VECTOR4 tip = Add(f.r[3], Mul(f.r[0], l));
        S_VECTOR4 a;
        S_VECTOR4 u;
        InertialAcceleration(inertia, tip, j.velocity, &a, &u);
        const S_VECTOR4 d = Turn(Sub(u, wind), j.inverse);
        const S_VECTOR4 g = Add(Mul(f.r[1], d.y * j.halfAxisB), Mul(f.r[2], d.z * j.halfAxisA));
        m_forces[i].f = Dir(Sub(Mul(a, 1.0f / l), Mul(g, drag)));
    }
}

void CClothChainController::ApplySwingLimits() {
    for (const S_CLOTH_SWING_LIMIT& limit : m_limits) {
        const S_CLOTH_CHAIN_JOINT& j = m_joints[limit.joint];
        const S_VECTOR4 p = Add(j.frame.r[3], Mul(j.frame.r[0], j.restLength));
        const S_VECTOR4 d = Dir(Sub(p, limit.point));
        const float distance = Length(d);
        if (distance < limit.radius && distance > 0.0f) {
            const S_VECTOR4 n = Mul(d, 1.0f / distance);
            const float f = (limit.radius - distance) * limit.k - limit.c * Dot(n, j.velocity);
            m_forces[limit.joint].f = Add(m_forces[limit.joint].f, Mul(n, f));
        }
    }
}

void CClothChainController::BendChainJoints(float h) {
    for (u32 i = 0; i < m_joints.size(); ++i) {
        const S_CLOTH_CHAIN_JOINT& j = m_joints[i];
        // The frame this joint would have at rest: joint 0 against the root, the others against the joint
        // before them (straight on without a kept rest shape).
        S_MATRIX target;
        S_VECTOR4 relativeVelocity = j.velocity;
        float relativeTwist = j.twistRate;
        if (i == 0) {
            target = InverseOf(m_restRootInverse);
        } else {
            const S_CLOTH_CHAIN_JOINT& parent = m_joints[i - 1];
            target = parent.frame;
            if (!m_restRelatives.empty()) {
                target = MatrixMultiply(m_restRelatives[i - 1], &parent.frame);
            }
            relativeVelocity = Sub(j.velocity, parent.velocity);
            relativeTwist -= parent.twistRate;
        }
        const S_MATRIX r = Rotation(MatrixMultiply(Rotation(target), &j.inverse));
        float tau = 0.0f;
        S_VECTOR4 g{};
        AlignTorque(j, r, Mul(relativeVelocity, -1.0f), -relativeTwist, h, &tau, &g);
        m_forces[i].tau += tau;
        m_forces[i].f = Add(m_forces[i].f, Cross(g, j.frame.r[0]));
        if (i > 0) {
            // The parent takes the reaction.
            m_forces[i - 1].tau -= tau;
            m_forces[i - 1].f = Sub(m_forces[i - 1].f, Cross(g, m_joints[i - 1].frame.r[0]));
        }
    }
}

void CClothChainController::ApplyTipAlignment(const S_MATRIX& anchor, float h) {
    const u32 last = static_cast<u32>(m_joints.size()) - 1;
    const S_CLOTH_CHAIN_JOINT& j = m_joints[last];
    const S_MATRIX r = Rotation(MatrixMultiply(Rotation(anchor), &j.inverse));
    float tau = 0.0f;
    S_VECTOR4 g{};
    AlignTorque(j, r, Mul(j.velocity, -1.0f), -j.twistRate, h, &tau, &g);
    m_forces[last].tau += 2.0f * tau;
    if (last >= 1) {
        m_forces[last - 1].f = Add(m_forces[last - 1].f, Mul(Cross(g, j.frame.r[0]), 2.0f));
    }
}

void CClothChainController::IntegrateVelocities(float h) {
    const u32 last = static_cast<u32>(m_joints.size()) - 1;
    for (u32 i = 0; i <= last; ++i) {
        S_CLOTH_CHAIN_JOINT& j = m_joints[i];
        j.twistRate = (j.twistRate + h * m_forces[i].tau * j.inverseInertia) / (h * j.twistDamping + 1.0f);
        if (i < last || !Anchored()) {
            j.velocity = Dir(Add(j.velocity, Mul(m_forces[i].f, h * j.inverseMass)));
        }
    }
}

void CClothChainController::UpdateChainJointStates(float h) {
    // Segments are rigid: the tip's velocity along the segment, relative to its base (the tip of the joint
    // before), is what brings the segment back to its rest length by the next propagation.
    const u32 last = static_cast<u32>(m_joints.size()) - 1;
    for (u32 i = 0; i <= last; ++i) {
        if (i == last && Anchored()) {
            continue;
        }
        S_CLOTH_CHAIN_JOINT& j = m_joints[i];
        const S_VECTOR4 base = i > 0 ? m_joints[i - 1].velocity : S_VECTOR4{};
        const float along = Dot(Sub(j.velocity, base), j.frame.r[0]);
        const float wanted = (j.restLength - j.length) / h;
        j.velocity = Dir(Add(j.velocity, Mul(j.frame.r[0], wanted - along)));
    }
}

void CClothChainController::RelaxChainTowards(const S_VECTOR4& tipTarget) {
    for (u32 i = 0; i < m_joints.size(); ++i) {
        S_CLOTH_CHAIN_JOINT& j = m_joints[i];
        const S_VECTOR4 target = i + 1 < m_joints.size() ? m_joints[i + 1].frame.r[3] : tipTarget;
        const S_VECTOR4 d = Dir(Sub(target, j.frame.r[3]));
        const float distance = Length(d);
        const S_VECTOR4 direction = distance > 1e-6f ? Mul(d, 1.0f / distance) : Dir(j.frame.r[0]);
        S_VECTOR4 n = Add(j.frame.r[3], Mul(direction, j.restLength));
        n.w = 1.0f;
        AimJoint(&j, n);
        j.length = j.restLength;
        RefreshInverse(&j);
        if (i + 1 < m_joints.size()) {
            m_joints[i + 1].frame.r[3] = n;
        }
    }
}

void CClothChainController::Twist(S_CLOTH_CHAIN_JOINT* joint, float angle) const {
    if (angle == 0.0f) {
        return;
    }
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const S_VECTOR4 y = joint->frame.r[1];
    const S_VECTOR4 z = joint->frame.r[2];
    joint->frame.r[1] = Dir(Add(Mul(y, c), Mul(z, s)));
    joint->frame.r[2] = Dir(Sub(Mul(z, c), Mul(y, s)));
}

void CClothChainController::AdvanceJoint(u32 i, S_VECTOR4* c, float h) {
    S_CLOTH_CHAIN_JOINT& j = m_joints[i];
    S_VECTOR4 n = Add(*c, Mul(j.velocity, h));
    n.w = 1.0f;
    const S_VECTOR4 offset = Dir(Sub(n, j.frame.r[3]));
    const float distance = Length(offset);
    const float limit = stretchFactor * j.restLength;
    if (distance > limit) {
        n = Add(j.frame.r[3], Mul(offset, limit / distance));
        n.w = 1.0f;
    }
    AimJoint(&j, n);
    Twist(&j, h * j.twistRate);
    RefreshInverse(&j);
    *c = n;
}

void CClothChainController::PropagateChain(S_VECTOR4 tipTarget, float h) {
    const u32 last = static_cast<u32>(m_joints.size()) - 1;
    for (u32 i = 0; i < last; ++i) {
        S_VECTOR4 c = m_joints[i + 1].frame.r[3];
        AdvanceJoint(i, &c, h);
        m_joints[i + 1].frame.r[3] = c;
    }
    if (Anchored()) {
        S_CLOTH_CHAIN_JOINT& j = m_joints[last];
        AimJoint(&j, tipTarget);
        Twist(&j, h * j.twistRate);
        RefreshInverse(&j);
    } else {
        AdvanceJoint(last, &tipTarget, h);
    }
}

void CClothChainController::OrthonormalizeJoints() {
    for (S_CLOTH_CHAIN_JOINT& j : m_joints) {
        Orthonormalize(&j.frame);
        RefreshInverse(&j);
    }
}

void CClothChainController::Rebind() {
    CClothController::Rebind();
    if (m_anchorJoint >= 0) {
        FlagMissingParts(static_cast<u32>(m_anchorJoint));
    }
    for (const S_CLOTH_CHAIN_JOINT& j : m_joints) {
        if (j.joint >= 0) {
            FlagMissingParts(static_cast<u32>(j.joint));
        }
    }
}

void CClothChainController::ResetRootAndVelocities(const S_CLOTH_FRAME_INPUT* frameInput) {
    ResetRoot(frameInput);
    for (S_CLOTH_CHAIN_JOINT& j : m_joints) {
        j.velocity = S_VECTOR4{};
        j.twistRate = 0.0f;
    }
}

void CClothChainController::Reset(const S_CLOTH_FRAME_INPUT* frameInput, bool fromRequest) {
    if ((GetFlags() & kClothSettling) != 0) {
        return;
    }
    SetSettling();
    RestartRoot(frameInput);
    PlaceAtRest();
    if (collidersOn != 0) {
        S_VECTOR4 end = TipPosition();
        PushJointsOutOfColliders(PrepareColliders(1.0f, 1, frameInput), &end);
    }
    if (TracksAnchor()) {
        const S_MATRIX anchor = AnchorWorld(frameInput);
        S_VECTOR4 target = Point(Point(m_tipSlot.r[3], anchor), GetRootInverse());
        AimJoint(&m_joints.back(), target);
        RefreshInverse(&m_joints.back());
        UpdateChainJointStates(1.0f);
        if (collidersOn != 0) {
            const u32 colliders = PrepareColliders(1.0f, 1, frameInput);
            if (colliders > 0) {
                CollideChainJoints(colliders, 1.0f, &target);
            }
        }
        const u32 last = static_cast<u32>(m_joints.size()) - 1;
        for (u32 i = 0; i < last; ++i) {
            S_VECTOR4 c = m_joints[i + 1].frame.r[3];
            AdvanceJoint(i, &c, 1.0f);
            m_joints[i + 1].frame.r[3] = c;
        }
        AimJoint(&m_joints[last], target);
        Twist(&m_joints[last], m_joints[last].twistRate);
        RefreshInverse(&m_joints[last]);
        for (S_CLOTH_CHAIN_JOINT& j : m_joints) {
            j.velocity = S_VECTOR4{};
        }
    }
    float total = settleTime;
    if (fromRequest && settleScale >= 0.0f) {
        total *= settleScale;
    }
    float settled = 0.0f;
    for (u32 calls = 0; total > settled && calls < kMaxSettleCalls; ++calls) {
        StepFixedRate(settleStep, frameInput);
        settled += settleStep;
    }
    ChangeFlags(kClothZeroInertia, kClothSettling);
}

bool CClothChainController::StateIsFinite() const {
    for (const S_CLOTH_CHAIN_JOINT& j : m_joints) {
        if (!FiniteMatrix(j.frame) || !Finite(j.velocity.x) || !Finite(j.velocity.y) ||
            !Finite(j.velocity.z) || !Finite(j.twistRate) || !Finite(j.length)) {
            return false;
        }
    }
    return true;
}

void CClothChainController::WriteBack(S_MATRIX* jointMatrices, const s16* paletteSlots,
                                      u32 jointCount) const {
    if (jointMatrices == nullptr || paletteSlots == nullptr) {
        return;
    }
    for (const S_CLOTH_CHAIN_JOINT& j : m_joints) {
        if (j.joint < 0 || static_cast<u32>(j.joint) >= jointCount || paletteSlots[j.joint] < 0) {
            continue;
        }
        jointMatrices[paletteSlots[j.joint]] = MatrixMultiply(j.frame, &GetRootMatrix());
    }
}

} // namespace qhgl
