// Function curves: key records and their evaluation (step, linear and cubic Bezier segments).
#pragma once

#include <cstdint>

#include "engine/framework/wait.h"

namespace wexo {

enum E_FCURVE_SEGMENT : std::int32_t {
    E_FCURVE_SEGMENT_STEP = 1,
    E_FCURVE_SEGMENT_LINEAR = 2,
    E_FCURVE_SEGMENT_BEZIER = 3,
};

struct S_FCURVE_KEY {
    std::int32_t kind; // segment from this key to the next
    double time;
    double outTime; // out-tangent offsets
    double outValue;
    double inTime; // in-tangent offsets
    double inValue;
    double leaving;  // value leaving the key
    double arriving; // value arriving at the key
};
static_assert(sizeof(S_FCURVE_KEY) == 64);

struct S_FCURVE_BLOCK {
    const double* keyTimes; // optional; the keys' own times when null
    const S_FCURVE_KEY* keys;
    std::int32_t count;
    double valueWithoutKeys;
    double minimum;
    double maximum;
    mutable CReadWriteSpinLock lock;
};

// Value of the curve at `time`, limited to [minimum, maximum] (a value at or above the maximum gives it).
double EvaluateFCurveObject(const S_FCURVE_BLOCK* block, double time);

// Smallest root in [0, 1] of a s^3 + b s^2 + c s + d, coefficients within 1.19209e-5 of 0 counting as 0;
// clamped to [0, 1] when no root lies inside.
double SolveCurveParameter(double a, double b, double c, double d);

} // namespace wexo
