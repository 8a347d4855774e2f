// Scalar maths of the engine: polynomial sine and cosine, wrapped arc tangent, error function and
// the shared constants and tolerances.
#pragma once

#include <cstdint>

namespace qhgl {

inline constexpr float kPi = 3.1415927f;
inline constexpr float kHalfPi = 1.5707964f;
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kDegreesToRadians = 0.017453292f;
inline constexpr float kRadiansToDegrees = 57.29578f;

// Tolerances used by the maths routines (and by callers that test the same limits).
inline constexpr float kFloatTolerance = 1.1920929e-5f;
inline constexpr float kFloatToleranceCoarse = 0.0011920929f;
inline constexpr float kUnitLengthLow = 0.9999881f;
inline constexpr float kUnitLengthHigh = 1.0000119f;

// Sine and cosine by reduction to [0, pi/2] and short polynomials (not the C library): an angle of
// exactly 0 gives sine 0 and cosine 1 exactly. Radians in, no failure.
float ScalarSin(float angle);
float ScalarCos(float angle);
// Both values from one reduction; the sine is written first.
void ScalarSinCos(float angle, float* outSin, float* outCos);

// atan2(y, x) in (-pi, pi]; 0 when both arguments lie within kFloatTolerance of 0.
float Atan2Wrapped(float y, float x);

// Arc cosine in radians; the argument is clamped to [-1, 1] first so that rounding never gives NaN.
float ArcCos(float x);

// 1 << (index of the highest set bit of 2a - 1) in 32-bit unsigned arithmetic; a must not be 0.
uint32_t NextPowerOfTwo(uint32_t a);

// The Gauss error function.
float GaussErf(float x);

// Integral of the normal density with the given centre and width (standard deviation) between two
// points: (erf((to - centre) / (width * sqrt 2)) - erf((from - centre) / (width * sqrt 2))) / 2.
float GaussianIntegral(float from, float to, float centre, float width);

// Diagonal element of an axis-angle rotation: cos t + a * a * (1 - cos t).
float AxisAngleMatrixDiagonal(float axisComponent, float angle);

} // namespace qhgl
