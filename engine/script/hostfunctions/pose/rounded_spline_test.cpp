// Rounded non-uniform spline host functions driven the way scripts call them.
#include "engine/script/hostfunctions/pose/rounded_spline.h"

#include "engine/script/hostfunctions/pose/pose_test_support.h"

namespace wexo::pose::test {
namespace {

using namespace wexo::math;

const std::vector<S_VECTOR4> kLine = {{0, 0, 0, 2}, {1, 0, 0, 4}, {2, 0, 0, 6}};

TEST(RoundedSpline, PositionsByLength) {
    CMathHarness h;
    const int32_t points = h.Vectors(kLine);
    const int32_t out = h.Vectors(std::vector<S_VECTOR4>(6, S_VECTOR4{9, 9, 9, 9}));
    const int32_t t = h.Decimals({0.0f, 1.0f, 0.25f, -3.0f, 7.0f, 0.75f});
    const uint64_t used = h.Arena()->m_used;
    ASSERT_TRUE(h.Call(RoundedNonuniformSpline, {I(6), I(out), I(0), I(t), I(0), I(3), I(points), I(0)}));
    EXPECT_EQ(h.Arena()->m_used, used); // the scratch tables were given back
    const S_VECTOR4* p = h.V(out);
    EXPECT_TRUE(Near(p[0], kLine[0]));
    EXPECT_TRUE(Near(p[1], kLine[2]));
    EXPECT_TRUE(Near(p[2], {0.5f, 0, 0, 2.25f}));
    EXPECT_TRUE(Near(p[3], kLine[0]));
    EXPECT_TRUE(Near(p[4], kLine[2]));
    EXPECT_TRUE(Near(p[5], {1.5f, 0, 0, 5.75f}));

    // Fewer than three control points are refused.
    EXPECT_FALSE(h.Call(RoundedNonuniformSpline, {I(1), I(out), I(0), I(t), I(0), I(2), I(points), I(0)}));
    EXPECT_EQ(h.Status(), 3u);
    // A control-point count past the array fails instead of reading beyond it.
    EXPECT_FALSE(h.Call(RoundedNonuniformSpline, {I(1), I(out), I(0), I(t), I(0), I(4), I(points), I(0)}));
}

std::vector<S_ARG> RotationArguments(int32_t n, int32_t positions, int32_t orientations, int32_t t, int32_t m,
                                     int32_t points, int32_t start) {
    return {I(n), I(positions), I(0), I(orientations), I(0), I(t),     I(0),
            I(m), I(points),    I(0), I(start),        I(0), I(start), I(0)};
}

TEST(RoundedSpline, FramesFollowTheCurve) {
    CMathHarness h;
    const int32_t line = h.Vectors(kLine);
    const int32_t pos = h.Vectors(std::vector<S_VECTOR4>(3, S_VECTOR4{9, 9, 9, 9}));
    const int32_t rot = h.Vectors(std::vector<S_VECTOR4>(3, S_VECTOR4{9, 9, 9, 9}));
    const int32_t t = h.Decimals({0.0f, 0.6f, 1.0f});
    const int32_t identity = h.Vectors({{0, 0, 0, 1}});
    ASSERT_TRUE(
        h.Call(RoundedNonuniformSplineWithRotation, RotationArguments(3, pos, rot, t, 3, line, identity)));
    for (int j = 0; j < 3; ++j) {
        EXPECT_TRUE(Near(h.V(rot)[j], {0, 0, 0, 1})) << j;
    }
    // The rotation variants evaluate the last segment at its end for parameter 1.
    EXPECT_TRUE(Near(h.V(pos)[2], kLine[2]));

    // Around a corner the frame's X axis turns with the curve's direction.
    const int32_t corner = h.Vectors({{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}});
    ASSERT_TRUE(
        h.Call(RoundedNonuniformSplineWithRotation, RotationArguments(3, pos, rot, t, 3, corner, identity)));
    const S_VECTOR4 endDirection = qhgl::Vector3Normalize(S_VECTOR4{-0.35355338f, 1.1464466f, 0, 0});
    S_MATRIX frame;
    qhgl::MatrixFromQuaternion(&frame, &h.V(rot)[2]);
    EXPECT_TRUE(Near(frame.r[0], endDirection, 1e-5f));
    qhgl::MatrixFromQuaternion(&frame, &h.V(rot)[0]);
    EXPECT_TRUE(Near(frame.r[0], qhgl::Vector3Normalize(S_VECTOR4{1.1464466f, -0.35355338f, 0, 0}), 1e-5f));
    EXPECT_TRUE(Near(h.V(pos)[2], {1, 1, 0, 0}, 1e-6f));
}

TEST(RoundedSpline, LengthConstraint) {
    CMathHarness h;
    const int32_t line = h.Vectors(kLine);
    const int32_t identity = h.Vectors({{0, 0, 0, 1}});
    const int32_t pos = h.Vectors(std::vector<S_VECTOR4>(2, S_VECTOR4{9, 9, 9, 9}));
    const int32_t rot = h.Vectors(std::vector<S_VECTOR4>(2, S_VECTOR4{9, 9, 9, 9}));
    const int32_t t = h.Decimals({1.0f, 0.5f});
    struct S_CASE {
        float m_limit;
        float m_weight;
        S_VECTOR4 m_at1;
        S_VECTOR4 m_atHalf;
    };
    // L = 2. With weight 1 and limit L/2 the samples cover the first unit; a limit of 0 keeps them at P0;
    // weight 0 samples the whole curve.
    const S_CASE cases[] = {{1.0f, 1.0f, {1, 0, 0, 4}, {0.5f, 0, 0, 2.25f}},
                            {-1.0f, 1.0f, {0, 0, 0, 2}, {0, 0, 0, 2}},
                            {1.0f, 0.0f, {2, 0, 0, 6}, {1, 0, 0, 4}}};
    for (const S_CASE& c : cases) {
        std::vector<S_ARG> args = RotationArguments(2, pos, rot, t, 3, line, identity);
        args.push_back(D(c.m_limit));
        args.push_back(D(c.m_weight));
        ASSERT_TRUE(h.Call(RoundedNonuniformSplineLengthConstraintWithRotation, args));
        EXPECT_TRUE(Near(h.V(pos)[0], c.m_at1)) << c.m_limit << " " << c.m_weight;
        EXPECT_TRUE(Near(h.V(pos)[1], c.m_atHalf)) << c.m_limit << " " << c.m_weight;
    }
}

} // namespace
} // namespace wexo::pose::test
