// Evaluation of the function curves scripts describe with the FCurveStandard composition, and the two
// host functions that evaluate them.
#pragma once

#include "engine/script/hostfunctions/math/script_math_types.h"
#include "engine/script/vm/cell.h"

#include <cstdint>

namespace wexo::math {

// The members of one FCurveStandard, read once per call.
struct S_FCURVE_VIEW {
    zop::S_HANDLE m_members[composition::FCurveStandard::kMemberCount];
    int32_t m_keyCount = 0;
    float m_lower = 0.0f;
    float m_upper = 0.0f;
    zop::S_HANDLE m_times;
};

enum E_FCURVE_RESULT : int32_t {
    FCURVE_VALUE = 0,       // a bounded value was produced
    FCURVE_OUT_OF_RANGE,    // outside the keys without hold extrapolation; *out holds the bounded end key
    FCURVE_UNKNOWN_SEGMENT, // a segment of an unlisted kind; *out holds the bounded value 0
    FCURVE_BAD_DATA,        // a member of another type, a missing key time or a key count outside 0..16
};

// False when the reference names no FCurveStandard (wrong member count or types, key count outside
// 0..16).
bool ReadFCurve(const zop::S_HANDLE& reference, S_FCURVE_VIEW* out);
// The curve's value at t, bounded to [lower, upper] with the upper bound tested first.
E_FCURVE_RESULT EvaluateFCurve(const S_FCURVE_VIEW& curve, float t, float* out);

} // namespace wexo::math
