// Vector arithmetic as scripts call it: the lane formulas, the zero-divisor rule, selector-driven
// operations with strides and matrix steps, dot products with their optional arguments, lane tests.
#include "engine/script/hostfunctions/math/math_host_functions.h"
#include "testing/script/math_test_harness.h"

#include "testing/core/math_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace wexo::math {
namespace {

using namespace wexo::math::test;
using qhgl::test::VectorNear;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

bool SameLanes(const S_VECTOR4& a, const S_VECTOR4& b) {
    for (int k = 0; k < 4; ++k) {
        if (!(a[k] == b[k] || (std::isnan(a[k]) && std::isnan(b[k])))) {
            return false;
        }
    }
    return true;
}

TEST(VectorArithmetic, BinaryAndTernaryForms) {
    const S_VECTOR4 a{1, -2, 3, 4}, b{5, 6, -7, 8}, c{1, 1, 1, 1}, old{9, 9, 9, 9};
    struct {
        zop::HostFunction f;
        S_VECTOR4 expected;
    } cases[] = {
        {&VectorAdd, {6, 4, -4, 12}},
        {&VectorSubtract, {-4, -8, 10, -4}},
        {&VectorMultiply, {5, -12, -21, 32}},
        {&VectorAddXYZ, {6, 4, -4, 4}},
        {&VectorSubtractXYZ, {-4, -8, 10, 4}},
        {&VectorMultiplyXYZ, {5, -12, -21, 4}},
        {&VectorMax, {5, 6, 3, 8}},
        {&VectorMin, {1, -2, -7, 4}},
    };
    for (const auto& k : cases) {
        CMathHarness h;
        const int32_t d = h.Vectors({old}), x = h.Vectors({a}), y = h.Vectors({b});
        ASSERT_TRUE(h.Call(k.f, {I(1), I(d), I(0), I(x), I(0), I(y), I(0)}));
        EXPECT_TRUE(VectorNear(h.V(d)[0], k.expected, 0));
    }
    CMathHarness h;
    const int32_t d = h.Vectors({old}), x = h.Vectors({a}), y = h.Vectors({b}), z = h.Vectors({c});
    ASSERT_TRUE(h.Call(&VectorMultiplyAdd, {I(1), I(d), I(0), I(x), I(0), I(y), I(0), I(z), I(0)}));
    EXPECT_TRUE(VectorNear(h.V(d)[0], {6, -11, -20, 33}, 0));
    ASSERT_TRUE(
        h.Call(&VectorNegativeMultiplySubtract, {I(1), I(d), I(0), I(x), I(0), I(y), I(0), I(z), I(0)}));
    EXPECT_TRUE(VectorNear(h.V(d)[0], {-4, 13, 22, -31}, 0));
    // NaN lanes: Max and Min give B's lane when the comparison fails.
    const int32_t p = h.Vectors({{kNaN, 1, 2, 3}}), q = h.Vectors({{0, kNaN, 2, 4}});
    ASSERT_TRUE(h.Call(&VectorMax, {I(1), I(d), I(0), I(p), I(0), I(q), I(0)}));
    EXPECT_TRUE(SameLanes(h.V(d)[0], {0, kNaN, 2, 4}));
}

TEST(VectorArithmetic, AbsoluteAndClamp) {
    CMathHarness h;
    const int32_t s = h.Vectors({{-0.0f, -1.5f, 2, kNaN}, {0.5f, 1.5f, 3, -4}});
    const int32_t d = h.Vectors(std::vector<S_VECTOR4>(2, S_VECTOR4{}));
    ASSERT_TRUE(h.Call(&VectorAbsolute, {I(2), I(d), I(0), I(s), I(0)}));
    EXPECT_FALSE(std::signbit(h.V(d)[0].x));
    EXPECT_EQ(h.V(d)[0].y, 1.5f);
    EXPECT_EQ(h.V(d)[1].w, 4.0f);
    // lo > hi: the upper bound is tested first.
    ASSERT_TRUE(h.Call(&VectorClamp, {I(2), I(d), I(0), I(s), I(0), D(2), D(1)}));
    EXPECT_TRUE(SameLanes(h.V(d)[1], {2, 1, 1, 2}));
    EXPECT_TRUE(std::isnan(h.V(d)[0].w));
    ASSERT_TRUE(h.Call(&VectorClamp, {I(2), I(d), I(0), I(s), I(0), D(0), D(2.5f)}));
    EXPECT_TRUE(SameLanes(h.V(d)[1], {0.5f, 1.5f, 2.5f, 0}));
}

TEST(VectorArithmetic, ScalingAndTheZeroDivisorRule) {
    const S_VECTOR4 s{2, 4, -6, 8}, b{1, 1, 1, 1}, old{9, 9, 9, 9};
    struct {
        zop::HostFunction f;
        float factor;
        S_VECTOR4 expected;
    } cases[] = {
        {&VectorScale, 0.5f, {1, 2, -3, 4}},          {&VectorScaleXYZ, 0.5f, {1, 2, -3, 8}},
        {&VectorScaleW, 0.5f, {2, 4, -6, 4}},         {&VectorScaleDivide, 0.5f, {4, 8, -12, 16}},
        {&VectorScaleDivide, -1.0f, {-2, -4, 6, -8}}, {&VectorScaleDivide, -0.5f, {0, 0, 0, 0}},
        {&VectorScaleDivide, -0.0f, {0, 0, 0, 0}},    {&VectorScaleDivideXYZ, 2.0f, {1, 2, -3, 8}},
        {&VectorScaleDivideXYZ, 0.0f, {0, 0, 0, 9}}, // w of the destination kept
    };
    for (const auto& c : cases) {
        CMathHarness h;
        const int32_t d = h.Vectors({old}), x = h.Vectors({s});
        ASSERT_TRUE(h.Call(c.f, {I(1), I(d), I(0), I(x), I(0), D(c.factor)}));
        EXPECT_TRUE(VectorNear(h.V(d)[0], c.expected, 1e-6f)) << c.factor;
    }
    struct {
        zop::HostFunction f;
        S_VECTOR4 expected;
    } added[] = {
        {&VectorScaleAdd, {4, 6, -4, 10}},
        {&VectorScaleAddXYZ, {4, 6, -4, 8}},
        {&VectorScaleSubtract, {0, 2, -8, 6}},
        {&VectorScaleSubtractXYZ, {0, 2, -8, 8}},
    };
    for (const auto& c : added) {
        CMathHarness h;
        const int32_t d = h.Vectors({old}), x = h.Vectors({s}), y = h.Vectors({b});
        ASSERT_TRUE(h.Call(c.f, {I(1), I(d), I(0), I(x), I(0), I(y), I(0), D(2)}));
        EXPECT_TRUE(VectorNear(h.V(d)[0], c.expected, 0));
    }
}

TEST(VectorBasicOperation, SelectorsStridesAndDivision) {
    const S_VECTOR4 a{1, 1, 1, 1}, b{2, -0.5f, 0, -2}, old{9, 9, 9, 9};
    struct {
        int32_t op;
        S_VECTOR4 expected;
    } cases[] = {
        {0, {3, 0.5f, 1, -1}},
        {1, {-1, 1.5f, 1, 3}},
        {2, {2, -0.5f, 0, -2}},
        {3, {0.5f, 0, 0, -0.5f}},
        {4, {3, 0.5f, 1, 1}},
        {5, {-1, 1.5f, 1, 1}},
        {6, {2, -0.5f, 0, 1}},
        {7, {0.5f, 0, 0, 9}},
        {8, old},
        {-1, old},
    };
    for (const auto& c : cases) {
        CMathHarness h;
        const int32_t d = h.Vectors({old}), x = h.Vectors({a}), y = h.Vectors({b});
        ASSERT_TRUE(h.Call(&VectorBasicOperation, {I(1), I(d), I(0), I(x), I(0), I(y), I(0), I(c.op)}));
        EXPECT_TRUE(VectorNear(h.V(d)[0], c.expected, 0)) << c.op;
    }
    // Strides of A and B from slots 8 and 9; D always steps one element.
    CMathHarness h;
    const int32_t d = h.Vectors(std::vector<S_VECTOR4>(3, old));
    const int32_t x = h.Vectors({{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}, {5, 0, 0, 0}});
    const int32_t y = h.Vectors({{10, 0, 0, 0}});
    ASSERT_TRUE(h.Call(&VectorBasicOperation, {I(3), I(d), I(0), I(x), I(0), I(y), I(0), I(0), I(2), I(0)}));
    EXPECT_EQ(h.V(d)[0].x, 11.0f);
    EXPECT_EQ(h.V(d)[1].x, 13.0f);
    EXPECT_EQ(h.V(d)[2].x, 15.0f);
    // Without the B stride argument B steps by 1 and runs out after one element.
    EXPECT_FALSE(h.Call(&VectorBasicOperation, {I(3), I(d), I(0), I(x), I(0), I(y), I(0), I(0), I(2)}));
}

TEST(VectorScaleFloat, OperationsPerElement) {
    const S_VECTOR4 a{2, 4, 6, 8}, old{9, 9, 9, 9};
    struct {
        int32_t op;
        float s;
        S_VECTOR4 expected;
    } cases[] = {
        {0, 0.5f, {1, 2, 3, 4}},   {1, 0.5f, {1, 2, 3, 8}},
        {2, 0.5f, {9, 9, 9, 4}},   {4, 0.5f, {4, 8, 12, 16}},
        {4, -0.5f, {0, 0, 0, 0}},  {5, 2.0f, {1, 2, 3, 8}},
        {5, 0.0f, {0, 0, 0, 9}},   {6, 2.0f, {9, 9, 9, 4}},
        {6, -0.25f, {9, 9, 9, 0}}, {8, 1.0f, old},
    };
    for (const auto& c : cases) {
        CMathHarness h;
        const int32_t d = h.Vectors({old}), x = h.Vectors({a}), s = h.Decimals({c.s});
        ASSERT_TRUE(h.Call(&VectorScaleFloat, {I(1), I(d), I(0), I(x), I(0), I(s), I(0), I(c.op)}));
        EXPECT_TRUE(VectorNear(h.V(d)[0], c.expected, 0)) << c.op << " " << c.s;
    }
    // A decimal stride of 0 uses the first factor for every element.
    CMathHarness h;
    const int32_t d = h.Vectors(std::vector<S_VECTOR4>(2, old));
    const int32_t x = h.Vectors({a, a});
    const int32_t s = h.Decimals({3});
    ASSERT_TRUE(h.Call(&VectorScaleFloat, {I(2), I(d), I(0), I(x), I(0), I(s), I(0), I(2), I(1), I(0)}));
    EXPECT_EQ(h.V(d)[1].w, 24.0f);
    EXPECT_EQ(h.V(d)[1].x, 9.0f);
}

TEST(VectorScaleFloat, MatrixOperationsStepWholeMatrices) {
    CMathHarness h;
    S_MATRIX m{};
    for (int k = 0; k < 16; ++k) {
        m.r[k / 4][k % 4] = static_cast<float>(k + 1);
    }
    const int32_t a = h.Matrices({m, m});
    const int32_t b = h.Matrices({m, m});
    const int32_t d = h.Matrices({S_MATRIX{}, S_MATRIX{}});
    const int32_t s = h.Decimals({2, -0.5f});
    ASSERT_TRUE(h.Call(&VectorScaleFloat, {I(2), I(d), I(0), I(a), I(0), I(s), I(0), I(3)}));
    EXPECT_EQ(h.M(d)[1].r[3].w, -8.0f);
    EXPECT_EQ(h.M(d)[0].r[2].y, 20.0f);
    ASSERT_TRUE(h.Call(&VectorScaleFloat, {I(2), I(d), I(0), I(a), I(0), I(s), I(0), I(7)}));
    EXPECT_EQ(h.M(d)[0].r[3].w, 8.0f);
    EXPECT_EQ(h.M(d)[1].r[3].w, 0.0f); // zero divisor: all 16 lanes 0
    ASSERT_TRUE(h.Call(&VectorScaleAddFloat, {I(2), I(d), I(0), I(a), I(0), I(s), I(0), I(b), I(0), I(7)}));
    EXPECT_EQ(h.M(d)[0].r[0].x, 1.5f);
    EXPECT_EQ(h.M(d)[1].r[0].x, 1.0f); // zero divisor: A
    // Two matrices need eight vectors: a destination of one matrix fails.
    const int32_t small = h.Matrices({S_MATRIX{}});
    EXPECT_FALSE(h.Call(&VectorScaleFloat, {I(2), I(small), I(0), I(a), I(0), I(s), I(0), I(3)}));
}

TEST(VectorScaleAddFloat, OperationsPerElement) {
    const S_VECTOR4 a{2, 4, 6, 8}, b{1, 1, 1, 2}, old{9, 9, 9, 9};
    struct {
        int32_t op;
        float s;
        S_VECTOR4 expected;
    } cases[] = {
        {0, 2.0f, {4, 6, 8, 12}},         {1, 2.0f, {4, 6, 8, 8}},   {2, 2.0f, {9, 9, 9, 18}},
        {4, 2.0f, {2.5f, 4.5f, 6.5f, 9}}, {4, -0.5f, {2, 4, 6, 8}},  {5, 0.0f, {2, 4, 6, 9}},
        {6, 2.0f, {9, 9, 9, 6}},          {6, -0.25f, {9, 9, 9, 2}}, {5, 2.0f, {2.5f, 4.5f, 6.5f, 8}},
    };
    for (const auto& c : cases) {
        CMathHarness h;
        const int32_t d = h.Vectors({old}), x = h.Vectors({a}), y = h.Vectors({b}), s = h.Decimals({c.s});
        ASSERT_TRUE(
            h.Call(&VectorScaleAddFloat, {I(1), I(d), I(0), I(x), I(0), I(s), I(0), I(y), I(0), I(c.op)}));
        EXPECT_TRUE(VectorNear(h.V(d)[0], c.expected, 0)) << c.op << " " << c.s;
    }
}

TEST(VectorDot, OptionalArguments) {
    CMathHarness h;
    const int32_t a = h.Vectors({{1, 2, 3, 4}, {0, 0, 0, 0}, {1, 1, 1, 1}});
    const int32_t b = h.Vectors({{1, 1, 1, 1}, {2, 2, 2, 2}});
    const int32_t r = h.Decimals({0, 0});
    ASSERT_TRUE(h.Call(&VectorDot, {I(2), I(a), I(0), I(b), I(0)}));
    ASSERT_EQ(h.Results().size(), 2u);
    EXPECT_EQ(h.Results()[0].AsDecimal(), 6.0f);
    EXPECT_EQ(h.Results()[1].AsDecimal(), 0.0f);
    ASSERT_TRUE(h.Call(&VectorDot, {I(2), I(a), I(0), I(b), I(0), I(1), I(2), I(1)}));
    EXPECT_EQ(h.Results()[0].AsDecimal(), 10.0f);
    EXPECT_EQ(h.Results()[1].AsDecimal(), 8.0f);
    ASSERT_TRUE(h.Call(&VectorDot, {I(2), I(a), I(0), I(b), I(0), I(0), I(2), I(0), I(r), I(0)}));
    EXPECT_EQ(h.F(r)[0], 6.0f);
    EXPECT_EQ(h.F(r)[1], 3.0f);
    // A negative count answers a result count the machine refuses.
    EXPECT_FALSE(h.Call(&VectorDot, {I(-1), I(a), I(0), I(b), I(0)}));
}

TEST(VectorLaneTests, OneBooleanPerElement) {
    const S_VECTOR4 nan4{kNaN, kNaN, kNaN, kNaN};
    struct {
        zop::HostFunction f;
        S_VECTOR4 a, b;
        bool expected;
    } cases[] = {
        {&VectorIsAllEqual, {1, 2, 3, 4}, {1, 2, 3, 4}, true},
        {&VectorIsAllEqual, {1, 2, 3, 4}, {1, 2, 3, 5}, false},
        {&VectorIsAnyEqual, {1, 2, 3, 4}, {0, 0, 3, 0}, true},
        {&VectorIsAnyEqual, nan4, nan4, false},
        {&VectorIsAllLess, {1, 2, 3, 4}, {2, 3, 4, 5}, true},
        {&VectorIsAllLess, {1, 2, 3, 4}, {2, 3, 4, 4}, false},
        {&VectorIsAnyLess, {1, 2, 3, 4}, {0, 0, 0, 5}, true},
        {&VectorIsAllLessEqual, {1, 2, 3, 4}, {1, 2, 3, 4}, true},
        {&VectorIsAnyLessEqual, nan4, {1, 2, 3, 4}, false},
        {&VectorIsAllInfinity, {kInf, -kInf, kInf, -kInf}, {}, true},
        {&VectorIsAnyInfinity, {0, 0, kNaN, 0}, {}, false},
        {&VectorIsAllNaN, nan4, {}, true},
        {&VectorIsAnyNaN, {0, kNaN, 0, 0}, {}, true},
        {&VectorIsAllNumeric, {0, 1, 2, kInf}, {}, false},
        {&VectorIsAnyNumeric, {0, 1, 2, kInf}, {}, true},
        {&VectorIsAnyNumeric, {kNaN, kInf, -kInf, kNaN}, {}, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        CMathHarness h;
        const int32_t a = h.Vectors({c.a, c.a}), b = h.Vectors({c.b, c.b});
        ASSERT_TRUE(h.Call(c.f, {I(2), I(a), I(0), I(b), I(0)})) << index;
        ASSERT_EQ(h.Results().size(), 2u) << index;
        EXPECT_EQ(h.Results()[0].AsByte() != 0, c.expected) << index;
        EXPECT_EQ(h.Results()[1].m_code, zop::E_VALUE_TYPE::BOOLEAN) << index;
        ++index;
    }
}

} // namespace
} // namespace wexo::math
