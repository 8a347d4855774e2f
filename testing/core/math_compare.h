// Comparison helpers for maths results (vectors, matrices, rotations), shared by the tests of every library
// that computes them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/math/math_types.h"

namespace qhgl::test {

inline ::testing::AssertionResult VectorNear(const S_VECTOR4& a, const S_VECTOR4& b, float tolerance) {
    for (int i = 0; i < 4; ++i) {
        if (!(std::fabs(a[i] - b[i]) <= tolerance)) {
            return ::testing::AssertionFailure()
                   << "lane " << i << ": (" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs ("
                   << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult MatrixNear(const S_MATRIX& a, const S_MATRIX& b, float tolerance) {
    for (int i = 0; i < 4; ++i) {
        ::testing::AssertionResult row = VectorNear(a.r[i], b.r[i], tolerance);
        if (!row) {
            return ::testing::AssertionFailure() << "row " << i << " " << row.message();
        }
    }
    return ::testing::AssertionSuccess();
}

inline bool BitEqual(const S_MATRIX& a, const S_MATRIX& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Quaternions q and -q are the same rotation.
inline ::testing::AssertionResult SameRotation(const S_QUATERNION& a, const S_QUATERNION& b,
                                               float tolerance) {
    if (VectorNear(a, b, tolerance)) {
        return ::testing::AssertionSuccess();
    }
    return VectorNear(a, S_QUATERNION{-b.x, -b.y, -b.z, -b.w}, tolerance);
}

} // namespace qhgl::test
