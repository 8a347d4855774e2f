// The leg solver: joint turns between two poses, foot placement, leg goals and the gait pose of a step.
#include "engine/script/tasknodes/leg_solver.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/quaternion.h"
#include "engine/core/math/scalar.h"
#include "engine/script/tasknodes/gait_stepping.h"

namespace wexo {

namespace {

using qhgl::S_QUATERNION;
using qhgl::S_VECTOR4;

constexpr float kTolerance = 0.000011920929f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kQuarterTurn = 1.5707964f;

S_VECTOR4 Add(const S_VECTOR4& a, const S_VECTOR4& b) {
    return S_VECTOR4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
S_VECTOR4 Sub(const S_VECTOR4& a, const S_VECTOR4& b) {
    return S_VECTOR4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
S_VECTOR4 Scale(const S_VECTOR4& a, float s) {
    return S_VECTOR4{a.x * s, a.y * s, a.z * s, a.w * s};
}
S_VECTOR4 Flat(const S_VECTOR4& a) {
    return S_VECTOR4{a.x, 0.0f, a.z, a.w};
}
S_VECTOR4 Unit3(const S_VECTOR4& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > kTolerance ? S_VECTOR4{v.x / length, v.y / length, v.z / length, 0.0f}
                               : S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
}

S_QUATERNION Turn(const S_VECTOR4& axis, float angle) {
    S_QUATERNION q;
    qhgl::QuaternionFromAxisAngle(&q, &axis, angle);
    return q;
}
S_QUATERNION Mul(const S_QUATERNION& p, const S_QUATERNION& q) {
    S_QUATERNION out;
    qhgl::QuaternionMultiply(&out, &p, &q);
    return out;
}
S_QUATERNION Slerp(const S_QUATERNION& p, const S_QUATERNION& q, float t) {
    S_QUATERNION out;
    qhgl::QuaternionSlerp(&out, &p, &q, t);
    qhgl::QuaternionNormalize(&out, &out);
    return out;
}

// The turn taking `previous` to `current` (current = turn x previous), its axis pointing up when `upward`
// and down otherwise (the same turn written the other way round: reversed axis, 2 pi - angle).
S_LEG_JOINT_TURN TurnBetween(const S_QUATERNION& previous, const S_QUATERNION& current, bool upward) {
    S_QUATERNION inverse;
    qhgl::QuaternionConjugate(&inverse, &previous);
    S_QUATERNION delta = Mul(current, inverse);
    qhgl::QuaternionNormalize(&delta, &delta);
    if (delta.w < 0.0f) {
        delta = S_QUATERNION{-delta.x, -delta.y, -delta.z, -delta.w};
    }
    S_LEG_JOINT_TURN turn;
    qhgl::QuaternionToAxisAngle(&delta, &turn.axis, &turn.angle);
    if (turn.angle == 0.0f) {
        turn.axis = S_VECTOR4{0.0f, upward ? 1.0f : -1.0f, 0.0f, 0.0f};
        return turn;
    }
    if (upward ? turn.axis.y < 0.0f : turn.axis.y > 0.0f) {
        turn.axis = S_VECTOR4{-turn.axis.x, -turn.axis.y, -turn.axis.z, 0.0f};
        turn.angle = kTwoPi - turn.angle;
    }
    return turn;
}

// Turns p about the vertical axis through `centre`.
S_VECTOR4 TurnAboutVertical(const S_VECTOR4& p, const S_VECTOR4& centre, float angle) {
    const S_QUATERNION q = Turn(S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f}, angle);
    S_VECTOR4 offset = Sub(p, centre);
    qhgl::QuaternionRotateVector(&offset, &q, &offset);
    return Add(centre, offset);
}

class CNullFullBodyIkController final : public IFullBodyIkController {
public:
    bool ApplyGait(const S_GAIT_POSE&, const S_LEG_GOAL (&)[2]) override { return false; }
};

} // namespace

bool CLegSolver::SolveLegs(const S_LEG_SOLVE_REQUEST& request) {
    return Solve(request, false);
}

bool CLegSolver::SolveLegsBlended(const S_LEG_SOLVE_REQUEST& request) {
    return Solve(request, true);
}

bool CLegSolver::Solve(const S_LEG_SOLVE_REQUEST& request, bool blended) {
    m_request = request;
    m_request.tuning[LEG_TUNING_STIFFNESS] = std::clamp(m_request.tuning[LEG_TUNING_STIFFNESS], 1.0f, 3.0f);
    m_request.weight = std::clamp(m_request.weight, 0.0f, 1.0f);
    m_request.blendWeight = std::clamp(m_request.blendWeight, 0.0f, 1.0f);
    const IGaitPose* current = request.current;
    const IGaitPose* previous = request.previous;
    if (current == nullptr || previous == nullptr) {
        return false;
    }
    if (blended && request.mode != 2 && request.angle > kQuarterTurn) {
        return false;
    }
    S_VECTOR4 positions[2][LEG_JOINT_COUNT];
    S_QUATERNION rotations[2][LEG_JOINT_COUNT];
    for (std::uint32_t slot = 0; slot < LEG_JOINT_COUNT; ++slot) {
        const std::int32_t joint = request.joints[slot];
        if (!current->GetJointPosition(joint, &positions[0][slot]) ||
            !previous->GetJointPosition(joint, &positions[1][slot]) ||
            !current->GetJointRotation(joint, &rotations[0][slot]) ||
            !previous->GetJointRotation(joint, &rotations[1][slot])) {
            return false;
        }
    }
    m_blended = blended;
    m_blendMode = request.mode == 2 ? 2 : 1;
    m_baseRotation = blended ? Turn(S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f}, m_request.blendWeight * request.angle)
                             : qhgl::QuaternionIdentity();

    // The leg lines run from each foot's previous position to its current one.
    const S_VECTOR4& left0 = positions[1][LEG_JOINT_LEFT_FOOT];
    const S_VECTOR4& left1 = positions[0][LEG_JOINT_LEFT_FOOT];
    const S_VECTOR4& right0 = positions[1][LEG_JOINT_RIGHT_FOOT];
    const S_VECTOR4& right1 = positions[0][LEG_JOINT_RIGHT_FOOT];
    S_VECTOR4 crossing;
    m_linesCross = SegmentClosestApproach(Flat(left0), Flat(left1), Flat(right0), Flat(right1), &crossing);
    m_bisectingNormal = BisectingNormal(left0, left1, right0, right1);

    // The right knee's facing (its forward axis in the horizontal plane against the bisecting normal)
    // decides the axis direction of the knees and the pelvis.
    S_VECTOR4 facing{0.0f, 0.0f, 1.0f, 0.0f};
    qhgl::QuaternionRotateVector(&facing, &rotations[0][LEG_JOINT_RIGHT_KNEE], &facing);
    facing = Unit3(Flat(facing));
    const bool facingPassed = facing.x * m_bisectingNormal.x + facing.z * m_bisectingNormal.z > 0.0f;
    for (const std::uint32_t slot : {LEG_JOINT_RIGHT_KNEE, LEG_JOINT_LEFT_KNEE, LEG_JOINT_PELVIS}) {
        m_turns[slot] = TurnBetween(rotations[1][slot], rotations[0][slot], m_linesCross || facingPassed);
        m_turns[slot].facingPassed = facingPassed;
    }
    for (const std::uint32_t slot : {LEG_JOINT_LEFT_THIGH, LEG_JOINT_RIGHT_THIGH}) {
        m_turns[slot] = TurnBetween(rotations[1][slot], rotations[0][slot], m_linesCross);
        m_turns[slot].weight =
            std::fabs(m_turns[slot].axis.y) >= 0.5f && m_turns[slot].angle <= kPi ? 0.4f : 1.0f;
    }
    for (const std::uint32_t slot : {LEG_JOINT_LEFT_FOOT, LEG_JOINT_RIGHT_FOOT}) {
        m_turns[slot] = TurnBetween(rotations[1][slot], rotations[0][slot], m_linesCross);
    }

    // Feet: a foot that crosses the other leg's line is stepped back out by the lift distance.
    m_side = request.mode == 0 ? 1 : request.mode == 1 ? 0 : static_cast<std::uint8_t>(facingPassed);
    const float length = m_request.tuning[LEG_TUNING_LENGTH];
    S_VECTOR4 feet[2] = {left1, right1};
    if (blended && request.mode == 2) {
        for (S_VECTOR4& foot : feet) {
            foot = TurnAboutVertical(foot, positions[0][LEG_JOINT_PELVIS], 0.5f * request.angle);
        }
    }
    const S_VECTOR4 lines[2][2] = {{left0, left1}, {right0, right1}};
    for (std::uint32_t leg = 0; leg < 2; ++leg) {
        const S_VECTOR4* other = lines[1 - leg];
        S_VECTOR4 foot = feet[leg];
        if (IsNearSegmentAwayFromEnds(foot, other[0], other[1], kLiftHeight * length, m_side != 0)) {
            const S_VECTOR4 normal = HorizontalNormal(other[0], other[1]);
            const float sign = leg == 0 ? -1.0f : 1.0f;
            foot = StepToward(foot, Add(foot, Scale(normal, sign)), kLiftHeight * length);
        }
        m_feet[leg] = foot;
        m_previousFeet[leg] = lines[leg][0];
    }

    // Chain ends: blend mode 1 keeps their current rotation, mode 2 turns them halfway from the previous one.
    for (std::uint32_t leg = 0; leg < 2; ++leg) {
        const S_LEG_JOINT_TURN& turn = m_turns[leg];
        m_chainEnds[leg] =
            m_blendMode == 1 ? rotations[0][leg] : Mul(Turn(turn.axis, 0.5f * turn.angle), rotations[1][leg]);
    }
    FinishLegs(m_request);
    return true;
}

void CLegSolver::FinishLegs(const S_LEG_SOLVE_REQUEST& request) {
    const float reach = request.reachFactor > 0.1f ? request.reachFactor : 0.5f;
    for (std::uint32_t leg = 0; leg < 2; ++leg) {
        S_VECTOR4 hip{};
        if (request.current == nullptr ||
            !request.current->GetJointPosition(request.joints[LEG_JOINT_LEFT_THIGH + leg], &hip)) {
            hip = m_feet[leg];
        }
        S_LEG_GOAL& goal = m_goals[leg];
        if (m_blendMode == 1) {
            goal.target = m_feet[leg];
            goal.gain = 1.0f;
        } else {
            const S_VECTOR4 mid = Scale(Add(m_previousFeet[leg], m_feet[leg]), 0.5f);
            goal.target = Add(mid, Scale(Sub(m_feet[leg], mid), request.legWeights[leg]));
            goal.gain = leg == 0 ? reach : 1.0f - reach;
        }
        goal.target.y = std::max(goal.target.y, request.groundHeight);
        goal.direction = Unit3(Sub(goal.target, hip));
    }
}

float CLegSolver::EaseProgress() {
    const float sigma = m_request.tuning[LEG_TUNING_WIDTH];
    float x = std::clamp(m_stepProgress, 0.0f, 1.0f);
    if (!m_gaussianEasing) {
        // Stance ramp: still until the stance part has passed, then the easing over the rest.
        if (x <= kStanceFraction) {
            return 0.0f;
        }
        x = (x - kStanceFraction) / (1.0f - kStanceFraction);
    }
    const float end = StepEase(kEaseEnd, kEaseStart, 0.0f, sigma);
    const float value =
        end > 0.0f ? StepEase(kEaseStart + x * (kEaseEnd - kEaseStart), kEaseStart, 0.0f, sigma) / end : x;
    return std::clamp(value, 0.0f, 1.0f);
}

void CLegSolver::ComputeGaitPose(S_GAIT_POSE* output) {
    const float p = EaseProgress();
    const float length = m_request.tuning[LEG_TUNING_LENGTH];
    const float shape = m_request.tuning[LEG_TUNING_SHAPE];
    const float sigma = m_request.tuning[LEG_TUNING_WIDTH];
    output->progress = p;

    // The swinging foot travels from its previous position to its goal, lifted at the middle; the planted
    // foot stays where it was placed.
    const std::uint32_t swing = m_swingSide & 1u;
    const S_VECTOR4 start = m_previousFeet[swing];
    const S_VECTOR4 end = m_goals[swing].target;
    if (m_arcPath) {
        S_STEP_ARC arc;
        arc.p0 = start;
        arc.p2 = end;
        arc.p1 = Scale(Add(start, end), 0.5f);
        arc.p1.y += kLiftHeight * length;
        arc.w1 = 2.0f;
        output->swingFoot = EvaluateStepArc(&arc, p);
    } else {
        output->swingFoot = Add(start, Scale(Sub(end, start), p));
    }

    // Turn bounds (F, E) per driven joint, in leg lengths.
    const float thighFrom = m_blended ? -0.4f * (shape + 1.0f) : -0.2f;
    const float bounds[LEG_JOINT_COUNT][2] = {
        {0.0f, 0.0f},
        {0.0f, 0.0f},
        {-0.2f, 0.5f},
        {thighFrom, 0.4f},
        {thighFrom, 0.4f},
        {0.1f * shape - 0.4f, 0.4f},
        {0.2f * shape - 0.4f, 0.1f * shape + 0.4f},
    };
    for (std::uint32_t slot = 0; slot < LEG_JOINT_COUNT; ++slot) {
        S_QUATERNION currentRotation = qhgl::QuaternionIdentity();
        S_QUATERNION previousRotation = qhgl::QuaternionIdentity();
        const std::int32_t joint = m_request.joints[slot];
        if (m_request.current != nullptr) {
            m_request.current->GetJointRotation(joint, &currentRotation);
        }
        if (m_request.previous != nullptr) {
            m_request.previous->GetJointRotation(joint, &previousRotation);
        }
        if (slot < LEG_JOINT_PELVIS) {
            output->rotations[slot] = m_chainEnds[slot];
            continue;
        }
        const float from = bounds[slot][0] * length;
        const float to = bounds[slot][1] * length;
        const float whole = qhgl::GaussianIntegral(from, to, 0.0f, sigma);
        const float t = std::fabs(whole) > kTolerance
                            ? qhgl::GaussianIntegral(from, from + p * (to - from), 0.0f, sigma) / whole
                            : p;
        const S_LEG_JOINT_TURN& turn = m_turns[slot];
        S_QUATERNION rotation;
        if (m_blended) {
            rotation = Mul(Mul(Turn(turn.axis, t * turn.angle), m_baseRotation), currentRotation);
            qhgl::QuaternionNormalize(&rotation, &rotation);
        } else {
            // The turn takes the previous rotation to the current one, so both ends of the blend are the
            // previous rotation turned by t of the angle: the joint moves from its previous rotation (t = 0)
            // to its current one (t = 1) and the blend only evens out rounding.
            rotation = Slerp(Mul(Turn(turn.axis, -(1.0f - t) * turn.angle), currentRotation),
                             Mul(Turn(turn.axis, t * turn.angle), previousRotation), t);
            if (slot == LEG_JOINT_LEFT_THIGH || slot == LEG_JOINT_RIGHT_THIGH) {
                rotation = Slerp(rotation, currentRotation, turn.weight);
            }
        }
        output->rotations[slot] = rotation;
    }
    output->gains[0] = m_request.tuning[LEG_TUNING_GAIN];
    output->gains[1] = m_request.tuning[LEG_TUNING_STIFFNESS];
    output->pelvisOffset = S_VECTOR4{0.0f, m_pelvisLift * length, 0.0f, 0.0f};
}

IFullBodyIkController* GetNullFullBodyIkController() {
    static CNullFullBodyIkController controller;
    return &controller;
}

} // namespace wexo
