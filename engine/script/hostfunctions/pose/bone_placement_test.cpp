// Bone placement host functions driven the way scripts call them.
#include "engine/script/hostfunctions/pose/bone_placement.h"

#include "engine/script/hostfunctions/pose/pose_test_support.h"

namespace wexo::pose::test {
namespace {

using namespace wexo::math;

S_MATRIX At(const S_MATRIX& m, const S_VECTOR4& t) {
    S_MATRIX out = m;
    out.r[3] = S_VECTOR4{t.x, t.y, t.z, 1};
    return out;
}

const S_MATRIX kIdentityMatrix = qhgl::MatrixIdentity();
const S_MATRIX kQuarterZ{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// A bone turned a quarter turn about its own X axis: the new Y row is the old Z row, the new Z row the
// negated old Y row.
S_MATRIX TurnedAboutX(const S_MATRIX& m) {
    return S_MATRIX{{m.r[0], m.r[2], {-m.r[1].x, -m.r[1].y, -m.r[1].z, 0}, m.r[3]}};
}

TEST(BonePlacement, JointsAlongTwoBones) {
    CMathHarness h;
    const S_MATRIX second = At(kQuarterZ, {5, 0, 0, 1});
    const int32_t o = h.Matrices(std::vector<S_MATRIX>(6, At(kIdentityMatrix, {9, 9, 9, 1})));
    const int32_t m1 = h.Matrices({kIdentityMatrix});
    const int32_t m2 = h.Matrices({second});
    const int32_t d = h.Decimals({0, 1, 2, 3, 4, 1.5f});
    ASSERT_TRUE(h.Call(MatrixAlignAlong2Bones,
                       {I(6), I(o), I(0), I(m1), I(0), I(m2), I(0), I(d), I(0), D(2), D(4), D(1), D(1)}));
    const float s = std::sqrt(0.5f);
    const S_MATRIX halfway{{{s, s, 0, 0}, {-s, s, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    const S_MATRIX expected[6] = {
        TurnedAboutX(kIdentityMatrix),
        TurnedAboutX(At(kIdentityMatrix, {0.5f, 0, 0, 1})),
        TurnedAboutX(At(halfway, {5, 0, 0, 1})), // the joint takes the halfway rotation
        TurnedAboutX(At(kQuarterZ, {5, 0.5f, 0, 1})),
        TurnedAboutX(At(kQuarterZ, {5, 1, 0, 1})),
        TurnedAboutX(At(halfway, {0.75f, 0, 0, 1})), // ceil(1.5) = ceil(b): halfway, still on bone 1
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(Near(h.M(o)[i], expected[i], 1e-5f)) << i;
    }

    // A position beyond ceil(c) stops the loop there.
    const int32_t o2 = h.Matrices(std::vector<S_MATRIX>(2, At(kIdentityMatrix, {9, 9, 9, 1})));
    const int32_t d2 = h.Decimals({0, 5});
    ASSERT_TRUE(h.Call(MatrixAlignAlong2Bones,
                       {I(2), I(o2), I(0), I(m1), I(0), I(m2), I(0), I(d2), I(0), D(2), D(4), D(1), D(1)}));
    EXPECT_TRUE(Near(h.M(o2)[0], TurnedAboutX(kIdentityMatrix), 1e-5f));
    EXPECT_TRUE(Near(h.M(o2)[1], At(kIdentityMatrix, {9, 9, 9, 1})));
    // b >= c writes nothing.
    ASSERT_TRUE(h.Call(MatrixAlignAlong2Bones,
                       {I(2), I(o2), I(0), I(m1), I(0), I(m2), I(0), I(d2), I(0), D(4), D(4), D(1), D(1)}));
    EXPECT_TRUE(Near(h.M(o2)[1], At(kIdentityMatrix, {9, 9, 9, 1})));
}

TEST(BonePlacement, FramesOnAPlaneAndAxisSwaps) {
    CMathHarness h;
    const int32_t o = h.Matrices({kIdentityMatrix});
    const int32_t a = h.Vectors({{0, 0, 0, 0}});
    const int32_t b = h.Vectors({{1, 0, 0, 0}});
    const int32_t p = h.Vectors({{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}});
    ASSERT_TRUE(h.Call(MatrixAlignOnPlane,
                       {I(1), I(o), I(0), I(a), I(0), I(b), I(0), I(p), I(0), I(p), I(1), I(p), I(2)}));
    EXPECT_TRUE(Near(h.M(o)[0], kIdentityMatrix));

    const S_MATRIX source{{{1, 2, 3, 7}, {4, 5, 6, 7}, {7, 8, 9, 7}, {10, 11, 12, 13}}};
    const int32_t s = h.Matrices({source});
    struct S_CASE {
        int32_t m_selectors[3];
        S_MATRIX m_expected;
    };
    const S_CASE cases[] = {
        {{1, 2, 0}, {{{4, 5, 6, 0}, {7, 8, 9, 0}, {1, 2, 3, 0}, {10, 11, 12, 1}}}},
        {{3, 1, 5}, {{{-1, -2, -3, 0}, {4, 5, 6, 0}, {-7, -8, -9, 0}, {10, 11, 12, 1}}}},
    };
    for (const S_CASE& c : cases) {
        ASSERT_TRUE(h.Call(MatrixConvertAxis, {I(1), I(o), I(0), I(s), I(0), I(c.m_selectors[0]),
                                               I(c.m_selectors[1]), I(c.m_selectors[2])}));
        EXPECT_TRUE(Near(h.M(o)[0], c.m_expected));
    }
    for (int32_t bad : {6, -1}) {
        ASSERT_TRUE(h.Call(MatrixConvertAxis, {I(1), I(o), I(0), I(s), I(0), I(0), I(bad), I(2)}));
        EXPECT_TRUE(Near(h.M(o)[0], cases[1].m_expected));
    }
}

TEST(BonePlacement, ScalePulledTowardsNearbyReferences) {
    CMathHarness h;
    // Reference 1: turned about X and scaled 2, at the origin, radius 4. Reference 2: turned about Y
    // only, so its radius is 0.
    const float c = 0.5f, s = std::sqrt(0.75f);
    const S_MATRIX m1{{{2, 0, 0, 0}, {0, 2 * c, 2 * s, 0}, {0, -2 * s, 2 * c, 0}, {0, 0, 0, 1}}};
    const S_MATRIX m2{{{3 * c, 0, -3 * s, 0}, {0, 3, 0, 0}, {3 * s, 0, 3 * c, 0}, {0, 0, 0, 1}}};
    const int32_t refs = h.Matrices({m1, m2});
    const int32_t q =
        h.Matrices({kIdentityMatrix, At(kIdentityMatrix, {2, 0, 0, 1}), At(kIdentityMatrix, {5, 0, 0, 1})});
    const int32_t out = h.Vectors(std::vector<S_VECTOR4>(3, S_VECTOR4{9, 9, 9, 9}));
    ASSERT_TRUE(h.Call(MatrixGraduallyScaleByDistance,
                       {I(3), I(out), I(0), I(q), I(0), I(refs), I(0), I(refs), I(4), D(4)}));
    EXPECT_TRUE(Near(h.V(out)[0], {2, 2, 2, 1}, 1e-5f));          // at the reference: its whole scale
    EXPECT_TRUE(Near(h.V(out)[1], {1.5f, 1.5f, 1.5f, 1}, 1e-5f)); // halfway to the radius
    EXPECT_TRUE(Near(h.V(out)[2], {1, 1, 1, 1}, 1e-5f));          // outside it
}

TEST(BonePlacement, ShiftsAlongTheBonesOwnAxes) {
    CMathHarness h;
    const S_MATRIX s = At(kIdentityMatrix, {1, 1, 1, 1});
    const S_MATRIX flipped{{{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}};
    const int32_t o = h.Matrices({kIdentityMatrix});
    const int32_t ms = h.Matrices({s});
    const int32_t v = h.Vectors({{1, 2, 3, 0}});
    const int32_t zero = h.Vectors({{0, 0, 0, 0}});
    // No flags: moved by V·g/43.5 along the half-turned axes.
    ASSERT_TRUE(
        h.Call(MatrixLocalTranslateFromRotation, {I(1), I(o), I(0), I(ms), I(0), I(v), I(0), D(5), D(43.5f),
                                                  D(1), D(1), D(1), D(1), D(1), D(1), I(0)}));
    EXPECT_TRUE(Near(h.M(o)[0], At(flipped, {2, -1, -2, 1}), 1e-5f));
    // Y in use: min(mY, e·rY/7) = 4.
    ASSERT_TRUE(
        h.Call(MatrixLocalTranslateFromRotation, {I(1), I(o), I(0), I(ms), I(0), I(zero), I(0), D(14),
                                                  D(43.5f), D(1), D(2), D(1), D(1), D(100), D(1), I(4)}));
    EXPECT_TRUE(Near(h.M(o)[0], At(flipped, {1, -3, 1, 1}), 1e-5f));
    // A negative amount counts as 0.
    ASSERT_TRUE(
        h.Call(MatrixLocalTranslateFromRotation, {I(1), I(o), I(0), I(ms), I(0), I(zero), I(0), D(-14),
                                                  D(43.5f), D(1), D(2), D(1), D(1), D(100), D(1), I(4)}));
    EXPECT_TRUE(Near(h.M(o)[0], At(flipped, {1, 1, 1, 1}), 1e-5f));
    // The divisor form: X in use and negated, min(1, 10/5) = 1.
    ASSERT_TRUE(
        h.Call(MatrixLocalTranslateFromRotation2, {I(1), I(o), I(0), I(ms), I(0), I(zero), I(0), D(10), D(5),
                                                   D(1), D(1), D(1), D(1), D(1), I(1 | 2)}));
    EXPECT_TRUE(Near(h.M(o)[0], At(flipped, {0, 1, 1, 1}), 1e-5f));
}

} // namespace
} // namespace wexo::pose::test
