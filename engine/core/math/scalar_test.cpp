// Tests of the polynomial sine and cosine and the other scalar routines.
#include "engine/core/math/scalar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qhgl {
namespace {

TEST(ScalarSinCosTest, ZeroIsExact) {
    EXPECT_EQ(ScalarSin(0.0f), 0.0f);
    EXPECT_EQ(ScalarCos(0.0f), 1.0f);
    EXPECT_EQ(ScalarCos(-0.0f), 1.0f);
    float s = -1.0f, c = -1.0f;
    ScalarSinCos(0.0f, &s, &c);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(c, 1.0f);
}

TEST(ScalarSinCosTest, CloseToLibraryOverSeveralTurns) {
    // The polynomials are accurate to about 1.2e-5; a few subtractions of 2 pi add a little more.
    for (float a = -20.0f; a <= 20.0f; a += 0.0137f) {
        EXPECT_NEAR(ScalarSin(a), std::sin(static_cast<double>(a)), 3e-5) << a;
        EXPECT_NEAR(ScalarCos(a), std::cos(static_cast<double>(a)), 3e-5) << a;
    }
}

TEST(ScalarSinCosTest, FollowTheStatedPolynomialsNotTheLibrary) {
    // Near the switch points the short polynomials are about 1e-5 away from the true values, far more
    // than float rounding, so these cases tell the stated polynomials from any more exact sine.
    const auto sinTaylor = [](double x) { return x - x * x * x / 6.0 + x * x * x * x * x / 120.0; };
    const auto cosTaylor = [](double y) {
        return 1.0 - y * y / 2.0 + y * y * y * y / 24.0 - y * y * y * y * y * y / 720.0;
    };
    const double halfPi = 1.5707964;
    struct S_CASE {
        float angle;
        bool sine;
        double expected;
    };
    const S_CASE cases[] = {
        {0.66f, true, sinTaylor(0.66)},              // sine, Taylor side
        {0.9f, true, cosTaylor(halfPi - 0.9)},       // sine past its switch
        {0.9f, false, cosTaylor(0.9)},               // cosine, cosine side
        {1.2f, false, sinTaylor(halfPi - 1.2)},      // cosine past its switch
        {-0.66f, true, -sinTaylor(0.66)},            // sign tracked
        {3.1415927f - 0.66f, true, sinTaylor(0.66)}, // folded from the second quadrant
        {6.2831855f + 0.9f, false, cosTaylor(0.9)},  // one turn subtracted
    };
    for (const S_CASE& c : cases) {
        const float got = c.sine ? ScalarSin(c.angle) : ScalarCos(c.angle);
        EXPECT_NEAR(got, c.expected, 3e-7) << c.angle << (c.sine ? " sin" : " cos");
    }
    EXPECT_GT(std::fabs(ScalarSin(0.66f) - std::sin(0.66)), 5e-6) << "the case must tell them apart";
}

TEST(ScalarSinCosTest, PairMatchesSingleFormsBitForBit) {
    for (float a : {-7.5f, -3.1415927f, -1.0f, 0.25f, 0.6683185f, 0.9083185f, 1.5707964f, 2.0f, 4.0f,
                    6.2831855f, 100.0f}) {
        float s, c;
        ScalarSinCos(a, &s, &c);
        EXPECT_EQ(s, ScalarSin(a)) << a;
        EXPECT_EQ(c, ScalarCos(a)) << a;
    }
}

TEST(ScalarSinCosTest, SymmetryIsExact) {
    for (float a : {0.1f, 0.6683185f, 1.0f, 2.5f, 3.5f, 5.0f, 9.0f}) {
        EXPECT_EQ(ScalarSin(-a), -ScalarSin(a)) << a;
        EXPECT_EQ(ScalarCos(-a), ScalarCos(a)) << a;
    }
}

TEST(ScalarSinCosTest, SwitchPointsJoinSmoothly) {
    // Each side of a switch uses a different polynomial; both must agree closely with each other.
    struct Case {
        float switchAt;
        float (*fn)(float);
        double (*ref)(double);
    };
    const Case cases[] = {{0.6683185f, ScalarSin, static_cast<double (*)(double)>(std::sin)},
                          {0.9083185f, ScalarCos, static_cast<double (*)(double)>(std::cos)}};
    for (const Case& k : cases) {
        const float below = std::nextafter(k.switchAt, 0.0f);
        const float at = k.switchAt;
        EXPECT_NEAR(k.fn(below), k.ref(below), 1.3e-5);
        EXPECT_NEAR(k.fn(at), k.ref(at), 1.3e-5);
        EXPECT_NEAR(k.fn(below), k.fn(at), 2.5e-5);
    }
    // Quarter-turn values land on the polynomial ends: sin(pi/2) and cos(pi/2).
    EXPECT_NEAR(ScalarSin(kHalfPi), 1.0f, 1e-6f);
    EXPECT_NEAR(ScalarCos(kHalfPi), 0.0f, 1e-6f);
    EXPECT_NEAR(ScalarCos(kPi), -1.0f, 1e-6f);
}

TEST(ScalarSinCosTest, HugeAndNonFiniteAnglesReturn) {
    // Repeated subtraction alone would never finish on these.
    EXPECT_TRUE(std::isfinite(ScalarSin(1e20f)));
    EXPECT_LE(std::fabs(ScalarCos(-3e12f)), 1.0001f);
    EXPECT_TRUE(std::isnan(ScalarSin(std::numeric_limits<float>::infinity())));
    EXPECT_TRUE(std::isnan(ScalarCos(-std::numeric_limits<float>::infinity())));
    float s, c;
    ScalarSinCos(std::numeric_limits<float>::quiet_NaN(), &s, &c);
    EXPECT_TRUE(std::isnan(s) && std::isnan(c));
}

TEST(Atan2WrappedTest, Cases) {
    struct Case {
        float y, x, expected;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f},    {1e-5f, -1e-5f, 0.0f}, // both inside the dead zone
        {0.0f, 2e-5f, 0.0f},                          // outside: a real angle of 0
        {0.0f, -1.0f, kPi},                           // the half turn is +pi
        {-0.0f, -1.0f, kPi},                          // never -pi
        {1.0f, 0.0f, kHalfPi}, {-1.0f, 0.0f, -kHalfPi}, {-1.0f, -1.0f, -3.0f * kPi / 4.0f},
    };
    for (const Case& k : cases) {
        EXPECT_NEAR(Atan2Wrapped(k.y, k.x), k.expected, 1e-6f) << k.y << ", " << k.x;
    }
}

TEST(NextPowerOfTwoTest, Cases) {
    const uint32_t cases[][2] = {{1, 1},
                                 {2, 2},
                                 {3, 4},
                                 {4, 4},
                                 {5, 8},
                                 {1000, 1024},
                                 {1024, 1024},
                                 {0x40000001u, 0x80000000u},
                                 {0x80000000u, 0x80000000u}};
    for (const auto& k : cases) {
        EXPECT_EQ(NextPowerOfTwo(k[0]), k[1]) << k[0];
    }
}

TEST(ScalarMiscTest, ArcCosClampsAndGaussianIntegral) {
    EXPECT_EQ(ArcCos(1.0000001f), 0.0f);
    EXPECT_NEAR(ArcCos(-1.5f), kPi, 1e-6f);
    EXPECT_NEAR(ArcCos(0.5f), 1.0471976f, 1e-6f);

    EXPECT_NEAR(GaussErf(0.5f), 0.5204999f, 1e-6f);
    EXPECT_NEAR(GaussianIntegral(-1.0f, 1.0f, 0.0f, 1.0f), 0.6826895f, 1e-5f);  // one sigma
    EXPECT_NEAR(GaussianIntegral(3.0f, 7.0f, 3.0f, 2.0f), 0.4772499f, 1e-5f);   // centre to two sigma
    EXPECT_NEAR(GaussianIntegral(1.0f, -1.0f, 0.0f, 1.0f), -0.6826895f, 1e-5f); // reversed bounds

    EXPECT_EQ(AxisAngleMatrixDiagonal(1.0f, 0.0f), 1.0f);
    EXPECT_NEAR(AxisAngleMatrixDiagonal(0.0f, kHalfPi), 0.0f, 1e-6f);
    EXPECT_NEAR(AxisAngleMatrixDiagonal(0.6f, kPi), -1.0f + 0.36f * 2.0f, 1e-5f);
}

} // namespace
} // namespace qhgl
