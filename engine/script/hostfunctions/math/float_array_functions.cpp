// Element-wise maths over decimal and vector arrays for scripts: per-component functions, colour
// conversion, copying, clamping, rounding, selector-driven operations, array makers and readers, and
// comparisons written into script arrays.
#include "engine/script/hostfunctions/math/math_call.h"
#include "engine/script/hostfunctions/math/math_host_functions.h"
#include "engine/script/hostfunctions/math/math_util.h"
#include "engine/script/hostfunctions/math/script_math_rules.h"
#include "engine/script/hostfunctions/math/script_math_types.h"

#include "engine/core/math/scalar.h"

#include <cmath>
#include <cstring>

namespace wexo::math {

using qhgl::S_VECTOR4;

namespace {

// n, dst F (1-2), src F (3-4).
template <class F> uint16_t DecimalMap(zop::CHostCallContext* context, F f) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    float* d = call.Decimals(1, n);
    const float* s = call.Decimals(3, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        d[i] = f(s[i]);
    }
    return 0;
}

// n, dst V (1-2), src V (3-4), f per vector.
template <class F> uint16_t VectorMap(zop::CHostCallContext* context, F f) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    S_VECTOR4* d = call.Vectors(1, n);
    const S_VECTOR4* s = call.Vectors(3, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        const S_VECTOR4 v = s[i];
        d[i] = f(v);
    }
    return 0;
}

template <class F> uint16_t ComponentMap(zop::CHostCallContext* context, F f) {
    return VectorMap(context, [f](const S_VECTOR4& v) { return S_VECTOR4{f(v.x), f(v.y), f(v.z), f(v.w)}; });
}

S_VECTOR4 HsvToRgb(const S_VECTOR4& c) {
    const float h = c.x, s = c.y, v = c.z;
    if (s == 0.0f) {
        return S_VECTOR4{v, v, v, c.w};
    }
    const int32_t whole = TruncateToInteger(6.0f * h);
    const uint32_t i = static_cast<uint32_t>(whole) % 6u;
    const float f = h < 1.0f ? 6.0f * h - static_cast<float>(whole) : 0.0f;
    const float p = (1.0f - s) * v;
    const float q = (1.0f - s * f) * v;
    const float t = (1.0f - (1.0f - f) * s) * v;
    switch (i) {
    case 0:
        return S_VECTOR4{v, t, p, c.w};
    case 1:
        return S_VECTOR4{q, v, p, c.w};
    case 2:
        return S_VECTOR4{p, v, t, c.w};
    case 3:
        return S_VECTOR4{p, q, v, c.w};
    case 4:
        return S_VECTOR4{t, p, v, c.w};
    default:
        return S_VECTOR4{v, p, q, c.w};
    }
}

S_VECTOR4 RgbToHsv(const S_VECTOR4& c) {
    const float r = c.x, g = c.y, b = c.z;
    float max = 0.0f, min = 0.0f;
    int which = 0; // 0 r, 1 g, 2 b
    if (g > r) {
        if (b > g) {
            max = b, min = r, which = 2;
        } else {
            max = g, min = b > r ? r : b, which = 1;
        }
    } else if (b > r) {
        max = b, min = g, which = 2;
    } else {
        max = r, min = b > g ? g : b, which = 0;
    }
    const float delta = max - min;
    float hue = 0.0f;
    if (delta > 0.0f) {
        if (which == 0) {
            hue = 60.0f * (g - b) / delta;
        } else if (which == 1) {
            hue = 60.0f * (b - r) / delta + 120.0f;
        } else {
            hue = 60.0f * (r - g) / delta + 240.0f;
        }
    }
    if (hue < 0.0f) {
        hue += 360.0f;
    } else if (hue > 360.0f) {
        hue -= 360.0f;
    }
    return S_VECTOR4{hue / 360.0f, max != 0.0f ? delta / max : 0.0f, max, c.w};
}

bool Trigonometry(int32_t type, float x, float* out) {
    switch (type) {
    case enum_::TRIG_SIN:
        *out = qhgl::ScalarSin(x);
        return true;
    case enum_::TRIG_COS:
        *out = qhgl::ScalarCos(x);
        return true;
    case enum_::TRIG_TAN:
        *out = std::tan(x);
        return true;
    case enum_::TRIG_ASIN:
        *out = std::asin(x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x));
        return true;
    case enum_::TRIG_ACOS:
        *out = std::acos(x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x));
        return true;
    case enum_::TRIG_ATAN:
        *out = std::atan(x);
        return true;
    default:
        return false;
    }
}

// The composition behind a reference with at least `needed` elements in its array.
bool Composition(const CMathCall& call, int slot, S_ARRAY_COMPOSITION* out) {
    zop::S_HANDLE reference;
    if (!call.Handle(slot, &reference) || !ReadArrayComposition(reference, out)) {
        return false;
    }
    // The loop count comes from member 0; it must not run past the array member.
    return out->m_count <= 0 || static_cast<uint32_t>(out->m_count) <= out->m_array.GetLength();
}

} // namespace

uint16_t AbsFArray(zop::CHostCallContext* context) {
    return DecimalMap(context, [](float x) { return std::fabs(x); });
}
uint16_t ArccosV(zop::CHostCallContext* context) {
    return ComponentMap(context, [](float x) { return std::acos(x); });
}
uint16_t ArcsinV(zop::CHostCallContext* context) {
    return ComponentMap(context, [](float x) { return std::asin(x); });
}
uint16_t ArctanV(zop::CHostCallContext* context) {
    return ComponentMap(context, [](float x) { return std::atan(x); });
}
uint16_t CosV(zop::CHostCallContext* context) {
    return ComponentMap(context, [](float x) { return qhgl::ScalarCos(x); });
}
uint16_t SinV(zop::CHostCallContext* context) {
    return ComponentMap(context, [](float x) { return qhgl::ScalarSin(x); });
}
uint16_t TanV(zop::CHostCallContext* context) {
    return ComponentMap(context, [](float x) { return std::tan(x); });
}
uint16_t SqrtV(zop::CHostCallContext* context) {
    return ComponentMap(context, [](float x) { return std::sqrt(x); });
}
uint16_t RecipSqrtV(zop::CHostCallContext* context) {
    return ComponentMap(context, [](float x) { return 1.0f / std::sqrt(x); });
}
uint16_t ColorHSVToRGB(zop::CHostCallContext* context) {
    return VectorMap(context, HsvToRgb);
}
uint16_t ColorRGBToHSV(zop::CHostCallContext* context) {
    return VectorMap(context, RgbToHsv);
}

uint16_t Arctan2V(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    S_VECTOR4* d = call.Vectors(1, n);
    const S_VECTOR4* y = call.Vectors(3, n);
    const S_VECTOR4* x = call.Vectors(5, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        const S_VECTOR4 a = y[i], b = x[i];
        d[i] = {std::atan2(a.x, b.x), std::atan2(a.y, b.y), std::atan2(a.z, b.z), std::atan2(a.w, b.w)};
    }
    return 0;
}

uint16_t SinCosV(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    S_VECTOR4* sines = call.Vectors(1, n);
    S_VECTOR4* cosines = call.Vectors(3, n);
    const S_VECTOR4* s = call.Vectors(5, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        const S_VECTOR4 v = s[i];
        S_VECTOR4 sine, cosine;
        for (int k = 0; k < 4; ++k) {
            qhgl::ScalarSinCos(v[k], &sine[k], &cosine[k]);
        }
        sines[i] = sine;
        cosines[i] = cosine;
    }
    return 0;
}

uint16_t FloatCopy(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    float* d = call.Decimals(1, n);
    const float* s = call.Decimals(3, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    if (n > 0) {
        std::memmove(d, s, static_cast<size_t>(n) * sizeof(float));
    }
    return 0;
}

uint16_t FloatClamp(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const float lo = call.Decimal(5), hi = call.Decimal(6);
    const int64_t n = call.Loop();
    float* d = call.Decimals(1, n);
    const float* s = call.Decimals(3, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        const float x = s[i];
        d[i] = x >= hi ? hi : (lo > x ? lo : x);
    }
    return 0;
}

uint16_t FloatPow(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const float e = call.Decimal(5);
    const int64_t n = call.Loop();
    float* d = call.Decimals(1, n);
    const float* s = call.Decimals(3, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        d[i] = std::pow(s[i], e);
    }
    return 0;
}

uint16_t FloatRound(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int32_t type = call.Integer(5);
    float probe = 0.0f;
    if (!RoundByType(type, 0.0f, &probe)) {
        return 0;
    }
    const int64_t n = call.Loop();
    float* d = call.Decimals(1, n);
    const float* s = call.Decimals(3, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        RoundByType(type, s[i], &d[i]);
    }
    return 0;
}

uint16_t FloatTrigonometry(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int32_t type = call.Integer(5);
    const float scale = call.Decimal(6);
    float probe = 0.0f;
    if (!Trigonometry(type, 0.0f, &probe)) {
        return 0;
    }
    const int64_t n = call.Loop();
    float* d = call.Decimals(1, n);
    const float* s = call.Decimals(3, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        float v = 0.0f;
        Trigonometry(type, s[i], &v);
        d[i] = v * scale;
    }
    return 0;
}

uint16_t FloatBasicOperation(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const uint32_t op = static_cast<uint32_t>(call.Integer(7));
    if (op > enum_::BASIC_DIV) {
        return 0;
    }
    const int64_t n = call.Loop();
    float* d = call.Decimals(1, n);
    const float* a = call.Decimals(3, n);
    const float* b = call.Decimals(5, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        const float x = a[i], y = b[i];
        switch (op) {
        case enum_::BASIC_ADD:
            d[i] = x + y;
            break;
        case enum_::BASIC_SUB:
            d[i] = x - y;
            break;
        case enum_::BASIC_MUL:
            d[i] = x * y;
            break;
        default:
            d[i] = IsZeroDivisor(y) ? 0.0f : x / y;
            break;
        }
    }
    return 0;
}

uint16_t FloatBasicOperationScalar(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const float s = call.Decimal(5);
    const uint32_t op = static_cast<uint32_t>(call.Integer(6));
    if (op > enum_::SCALAR_REVERSE_DIV) {
        return 0;
    }
    const int64_t n = call.Loop();
    float* d = call.Decimals(1, n);
    const float* a = call.Decimals(3, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    const bool zeroScalar = IsZeroDivisor(s);
    for (int64_t i = 0; i < n; ++i) {
        const float x = a[i];
        switch (op) {
        case enum_::SCALAR_ADD:
            d[i] = x + s;
            break;
        case enum_::SCALAR_SUB:
            d[i] = x - s;
            break;
        case enum_::SCALAR_MUL:
            d[i] = x * s;
            break;
        case enum_::SCALAR_DIV:
            d[i] = zeroScalar ? 0.0f : x / s;
            break;
        case enum_::SCALAR_REVERSE_SUB:
            d[i] = s - x;
            break;
        default:
            d[i] = IsZeroDivisor(x) ? 0.0f : s / x;
            break;
        }
    }
    return 0;
}

uint16_t FloatXYZToVector(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    S_VECTOR4* d = call.Vectors(1, n);
    const float* x = call.Decimals(3, n);
    const float* y = call.Decimals(5, n);
    const float* z = call.Decimals(7, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        d[i].x = x[i];
        d[i].y = y[i];
        d[i].z = z[i];
    }
    return 0;
}

uint16_t FloatArrayFill(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const float value = call.Decimal(3);
    const int64_t n = call.Loop();
    float* d = call.Decimals(1, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        d[i] = value;
    }
    return 0;
}

uint16_t FloatRoundWithIntegerArray(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int32_t type = call.Integer(6);
    float probe = 0.0f;
    if (!RoundByType(type, 0.0f, &probe)) {
        return 0;
    }
    const int64_t n = call.Loop();
    S_ARRAY_COMPOSITION integers;
    zop::S_HANDLE reference;
    if (!call.Handle(1, &reference) || !ReadArrayComposition(reference, &integers) ||
        n > static_cast<int64_t>(integers.m_array.GetLength())) {
        return CMathCall::Failed();
    }
    float* d = call.Decimals(2, n);
    const float* s = call.Decimals(4, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        float rounded = 0.0f;
        RoundByType(type, s[i], &rounded);
        d[i] = rounded;
        WriteIntegerElement(integers, static_cast<int32_t>(i), TruncateToInteger(rounded));
    }
    return 0;
}

uint16_t FloatArray(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const float value = call.Decimal(1);
    // An arena without room answers the offset 0 and fills nothing.
    float* data = call.PushNewDecimals(call.Count());
    if (data != nullptr) {
        for (int64_t i = 0; i < call.Loop(); ++i) {
            data[i] = value;
        }
    }
    return 1;
}

uint16_t FloatGetElements(zop::CHostCallContext* context) {
    CMathCall call(context);
    const int64_t n = call.FetchPerElementLoop();
    if (n < 0) {
        return CMathCall::Failed();
    }
    const float* s = call.Decimals(1, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        call.PushDecimal(s[i]);
    }
    // A negative count pushes nothing but still answers its low 16 bits, which the balance check refuses.
    return static_cast<uint16_t>(call.Count());
}

uint16_t FloatSetElements(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    float* d = call.Decimals(1, n);
    if (!call.Ok() || 3 + n > call.ArgumentCount()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        const zop::S_VALUE& value = call.Slot(static_cast<int>(3 + i));
        int32_t integer = 0;
        if (value.ReadInteger(&integer)) {
            d[i] = static_cast<float>(integer);
        } else {
            value.ReadDecimal(&d[i]);
        }
    }
    return 0;
}

uint16_t IntegerSetElements(zop::CHostCallContext* context) {
    CMathCall call(context);
    S_ARRAY_COMPOSITION integers;
    if (!call.Fetch() || !Composition(call, 0, &integers) || 1 + integers.m_count > call.ArgumentCount()) {
        return CMathCall::Failed();
    }
    for (int32_t k = 0; k < integers.m_count; ++k) {
        int32_t value = 0;
        if (call.Slot(1 + k).ReadInteger(&value)) {
            WriteIntegerElement(integers, k, value);
        }
    }
    return 0;
}

uint16_t IntegerToDecimalArray(zop::CHostCallContext* context) {
    CMathCall call(context);
    S_ARRAY_COMPOSITION integers;
    if (!call.Fetch() || !Composition(call, 2, &integers)) {
        return CMathCall::Failed();
    }
    float* d = call.Decimals(0, integers.m_count);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int32_t k = 0; k < integers.m_count; ++k) {
        int32_t value = 0;
        if (ReadIntegerElement(integers, k, &value)) {
            d[k] = static_cast<float>(value);
        }
    }
    return 0;
}

namespace {

template <class Test> uint16_t CompareIntoBooleans(zop::CHostCallContext* context, Test test) {
    CMathCall call(context);
    S_ARRAY_COMPOSITION flags;
    if (!call.Fetch() || !Composition(call, 0, &flags)) {
        return CMathCall::Failed();
    }
    const float* s = call.Decimals(1, flags.m_count);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int32_t k = 0; k < flags.m_count; ++k) {
        WriteBooleanElement(flags, k, test(call, s[k]));
    }
    return 0;
}

} // namespace

uint16_t IsGreaterArray(zop::CHostCallContext* context) {
    return CompareIntoBooleans(context, [](const CMathCall& c, float x) { return x > c.Decimal(3); });
}
uint16_t IsLessArray(zop::CHostCallContext* context) {
    return CompareIntoBooleans(context, [](const CMathCall& c, float x) { return x < c.Decimal(3); });
}
uint16_t IsNearlyEqualArray(zop::CHostCallContext* context) {
    // No minimum tolerance here: eps 0 tests for exact equality.
    return CompareIntoBooleans(context, [](const CMathCall& c, float x) {
        const float b = c.Decimal(3), eps = c.Decimal(4);
        return b - eps <= x && x <= eps + b;
    });
}

uint16_t BuildLinearlyInterpolatedArray(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int32_t n = call.Integer(2);
    const float a = call.Decimal(3), b = call.Decimal(4);
    const int64_t count = n > 0 ? n : 0;
    float* d = call.Decimals(0, count);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    // A single element is the start value rather than 0 / 0.
    if (count == 1) {
        d[0] = a;
        return 0;
    }
    for (int64_t k = 0; k < count; ++k) {
        d[k] = static_cast<float>(k) / static_cast<float>(n - 1) * (b - a) + a;
    }
    return 0;
}

namespace {

template <class Select> uint16_t ElementIndexes(zop::CHostCallContext* context, Select select) {
    CMathCall call(context);
    const int64_t n = call.FetchPerElementLoop();
    if (n < 0) {
        return CMathCall::Failed();
    }
    const S_VECTOR4* s = call.Vectors(1, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        call.PushInteger(static_cast<int32_t>(select(s[i])));
    }
    // One index per vector, and the count says so: any count keeps the call balanced.
    return static_cast<uint16_t>(n);
}

} // namespace

uint16_t GetMaxElementIndex(zop::CHostCallContext* context) {
    return ElementIndexes(context, mathutil::GetMaxAbsIndex3);
}
uint16_t GetMinElementIndex(zop::CHostCallContext* context) {
    return ElementIndexes(context, mathutil::GetMinAbsIndex3);
}

} // namespace wexo::math
