// The lane rules of the figure library's own vector helpers: what each leaves in w.
#include "engine/physics/figure/figure_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qhgl::fig {
namespace {

TEST(FigureMathTest, EachHelperKeepsTheWItsNameSays) {
    const S_VECTOR4 a = V4(1.0f, -2.0f, 3.0f, 5.0f);
    const S_VECTOR4 b = V4(4.0f, 8.0f, -16.0f, 7.0f);
    const S_VECTOR4 corners[3] = {a, b, V4(1, 0, 1, 3)};
    struct Case {
        const char* name;
        S_VECTOR4 got;
        S_VECTOR4 want;
    };
    const Case cases[] = {
        {"V4 leaves out w as 0", V4(1, 2, 3), V4(1, 2, 3, 0)},
        {"Neg turns all four lanes", Neg(a), V4(-1, 2, -3, -5)},
        {"Neg3 keeps w", Neg3(a), V4(-1, 2, -3, 5)},
        {"Madd runs on all four lanes", Madd(a, b, 0.5f), V4(3, 2, -5, 8.5f)},
        {"Normalize3 gives w 0", Normalize3(V4(0, 3, 4, 9)), V4(0, 0.6f, 0.8f, 0)},
        {"Min3 gives w 0", Min3(a, b), V4(1, -2, -16, 0)},
        {"Max3 gives w 0", Max3(a, b), V4(4, 8, 3, 0)},
        {"WithW sets w only", WithW(a, -1.0f), V4(1, -2, 3, -1)},
        {"TriangleCentroid averages all four lanes", TriangleCentroid(corners),
         V4(6.0f * 0.33333334f, 6.0f * 0.33333334f, -12.0f * 0.33333334f, 15.0f * 0.33333334f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(c.got.x, c.want.x);
        EXPECT_FLOAT_EQ(c.got.y, c.want.y);
        EXPECT_FLOAT_EQ(c.got.z, c.want.z);
        EXPECT_EQ(c.got.w, c.want.w);
    }
}

TEST(FigureMathTest, FlippedNormalsKeepWAndTurnZeroSigns) {
    S_VECTOR4 n = V4(0.0f, -1.0f, 0.0f, 2.0f);
    EXPECT_TRUE(WithFlippedNormal(true, &n));
    EXPECT_TRUE(std::signbit(n.x));
    EXPECT_EQ(n.y, 1.0f);
    EXPECT_EQ(n.w, 2.0f);
    // A miss is passed through, and the normal still turned; a null normal is left alone.
    EXPECT_FALSE(WithFlippedNormal(false, &n));
    EXPECT_FALSE(std::signbit(n.x));
    EXPECT_TRUE(WithFlippedNormal(true, nullptr));
}

} // namespace
} // namespace qhgl::fig
