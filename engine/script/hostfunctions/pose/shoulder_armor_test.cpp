// Shoulder-armour rig and control-bone host functions driven the way scripts call them.
#include "engine/script/hostfunctions/pose/shoulder_armor.h"

#include "engine/script/hostfunctions/pose/pose_test_support.h"

namespace wexo::pose::test {
namespace {

using namespace wexo::math;

const S_MATRIX kIdentityMatrix = qhgl::MatrixIdentity();

S_MATRIX TurnZ(float degrees, const S_VECTOR4& t = {0, 0, 0, 1}, float scale = 1.0f) {
    const double a = degrees * 3.14159265358979 / 180.0;
    const float c = static_cast<float>(std::cos(a)) * scale, s = static_cast<float>(std::sin(a)) * scale;
    return S_MATRIX{{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, scale, 0}, {t.x, t.y, t.z, 1}}};
}

S_MATRIX Translation(const S_VECTOR4& t) {
    return TurnZ(0, {t.x, t.y, t.z, 1});
}

// (n, destination, the nine setting vectors V0 .. V4, U1 .. U4 as elements 0 .. 8 of one array).
std::vector<S_ARG> SettingArguments(int32_t destination, int32_t sources) {
    std::vector<S_ARG> args{I(0), I(destination), I(0)};
    for (int k = 0; k < 9; ++k) {
        args.push_back(I(sources));
        args.push_back(I(k));
    }
    return args;
}

TEST(ShoulderArmor, SettingArraysAndTheirMirrors) {
    CMathHarness h;
    std::vector<S_VECTOR4> sources(9);
    for (int k = 0; k < 9; ++k) {
        sources[k] = S_VECTOR4{k + 1.0f, k + 2.0f, k + 3.0f, k + 4.0f};
    }
    sources[1] = S_VECTOR4{0, 0, 0, 0};
    const int32_t s = h.Vectors(sources);
    const int32_t d = h.Vectors(std::vector<S_VECTOR4>(18, S_VECTOR4{9, 9, 9, 9}));
    ASSERT_TRUE(h.Call(BuildShoulderArmorSettingInfo, SettingArguments(d, s)));
    EXPECT_TRUE(Near(h.V(d)[0], {1, 2, 3, 4}));
    EXPECT_TRUE(Near(h.V(d)[5], {1, -2, 3, 4}));
    EXPECT_TRUE(std::signbit(h.V(d)[6].y)); // 0 mirrors to -0
    EXPECT_TRUE(Near(h.V(d)[10], {6, 7, 8, 9}));
    EXPECT_TRUE(Near(h.V(d)[14], {-6, 7, -8, 9}));
    EXPECT_TRUE(Near(h.V(d)[17], {-9, 10, -11, 12}));

    const int32_t one = h.Vectors(std::vector<S_VECTOR4>(9, S_VECTOR4{9, 9, 9, 9}));
    const int32_t mirror = h.Vectors(std::vector<S_VECTOR4>(9, S_VECTOR4{9, 9, 9, 9}));
    std::vector<S_ARG> args = SettingArguments(one, s);
    args.push_back(I(0));
    args.push_back(I(0));
    ASSERT_TRUE(h.Call(BuildShoulderArmorSettingInfo2, args));
    EXPECT_TRUE(Near(h.V(one)[0], {1, 2, 3, 4}));
    EXPECT_TRUE(Near(h.V(one)[5], {6, 7, 8, 9}));
    EXPECT_TRUE(Near(h.V(mirror)[0], {9, 9, 9, 9}));
    args[args.size() - 2] = I(mirror);
    ASSERT_TRUE(h.Call(BuildShoulderArmorSettingInfo2, args));
    EXPECT_TRUE(Near(h.V(mirror)[0], {1, -2, 3, 4}));
    EXPECT_TRUE(Near(h.V(mirror)[8], {-9, 10, -11, 12}));
}

TEST(ShoulderArmor, PrepareMeasuresBothSides) {
    CMathHarness h;
    // Side 0: arm and reference at the origin with the basis aligned; side 1 mirrored, its reference
    // frame scaled by 2.
    const int32_t o = h.Matrices({TurnZ(45), TurnZ(45)});
    const int32_t m = h.Matrices({kIdentityMatrix});
    const int32_t n1 = h.Matrices({TurnZ(0, {0, 0, 0, 1}, 2.0f)});
    const int32_t basis = h.Vectors({{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}});
    const int32_t state = h.Decimals(std::vector<float>(11, -1.0f));
    ASSERT_TRUE(h.Call(PrepareShoulderArmor,
                       {I(0), I(o),  I(0), I(m),     I(0), I(m),     I(0), I(o),    I(4),    I(m),
                        I(0), I(n1), I(0), I(basis), I(0), I(state), I(0), D(0.0f), D(0.0f), D(1.0f)}));
    EXPECT_TRUE(Near(h.M(o)[0], kIdentityMatrix, 1e-6f));
    // Mirrored, the offset basis is a half turn about Z; O turns a fifth of the way towards it.
    EXPECT_TRUE(Near(h.M(o)[1], TurnZ(36), 2e-3f));
    const float* s = h.F(state);
    EXPECT_FLOAT_EQ(s[0], 2.0f); // the radius comes from side 1's reference frame
    EXPECT_NEAR(s[1], 0.0f, 1e-3f);
    for (int k = 2; k <= 5; ++k) {
        EXPECT_NEAR(s[k], std::sqrt(2.0f), 1e-5f) << k;
    }
    EXPECT_NEAR(s[6], 180.0f, 1e-3f);
    for (int k = 7; k <= 10; ++k) {
        EXPECT_NEAR(s[k], std::sqrt(8.0f), 1e-5f) << k;
    }

    // The one-sided form measures the same as side 0.
    const int32_t one = h.Matrices({TurnZ(45)});
    const int32_t state2 = h.Decimals(std::vector<float>(6, -1.0f));
    ASSERT_TRUE(h.Call(PrepareShoulderArmor2, {I(0), I(one), I(0), I(m), I(0), I(m), I(0), I(basis), I(0),
                                               I(state2), I(0), D(0.0f), D(1.0f), B(false)}));
    EXPECT_TRUE(Near(h.M(one)[0], kIdentityMatrix, 1e-6f));
    EXPECT_FLOAT_EQ(h.F(state2)[0], 1.0f);
    EXPECT_NEAR(h.F(state2)[2], std::sqrt(2.0f), 1e-5f);
}

TEST(ShoulderArmor, ControlBlendsTheKeyPoses) {
    CMathHarness h;
    std::vector<S_VECTOR4> setting(18, S_VECTOR4{0, 0, 0, 0});
    setting[0] = S_VECTOR4{1, 0, 0, 0};   // V0 side 0
    setting[1] = S_VECTOR4{0, 2, 0, 0};   // V1
    setting[2] = S_VECTOR4{5, 5, 5, 0};   // V2 (weight 0)
    setting[5] = S_VECTOR4{0, 3, 0, 0};   // V0 side 1
    setting[10] = S_VECTOR4{0, 0, 10, 0}; // U1
    setting[11] = S_VECTOR4{50, 0, 0, 0}; // U2 (weight 0)
    const int32_t set = h.Vectors(setting);
    // Side 0: the reference point on key point 1 with a = 90; side 1: a = 0.
    const float r = 1.0f;
    const int32_t state = h.Decimals({r, 90, 0, 2, 2, 2, 0, 0, 2, 2, 2});
    const S_MATRIX a0 = Translation({0, 0, 7, 1});
    const int32_t a = h.Matrices({a0});
    const int32_t o = h.Matrices({kIdentityMatrix, kIdentityMatrix});
    ASSERT_TRUE(h.Call(ControlShoulderArmor, {I(0), I(o), I(0), I(a), I(0), I(o), I(4), I(a), I(0), I(state),
                                              I(0), I(set), I(0), D(23.0f)}));
    // f = 2.5, g = 1: a turn of 25° about Z, offset 2.5·V1, then T(V0), then A.
    S_MATRIX expected = TurnZ(25, {0, 5, 0, 1});
    const S_MATRIX base = Translation({1, 0, 0, 1});
    expected = qhgl::MatrixProduct(expected, &base);
    expected = qhgl::MatrixProduct(expected, &a0);
    EXPECT_TRUE(Near(h.M(o)[0], expected, 1e-4f));
    // a = 0: only the base offset, T(g·V0) · A.
    EXPECT_TRUE(Near(h.M(o)[1], Translation({0, 3, 7, 1}), 1e-6f));

    // The one-sided form with the same side-0 inputs.
    std::vector<S_VECTOR4> one = {setting[0],  setting[1],  setting[2],  setting[3], setting[4],
                                  setting[10], setting[11], setting[12], setting[13]};
    const int32_t set2 = h.Vectors(one);
    const int32_t state2 = h.Decimals({r, 90, 0, 2, 2, 2});
    const int32_t o2 = h.Matrices({kIdentityMatrix});
    ASSERT_TRUE(h.Call(ControlShoulderArmor2,
                       {I(0), I(o2), I(0), I(a), I(0), I(state2), I(0), I(set2), I(0), D(23.0f)}));
    EXPECT_TRUE(Near(h.M(o2)[0], expected, 1e-4f));
}

TEST(ShoulderArmor, ControlBones) {
    CMathHarness h;
    const int32_t o = h.Matrices({kIdentityMatrix});
    const int32_t a = h.Matrices({kIdentityMatrix});
    const int32_t b = h.Matrices({TurnZ(60, {1, 2, 3, 1})});
    // p <= r: no shift; the joint sits at B with the halfway rotation.
    ASSERT_TRUE(h.Call(Control2BonesJointMatrix,
                       {I(1), I(o), I(0), I(a), I(0), I(b), I(0), D(1), D(20), D(2), D(1), D(1), B(false)}));
    EXPECT_TRUE(Near(h.M(o)[0], TurnZ(30, {1, 2, 3, 1}), 1e-5f));
    // An overshoot of 10 moves it by min(1, 10/80) along its Y axis, negated by the flip.
    ASSERT_TRUE(h.Call(Control2BonesJointMatrix,
                       {I(1), I(o), I(0), I(a), I(0), I(b), I(0), D(12), D(20), D(2), D(1), D(1), B(true)}));
    const S_MATRIX turned = TurnZ(30, {1, 2, 3, 1});
    S_VECTOR4 row3 = turned.r[3];
    for (int k = 0; k < 3; ++k) {
        row3[k] -= 0.125f * turned.r[1][k];
    }
    EXPECT_TRUE(Near(h.M(o)[0].r[3], row3, 1e-5f));

    // The null keeps A's position while the points are closer than c0 + c1, else sits between them.
    const int32_t p = h.Vectors({{0, 0, 0, 1}});
    const int32_t q = h.Vectors({{4, 0, 0, 1}});
    const int32_t rot = h.Vectors({{0, 0, 2, 3.14159265f / 3}});
    const int32_t at = h.Matrices({Translation({7, 7, 7, 1})});
    ASSERT_TRUE(h.Call(ControlMidNull,
                       {I(1), I(o), I(0), I(at), I(0), I(p), I(0), I(q), I(0), I(rot), I(0), D(3), D(2)}));
    EXPECT_TRUE(Near(h.M(o)[0], TurnZ(60, {7, 7, 7, 1}), 2e-5f));
    ASSERT_TRUE(h.Call(ControlMidNull,
                       {I(1), I(o), I(0), I(at), I(0), I(p), I(0), I(q), I(0), I(rot), I(0), D(1), D(2)}));
    EXPECT_TRUE(Near(h.M(o)[0], TurnZ(60, {2, 0, 0, 1}), 2e-5f));

    // Equal A and B: A's rotation at T, moved by U along it.
    const int32_t quarter = h.Matrices({TurnZ(90, {5, 5, 5, 1})});
    const int32_t t = h.Vectors({{1, 2, 3, 1}});
    const int32_t u = h.Vectors({{1, 0, 0, 0}});
    ASSERT_TRUE(h.Call(ControlUpVector,
                       {I(1), I(o), I(0), I(quarter), I(0), I(quarter), I(0), I(t), I(0), I(u), I(0)}));
    EXPECT_TRUE(Near(h.M(o)[0], TurnZ(90, {1, 3, 3, 1}), 1e-5f));
}

} // namespace
} // namespace wexo::pose::test
