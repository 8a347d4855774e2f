// The leg solver on a small seven-joint rig: joint turns and their axis directions, thigh weights, foot
// sides, leg goals in both blend modes, the blended solve's limits and the gait pose across a step.
#include "engine/script/tasknodes/leg_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/core/math/quaternion.h"

namespace wexo {
namespace {

using qhgl::S_QUATERNION;
using qhgl::S_VECTOR4;

constexpr float kTwoPi = 6.2831855f;

class CRigPose final : public IGaitPose {
public:
    bool GetJointPosition(std::int32_t joint, S_VECTOR4* out) const override {
        const auto it = m_positions.find(joint);
        if (it == m_positions.end()) {
            return false;
        }
        *out = it->second;
        return true;
    }
    bool GetJointRotation(std::int32_t joint, S_QUATERNION* out) const override {
        const auto it = m_rotations.find(joint);
        if (it == m_rotations.end()) {
            return false;
        }
        *out = it->second;
        return true;
    }
    std::map<std::int32_t, S_VECTOR4> m_positions;
    std::map<std::int32_t, S_QUATERNION> m_rotations;
};

S_QUATERNION Turn(float x, float y, float z, float angle) {
    S_QUATERNION q;
    const S_VECTOR4 axis{x, y, z, 0.0f};
    qhgl::QuaternionFromAxisAngle(&q, &axis, angle);
    return q;
}

float QuaternionDistance(const S_QUATERNION& a, const S_QUATERNION& b) {
    return 1.0f - std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
}

// Joint k of the rig is slot k + 10; both poses stand the legs apart, the current one has the left foot a
// stride ahead.
class LegSolverRig : public ::testing::Test {
protected:
    void SetUp() override {
        const S_VECTOR4 positions[LEG_JOINT_COUNT] = {
            {-0.2f, 0.0f, 0.0f, 1.0f}, {0.2f, 0.0f, 0.1f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f},
            {-0.2f, 1.0f, 0.0f, 1.0f}, {0.2f, 1.0f, 0.0f, 1.0f}, {-0.2f, 0.5f, 0.0f, 1.0f},
            {0.2f, 0.5f, 0.0f, 1.0f},
        };
        for (std::uint32_t slot = 0; slot < LEG_JOINT_COUNT; ++slot) {
            const std::int32_t joint = static_cast<std::int32_t>(slot) + 10;
            m_request.joints[slot] = joint;
            m_previous.m_positions[joint] = positions[slot];
            m_current.m_positions[joint] = positions[slot];
            m_previous.m_rotations[joint] = qhgl::QuaternionIdentity();
            m_current.m_rotations[joint] = qhgl::QuaternionIdentity();
        }
        m_current.m_positions[10].z = 0.3f;
        m_request.current = &m_current;
        m_request.previous = &m_previous;
    }

    CRigPose m_current;
    CRigPose m_previous;
    S_LEG_SOLVE_REQUEST m_request;
    CLegSolver m_solver;
};

TEST_F(LegSolverRig, JointTurnsPointTheirAxisDownUnlessTheLegLinesCross) {
    m_current.m_rotations[12] = Turn(0, 1, 0, 0.5f); // pelvis
    m_current.m_rotations[13] = Turn(0, 1, 0, 0.5f); // left thigh: vertical axis, small angle
    m_current.m_rotations[14] = Turn(1, 0, 0, 0.5f); // right thigh: horizontal axis
    ASSERT_TRUE(m_solver.SolveLegs(m_request));
    EXPECT_FALSE(m_solver.m_linesCross);
    const S_LEG_JOINT_TURN& pelvis = m_solver.m_turns[LEG_JOINT_PELVIS];
    EXPECT_NEAR(pelvis.axis.y, -1.0f, 1e-5f);
    EXPECT_NEAR(pelvis.angle, kTwoPi - 0.5f, 1e-4f);
    // Written downward the thigh's turn exceeds half a turn: full weight.
    EXPECT_FLOAT_EQ(m_solver.m_turns[LEG_JOINT_LEFT_THIGH].weight, 1.0f);
    EXPECT_FLOAT_EQ(m_solver.m_turns[LEG_JOINT_RIGHT_THIGH].weight, 1.0f);

    // Feet whose paths cross: the axes point up and the vertical thigh turn keeps its small angle.
    m_previous.m_positions[10] = S_VECTOR4{0.3f, 0.0f, 0.0f, 1.0f};
    m_current.m_positions[10] = S_VECTOR4{-0.3f, 0.0f, 0.4f, 1.0f};
    m_previous.m_positions[11] = S_VECTOR4{-0.3f, 0.0f, 0.0f, 1.0f};
    m_current.m_positions[11] = S_VECTOR4{0.3f, 0.0f, 0.4f, 1.0f};
    ASSERT_TRUE(m_solver.SolveLegs(m_request));
    EXPECT_TRUE(m_solver.m_linesCross);
    EXPECT_NEAR(m_solver.m_turns[LEG_JOINT_PELVIS].axis.y, 1.0f, 1e-5f);
    EXPECT_NEAR(m_solver.m_turns[LEG_JOINT_PELVIS].angle, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(m_solver.m_turns[LEG_JOINT_LEFT_THIGH].weight, 0.4f);
    EXPECT_FLOAT_EQ(m_solver.m_turns[LEG_JOINT_RIGHT_THIGH].weight, 1.0f);
}

TEST_F(LegSolverRig, ModesChooseTheSideAndTheGoals) {
    // Mode 2's side comes from the facing test.
    const struct {
        std::uint32_t mode;
        std::uint8_t side;
        std::uint32_t blendMode;
    } cases[] = {{0, 1, 1}, {1, 0, 1}, {2, 0, 2}};
    m_request.groundHeight = 0.05f;
    m_request.reachFactor = 0.05f; // not above 0.1: an even split
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        m_request.mode = c.mode;
        ASSERT_TRUE(m_solver.SolveLegs(m_request));
        if (c.mode != 2) {
            EXPECT_EQ(m_solver.m_side, c.side);
        } else {
            EXPECT_EQ(m_solver.m_side, m_solver.m_turns[LEG_JOINT_RIGHT_KNEE].facingPassed ? 1 : 0);
        }
        EXPECT_EQ(m_solver.m_blendMode, c.blendMode);
        const S_LEG_GOAL& left = m_solver.m_goals[0];
        // Targets never sink below the ground; directions are unit vectors from the hip.
        EXPECT_FLOAT_EQ(left.target.y, 0.05f);
        EXPECT_NEAR(std::sqrt(left.direction.x * left.direction.x + left.direction.y * left.direction.y +
                              left.direction.z * left.direction.z),
                    1.0f, 1e-5f);
        if (c.blendMode == 1) {
            EXPECT_FLOAT_EQ(left.target.z, 0.3f);
            EXPECT_FLOAT_EQ(left.gain, 1.0f);
            EXPECT_FLOAT_EQ(m_solver.m_goals[1].gain, 1.0f);
        } else {
            // From the mid-point toward the current foot by the leg weight (1): the current foot.
            EXPECT_FLOAT_EQ(left.target.z, 0.3f);
            EXPECT_FLOAT_EQ(left.gain, 0.5f);
            EXPECT_FLOAT_EQ(m_solver.m_goals[1].gain, 0.5f);
        }
    }
    m_request.mode = 2;
    m_request.legWeights[0] = 0.0f;
    m_request.reachFactor = 0.8f;
    ASSERT_TRUE(m_solver.SolveLegs(m_request));
    EXPECT_FLOAT_EQ(m_solver.m_goals[0].target.z, 0.15f);
    EXPECT_FLOAT_EQ(m_solver.m_goals[0].gain, 0.8f);
    EXPECT_NEAR(m_solver.m_goals[1].gain, 0.2f, 1e-6f);
}

TEST_F(LegSolverRig, MissingPosesOrJointsAndWideBlendedTurnsFail) {
    S_LEG_SOLVE_REQUEST request = m_request;
    request.previous = nullptr;
    EXPECT_FALSE(m_solver.SolveLegs(request));
    request = m_request;
    request.joints[LEG_JOINT_RIGHT_KNEE] = 99;
    EXPECT_FALSE(m_solver.SolveLegs(request));

    request = m_request;
    request.mode = 0;
    request.angle = 1.6f;
    EXPECT_FALSE(m_solver.SolveLegsBlended(request));
    request.angle = 1.5f;
    EXPECT_TRUE(m_solver.SolveLegsBlended(request));
    // Mode 2 takes any angle and turns the feet by half of it about the pelvis before placing them.
    request.mode = 2;
    request.angle = 3.1415927f;
    ASSERT_TRUE(m_solver.SolveLegsBlended(request));
    EXPECT_NEAR(m_solver.m_feet[0].x, 0.3f, 1e-5f); // (-0.2, 0.3) turned a quarter about the vertical
    EXPECT_NEAR(m_solver.m_feet[0].z, 0.2f, 1e-5f);
}

TEST_F(LegSolverRig, GaitPoseRunsFromThePreviousPoseToTheCurrentOne) {
    const S_QUATERNION turned = Turn(0, 0, 1, 0.6f);
    for (const std::int32_t joint : {12, 13, 14, 15, 16}) {
        m_current.m_rotations[joint] = turned;
    }
    m_request.tuning[LEG_TUNING_LENGTH] = 1.0f;
    m_request.tuning[LEG_TUNING_WIDTH] = 0.3f;
    m_request.tuning[LEG_TUNING_STIFFNESS] = 7.0f;
    ASSERT_TRUE(m_solver.SolveLegs(m_request));
    for (const bool gaussian : {true, false}) {
        SCOPED_TRACE(gaussian);
        m_solver.m_gaussianEasing = gaussian;
        S_GAIT_POSE pose;
        float last = -1.0f;
        for (const float progress : {0.0f, 0.2f, 0.5f, 0.8f, 1.0f}) {
            m_solver.m_stepProgress = progress;
            m_solver.ComputeGaitPose(&pose);
            EXPECT_GE(pose.progress, last);
            last = pose.progress;
            if (progress == 0.0f || (!gaussian && progress <= CLegSolver::kStanceFraction)) {
                EXPECT_FLOAT_EQ(pose.progress, 0.0f);
                EXPECT_LT(QuaternionDistance(pose.rotations[LEG_JOINT_PELVIS], qhgl::QuaternionIdentity()),
                          1e-5f);
                EXPECT_NEAR(pose.swingFoot.z, 0.0f, 1e-5f);
            }
        }
        EXPECT_FLOAT_EQ(pose.progress, 1.0f);
        // At the end of the step every driven joint has reached its current rotation and the swinging (left)
        // foot its goal.
        for (std::uint32_t slot = LEG_JOINT_PELVIS; slot < LEG_JOINT_COUNT; ++slot) {
            EXPECT_LT(QuaternionDistance(pose.rotations[slot], turned), 1e-4f) << slot;
        }
        EXPECT_NEAR(pose.swingFoot.z, 0.3f, 1e-5f);
        EXPECT_FLOAT_EQ(pose.gains[1], 3.0f); // the second gain is clamped
    }
    // Half-way the swinging foot is lifted off the straight path; without the arc it is not.
    S_GAIT_POSE arc;
    S_GAIT_POSE line;
    m_solver.m_gaussianEasing = true;
    m_solver.m_stepProgress = 0.5f;
    m_solver.ComputeGaitPose(&arc);
    m_solver.m_arcPath = false;
    m_solver.ComputeGaitPose(&line);
    EXPECT_GT(arc.swingFoot.y, 0.01f);
    EXPECT_FLOAT_EQ(line.swingFoot.y, 0.0f);
}

TEST(LegSolver, WithoutAControllerNothingIsApplied) {
    const S_GAIT_POSE pose;
    const S_LEG_GOAL goals[2];
    EXPECT_FALSE(GetNullFullBodyIkController()->ApplyGait(pose, goals));
}

} // namespace
} // namespace wexo
