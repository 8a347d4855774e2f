// Rules every maths host function applies the same way: the zero-divisor test, the rounding selector
// and the float-to-integer conversion.
#pragma once

#include <cstdint>

namespace wexo::math {

// A divisor counts as zero when its ceiling is 0, that is for every value in (-1, 0]; NaN is not zero.
bool IsZeroDivisor(float d);

// x rounded by a RoundTypeId selector; false for any other selector.
bool RoundByType(int32_t type, float x, float* out);

// Truncation toward zero; NaN and values outside the 32-bit range give INT32_MIN, the processor's
// "integer indefinite" answer, instead of undefined behaviour.
int32_t TruncateToInteger(float x);

} // namespace wexo::math
