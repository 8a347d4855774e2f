// Single-value maths as scripts call it: results pushed, rounding and casts, powers of two, float
// classes and the tolerance tests with their minimum tolerance.
#include "engine/script/hostfunctions/math/math_host_functions.h"
#include "testing/script/math_test_harness.h"

#include "engine/core/math/scalar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace wexo::math {
namespace {

using namespace wexo::math::test;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

float Decimal(zop::HostFunction f, std::vector<S_ARG> args) {
    CMathHarness h;
    EXPECT_TRUE(h.Call(f, args));
    EXPECT_EQ(h.Results().size(), 1u);
    EXPECT_EQ(h.Results().empty() ? 0 : h.Results()[0].m_code, zop::E_VALUE_TYPE::DECIMAL);
    return h.Results().empty() ? kNaN : h.Results()[0].AsDecimal();
}
int32_t Integer(zop::HostFunction f, std::vector<S_ARG> args) {
    CMathHarness h;
    EXPECT_TRUE(h.Call(f, args));
    EXPECT_EQ(h.Results().size(), 1u);
    EXPECT_EQ(h.Results().empty() ? 0 : h.Results()[0].m_code, zop::E_VALUE_TYPE::INTEGER);
    return h.Results().empty() ? -999 : h.Results()[0].AsInteger();
}
bool Boolean(zop::HostFunction f, std::vector<S_ARG> args) {
    CMathHarness h;
    EXPECT_TRUE(h.Call(f, args));
    EXPECT_EQ(h.Results().size(), 1u);
    EXPECT_EQ(h.Results().empty() ? 0 : h.Results()[0].m_code, zop::E_VALUE_TYPE::BOOLEAN);
    return !h.Results().empty() && h.Results()[0].AsByte() != 0;
}

TEST(ScalarFunctions, DecimalResults) {
    EXPECT_EQ(Decimal(&AbsF, {D(-2.5f)}), 2.5f);
    EXPECT_EQ(Decimal(&ArccosF, {D(2)}), 0.0f); // clamped
    EXPECT_NEAR(Decimal(&ArcsinF, {D(-3)}), -1.5707964f, 1e-6f);
    EXPECT_NEAR(Decimal(&ArctanF, {D(1)}), 0.7853982f, 1e-6f);
    EXPECT_NEAR(Decimal(&Arctan2F, {D(1), D(-1)}), 2.3561945f, 1e-6f); // y first
    EXPECT_EQ(Decimal(&CosF, {D(0.7f)}), qhgl::ScalarCos(0.7f));
    EXPECT_EQ(Decimal(&SinF, {D(0.7f)}), qhgl::ScalarSin(0.7f));
    EXPECT_NEAR(Decimal(&TanF, {D(0.5f)}), std::tan(0.5f), 1e-6f);
    EXPECT_EQ(Decimal(&SqrtF, {D(6.25f)}), 2.5f);
    EXPECT_EQ(Decimal(&RecipSqrtF, {D(0)}), kInf);
    EXPECT_EQ(Decimal(&RecipSqrtF, {D(4)}), 0.5f);
    EXPECT_EQ(Decimal(&PowF, {D(2), D(10)}), 1024.0f);
    EXPECT_NEAR(Decimal(&LogF, {D(8), D(2)}), 3.0f, 1e-6f);
    EXPECT_EQ(Decimal(&SelF, {D(-0.0f), D(1), D(2)}), 1.0f);
    EXPECT_EQ(Decimal(&SelF, {D(-0.5f), D(1), D(2)}), 2.0f);
    EXPECT_EQ(Decimal(&SelF, {D(kNaN), D(1), D(2)}), 2.0f);
    // An argument of another type reads as 0.
    EXPECT_EQ(Decimal(&AbsF, {I(-7)}), 0.0f);

    CMathHarness h;
    ASSERT_TRUE(h.Call(&SinCosF, {D(0.4f)}));
    ASSERT_EQ(h.Results().size(), 2u);
    float s = 0, c = 0;
    qhgl::ScalarSinCos(0.4f, &s, &c);
    EXPECT_EQ(h.Results()[0].AsDecimal(), s);
    EXPECT_EQ(h.Results()[1].AsDecimal(), c);
}

TEST(ScalarFunctions, RoundingAndCasts) {
    struct {
        int32_t type;
        float x;
        int32_t expected;
    } rounds[] = {
        {2, -1.5f, -1}, {2, -0.5f, 0}, {2, 1.5f, 2}, {2, 2.5f, 3}, {2, -2.5f, -2}, {0, -0.5f, 0},
        {1, -0.5f, -1}, {0, 1.2f, 2},  {1, 1.8f, 1}, {7, 3.7f, 0}, {-1, 3.7f, 0},
    };
    for (const auto& r : rounds) {
        EXPECT_EQ(Integer(&RoundF, {I(r.type), D(r.x)}), r.expected) << r.type << " " << r.x;
    }
    EXPECT_EQ(Integer(&CastDecimalToInteger, {D(-2.9f)}), -2);
    EXPECT_EQ(Integer(&CastDecimalToInteger, {D(2.9f)}), 2);
    // Values the integer cannot hold give the processor's indefinite integer, not undefined behaviour.
    EXPECT_EQ(Integer(&CastDecimalToInteger, {D(3e9f)}), INT32_MIN);
    EXPECT_EQ(Integer(&CastDecimalToInteger, {D(kNaN)}), INT32_MIN);
}

TEST(ScalarFunctions, PowersOfTwo) {
    struct {
        int32_t a, down, up;
    } cases[] = {{100, 64, 128}, {64, 64, 64}, {0, 0, 0}, {1, 1, 1}, {3, 2, 4}, {-1, INT32_MIN, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(Integer(&RoundDownToPowerOf2, {I(c.a)}), c.down) << c.a;
        if (c.a >= 0) {
            EXPECT_EQ(Integer(&RoundUpToPowerOf2, {I(c.a)}), c.up) << c.a;
        }
    }
}

TEST(ScalarFunctions, ClassesAndTolerances) {
    EXPECT_TRUE(Boolean(&IsInfinity, {D(-kInf)}));
    EXPECT_FALSE(Boolean(&IsInfinity, {D(kNaN)}));
    EXPECT_TRUE(Boolean(&IsNaN, {D(-kNaN)}));
    EXPECT_FALSE(Boolean(&IsNaN, {D(kInf)}));
    EXPECT_TRUE(Boolean(&IsNumeric, {D(-3.0e38f)}));
    EXPECT_FALSE(Boolean(&IsNumeric, {D(kInf)}));
    // eps below the minimum is raised to 1.1920929e-5.
    EXPECT_TRUE(Boolean(&IsNearlyEqual, {D(1), D(1.00001f), D(0)}));
    EXPECT_FALSE(Boolean(&IsNotNearlyEqual, {D(1), D(1.00001f), D(0)}));
    EXPECT_FALSE(Boolean(&IsNearlyEqual, {D(1), D(1.1f), D(0.05f)}));
    EXPECT_TRUE(Boolean(&IsNotNearlyEqual, {D(1), D(1.1f), D(0.05f)}));
    EXPECT_TRUE(Boolean(&IsNearlyZero, {D(-0.00001f), D(0)}));
    EXPECT_TRUE(Boolean(&IsNotNearlyZero, {D(0.2f), D(0.1f)}));
    // A negative eps of larger magnitude is kept: the "nearly" tests fail for every finite input.
    EXPECT_FALSE(Boolean(&IsNearlyEqual, {D(1), D(1), D(-0.5f)}));
    EXPECT_FALSE(Boolean(&IsNearlyZero, {D(0), D(-0.5f)}));
    EXPECT_TRUE(Boolean(&IsNotNearlyZero, {D(0), D(-0.5f)}));
    EXPECT_TRUE(Boolean(&IsNotNearlyEqual, {D(1), D(1), D(-0.5f)}));
}

TEST(ScalarFunctions, CallsLongerThanTheSlotBufferFail) {
    CMathHarness h(4);
    EXPECT_FALSE(h.Call(&AbsF, {D(1), D(2), D(3), D(4), D(5)}));
    EXPECT_TRUE(h.Call(&AbsF, {D(-1)}));
}

} // namespace
} // namespace wexo::math
