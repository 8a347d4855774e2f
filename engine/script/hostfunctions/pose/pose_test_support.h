// Shared helpers of the rig and pose host-function tests: the script-call harness of the maths host
// functions and comparisons of vectors and matrices.
#pragma once

#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector.h"
#include "testing/script/math_test_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace wexo::pose::test {

using math::test::B;
using math::test::CMathHarness;
using math::test::D;
using math::test::I;
using math::test::R;
using math::test::S_ARG;
using qhgl::S_MATRIX;
using qhgl::S_QUATERNION;
using qhgl::S_VECTOR4;

inline ::testing::AssertionResult Near(const S_VECTOR4& actual, const S_VECTOR4& expected,
                                       float tolerance = 1e-5f) {
    for (int i = 0; i < 4; ++i) {
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance)) {
            return ::testing::AssertionFailure()
                   << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w << ") vs ("
                   << expected.x << ", " << expected.y << ", " << expected.z << ", " << expected.w << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult Near(const S_MATRIX& actual, const S_MATRIX& expected,
                                       float tolerance = 1e-5f) {
    for (int r = 0; r < 4; ++r) {
        ::testing::AssertionResult row = Near(actual.r[r], expected.r[r], tolerance);
        if (!row) {
            return row << " in row " << r;
        }
    }
    return ::testing::AssertionSuccess();
}

// The same rotation: q or -q.
inline ::testing::AssertionResult SameRotation(const S_QUATERNION& a, const S_QUATERNION& b,
                                               float tolerance = 1e-5f) {
    if (Near(a, b, tolerance) || Near(a, S_QUATERNION{-b.x, -b.y, -b.z, -b.w}, tolerance)) {
        return ::testing::AssertionSuccess();
    }
    return Near(a, b, tolerance);
}

inline S_MATRIX RotationMatrix(const S_VECTOR4& axis, float angle, const S_VECTOR4& t = {0, 0, 0, 1}) {
    S_QUATERNION q;
    qhgl::QuaternionFromAxisAngle(&q, &axis, angle);
    S_MATRIX m;
    qhgl::MatrixFromQuaternionTranslation(&m, &q, &t);
    return m;
}

inline float DecimalResult(const CMathHarness& h, size_t index) {
    return h.Results().at(index).AsDecimal();
}

inline constexpr float kPi = 3.14159265f;

} // namespace wexo::pose::test
