// Arm, leg, shoulder, collar and hip solvers driven the way scripts call them.
#include "engine/script/hostfunctions/pose/limb_solvers.h"

#include "engine/script/hostfunctions/pose/pose_test_support.h"

#include <utility>

namespace wexo::pose::test {
namespace {

using namespace wexo::math;

const S_MATRIX kIdentityMatrix = qhgl::MatrixIdentity();

S_MATRIX Translated(const S_MATRIX& m, const S_VECTOR4& t) {
    S_MATRIX out = m;
    out.r[3] = S_VECTOR4{t.x, t.y, t.z, 1};
    return out;
}

// Exact turn about Z: rows (c, s, 0), (-s, c, 0).
S_MATRIX TurnZ(float degrees, const S_VECTOR4& t = {0, 0, 0, 1}) {
    const double a = degrees * 3.14159265358979 / 180.0;
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    return S_MATRIX{{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {t.x, t.y, t.z, 1}}};
}

TEST(LimbSolvers, ArmFollowsItsShareOfTheRotation) {
    CMathHarness h;
    const S_MATRIX a = Translated(kIdentityMatrix, {0, 1, 0, 1});
    const S_MATRIX c = TurnZ(10);
    const S_MATRIX l = qhgl::MatrixProduct(c, &a);
    const S_MATRIX turn = TurnZ(40);
    const S_MATRIX b = qhgl::MatrixProduct(turn, &l); // B = D · L with D a 40° turn
    const S_MATRIX e = Translated(kIdentityMatrix, {0, 0, 2, 1});
    const int32_t o = h.Matrices({kIdentityMatrix, kIdentityMatrix, kIdentityMatrix});
    const int32_t ma = h.Matrices({a, a, a});
    const int32_t mb = h.Matrices({b, l, b});
    const int32_t mc = h.Matrices({c, c, c});
    const int32_t me = h.Matrices({e, kIdentityMatrix, kIdentityMatrix});
    const int32_t s = h.Vectors({{0, 0, 0, 0}, {1, 1, 1, 0}, {0.5f, 0.5f, 0.5f, 0}});
    ASSERT_TRUE(
        h.Call(CalcArm, {I(3), I(o), I(0), I(ma), I(0), I(mb), I(0), I(mc), I(0), I(me), I(0), I(s), I(0)}));
    EXPECT_TRUE(Near(h.M(o)[0], qhgl::MatrixProduct(e, &l), 1e-5f)); // no share: E · L
    EXPECT_TRUE(Near(h.M(o)[1], l, 1e-5f));                          // B = L: L itself
    const S_MATRIX half = TurnZ(20);
    EXPECT_TRUE(Near(h.M(o)[2], qhgl::MatrixProduct(half, &l), 1e-4f)); // half of the 40° turn

    // The leg with no translation share equals the arm; the translation follows the angles in degrees.
    const int32_t legOut = h.Matrices({kIdentityMatrix, kIdentityMatrix, kIdentityMatrix});
    const int32_t s2 = h.Vectors({{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 0}});
    ASSERT_TRUE(h.Call(CalcLeg, {I(3), I(legOut), I(0), I(ma), I(0), I(mb), I(0), I(mc), I(0), I(me), I(0),
                                 I(s), I(0), I(s2), I(0)}));
    EXPECT_TRUE(Near(h.M(legOut)[0], h.M(o)[0], 1e-6f));
    EXPECT_TRUE(Near(h.M(legOut)[1], h.M(o)[1], 1e-6f));
    // Element 2: a 40° Z angle moves the bone 40 units along the y of its own frame.
    S_MATRIX moved = h.M(o)[2];
    const S_VECTOR4 y = h.M(o)[2].r[1];
    for (int k = 0; k < 3; ++k) {
        moved.r[3][k] += 40.0f * y[k];
    }
    EXPECT_TRUE(Near(h.M(legOut)[2], moved, 2e-3f));
}

TEST(LimbSolvers, ShoulderAimsWithSideWeights) {
    CMathHarness h;
    // P1 = I; the target lies along (1, 0, -1), a 45° turn about +Y.
    const S_MATRIX target = Translated(kIdentityMatrix, {1, 0, -1, 1});
    const int32_t o = h.Matrices({kIdentityMatrix, kIdentityMatrix});
    const int32_t id = h.Matrices({kIdentityMatrix, kIdentityMatrix});
    const int32_t b = h.Matrices({target, target});
    const float d[6] = {1, 0, 2, 1, 1, 0.01f};
    ASSERT_TRUE(h.Call(CalcShouldArm01, {I(2), I(o), I(0), I(id), I(0), I(b), I(0), I(id), I(0), I(id), I(0),
                                         I(id), I(0), D(d[0]), D(d[1]), D(d[2]), D(d[3]), D(d[4]), D(d[5])}));
    const float ey = 0.78539819f;
    // Side 0: y' = ey·d3 > 0 moves the bone by (deg(y'·d5), 0, -deg(y'·d5)).
    S_MATRIX side0;
    qhgl::MatrixFromEulerAngles(&side0, 0, ey * d[3], 0);
    const float shift = ey * d[3] * d[5] * 180.0f / 3.1415927f;
    side0.r[3] = S_VECTOR4{shift, 0, -shift, 1};
    EXPECT_TRUE(Near(h.M(o)[0], side0, 2e-4f));
    // Side 1: y' = ey·d2 > 0 takes no offset.
    S_MATRIX side1;
    qhgl::MatrixFromEulerAngles(&side1, 0, ey * d[2], 0);
    EXPECT_TRUE(Near(h.M(o)[1], side1, 2e-4f));

    // Side 0 turning the other way (ey < 0) takes d2 and no offset.
    const int32_t other = h.Matrices({Translated(kIdentityMatrix, {1, 0, 1, 1})});
    ASSERT_TRUE(
        h.Call(CalcShouldArm01, {I(1), I(o), I(0), I(id), I(0), I(other), I(0), I(id), I(0), I(id), I(0),
                                 I(id), I(0), D(d[0]), D(d[1]), D(d[2]), D(d[3]), D(d[4]), D(d[5])}));
    S_MATRIX back;
    qhgl::MatrixFromEulerAngles(&back, 0, -ey * d[2], 0);
    EXPECT_TRUE(Near(h.M(o)[0], back, 2e-4f));
}

TEST(LimbSolvers, JointScalingSquashesMatchingWeights) {
    CMathHarness h;
    const int32_t d = h.Vectors(std::vector<S_VECTOR4>(3, S_VECTOR4{9, 9, 9, 9}));
    const int32_t w = h.Decimals({1.0f, 2.0f, 1.000001f});
    const int32_t p = h.Vectors({{0, 0, 0, 0}});
    const int32_t q = h.Vectors({{1, 0, 0, 0}});
    struct S_CASE {
        float m_r, m_max, m_rest;
        int32_t m_q;
        float m_expected;
    };
    const int32_t same = h.Vectors({{0, 0, 0, 0}});
    const S_CASE cases[] = {
        {1, 10, 2, q, 2.0f},    // r·L/ℓ + (1 - r) = 2
        {0.5f, 10, 3, q, 2.0f}, // 0.5·3 + 0.5
        {1, 1.5f, 2, q, 1.5f},  // limited by m
        {1, 7, 2, same, 7.0f},  // coincident points take m
        {1, 10, 1, q, 1.0f},    // ℓ >= L: no squash
    };
    for (const S_CASE& c : cases) {
        ASSERT_TRUE(h.Call(CalculateJointScalingParam, {I(3), I(d), I(0), I(w), I(0), I(p), I(0), I(c.m_q),
                                                        I(0), D(1.0f), D(c.m_r), D(c.m_max), D(c.m_rest)}));
        EXPECT_TRUE(Near(h.V(d)[0], {1, 1, c.m_expected, 1}));
        EXPECT_TRUE(Near(h.V(d)[1], {1, 1, 1, 1}));
        EXPECT_TRUE(Near(h.V(d)[2], {1, 1, c.m_expected, 1})); // within the tolerance of k
    }
}

// Argument list of the collar and hip functions: the single matrices M2 .. M12 are elements of one array.
std::vector<S_ARG> CollarArguments(int32_t c1, int32_t c2, int32_t c3, int32_t o, int32_t singles, int32_t v1,
                                   int32_t v2, int32_t v3, int32_t w) {
    std::vector<S_ARG> args{I(0), I(c1), I(c2), I(c3), I(o), I(0)};
    for (int k = 0; k < 11; ++k) {
        args.push_back(I(singles));
        args.push_back(I(4 * k));
    }
    for (int32_t array : {v1, v2, v3, w}) {
        args.push_back(I(array));
        args.push_back(I(0));
    }
    return args;
}

enum { M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12 };

TEST(LimbSolvers, SwingGrowsBeyondAQuarterTurnAndStopsAtAHalfTurn) {
    CMathHarness h;
    std::vector<S_MATRIX> singles(11, kIdentityMatrix);
    singles[M6] = TurnZ(120);
    singles[M7] = TurnZ(60);
    const int32_t m = h.Matrices(singles);
    const int32_t o = h.Matrices(std::vector<S_MATRIX>(3, kIdentityMatrix));
    const int32_t v2 = h.Vectors({{0, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}});
    const int32_t w = h.Decimals({0, 0, 0.5f});
    const int32_t none = h.Vectors({{0, 0, 0, 0}});
    // Group 2 of three: the first element follows (M6, M11), the other two (M7, M12).
    ASSERT_TRUE(h.Call(CalcCollarAndHipArm01, CollarArguments(0, 3, 0, o, m, none, v2, none, w)));
    EXPECT_TRUE(Near(h.M(o)[0], TurnZ(160, {0, 1, 0, 1}), 1e-4f)); // 120° · 120/90
    EXPECT_TRUE(Near(h.M(o)[1], TurnZ(60, {0, 1, 0, 1}), 1e-4f));
    // The point off the swing plane scales the angle down to the floor w = 0.5.
    EXPECT_TRUE(Near(h.M(o)[2], TurnZ(30, {0, 0, 1, 1}), 1e-4f));

    // 150° grows past a half turn and is capped there; a driver along the reference gives the identity.
    singles[M6] = TurnZ(150);
    const int32_t m2 = h.Matrices(singles);
    ASSERT_TRUE(h.Call(CalcCollarAndHipArm01, CollarArguments(0, 1, 0, o, m2, none, v2, none, w)));
    EXPECT_TRUE(Near(h.M(o)[0], TurnZ(60, {0, 1, 0, 1}), 1e-4f)); // a single element uses (M7, M12)
    ASSERT_TRUE(h.Call(CalcCollarAndHipArm01, CollarArguments(0, 2, 0, o, m2, none, v2, none, w)));
    EXPECT_TRUE(Near(h.M(o)[0], TurnZ(180, {0, 1, 0, 1}), 1e-4f));
    singles[M7] = kIdentityMatrix;
    const int32_t m3 = h.Matrices(singles);
    ASSERT_TRUE(h.Call(CalcCollarAndHipArm01, CollarArguments(0, 2, 0, o, m3, none, v2, none, w)));
    EXPECT_TRUE(Near(h.M(o)[1], Translated(kIdentityMatrix, {0, 1, 0, 1}), 0.0f));

    // Group 1 with its aim point straight along M3's X axis: the bone only moves to its offset.
    singles[M9] = Translated(kIdentityMatrix, {5, 0, 0, 1});
    const int32_t m4 = h.Matrices(singles);
    const int32_t v1 = h.Vectors({{0, 2, 3, 0}});
    ASSERT_TRUE(h.Call(CalcCollarAndHipArm01, CollarArguments(1, 0, 0, o, m4, v1, none, none, w)));
    EXPECT_TRUE(Near(h.M(o)[0], Translated(kIdentityMatrix, {0, 2, 3, 1}), 1e-6f));
}

TEST(LimbSolvers, CollarBlendBetweenTheTwoLimbs) {
    CMathHarness h;
    std::vector<S_MATRIX> singles(11, kIdentityMatrix);
    singles[M6] = TurnZ(60);
    singles[M7] = TurnZ(80);
    const int32_t m = h.Matrices(singles);
    const int32_t o = h.Matrices({kIdentityMatrix});
    const int32_t v3 = h.Vectors({{0, 1, 0, 0}});
    const int32_t w = h.Decimals({0.0f});
    const int32_t none = h.Vectors({{0, 0, 0, 0}});
    // Group 3 alone, plain: the normalised mean of the two swings.
    ASSERT_TRUE(h.Call(CalcCollarAndHipArm01, CollarArguments(0, 0, 1, o, m, none, none, v3, w)));
    EXPECT_TRUE(Near(h.M(o)[0], TurnZ(70, {0, 1, 0, 1}), 1e-4f));

    struct S_CASE {
        float m_range;
        float m_degrees; // of the blended turn
    };
    // θB - θA = 20°: a range of 10° or 20° takes HB alone; 40° weighs HB three to one.
    const double a = 30.0 * 3.14159265358979 / 180.0, b = 40.0 * 3.14159265358979 / 180.0;
    const double z = 0.25 * std::sin(a) + 0.75 * std::sin(b), cw = 0.25 * std::cos(a) + 0.75 * std::cos(b);
    const float weighted = static_cast<float>(2.0 * std::atan2(z, cw) * 180.0 / 3.14159265358979);
    const S_CASE cases[] = {{10, 80}, {20, 80}, {40, weighted}};
    for (const S_CASE& c : cases) {
        std::vector<S_ARG> args = CollarArguments(0, 0, 1, o, m, none, none, v3, w);
        args.push_back(D(c.m_range));
        ASSERT_TRUE(h.Call(CalcCollarAndHipArm01N, args));
        EXPECT_TRUE(Near(h.M(o)[0], TurnZ(c.m_degrees, {0, 1, 0, 1}), 1e-4f)) << c.m_range;
    }
    // θB - θA = -20° with a range of 10°: HA alone.
    std::swap(singles[M6], singles[M7]);
    const int32_t swapped = h.Matrices(singles);
    std::vector<S_ARG> reversed = CollarArguments(0, 0, 1, o, swapped, none, none, v3, w);
    reversed.push_back(D(10.0f));
    ASSERT_TRUE(h.Call(CalcCollarAndHipArm01N, reversed));
    EXPECT_TRUE(Near(h.M(o)[0], TurnZ(80, {0, 1, 0, 1}), 1e-4f));
    // With equal limbs the blend is even and the result is their common swing.
    singles[M6] = TurnZ(60);
    singles[M7] = TurnZ(60);
    const int32_t same = h.Matrices(singles);
    std::vector<S_ARG> args = CollarArguments(0, 0, 1, o, same, none, none, v3, w);
    args.push_back(D(10.0f));
    ASSERT_TRUE(h.Call(CalcCollarAndHipArm01N, args));
    EXPECT_TRUE(Near(h.M(o)[0], TurnZ(60, {0, 1, 0, 1}), 1e-4f));
}

TEST(LimbSolvers, CollarArgumentsBeyondTheSlotBufferFailCleanly) {
    CMathHarness h(16);
    std::vector<S_MATRIX> singles(11, kIdentityMatrix);
    const int32_t m = h.Matrices(singles);
    const int32_t o = h.Matrices({kIdentityMatrix});
    const int32_t none = h.Vectors({{0, 0, 0, 0}});
    const int32_t w = h.Decimals({0.0f});
    EXPECT_FALSE(h.Call(CalcCollarAndHipArm01, CollarArguments(0, 1, 0, o, m, none, none, none, w)));
    EXPECT_EQ(h.Status(), 3u);
}

} // namespace
} // namespace wexo::pose::test
