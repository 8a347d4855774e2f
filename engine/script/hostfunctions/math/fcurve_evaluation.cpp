// Function-curve evaluation for scripts.
#include "engine/script/hostfunctions/math/fcurve_evaluation.h"

#include "engine/script/hostfunctions/math/math_call.h"

namespace wexo::math {

namespace {

using Curve = composition::FCurveStandard;
using Key = composition::FCurveKeyStandardData;

struct S_KEY {
    int32_t m_kind = 0;
    float m_outOffset = 0.0f;
    float m_inOffset = 0.0f;
    float m_value = 0.0f;
};

bool ReadKey(const S_FCURVE_VIEW& curve, int32_t index, S_KEY* out) {
    zop::S_HANDLE members[Key::kMemberCount];
    uint16_t count = 0;
    return ListMembers(curve.m_members[Curve::kFirstKey + index], members, Key::kMemberCount, &count) &&
           count == Key::kMemberCount && members[Key::kKind].ReadInteger(&out->m_kind) &&
           members[Key::kOutOffset].ReadDecimal(&out->m_outOffset) &&
           members[Key::kInOffset].ReadDecimal(&out->m_inOffset) &&
           members[Key::kValue].ReadDecimal(&out->m_value);
}

bool ReadTime(const S_FCURVE_VIEW& curve, int32_t index, float* out) {
    zop::S_HANDLE element;
    return curve.m_times.GetElement(&element, index) && element.ReadDecimal(out);
}

float Bound(const S_FCURVE_VIEW& curve, float v) {
    if (v >= curve.m_upper) {
        return curve.m_upper;
    }
    return curve.m_lower > v ? curve.m_lower : v;
}

} // namespace

bool ReadFCurve(const zop::S_HANDLE& reference, S_FCURVE_VIEW* out) {
    uint16_t count = 0;
    if (!ListMembers(reference, out->m_members, Curve::kMemberCount, &count) ||
        count != Curve::kMemberCount) {
        return false;
    }
    // More than 16 keys would address members beyond the structure.
    return out->m_members[Curve::kKeyCount].ReadInteger(&out->m_keyCount) && out->m_keyCount >= 0 &&
           out->m_keyCount <= Curve::kMaxKeys &&
           out->m_members[Curve::kLowerBound].ReadDecimal(&out->m_lower) &&
           out->m_members[Curve::kUpperBound].ReadDecimal(&out->m_upper) &&
           out->m_members[Curve::kKeyTimes].AsArray(&out->m_times);
}

E_FCURVE_RESULT EvaluateFCurve(const S_FCURVE_VIEW& curve, float t, float* out) {
    const int32_t n = curve.m_keyCount;
    int32_t i = n;
    float time = 0.0f;
    for (int32_t k = 0; k < n; ++k) {
        if (!ReadTime(curve, k, &time)) {
            return FCURVE_BAD_DATA;
        }
        // A NaN time never stops the scan and so lies after the last key.
        if (time >= t) {
            i = k;
            break;
        }
    }

    if (i > 0 && i < n) {
        S_KEY left, right;
        float leftTime = 0.0f, rightTime = 0.0f;
        if (!ReadKey(curve, i - 1, &left) || !ReadKey(curve, i, &right) ||
            !ReadTime(curve, i - 1, &leftTime) || !ReadTime(curve, i, &rightTime)) {
            return FCURVE_BAD_DATA;
        }
        const int32_t kind = right.m_kind != 0 ? right.m_kind : left.m_kind;
        float u = (t - leftTime) / (rightTime - leftTime);
        if (u >= 1.0f) {
            u = 1.0f;
        } else if (0.0f > u) {
            u = 0.0f;
        }
        const float w = 1.0f - u;
        float v = 0.0f;
        switch (kind) {
        case enum_::FCURVE_SEGMENT_CONSTANT:
            v = left.m_value;
            break;
        case enum_::FCURVE_SEGMENT_LINEAR:
            v = w * left.m_value + u * right.m_value;
            break;
        case enum_::FCURVE_SEGMENT_BEZIER:
            v = w * w * w * left.m_value + 3.0f * u * w * w * (left.m_value + left.m_outOffset) +
                3.0f * u * u * w * (right.m_value + right.m_inOffset) + u * u * u * right.m_value;
            break;
        default:
            *out = Bound(curve, 0.0f);
            return FCURVE_UNKNOWN_SEGMENT;
        }
        *out = Bound(curve, v);
        return FCURVE_VALUE;
    }

    int32_t extrapolation = 0;
    if (!curve.m_members[Curve::kExtrapolation].ReadInteger(&extrapolation)) {
        return FCURVE_BAD_DATA;
    }
    if (n == 0) {
        float empty = 0.0f;
        if (!curve.m_members[Curve::kEmptyValue].ReadDecimal(&empty)) {
            return FCURVE_BAD_DATA;
        }
        *out = Bound(curve, empty);
        return FCURVE_VALUE;
    }
    S_KEY end;
    if (!ReadKey(curve, i == 0 ? 0 : n - 1, &end)) {
        return FCURVE_BAD_DATA;
    }
    *out = Bound(curve, end.m_value);
    return extrapolation == enum_::FCURVE_EXTRAPOLATION_HOLD ? FCURVE_VALUE : FCURVE_OUT_OF_RANGE;
}

} // namespace wexo::math
