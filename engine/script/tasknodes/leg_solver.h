// The full-body IK controller's leg solver: reads two poses of a seven-joint leg rig, works out each joint's
// turn between them, places the feet and aims the legs, and produces the per-frame gait pose of a step.
// The joint layout and the tuning values are written in docs/task-nodes.md ("Leg solver").
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"

namespace wexo {

// A pose the leg solver reads: model-space joint positions and rotations. False for an unknown joint.
class IGaitPose {
public:
    virtual bool GetJointPosition(std::int32_t joint, qhgl::S_VECTOR4* out) const = 0;
    virtual bool GetJointRotation(std::int32_t joint, qhgl::S_QUATERNION* out) const = 0;

protected:
    ~IGaitPose() = default;
};

// Joint slots of a solve, in the request's order.
enum E_LEG_JOINT : std::uint32_t {
    LEG_JOINT_LEFT_FOOT = 0,  // chain end of the left leg
    LEG_JOINT_RIGHT_FOOT = 1, // chain end of the right leg
    LEG_JOINT_PELVIS = 2,
    LEG_JOINT_LEFT_THIGH = 3,
    LEG_JOINT_RIGHT_THIGH = 4,
    LEG_JOINT_LEFT_KNEE = 5,
    LEG_JOINT_RIGHT_KNEE = 6, // its facing test decides the side for the others
    LEG_JOINT_COUNT = 7,
};

// Tuning values of a request (see the docs for their use).
enum E_LEG_TUNING : std::uint32_t {
    LEG_TUNING_LENGTH = 0,    // leg length L: scales the turn bounds, the lift and the pelvis offset
    LEG_TUNING_SHAPE = 1,     // S: shifts the knees' turn bounds
    LEG_TUNING_WIDTH = 2,     // sigma of the turn easing
    LEG_TUNING_GAIN = 3,      // first damping gain of applied rotations
    LEG_TUNING_STIFFNESS = 4, // second damping gain, clamped to [1, 3]
    LEG_TUNING_COUNT = 5,
};

struct S_LEG_SOLVE_REQUEST {
    const IGaitPose* current = nullptr;
    const IGaitPose* previous = nullptr;
    std::int32_t joints[LEG_JOINT_COUNT] = {};
    float tuning[LEG_TUNING_COUNT] = {1.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    float weight = 1.0f;      // clamped to [0, 1]
    std::uint32_t mode = 0;   // 0: left side, 1: right side, 2: the facing test decides and ends turn halfway
    float blendWeight = 0.0f; // blended solve: share of `angle` in the base rotation, clamped to [0, 1]
    float angle = 0.0f;       // blended solve: turn about the vertical axis (radians)
    float reachFactor = 0.5f; // split of the reach between the legs (0.5 when not above 0.1)
    float legWeights[2] = {1.0f, 1.0f}; // share of the way from the mid-point to the current foot
    float groundHeight = 0.0f;
};

// One joint's turn from the previous pose to the current one (axis unit, angle in [0, 2 pi)).
struct S_LEG_JOINT_TURN {
    qhgl::S_VECTOR4 axis{0.0f, 1.0f, 0.0f, 0.0f};
    float angle = 0.0f;
    float weight = 1.0f; // thighs only: how far the non-blended gait keeps the current rotation
    bool facingPassed = false;
};

// A leg's aim handed to the IK controller.
struct S_LEG_GOAL {
    qhgl::S_VECTOR4 target{};
    qhgl::S_VECTOR4 direction{};
    float gain = 0.0f;
};

// The gait pose of one frame: a rotation per joint slot with the damping gains it is applied with, the
// swinging foot's position and the pelvis offset.
struct S_GAIT_POSE {
    qhgl::S_QUATERNION rotations[LEG_JOINT_COUNT] = {};
    float gains[2] = {};
    qhgl::S_VECTOR4 swingFoot{};
    qhgl::S_VECTOR4 pelvisOffset{};
    float progress = 0.0f;
};

class CLegSolver {
public:
    static constexpr float kStanceFraction = 0.4f;
    static constexpr float kLiftHeight = 0.08f; // swing arc lift, in leg lengths
    static constexpr float kEaseStart = -0.12f;
    static constexpr float kEaseEnd = 0.12f;

    // Settings copied from the request; joint turns, foot placement and chain-end rotations; then FinishLegs.
    // False when a pose or a joint is missing.
    bool SolveLegs(const S_LEG_SOLVE_REQUEST& request);
    // As SolveLegs with a base turn about the vertical axis: mode 2 turns the feet by half the angle before
    // placing them; other modes refuse angles above a quarter turn.
    bool SolveLegsBlended(const S_LEG_SOLVE_REQUEST& request);
    // Aims both legs (blend mode 1: at the placed feet; else from the feet's mid-points by the reach split).
    void FinishLegs(const S_LEG_SOLVE_REQUEST& request);
    // The gait pose at the current step progress (`m_stepProgress`, 0 to 1; the swinging foot `m_swingSide`).
    // It reads the last solve's poses again, so they must still be alive.
    void ComputeGaitPose(S_GAIT_POSE* output);

    // Inputs of the gait pose.
    float m_stepProgress = 0.0f;
    std::uint32_t m_swingSide = 0;
    float m_pelvisLift = 0.0f; // the sequencer's pelvis offset, in leg lengths
    bool m_gaussianEasing = true;
    bool m_arcPath = true;

    // Results of the last solve.
    bool m_blended = false;
    std::uint32_t m_blendMode = 1;
    std::uint8_t m_side = 0;
    bool m_linesCross = false;
    qhgl::S_VECTOR4 m_bisectingNormal{};
    S_LEG_JOINT_TURN m_turns[LEG_JOINT_COUNT];
    qhgl::S_VECTOR4 m_feet[2] = {};         // placed feet
    qhgl::S_VECTOR4 m_previousFeet[2] = {}; // feet in the previous pose
    qhgl::S_QUATERNION m_chainEnds[2] = {};
    qhgl::S_QUATERNION m_baseRotation{0.0f, 0.0f, 0.0f, 1.0f};
    S_LEG_GOAL m_goals[2];

private:
    bool Solve(const S_LEG_SOLVE_REQUEST& request, bool blended);
    float EaseProgress();

    S_LEG_SOLVE_REQUEST m_request;
};

// The full-body IK controller that applies a gait pose and the leg goals to its model. False when nothing was
// applied.
class IFullBodyIkController {
public:
    virtual bool ApplyGait(const S_GAIT_POSE& pose, const S_LEG_GOAL (&goals)[2]) = 0;

protected:
    ~IFullBodyIkController() = default;
};

// The controller in use while no full-body IK controller exists: applies nothing.
IFullBodyIkController* GetNullFullBodyIkController();

} // namespace wexo
