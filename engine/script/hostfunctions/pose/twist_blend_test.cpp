// Twist and rotation blending host functions driven the way scripts call them.
#include "engine/script/hostfunctions/pose/twist_blend.h"

#include "engine/script/hostfunctions/pose/pose_test_support.h"

namespace wexo::pose::test {
namespace {

using namespace wexo::math;

// An exact rotation about a coordinate axis (0 X, 1 Y, 2 Z) by degrees, at a translation.
S_MATRIX AxisTurn(unsigned axis, float degrees, const S_VECTOR4& t = {0, 0, 0, 1}) {
    const double a = degrees * 3.14159265358979 / 180.0;
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    S_MATRIX m = qhgl::MatrixIdentity();
    const unsigned i = (axis + 1) % 3, j = (axis + 2) % 3;
    m.r[i][i] = c;
    m.r[i][j] = s;
    m.r[j][i] = -s;
    m.r[j][j] = c;
    m.r[3] = S_VECTOR4{t.x, t.y, t.z, 1};
    return m;
}

S_MATRIX Times(const S_MATRIX& a, const S_MATRIX& b) {
    return qhgl::MatrixProduct(a, &b);
}

// A bone frame that is not aligned with the coordinate axes.
const S_MATRIX kFrame = Times(AxisTurn(0, 20), Times(AxisTurn(1, -35), AxisTurn(2, 50, {1, 2, 3, 1})));

TEST(TwistBlend, RotationAndTranslationBlends) {
    CMathHarness h;
    const S_MATRIX b = AxisTurn(2, 90, {4, 0, 0, 1});
    const int32_t o = h.Matrices({kFrame});
    const int32_t ma = h.Matrices({kFrame});
    const int32_t mb = h.Matrices({b});
    ASSERT_TRUE(h.Call(MatrixBlendRotAndTrans, {I(1), I(o), I(0), I(ma), I(0), I(mb), I(0), D(0.0f)}));
    EXPECT_TRUE(Near(h.M(o)[0], kFrame, 1e-5f));
    ASSERT_TRUE(h.Call(MatrixBlendRotAndTrans, {I(1), I(o), I(0), I(ma), I(0), I(mb), I(0), D(1.0f)}));
    EXPECT_TRUE(Near(h.M(o)[0], b, 1e-5f));

    // Stretch between P0 and P1 against start 1 and range 1.
    const int32_t a2 = h.Matrices({qhgl::MatrixIdentity()});
    const int32_t p0 = h.Vectors({{0, 0, 0, 0}});
    struct S_CASE {
        float m_distance;
        S_MATRIX m_expected;
    };
    const S_CASE cases[] = {{0.5f, b}, {2.5f, qhgl::MatrixIdentity()}, {1.5f, AxisTurn(2, 45, {2, 0, 0, 1})}};
    for (const S_CASE& c : cases) {
        const int32_t p1 = h.Vectors({{0, c.m_distance, 0, 0}});
        ASSERT_TRUE(h.Call(MatrixBlendAlongStretch, {I(1), I(o), I(0), I(a2), I(0), I(mb), I(0), I(p0), I(0),
                                                     I(p1), I(0), D(1.0f), D(1.0f)}));
        EXPECT_TRUE(Near(h.M(o)[0], c.m_expected, 1e-5f)) << c.m_distance;
    }
}

TEST(TwistBlend, TwistAboutEachAxisIsHalved) {
    for (unsigned k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        CMathHarness h;
        // B is A turned 30° about A's own axis k and moved.
        S_MATRIX b = Times(AxisTurn(k, 30), kFrame);
        b.r[3] = S_VECTOR4{5, 6, 7, 1};
        const int32_t o = h.Matrices({kFrame});
        const int32_t ma = h.Matrices({kFrame});
        const int32_t mb = h.Matrices({b});
        ASSERT_TRUE(h.Call(MatrixBlendTwistAndTrans, {I(1), I(o), I(0), I(ma), I(0), I(mb), I(0), D(0.5f),
                                                      D(0.25f), I(static_cast<int32_t>(k))}));
        S_MATRIX expected = Times(AxisTurn(k, 15), kFrame);
        expected.r[3] = S_VECTOR4{2, 3, 4, 1};
        EXPECT_TRUE(Near(h.M(o)[0], expected, 1e-5f));
        // A = B: B itself.
        ASSERT_TRUE(h.Call(MatrixBlendTwistAndTrans, {I(1), I(o), I(0), I(mb), I(0), I(mb), I(0), D(0.5f),
                                                      D(0.5f), I(static_cast<int32_t>(k))}));
        EXPECT_TRUE(Near(h.M(o)[0], b, 1e-5f));
        // The second form takes its translations from two other matrices.
        const int32_t ta = h.Matrices({AxisTurn(0, 0, {0, 0, 0, 1})});
        const int32_t tb = h.Matrices({AxisTurn(0, 0, {8, 0, 0, 1})});
        ASSERT_TRUE(
            h.Call(MatrixBlendTwistAndTrans2, {I(1), I(o), I(0), I(ma), I(0), I(mb), I(0), I(ta), I(0), I(tb),
                                               I(0), D(0.5f), D(0.25f), I(static_cast<int32_t>(k))}));
        expected.r[3] = S_VECTOR4{2, 0, 0, 1};
        EXPECT_TRUE(Near(h.M(o)[0], expected, 1e-5f));

        // The twist angle between the two.
        ASSERT_TRUE(h.Call(TwistDegreeAroundAxis, {I(ma), I(0), I(mb), I(0), I(static_cast<int32_t>(k))}));
        ASSERT_EQ(h.Results().size(), 1u);
        EXPECT_NEAR(DecimalResult(h, 0), 30.0f, 1e-2f);
        ASSERT_TRUE(h.Call(TwistDegreeAroundAxis, {I(ma), I(0), I(ma), I(0), I(static_cast<int32_t>(k))}));
        EXPECT_NEAR(DecimalResult(h, 0), 0.0f, 1e-2f);
    }
}

TEST(TwistBlend, TwistAroundXFromAReference) {
    CMathHarness h;
    const int32_t o = h.Matrices(std::vector<S_MATRIX>(3, kFrame));
    const int32_t r = h.Matrices({qhgl::MatrixIdentity()});
    // A bone turned away from X (its X axis moves) and one twisted 50° about X.
    const S_MATRIX swung = AxisTurn(2, 40, {1, 2, 3, 1});
    const S_MATRIX twisted = AxisTurn(0, 50, {4, 5, 6, 1});
    const int32_t b = h.Matrices({swung, twisted, twisted});
    const int32_t w = h.Decimals({2.0f, 2.0f, 1.0f});
    // invert with W = L: w = 0, the reference's twist on each bone's own X axis.
    ASSERT_TRUE(h.Call(MatrixBlendTwistAroundXAxis,
                       {I(3), I(o), I(0), I(r), I(0), I(b), I(0), I(w), I(0), D(2.0f), B(true)}));
    EXPECT_TRUE(Near(h.M(o)[0], swung, 1e-5f));
    EXPECT_TRUE(Near(h.M(o)[1], AxisTurn(0, 0, {4, 5, 6, 1}), 1e-5f));
    EXPECT_TRUE(Near(h.M(o)[2], AxisTurn(0, 25, {4, 5, 6, 1}), 1e-5f));
    ASSERT_TRUE(h.Call(MatrixBlendTwistAroundXAxis,
                       {I(3), I(o), I(0), I(r), I(0), I(b), I(0), I(w), I(0), D(2.0f), B(false)}));
    EXPECT_TRUE(Near(h.M(o)[1], twisted, 1e-5f));
}

TEST(TwistBlend, PerAxisRotationBlend) {
    CMathHarness h;
    const S_MATRIX s{{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {7, 8, 9, 1}}};
    const int32_t o = h.Matrices({qhgl::MatrixIdentity()});
    const int32_t ms = h.Matrices({s});
    const int32_t ma = h.Matrices({kFrame});
    const int32_t mb = h.Matrices({Times(AxisTurn(2, 90), kFrame)});
    ASSERT_TRUE(h.Call(MatrixBrendRotationEachAxis,
                       {I(1), I(o), I(0), I(ms), I(0), I(ma), I(0), I(mb), I(0), D(0), D(0), D(0)}));
    S_MATRIX expected = kFrame;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            expected.r[r][c] *= s.r[r][r];
        }
    }
    expected.r[3] = s.r[3];
    EXPECT_TRUE(Near(h.M(o)[0], expected, 1e-5f));

    // Unit rows a quarter turn apart with weight 1 give the whole turn.
    const int32_t id = h.Matrices({qhgl::MatrixIdentity()});
    const int32_t quarter = h.Matrices({AxisTurn(2, 90)});
    ASSERT_TRUE(h.Call(MatrixBrendRotationEachAxis,
                       {I(1), I(o), I(0), I(id), I(0), I(id), I(0), I(quarter), I(0), D(1), D(0), D(0)}));
    EXPECT_TRUE(Near(h.M(o)[0], AxisTurn(2, 90), 1e-4f));
}

TEST(TwistBlend, QuaternionTwistAndAxisChecks) {
    CMathHarness h;
    const float s30 = std::sin(3.14159265f / 6), c30 = std::cos(3.14159265f / 6);
    const int32_t o = h.Vectors({{9, 9, 9, 9}});
    const int32_t a = h.Vectors({{0, 0, 0, 1}});
    const int32_t b = h.Vectors({{s30, 0, 0, c30}}); // 60° about X
    ASSERT_TRUE(
        h.Call(QuaternionInterpolateTwist, {I(1), I(o), I(0), I(a), I(0), I(b), I(0), D(0.5f), I(0)}));
    const float s15 = std::sin(3.14159265f / 12), c15 = std::cos(3.14159265f / 12);
    // The blend's polynomial weights are good to about 1e-3 here.
    EXPECT_TRUE(Near(h.V(o)[0], {s15, 0, 0, c15}, 2e-3f));
    // Axis indexes outside the matrix are refused instead of reading past it.
    EXPECT_FALSE(
        h.Call(QuaternionInterpolateTwist, {I(1), I(o), I(0), I(a), I(0), I(b), I(0), D(0.5f), I(4)}));
    EXPECT_EQ(h.Status(), 3u);
    const int32_t m = h.Matrices({kFrame});
    EXPECT_FALSE(h.Call(TwistDegreeAroundAxis, {I(m), I(0), I(m), I(0), I(-1)}));
}

} // namespace
} // namespace wexo::pose::test
