// Swing joints: record decoding, the follow point, the pendulum's angle limits, the soft limiter and the
// damped spring in a box.
#include "engine/physics/cloth/swing_joint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "engine/core/math/math.h"

namespace qhgl {
namespace {

S_SWING_JOINT_PARAM Param(u8 kind) {
    S_SWING_JOINT_PARAM p{};
    p.kind = kind;
    p.weight = 0;
    for (float& limit : p.boxLimit) {
        limit = -1.0f;
    }
    p.angleLimitPosY = p.angleLimitNegY = p.angleLimitPosZ = p.angleLimitNegZ = -1.0f;
    return p;
}

// A joint 10 units along the parent's x axis, bound at rest under an identity parent.
CSwingJoint Bound(const S_SWING_JOINT_PARAM& param) {
    CSwingJoint joint;
    joint.InitFromRecord(param);
    S_MATRIX rest = MatrixIdentity();
    rest.r[3] = S_VECTOR4{10.0f, 0.0f, 0.0f, 1.0f};
    joint.BindToPalette(rest, MatrixIdentity());
    return joint;
}

TEST(SwingJointTest, RecordsAreDecodedAndCheckedBeforeUse) {
    u8 bytes[kSwingJointRecordSize] = {};
    bytes[0] = 7;
    bytes[2] = 3;
    const float limit = 45.0f;
    std::memcpy(bytes + 4, &limit, 4);
    bytes[65] = 0xF6; // gravity -10
    bytes[66] = 8;
    bytes[70] = 40;
    S_SWING_JOINT_PARAM p{};
    ASSERT_EQ(ReadSwingJointRecord(bytes, sizeof bytes, &p), ESwingRecordError::None);
    EXPECT_EQ(p.id, 7);
    EXPECT_EQ(p.joint, 3);
    EXPECT_FLOAT_EQ(p.angleLimitPosY, 45.0f);
    EXPECT_EQ(p.gravity, -10);
    EXPECT_EQ(p.kind, 8);
    EXPECT_EQ(p.dampingPercent, 40);

    EXPECT_EQ(ReadSwingJointRecord(bytes, sizeof bytes - 1, &p), ESwingRecordError::Short);
    bytes[66] = 10;
    EXPECT_EQ(ReadSwingJointRecord(bytes, sizeof bytes, &p), ESwingRecordError::BadKind);
    bytes[66] = 1;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(bytes + 56, &nan, 4);
    EXPECT_EQ(ReadSwingJointRecord(bytes, sizeof bytes, &p), ESwingRecordError::BadNumber);
}

TEST(SwingJointTest, FollowPointRisesByTheUpTermWithoutWeight) {
    CSwingJoint joint = Bound(Param(0));
    S_MATRIX m = MatrixIdentity();
    m.r[3] = S_VECTOR4{10.0f, 0.0f, 0.0f, 1.0f};
    joint.Update(1.0f / 60.0f, 1.0f, false, &m, MatrixIdentity()); // seeds the point
    joint.Update(1.0f / 60.0f, 1.0f, false, &m, MatrixIdentity());
    EXPECT_NEAR(m.r[3].y, 0.01f, 1e-6f);
}

TEST(SwingJointTest, PendulumStaysWithinItsAngleLimits) {
    // Gravity pulls the pendulum down (-y); the parent spins about z, flinging it about.
    for (const u8 kind : {u8{1}, u8{2}}) {
        S_SWING_JOINT_PARAM param = Param(kind);
        param.gravity = -10;
        param.weight = 0;
        param.angleLimitPosY = 20.0f;
        param.angleLimitNegY = 30.0f;
        param.angleLimitPosZ = 15.0f;
        param.angleLimitNegZ = 25.0f;
        CSwingJoint joint = Bound(param);
        float worstNegY = 0.0f;
        for (int frame = 0; frame < 600; ++frame) {
            const S_MATRIX identity = MatrixIdentity();
            S_MATRIX parent;
            RotateMatrixAboutZ(&parent, &identity, 0.8f * std::sin(static_cast<float>(frame) * 0.05f));
            S_MATRIX m = MatrixMultiply(joint.restLocal, &parent);
            joint.Update(1.0f / 60.0f, 1.0f, false, &m, parent);
            // The joint's offset in the parent's frame: its angles from the parent's x axis.
            const S_MATRIX inverse = [&] {
                S_MATRIX out;
                MatrixInverseRigid(&out, &parent);
                return out;
            }();
            const S_VECTOR4 local = Vector4Transform(m.r[3], &inverse);
            const float angleY = std::atan2(local.y, local.x) / (std::numbers::pi_v<float> / 180.0f);
            const float angleZ = std::atan2(local.z, local.x) / (std::numbers::pi_v<float> / 180.0f);
            EXPECT_LE(angleY, 20.0f + 0.05f) << int(kind) << " frame " << frame;
            EXPECT_GE(angleY, -30.0f - 0.05f) << int(kind) << " frame " << frame;
            EXPECT_LE(angleZ, 15.0f + 0.05f);
            EXPECT_GE(angleZ, -25.0f - 0.05f);
            EXPECT_NEAR(Vector3Length(local), 10.0f, 1e-3f);
            worstNegY = std::min(worstNegY, angleY);
        }
        // Gravity took it onto the lower limit.
        EXPECT_LT(worstNegY, -29.0f) << int(kind);
    }
}

TEST(SwingJointTest, PendulumWithMismatchedLimitPairsDoesNotMove) {
    S_SWING_JOINT_PARAM param = Param(1);
    param.gravity = -10;
    param.angleLimitPosY = param.angleLimitNegY = 100.0f;
    param.angleLimitPosZ = param.angleLimitNegZ = 10.0f;
    CSwingJoint joint = Bound(param);
    for (int frame = 0; frame < 5; ++frame) {
        S_MATRIX m = joint.restLocal;
        joint.Update(1.0f / 60.0f, 1.0f, false, &m, MatrixIdentity());
        EXPECT_FLOAT_EQ(m.r[3].x, 10.0f);
        EXPECT_FLOAT_EQ(m.r[3].y, 0.0f);
    }
}

TEST(SwingJointTest, SoftLimiterTakesHalfTheLimitAndCapsItsCounter) {
    CSwingMotion motion;
    motion.SetParam(Param(2));
    motion.angleLimitPosY = 40.0f;
    float x = 1.0f, y = 1.0f, z = 0.0f; // 45 degrees towards +y
    motion.LimitAngles(&x, &y, &z, std::sqrt(2.0f));
    EXPECT_NEAR(std::atan2(y, x), 40.0f * std::numbers::pi_v<float> / 180.0f, 1e-5f);

    motion.softness = 2;
    motion.limitAngleY = 0.0f;
    x = 1.0f, y = 1.0f, z = 0.0f;
    motion.contactCounter = 100.0f;
    motion.LimitAngles(&x, &y, &z, std::sqrt(2.0f));
    EXPECT_NEAR(std::atan2(y, x), 20.0f * std::numbers::pi_v<float> / 180.0f, 1e-5f);
    EXPECT_LE(motion.contactCounter, 10.0f);
}

TEST(SwingJointTest, SpringInBoxHoldsTheBoxAndFullDampingStops) {
    S_SWING_JOINT_PARAM param = Param(8);
    param.gravity = -100;
    param.weight = 1;
    param.dampingPercent = 100;
    param.boxLimit[3] = 5.0f; // at most 5 hundredths of the force scale (5 units) downwards
    CSwingJoint joint = Bound(param);
    S_MATRIX m = joint.restLocal;
    joint.Update(1.0f / 60.0f, 1.0f, false, &m, MatrixIdentity()); // seeds the state
    for (int frame = 0; frame < 120; ++frame) {
        m = joint.restLocal;
        joint.Update(1.0f / 60.0f, 1.0f, false, &m, MatrixIdentity());
        EXPECT_GE(m.r[3].y, -5.0f - 1e-4f);
        EXPECT_FLOAT_EQ(Vector3Length(joint.velocity), 0.0f);
    }
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

TEST(SwingJointTest, AimingTipTurnsTheJointWithinItsLimits) {
    for (const u8 kind : {u8{4}, u8{7}}) {
        S_SWING_JOINT_PARAM param = Param(kind);
        param.gravity = -10;
        param.weight = 1;
        param.dampingPercent = 20;
        param.angleLimitNegY = 30.0f;
        CSwingJoint joint = Bound(param);
        S_MATRIX m = joint.restLocal;
        for (int frame = 0; frame < 240; ++frame) {
            m = joint.restLocal;
            joint.Update(1.0f / 60.0f, 1.0f, false, &m, MatrixIdentity());
            // The joint stays at its rest place and turns; its x axis tilts down by at most the limit.
            EXPECT_FLOAT_EQ(m.r[3].x, 10.0f);
            const float tilt = std::atan2(-m.r[0].y, m.r[0].x) / (std::numbers::pi_v<float> / 180.0f);
            EXPECT_LE(tilt, 30.0f + 0.05f) << int(kind) << " frame " << frame;
            EXPECT_NEAR(Vector3Length(m.r[0]), 1.0f, 1e-4f);
        }
        const float tilt = std::atan2(-m.r[0].y, m.r[0].x) / (std::numbers::pi_v<float> / 180.0f);
        EXPECT_GT(tilt, 5.0f) << int(kind); // gravity did turn it down
    }
}

} // namespace
} // namespace qhgl
