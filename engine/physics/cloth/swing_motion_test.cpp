// The wind, noise and outside force of the swing motion kinds, and the spring in a box with an aiming tip.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/math/math.h"
#include "engine/physics/cloth/swing_joint.h"

namespace qhgl {
namespace {

S_SWING_JOINT_PARAM Param(u8 kind) {
    S_SWING_JOINT_PARAM p{};
    p.kind = kind;
    for (float& limit : p.boxLimit) {
        limit = -1.0f;
    }
    p.angleLimitPosY = p.angleLimitNegY = p.angleLimitPosZ = p.angleLimitNegZ = -1.0f;
    return p;
}

CSwingJoint Bound(const S_SWING_JOINT_PARAM& param) {
    CSwingJoint joint;
    joint.InitFromRecord(param);
    S_MATRIX rest = MatrixIdentity();
    rest.r[3] = S_VECTOR4{10.0f, 0.0f, 0.0f, 1.0f};
    joint.BindToPalette(rest, MatrixIdentity());
    return joint;
}

// A ring whose entry i blows (i, 0, 0).
std::vector<S_VECTOR4> CountingRing() {
    std::vector<S_VECTOR4> ring(600);
    for (size_t i = 0; i < ring.size(); ++i) {
        ring[i] = S_VECTOR4{static_cast<float>(i), 0.0f, 0.0f, 0.0f};
    }
    return ring;
}

TEST(SwingMotionTest, WindIsReadDelayedFromTheRing) {
    const std::vector<S_VECTOR4> ring = CountingRing();
    const S_VECTOR4 still{};
    struct S_CASE {
        float delay;
        float dt;
        float expected; // -1: no entry
    };
    const S_CASE cases[] = {
        {5.0f, 2.0f / 60.0f, 597.0f}, // read index 2 after two frames, five behind
        {0.0f, 0.05f, 3.0f},          // 0.051 x 60 = 3 frames
        {599.0f, 1.0f / 60.0f, 2.0f}, {600.0f, 1.0f / 60.0f, -1.0f}, // a lag the ring cannot hold
        {-3.0f, 1.0f / 60.0f, -1.0f},
    };
    for (const S_CASE& c : cases) {
        S_SWING_JOINT_PARAM param = Param(3);
        param.delay = c.delay;
        CSwingMotion motion;
        motion.SetParam(param);
        motion.SetWindSource(ring.data(), 600, 100.0f);
        motion.AdvanceWind(c.dt, still);
        if (c.expected < 0.0f) {
            EXPECT_EQ(motion.windEntry, nullptr) << c.delay;
        } else {
            ASSERT_NE(motion.windEntry, nullptr) << c.delay;
            EXPECT_EQ(motion.windEntry->x, c.expected) << c.delay;
        }
    }
}

TEST(SwingMotionTest, NoiseMovesThePhaseAndTheWeightOnlyWhenOn) {
    const S_VECTOR4 still{};
    CSwingMotion motion;
    S_SWING_JOINT_PARAM param = Param(3);
    motion.SetParam(param);
    motion.noiseSeed = 0.3f;
    motion.AdvanceWind(1.0f / 60.0f, still);
    EXPECT_EQ(motion.noisePhase, 0);
    EXPECT_EQ(motion.ApplyNoiseToWeight(4.0f, 1.0f / 60.0f, still), 4.0f);

    param.noiseSpeed = 1000.5f;
    motion.SetParam(param);
    motion.noisePhase = 255500;
    motion.AdvanceWind(1.0f / 60.0f, still);
    EXPECT_EQ(motion.noisePhase, 500); // + 1000, wrapped at 256000
    const float w = motion.ApplyNoiseToWeight(4.0f, 1.0f / 60.0f, still);
    EXPECT_NE(w, 4.0f);
    EXPECT_LE(std::fabs(w / 4.0f - 1.0f), 1.5f);

    // With the wind-strength mode and no motion or wind, the noise has nothing to scale.
    param.windMode = 1;
    motion.SetParam(param);
    EXPECT_EQ(motion.ApplyNoiseToWeight(4.0f, 1.0f / 60.0f, still), 4.0f);
}

TEST(SwingMotionTest, WindAndTheForceCallbackCarryThePosition) {
    const std::vector<S_VECTOR4> ring(600, S_VECTOR4{1.0f, 0.0f, 0.0f, 0.0f});
    S_SWING_JOINT_PARAM param = Param(3);
    param.windAttenuation = 0.25f;
    CSwingMotion motion;
    motion.SetParam(param);
    S_VECTOR4 p{0.0f, 0.0f, 0.0f, 1.0f};
    motion.ApplyExternalForce(&p, 0.1f);
    EXPECT_EQ(p.x, 0.0f); // no ring yet

    motion.SetWindSource(ring.data(), 600, 100.0f);
    motion.AdvanceWind(0.1f, S_VECTOR4{});
    int calls = 0;
    motion.StoreForceCallback(
        [](void* user, const S_VECTOR4& at, float out[3]) {
            ++*static_cast<int*>(user);
            out[1] = 10.0f + at.x; // sees the position after the wind
        },
        &calls);
    motion.ApplyExternalForce(&p, 0.1f);
    EXPECT_FLOAT_EQ(p.x, -7.5f); // 100 x 1 x 0.75 x 0.1 against the wind
    EXPECT_FLOAT_EQ(p.y, 0.25f); // (10 - 7.5) x 0.1
    EXPECT_EQ(calls, 1);
}

TEST(SwingMotionTest, SpringInABoxDriftsDownwind) {
    const std::vector<S_VECTOR4> ring(600, S_VECTOR4{0.0f, 0.0f, 0.1f, 0.0f});
    for (const bool windy : {false, true}) {
        S_SWING_JOINT_PARAM param = Param(3);
        param.weight = 1;
        CSwingJoint joint = Bound(param);
        if (windy) {
            joint.motion.SetWindSource(ring.data(), 600, 100.0f);
        }
        S_MATRIX m = joint.restLocal;
        for (int frame = 0; frame < 30; ++frame) {
            m = joint.restLocal;
            joint.Update(1.0f / 60.0f, 1.0f, false, &m, MatrixIdentity());
        }
        if (windy) {
            EXPECT_LT(m.r[3].z, -0.01f);
        } else {
            EXPECT_EQ(m.r[3].z, 0.0f);
        }
    }
}

TEST(SwingMotionTest, SpringInABoxWithATipSagsInTheBoxAndAims) {
    for (const u8 kind : {u8{6}, u8{9}}) {
        S_SWING_JOINT_PARAM param = Param(kind);
        param.gravity = -100;
        param.weight = 1;
        param.tipWeight = 1;
        param.dampingPercent = 20;
        param.boxLimit[3] = 5.0f; // 5 units down at most
        param.angleLimitNegY = 30.0f;
        CSwingJoint joint = Bound(param);
        S_MATRIX m = joint.restLocal;
        joint.Update(1.0f / 60.0f, 1.0f, false, &m, MatrixIdentity());
        // The first update after a reset only seeds the state.
        EXPECT_EQ(m.r[3].x, 10.0f);
        EXPECT_EQ(m.r[0].x, 1.0f);
        for (int frame = 0; frame < 240; ++frame) {
            m = joint.restLocal;
            joint.Update(1.0f / 60.0f, 1.0f, false, &m, MatrixIdentity());
            ASSERT_TRUE(std::isfinite(m.r[3].y));
            EXPECT_GE(m.r[3].y, -5.0f - 1e-4f) << int(kind);
            EXPECT_NEAR(Vector3Length(m.r[0]), 1.0f, 1e-4f);
            const float tilt = std::atan2(-m.r[0].y, m.r[0].x) / (std::numbers::pi_v<float> / 180.0f);
            EXPECT_LE(tilt, 30.0f + 0.05f) << int(kind) << " frame " << frame;
        }
        EXPECT_LT(m.r[3].y, -1.0f) << int(kind);       // the base sagged
        EXPECT_EQ(m.r[3].y, joint.previousPosition.y); // the matrix carries the simulated base
    }
}

} // namespace
} // namespace qhgl
