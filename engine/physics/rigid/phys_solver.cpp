// Constraint rows of joints and contacts and their projected Gauss-Seidel solve.
#include "engine/physics/rigid/phys_solver.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/quaternion.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_joint.h"
#include "engine/physics/rigid/phys_scene.h"

namespace qhgl {

namespace {

constexpr float kLimitSlop = 0.06283186f;     // 2π/100
constexpr float kAlignmentSlop = 0.03141593f; // π/100
constexpr float kDegenerate = 0.000011920929f;
constexpr float kDegenerateSq = 1.4210855e-10f;
constexpr float kWarmStartFactor = 0.85f;
constexpr float kUnbounded = 1e20f;

struct V3 {
    float x, y, z;
};
V3 Of(const S_VECTOR4& v) {
    return V3{v.x, v.y, v.z};
}
V3 operator+(V3 a, V3 b) {
    return V3{a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b) {
    return V3{a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, float s) {
    return V3{a.x * s, a.y * s, a.z * s};
}
float Dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 Cross(V3 a, V3 b) {
    return V3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(V3 a) {
    return std::sqrt(Dot(a, a));
}
void Store(float* out, V3 v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
V3 Load(const float* in) {
    return V3{in[0], in[1], in[2]};
}
V3 MulMatrix(const float* m, V3 v) {
    return V3{m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
              m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

// For a unit normal n, a unit vector perpendicular to it.
V3 PerpendicularAxis(V3 n) {
    if (std::fabs(n.x) > kDegenerate || std::fabs(n.y) > kDegenerate) {
        const V3 p{n.y, -n.x, 0.0f};
        return p * (1.0f / Length(p));
    }
    return V3{1, 0, 0};
}

// Centre of mass: the motion state's for dynamic entities, the reference position otherwise.
V3 Centre(const CPhysEntity* entity) {
    return entity->m_state != nullptr ? Of(entity->m_state->position) : Of(entity->m_referencePosition);
}

// Linear row along unit axis a with lever arms rA and rB.
void SetLinearRow(S_CONSTRAINT_ROW& row, V3 a, V3 rA, V3 rB) {
    Store(row.jacobian, a * -1.0f);
    Store(row.jacobian + 3, Cross(a, rA));
    Store(row.jacobian + 6, a);
    Store(row.jacobian + 9, Cross(rB, a));
}

// Angular row about unit axis a: a·(ωB − ωA).
void SetAngularRow(S_CONSTRAINT_ROW& row, V3 a) {
    Store(row.jacobian, V3{0, 0, 0});
    Store(row.jacobian + 3, a * -1.0f);
    Store(row.jacobian + 6, V3{0, 0, 0});
    Store(row.jacobian + 9, a);
}

// An angular row about unit axis a: outside the limits (violation non-zero) a one-sided row that corrects
// the depth beyond the slop; inside, an undriven row without friction, which applies nothing. A change of
// state drops the row's stored impulse.
void SetLimitOrFreeRow(S_CONSTRAINT_ROW& row, V3 a, V3 wRel, float violation, float errorFactor,
                       float* impulse, std::uint8_t* state, float h, float unitLength) {
    std::uint8_t active = 0;
    if (violation != 0.0f) {
        const float sign = violation > 0.0f ? 1.0f : -1.0f;
        const float depth = violation > 0.0f ? std::max(violation - kLimitSlop, 0.0f)
                                             : -std::min(violation + kLimitSlop, 0.0f);
        SetAngularRow(row, a * sign);
        const float jw = Dot(a * sign, wRel);
        row.rhsVelocity = jw;
        row.rhs = jw - depth * errorFactor / h;
        row.lower = 0.0f;
        row.upper = 400.0f * unitLength * unitLength * h;
        active = 1;
    } else {
        SetAngularRow(row, a);
        row.rhsVelocity = row.rhs = Dot(a, wRel);
        row.lower = row.upper = 0.0f;
    }
    if (active != *state) {
        *impulse = 0.0f;
    }
    *state = active;
}

} // namespace

float AngleLimitViolation(float angle, float minimum, float maximum) {
    if (minimum <= maximum) {
        if (angle < minimum) {
            return minimum - angle;
        }
        return angle > maximum ? maximum - angle : 0.0f;
    }
    // Wrapped range: inside at or above the minimum or at or below the maximum; outside, the nearer bound.
    if (angle >= minimum || angle <= maximum) {
        return 0.0f;
    }
    return (minimum - angle) < (angle - maximum) ? minimum - angle : maximum - angle;
}

std::int32_t CPhysSolver::AddRows(std::int32_t count, std::int32_t bodyA, std::int32_t bodyB) {
    const auto first = static_cast<std::int32_t>(m_rows.size());
    for (std::int32_t i = 0; i < count; ++i) {
        S_CONSTRAINT_ROW row{};
        row.lower = -kUnbounded;
        row.upper = kUnbounded;
        row.invMassScaleA = 1.0f;
        row.invMassScaleB = 1.0f;
        row.bodyIndexA = bodyA;
        row.bodyIndexB = bodyB;
        row.normalRow = -1;
        m_rows.push_back(row);
        m_impulses.push_back(0.0f);
    }
    return first;
}

void CPhysSolver::PrepareRows(std::size_t first, std::size_t count) {
    for (std::size_t r = first; r < first + count; ++r) {
        S_CONSTRAINT_ROW& row = m_rows[r];
        const S_BODY& a = Body(row.bodyIndexA);
        const S_BODY& b = Body(row.bodyIndexB);
        const float ma = a.invMass * row.invMassScaleA;
        const float mb = b.invMass * row.invMassScaleB;
        Store(&row.invMassJacobian[0], Load(row.jacobian) * ma);
        Store(&row.invMassJacobian[3], MulMatrix(a.invInertia, Load(row.jacobian + 3)) * row.invMassScaleA);
        Store(&row.invMassJacobian[6], Load(row.jacobian + 6) * mb);
        Store(&row.invMassJacobian[9], MulMatrix(b.invInertia, Load(row.jacobian + 9)) * row.invMassScaleB);
        const float* j = row.jacobian;
        float effective = 0.0f;
        for (int k = 0; k < 12; ++k) {
            effective += j[k] * row.invMassJacobian[k];
        }
        row.effectiveMass = effective;
        const float s = effective + row.cfm;
        if (!(s > 1e-12f) || !(effective > 0.0f)) {
            // A row neither body can answer (both immovable along it): inert.
            std::fill(row.jacobian, row.jacobian + 12, 0.0f);
            std::fill(row.invMassJacobian, row.invMassJacobian + 12, 0.0f);
            row.invDenominator = 0.0f;
            row.denominatorRatio = 1.0f;
            row.rhs = row.rhsVelocity = 0.0f;
            row.lower = row.upper = 0.0f;
            continue;
        }
        row.denominatorRatio = s / effective;
        row.invDenominator = 1.0f / s;
        for (int k = 0; k < 12; ++k) {
            row.jacobian[k] *= row.invDenominator;
        }
        row.rhsVelocity *= row.invDenominator;
        row.rhs *= row.invDenominator;
    }
}

void CPhysSolver::BuildJointRows(CPhysScene& scene, CPhysJoint* joint) {
    const std::int32_t type = joint->m_type;
    // Types 2 to 5 hold their anchor points together and types 3 to 5 their angles; type 0 drives the
    // relative motion; the weld (through rigid clusters) writes no rows here.
    if (type == PHYS_JOINT_T0) {
        BuildDriveJointRows(static_cast<CPhysJointT0*>(joint));
        return;
    }
    if (type < PHYS_JOINT_T2 || type > PHYS_JOINT_T5) {
        return;
    }
    CPhysEntity* ea = joint->m_entity0;
    CPhysEntity* eb = joint->m_entity1;
    const auto ia = static_cast<std::int32_t>(ea->m_solverWords[0]);
    const auto ib = static_cast<std::int32_t>(eb->m_solverWords[0]);
    const auto* driven = type != PHYS_JOINT_T2 ? static_cast<const CPhysDrivenJoint*>(joint) : nullptr;
    const float pointError =
        driven != nullptr ? (driven->m_values[0] < 0.0f ? 0.8f : driven->m_values[0]) : 1.0f;

    S_VECTOR4 anchorA4;
    S_VECTOR4 anchorB4;
    joint->GetWorldAnchors(&anchorA4, &anchorB4);
    const V3 anchorA = Of(anchorA4);
    const V3 anchorB = Of(anchorB4);
    const V3 rA = anchorA - Centre(ea);
    const V3 rB = anchorB - Centre(eb);
    S_VECTOR4 axisA4;
    S_VECTOR4 refA4;
    S_VECTOR4 axisB4;
    S_VECTOR4 refB4;
    joint->GetWorldAxes(&axisA4, &refA4, &axisB4, &refB4);
    const V3 zB = Of(axisB4);
    const V3 xB = Of(refB4);
    const V3 basis[3] = {xB, Cross(zB, xB), zB};

    const S_BODY& a = Body(ia);
    const S_BODY& b = Body(ib);
    const std::int32_t rowCount = type == PHYS_JOINT_T2 ? 3 : 6;
    const std::int32_t first = AddRows(rowCount, ia, ib);
    m_jointRows.emplace_back(joint, static_cast<std::size_t>(first));
    float speedSq = 0.0f;
    for (int i = 0; i < 3; ++i) {
        S_CONSTRAINT_ROW& row = m_rows[static_cast<std::size_t>(first + i)];
        SetLinearRow(row, basis[i], rA, rB);
        const float jv = Dot(basis[i], (Of(b.linearVelocity) + Cross(Of(b.angularVelocity), rB)) -
                                           (Of(a.linearVelocity) + Cross(Of(a.angularVelocity), rA)));
        speedSq += jv * jv;
        row.rhsVelocity = jv;
        row.rhs = jv - (pointError / m_h) * Dot(basis[i], anchorA - anchorB);
    }
    // Warm start: last step's impulses unless the joint is moving apart fast (then they no longer fit).
    float* impulses = joint->m_impulses;
    if (speedSq > m_warmStartResetSpeedSq) {
        std::fill(impulses, impulses + 6, 0.0f);
    } else if (type == PHYS_JOINT_T3 && speedSq > 0.1f * m_warmStartResetSpeedSq) {
        impulses[3] = impulses[4] = 0.0f;
    } else if (type == PHYS_JOINT_T4 && speedSq > 0.1f * m_warmStartResetSpeedSq) {
        impulses[4] = 0.0f;
    }
    if (type == PHYS_JOINT_T2) {
        std::fill(impulses, impulses + 6, 0.0f);
    }
    if (type == PHYS_JOINT_T3) {
        const V3 zA = Of(axisA4);
        const V3 xA = Of(refA4);
        const V3 wRel = Of(b.angularVelocity) - Of(a.angularVelocity);
        // Alignment: the rotation that would turn A's axis onto B's, less a small slop.
        V3 m = Cross(zA, zB);
        const float mLength = Length(m);
        if (mLength > kDegenerate) {
            m = m * (std::max(mLength - kAlignmentSlop, 0.0f) / mLength);
        }
        const float angularErrorRate = pointError / m_h;
        for (int i = 0; i < 2; ++i) {
            S_CONSTRAINT_ROW& row = m_rows[static_cast<std::size_t>(first + 3 + i)];
            SetAngularRow(row, basis[i]);
            row.rhsVelocity = Dot(basis[i], wRel);
            row.rhs = Dot(basis[i], wRel + m * angularErrorRate);
        }
        // The angle of B's reference about the axis, seen from A's frame.
        const float angle = std::atan2(Dot(Cross(xA, xB), zB), Dot(xA, xB));
        const float limitError = driven->m_values[1] < 0.0f ? 0.8f : driven->m_values[1];
        SetLimitOrFreeRow(m_rows[static_cast<std::size_t>(first + 5)], zB, wRel,
                          AngleLimitViolation(angle, driven->m_parameters[2], driven->m_parameters[3]),
                          limitError, &impulses[5], &joint->m_limitActive, m_h, m_unitLength);
    }
    if (type == PHYS_JOINT_T4) {
        // One locked rotation: B's reference stays perpendicular to A's axis, and two limited angles.
        const V3 zA = Of(axisA4);
        const V3 xA = Of(refA4);
        const V3 yA = Cross(zA, xA);
        const V3 yB = Cross(zB, xB);
        const V3 wRel = Of(b.angularVelocity) - Of(a.angularVelocity);
        const float angularErrorRate = pointError / m_h;
        V3 u = xB - zA * Dot(xB, zA);
        const float uLength = Length(u);
        V3 c = uLength > 0.0f ? Cross(xB, u * (1.0f / uLength)) : V3{0, 0, 0};
        float error = Length(c);
        if (error < kDegenerate) {
            c = Cross(zA, xB);
            error = 0.0f;
        } else {
            c = c * (1.0f / error);
        }
        S_CONSTRAINT_ROW& align = m_rows[static_cast<std::size_t>(first + 4)];
        SetAngularRow(align, c);
        align.rhsVelocity = Dot(c, wRel);
        align.rhs = align.rhsVelocity - std::max(error - kAlignmentSlop, 0.0f) * angularErrorRate;
        // Angle 1 about A's axis: B's reference seen in A's frame; angle 2 about B's reference: B's second
        // axis with angle 1 undone.
        const auto clampUnit = [](float v) { return std::max(-1.0f, std::min(1.0f, v)); };
        const float r00 = Dot(xB, xA);
        const float r01 = Dot(xB, yA);
        float angle1 = std::acos(clampUnit(r00));
        if (r01 < 0.0f) {
            angle1 = -angle1;
        }
        const V3 second{Dot(yB, xA), Dot(yB, yA), Dot(yB, zA)};
        const float cosine = std::cos(-angle1);
        const float sine = std::sin(-angle1);
        const V3 undone{second.x * cosine - second.y * sine, second.x * sine + second.y * cosine, second.z};
        float angle2 = std::acos(clampUnit(undone.y));
        if (undone.z < 0.0f) {
            angle2 = -angle2;
        }
        const float limitError = driven->m_values[1] < 0.0f ? 0.8f : driven->m_values[1];
        SetLimitOrFreeRow(m_rows[static_cast<std::size_t>(first + 3)], xB, wRel,
                          AngleLimitViolation(angle2, driven->m_parameters[2], driven->m_parameters[3]),
                          limitError, &impulses[3], &joint->m_limitActive, m_h, m_unitLength);
        SetLimitOrFreeRow(m_rows[static_cast<std::size_t>(first + 5)], zA, wRel,
                          AngleLimitViolation(angle1, driven->m_parameters[0], driven->m_parameters[1]),
                          limitError, &impulses[5], &joint->m_secondLimitActive, m_h, m_unitLength);
    }
    if (type == PHYS_JOINT_T5) {
        const S_VECTOR4 wRel{b.angularVelocity.x - a.angularVelocity.x,
                             b.angularVelocity.y - a.angularVelocity.y,
                             b.angularVelocity.z - a.angularVelocity.z, 0.0f};
        BuildConeTwistRows(*driven, first, axisA4, refA4, axisB4, refB4, wRel, impulses, joint);
    }
    (void)scene;
    for (std::int32_t i = 0; i < rowCount; ++i) {
        m_impulses[static_cast<std::size_t>(first + i)] = impulses[i];
    }
    PrepareRows(static_cast<std::size_t>(first), static_cast<std::size_t>(rowCount));
}

void CPhysSolver::BuildConeTwistRows(const CPhysDrivenJoint& joint, std::int32_t first, const S_VECTOR4& zA4,
                                     const S_VECTOR4& xA4, const S_VECTOR4& zB4, const S_VECTOR4& xB4,
                                     const S_VECTOR4& wRel4, float* impulses, CPhysJoint* state) {
    const V3 zA{zA4.x, zA4.y, zA4.z};
    const V3 xA{xA4.x, xA4.y, xA4.z};
    const V3 zB{zB4.x, zB4.y, zB4.z};
    const V3 xB{xB4.x, xB4.y, xB4.z};
    const V3 wRel{wRel4.x, wRel4.y, wRel4.z};
    const V3 yA = Cross(zA, xA);
    const V3 yB = Cross(zB, xB);
    const float swingError = joint.m_values[1] < 0.0f ? 0.8f : joint.m_values[1];
    const float twistError = joint.m_values[2] < 0.0f ? 0.8f : joint.m_values[2];
    // A symmetric cone: the first parameter is the half-angle towards ±z, the second towards ±y.
    const float halfZ = joint.m_parameters[0];
    const float halfY = joint.m_parameters[1];
    const auto clampUnit = [](float v) { return std::max(-1.0f, std::min(1.0f, v)); };

    // B's twist axis and second axis in A's frame.
    const V3 x1{Dot(xB, xA), Dot(xB, yA), Dot(xB, zA)};
    const V3 y1{Dot(yB, xA), Dot(yB, yA), Dot(yB, zA)};
    float swing = std::acos(clampUnit(x1.x));
    V3 swingAxis = yA;
    float radius = 0.0f;
    V3 untwisted = y1;
    if (x1.y * x1.y < kDegenerateSq && x1.z * x1.z < kDegenerateSq) {
        swing = 0.0f;
    } else {
        const V3 local = V3{0.0f, x1.z, -x1.y} * (1.0f / std::sqrt(x1.y * x1.y + x1.z * x1.z));
        swingAxis = yA * local.y + zA * local.z;
        // The cone's radius in the swing's direction (an ellipse through both half-angles).
        const float l = halfZ;
        const float t = halfY;
        const float share = (x1.y * x1.y) / (x1.y * x1.y + x1.z * x1.z);
        const float denominator = share * (l * l - t * t) + t * t;
        radius = denominator > 0.0f ? std::sqrt(l * l * t * t / denominator) : 0.0f;
        // Undo the swing: turn B's second axis by the swing angle about x1 × (1, 0, 0).
        V3 k = Cross(x1, V3{1, 0, 0});
        const float kLength = Length(k);
        if (kLength > kDegenerate) {
            k = k * (1.0f / kLength);
            const float c = std::cos(swing);
            const float s = std::sin(swing);
            untwisted = y1 * c + Cross(k, y1) * s + k * (Dot(k, y1) * (1.0f - c));
        }
    }
    const float swingViolation = radius + kDegenerate < swing ? swing - radius : 0.0f;
    const float twist = std::atan2(untwisted.z, untwisted.y);
    SetLimitOrFreeRow(m_rows[static_cast<std::size_t>(first + 3)], xB, wRel,
                      AngleLimitViolation(twist, joint.m_parameters[2], joint.m_parameters[3]), twistError,
                      &impulses[3], &state->m_secondLimitActive, m_h, m_unitLength);
    const V3 axes[2] = {yB, zB};
    std::uint8_t active = swingViolation != 0.0f ? 1 : 0;
    for (int i = 0; i < 2; ++i) {
        S_CONSTRAINT_ROW& row = m_rows[static_cast<std::size_t>(first + 4 + i)];
        SetAngularRow(row, axes[i]);
        row.rhsVelocity = Dot(axes[i], wRel);
        if (active == 0) {
            row.rhs = row.rhsVelocity;
            row.lower = row.upper = 0.0f;
        } else {
            // Each row pushes back along its share of the swing axis, one-sided in that direction.
            const float p = Dot(swingAxis, axes[i]);
            row.rhs = row.rhsVelocity - std::max(swingViolation - kLimitSlop, 0.0f) * swingError / m_h * p;
            const float c = p * 400.0f * m_unitLength * m_unitLength * m_h;
            row.lower = p >= 0.0f ? 0.0f : c;
            row.upper = p >= 0.0f ? c : 0.0f;
        }
    }
    if (active != state->m_limitActive) {
        impulses[4] = impulses[5] = 0.0f;
    }
    state->m_limitActive = active;
}

void CPhysSolver::BuildDriveJointRows(CPhysJointT0* joint) {
    CPhysEntity* ea = joint->m_entity0;
    CPhysEntity* eb = joint->m_entity1;
    const auto ia = static_cast<std::int32_t>(ea->m_solverWords[0]);
    const auto ib = static_cast<std::int32_t>(eb->m_solverWords[0]);
    const S_BODY& a = Body(ia);
    const S_BODY& b = Body(ib);
    S_VECTOR4 anchorA4;
    S_VECTOR4 anchorB4;
    joint->GetWorldAnchors(&anchorA4, &anchorB4);
    const V3 rA = Of(anchorA4) - Centre(ea);
    const V3 rB = Of(anchorB4) - Centre(eb);
    S_VECTOR4 axisA4;
    S_VECTOR4 refA4;
    S_VECTOR4 axisB4;
    S_VECTOR4 refB4;
    joint->GetWorldAxes(&axisA4, &refA4, &axisB4, &refB4);
    const V3 basisA[3] = {Of(refA4), Cross(Of(axisA4), Of(refA4)), Of(axisA4)};
    const V3 basisB[3] = {Of(refB4), Cross(Of(axisB4), Of(refB4)), Of(axisB4)};
    const V3 vRel = (Of(b.linearVelocity) + Cross(Of(b.angularVelocity), rB)) -
                    (Of(a.linearVelocity) + Cross(Of(a.angularVelocity), rA));
    const V3 wRel = Of(b.angularVelocity) - Of(a.angularVelocity);
    // The linear drive is the joint's second record, the angular drive its own; the parameters are the
    // linear and angular stiffness and damping.
    const S_PHYS_JOINT_DRIVE& linear = joint->m_drive;
    const S_PHYS_JOINT_DRIVE& angular = joint->m_ownDrive;
    const std::int32_t mode = joint->m_driveMode;
    const auto spring = [&](float k, float c, float* erp, float* cfm) {
        const float d = m_h * k + c;
        *erp = d > 0.0f ? k / d : 0.0f;
        *cfm = d > 0.0f ? 1.0f / (d * m_h) : 0.0f;
    };
    float erpLinear;
    float cfmLinear;
    float erpAngular;
    float cfmAngular;
    spring(joint->m_parameters[0], joint->m_parameters[1], &erpLinear, &cfmLinear);
    spring(joint->m_parameters[2], joint->m_parameters[3], &erpAngular, &cfmAngular);

    const std::int32_t first = AddRows(6, ia, ib);
    m_jointRows.emplace_back(joint, static_cast<std::size_t>(first));
    for (int i = 0; i < 6; ++i) {
        S_CONSTRAINT_ROW& row = m_rows[static_cast<std::size_t>(first + i)];
        const bool isLinear = i < 3;
        const V3 axis = isLinear ? basisA[i] : basisB[i - 3];
        const S_PHYS_JOINT_DRIVE& drive = isLinear ? linear : angular;
        if (isLinear) {
            SetLinearRow(row, axis, rA, rB);
        } else {
            SetAngularRow(row, axis);
        }
        const float jv = Dot(axis, isLinear ? vRel : wRel);
        float rhs = jv;
        const bool driven = drive.enabled != 0 && (mode == 0 || mode == 1);
        if (driven && mode == 0) {
            rhs = jv - Dot(axis, Of(drive.velocityTarget));
        } else if (driven) {
            rhs = jv - (isLinear ? erpLinear : erpAngular) * Dot(axis, Of(drive.target));
            row.cfm = isLinear ? cfmLinear : cfmAngular;
        }
        row.rhsVelocity = row.rhs = rhs;
        // An undriven row applies nothing; a driven one is bounded by nothing the joint records.
        if (!driven) {
            row.lower = row.upper = 0.0f;
        }
    }
    // Drive targets change every step: the impulses of the last one do not carry over.
    std::fill(joint->m_impulses, joint->m_impulses + 6, 0.0f);
    PrepareRows(static_cast<std::size_t>(first), 6);
}

void CPhysSolver::BuildContactRows(CPhysScene& scene, const S_PHYS_CONTACT& contact) {
    CPhysEntity* ea = contact.entityA;
    CPhysEntity* eb = contact.entityB;
    if (ea->IsImmovable() && eb->IsImmovable()) {
        return;
    }
    const auto ia = static_cast<std::int32_t>(ea->m_solverWords[0]);
    const auto ib = static_cast<std::int32_t>(eb->m_solverWords[0]);
    const S_BODY& a = Body(ia);
    const S_BODY& b = Body(ib);
    V3 n = Of(contact.normal);
    const float nLength = Length(n);
    if (!(nLength > kDegenerate)) {
        return;
    }
    n = n * (1.0f / nLength);
    const V3 pA = Of(contact.pointA);
    const V3 pB = Of(contact.pointB);
    const V3 rA = pA - Centre(ea);
    const V3 rB = pB - Centre(eb);
    const V3 u = (Of(b.linearVelocity) + Cross(Of(b.angularVelocity), rB)) -
                 (Of(a.linearVelocity) + Cross(Of(a.angularVelocity), rA));
    const V3 t = u - n * Dot(u, n);
    const float tLength = Length(t);
    const V3 t1 =
        tLength > kDegenerate * Length(u) && tLength > 0.0f ? t * (1.0f / tLength) : PerpendicularAxis(n);
    const V3 t2 = Cross(n, t1);
    const float separation = Dot(pB - pA, n);
    const float normalSpeed = Dot(u, n);

    const std::int32_t first = AddRows(3, ia, ib);
    const V3 basis[3] = {n, t1, t2};
    for (int i = 0; i < 3; ++i) {
        S_CONSTRAINT_ROW& row = m_rows[static_cast<std::size_t>(first + i)];
        SetLinearRow(row, basis[i], rA, rB);
        row.rhsVelocity = row.rhs = Dot(basis[i], u);
    }
    S_CONSTRAINT_ROW& normal = m_rows[static_cast<std::size_t>(first)];
    normal.lower = 0.0f;
    normal.upper = kUnbounded;
    const float friction =
        (ea->m_friction >= 0.0f && eb->m_friction >= 0.0f) ? std::max(ea->m_friction, eb->m_friction) : 0.0f;
    for (int i = 1; i < 3; ++i) {
        S_CONSTRAINT_ROW& row = m_rows[static_cast<std::size_t>(first + i)];
        row.normalRow = first;
        row.frictionCoefficient = friction;
    }
    // Bounce only from approaches faster than gravity gives in one step, so resting contacts stay at rest.
    const float bounce = normalSpeed < -m_restitutionThreshold
                             ? -std::min(ea->m_restitution, eb->m_restitution) * normalSpeed
                             : 0.0f;
    // Penetration beyond the skin is recovered at a speed that grows with depth, capped per step.
    float speed = 0.0f;
    if (separation < -m_skinDepth) {
        const float depth = -(separation + m_skinDepth);
        const float c = std::min(m_h, 1.0f / 60.0f);
        const float x = depth / m_unitLength;
        speed = x >= 1.0f ? depth / c : x * std::exp(1.0f - x) * depth / c;
        speed = std::min(speed, 0.05f * m_unitLength / c);
    }
    normal.rhsVelocity = normal.rhs - bounce;
    normal.rhs = normal.rhs - std::max(speed, bounce);
    (void)scene;
    PrepareRows(static_cast<std::size_t>(first), 3);
}

void CPhysSolver::Sweep(std::vector<float>& velocities, bool correct) {
    for (std::size_t j = 0; j < m_rows.size(); ++j) {
        S_CONSTRAINT_ROW& row = m_rows[j];
        if (row.normalRow >= 0) {
            const float bound =
                std::fabs(m_impulses[static_cast<std::size_t>(row.normalRow)] * row.frictionCoefficient);
            row.lower = -bound;
            row.upper = bound;
        }
        float* va = &velocities[static_cast<std::size_t>(row.bodyIndexA) * 6];
        float* vb = &velocities[static_cast<std::size_t>(row.bodyIndexB) * 6];
        float jdv = 0.0f;
        for (int k = 0; k < 6; ++k) {
            jdv += row.jacobian[k] * va[k] + row.jacobian[6 + k] * vb[k];
        }
        const float old = m_impulses[j];
        float value = old - (correct ? row.rhs : row.rhsVelocity) - jdv;
        value = std::max(std::min(value, row.upper), row.lower);
        m_impulses[j] = value;
        const float delta = value - old;
        for (int k = 0; k < 6; ++k) {
            va[k] += delta * row.invMassJacobian[k];
            vb[k] += delta * row.invMassJacobian[6 + k];
        }
    }
}

void CPhysSolver::Solve(CPhysScene& scene, const S_PHYS_CONTACT* contacts, std::uint32_t contactCount) {
    m_h = scene.m_timeStep;
    m_unitLength = scene.m_unitLength;
    m_skinDepth = scene.m_skinDepth;
    const S_VECTOR4& g = scene.m_gravity;
    m_restitutionThreshold = m_h * std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z);
    m_warmStartResetSpeedSq = 0.1f * m_unitLength * m_unitLength;
    m_rows.clear();
    m_impulses.clear();
    m_jointRows.clear();
    m_bodies.assign(scene.m_entityCount, S_BODY{});
    for (std::uint32_t i = 0; i < scene.m_entityCount; ++i) {
        CPhysEntity* entity = scene.m_entities[i];
        entity->m_solverWords[0] = i;
        S_BODY& body = m_bodies[i];
        body.index = static_cast<std::int32_t>(i);
        body.linearVelocity = entity->m_linearVelocity;
        body.angularVelocity = entity->m_angularVelocity;
        const S_PHYS_ENTITY_STATE* s = entity->m_state;
        if (entity->IsImmovable() || entity->m_held != 0 || s == nullptr) {
            continue; // inverse mass and inertia stay zero: the solver cannot move it
        }
        body.invMass = s->mass < kDegenerate ? 1e20f : 1.0f / s->mass;
        // R diag(I⁻¹) Rᵀ from the columns of the orientation's rotation.
        V3 columns[3];
        const S_VECTOR4 unit[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        for (int c = 0; c < 3; ++c) {
            S_VECTOR4 rotated;
            QuaternionRotateVector(&rotated, &s->orientation, &unit[c]);
            columns[c] = Of(rotated);
        }
        const float inv[3] = {s->inverseInertia.x, s->inverseInertia.y, s->inverseInertia.z};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                const float* rowR[3] = {&columns[0].x, &columns[1].x, &columns[2].x};
                float sum = 0.0f;
                for (int k = 0; k < 3; ++k) {
                    sum += rowR[k][r] * inv[k] * rowR[k][c];
                }
                body.invInertia[r * 3 + c] = sum;
            }
        }
    }
    for (S_PHYS_JOINT_LINK* link = scene.GetJointListHead(); link != nullptr; link = link->next) {
        BuildJointRows(scene, link->joint);
    }
    for (std::uint32_t i = 0; i < contactCount; ++i) {
        BuildContactRows(scene, contacts[i]);
    }

    const std::size_t floats = static_cast<std::size_t>(scene.m_entityCount) * 6;
    m_firstPass.assign(floats, 0.0f);
    // Warm start: most of last step's joint impulses, applied before the sweeps.
    if (scene.m_warmStart) {
        for (std::size_t j = 0; j < m_rows.size(); ++j) {
            const float stored = m_impulses[j];
            const float c = std::fabs(stored) < kDegenerateSq ? 0.0f : kWarmStartFactor * stored;
            if (c == 0.0f) {
                continue;
            }
            const S_CONSTRAINT_ROW& row = m_rows[j];
            float* va = &m_firstPass[static_cast<std::size_t>(row.bodyIndexA) * 6];
            float* vb = &m_firstPass[static_cast<std::size_t>(row.bodyIndexB) * 6];
            for (int k = 0; k < 6; ++k) {
                va[k] += c * row.invMassJacobian[k];
                vb[k] += c * row.invMassJacobian[6 + k];
            }
        }
    } else {
        std::fill(m_impulses.begin(), m_impulses.end(), 0.0f);
    }
    const std::int32_t iterations = std::max(scene.m_solverIterations, 1);
    for (std::int32_t i = 0; i < iterations; ++i) {
        Sweep(m_firstPass, true);
    }
    m_secondPass = m_firstPass;
    if (!scene.m_singlePass) {
        for (std::int32_t i = 0; i < iterations; ++i) {
            Sweep(m_secondPass, false);
        }
    }
    for (const auto& [joint, first] : m_jointRows) {
        const std::size_t count = joint->m_type == PHYS_JOINT_T2 ? 3 : 6;
        for (std::size_t k = 0; k < count; ++k) {
            joint->m_impulses[k] = m_impulses[first + k];
        }
    }
}

} // namespace qhgl
