// Rules shared by the maths host functions.
#include "engine/script/hostfunctions/math/script_math_rules.h"

#include "engine/script/hostfunctions/math/script_math_types.h"

#include <climits>
#include <cmath>

namespace wexo::math {

int32_t TruncateToInteger(float x) {
    // Out-of-range and NaN values give the "integer indefinite" pattern rather than undefined behaviour.
    if (!(x > -2147483904.0f && x < 2147483648.0f)) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(x);
}

bool RoundByType(int32_t type, float x, float* out) {
    switch (type) {
    case enum_::ROUND_CEIL:
        *out = std::ceil(x);
        return true;
    case enum_::ROUND_FLOOR:
        *out = std::floor(x);
        return true;
    case enum_::ROUND_NEAREST:
        *out = std::floor(x + 0.5f);
        return true;
    default:
        return false;
    }
}

bool IsZeroDivisor(float d) {
    return std::ceil(d) == 0.0f;
}

} // namespace wexo::math
