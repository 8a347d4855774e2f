// Single-value maths for scripts: trigonometry, powers and roots, rounding and casts, powers of two,
// float classification and tolerance tests.
#include "engine/script/hostfunctions/math/math_call.h"
#include "engine/script/hostfunctions/math/math_host_functions.h"
#include "engine/script/hostfunctions/math/script_math_rules.h"

#include "engine/core/math/scalar.h"

#include <cmath>
#include <cstring>

namespace wexo::math {

namespace {

uint32_t Bits(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits;
}

// The smallest tolerance the tests accept; smaller magnitudes are raised to it.
float Tolerance(float eps) {
    return std::fabs(eps) < qhgl::kFloatTolerance ? qhgl::kFloatTolerance : eps;
}

template <class F> uint16_t Decimal1(zop::CHostCallContext* context, F f) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    call.PushDecimal(f(call.Decimal(0)));
    return 1;
}

template <class F> uint16_t Decimal2(zop::CHostCallContext* context, F f) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    call.PushDecimal(f(call.Decimal(0), call.Decimal(1)));
    return 1;
}

template <class F> uint16_t Test(zop::CHostCallContext* context, F f) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    call.PushBoolean(f(call));
    return 1;
}

float Clamp1(float x) {
    return x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
}

} // namespace

uint16_t AbsF(zop::CHostCallContext* context) {
    return Decimal1(context, [](float x) { return std::fabs(x); });
}
uint16_t ArccosF(zop::CHostCallContext* context) {
    return Decimal1(context, [](float x) { return std::acos(Clamp1(x)); });
}
uint16_t ArcsinF(zop::CHostCallContext* context) {
    return Decimal1(context, [](float x) { return std::asin(Clamp1(x)); });
}
uint16_t ArctanF(zop::CHostCallContext* context) {
    return Decimal1(context, [](float x) { return std::atan(x); });
}
uint16_t Arctan2F(zop::CHostCallContext* context) {
    return Decimal2(context, [](float y, float x) { return std::atan2(y, x); });
}
uint16_t CosF(zop::CHostCallContext* context) {
    return Decimal1(context, [](float x) { return qhgl::ScalarCos(x); });
}
uint16_t SinF(zop::CHostCallContext* context) {
    return Decimal1(context, [](float x) { return qhgl::ScalarSin(x); });
}
uint16_t SinCosF(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    float s = 0.0f, c = 0.0f;
    qhgl::ScalarSinCos(call.Decimal(0), &s, &c);
    call.PushDecimal(s);
    call.PushDecimal(c);
    return 2;
}
uint16_t TanF(zop::CHostCallContext* context) {
    return Decimal1(context, [](float x) { return std::tan(x); });
}
uint16_t SqrtF(zop::CHostCallContext* context) {
    return Decimal1(context, [](float x) { return std::sqrt(x); });
}
uint16_t RecipSqrtF(zop::CHostCallContext* context) {
    return Decimal1(context, [](float x) { return 1.0f / std::sqrt(x); });
}
uint16_t PowF(zop::CHostCallContext* context) {
    return Decimal2(context, [](float x, float y) { return std::pow(x, y); });
}
uint16_t LogF(zop::CHostCallContext* context) {
    return Decimal2(context, [](float x, float base) { return std::log(x) / std::log(base); });
}
uint16_t SelF(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    call.PushDecimal(call.Decimal(0) >= 0.0f ? call.Decimal(1) : call.Decimal(2));
    return 1;
}

uint16_t CastDecimalToInteger(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    call.PushInteger(TruncateToInteger(call.Decimal(0)));
    return 1;
}

uint16_t RoundF(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    float rounded = 0.0f;
    call.PushInteger(RoundByType(call.Integer(0), call.Decimal(1), &rounded) ? TruncateToInteger(rounded)
                                                                             : 0);
    return 1;
}

uint16_t RoundDownToPowerOf2(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const uint32_t a = static_cast<uint32_t>(call.Integer(0));
    uint32_t result = 0;
    if (a != 0) {
        int top = 31;
        while (((a >> top) & 1u) == 0) {
            --top;
        }
        result = 1u << top;
    }
    call.PushInteger(static_cast<int32_t>(result));
    return 1;
}

uint16_t RoundUpToPowerOf2(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const uint32_t a = static_cast<uint32_t>(call.Integer(0));
    call.PushInteger(a != 0 ? static_cast<int32_t>(qhgl::NextPowerOfTwo(a)) : 0);
    return 1;
}

uint16_t IsInfinity(zop::CHostCallContext* context) {
    return Test(context, [](const CMathCall& c) { return (Bits(c.Decimal(0)) << 1) == 0xFF000000u; });
}
uint16_t IsNaN(zop::CHostCallContext* context) {
    return Test(context, [](const CMathCall& c) { return (Bits(c.Decimal(0)) & 0x7FFFFFFFu) > 0x7F800000u; });
}
uint16_t IsNumeric(zop::CHostCallContext* context) {
    return Test(context, [](const CMathCall& c) { return (Bits(c.Decimal(0)) & 0x7FFFFFFFu) < 0x7F800000u; });
}
uint16_t IsNearlyEqual(zop::CHostCallContext* context) {
    return Test(context, [](const CMathCall& c) {
        const float a = c.Decimal(0), b = c.Decimal(1), e = Tolerance(c.Decimal(2));
        return b - e <= a && a <= e + b;
    });
}
uint16_t IsNotNearlyEqual(zop::CHostCallContext* context) {
    return Test(context, [](const CMathCall& c) {
        const float a = c.Decimal(0), b = c.Decimal(1), e = Tolerance(c.Decimal(2));
        return a < b - e || a > e + b;
    });
}
uint16_t IsNearlyZero(zop::CHostCallContext* context) {
    return Test(context, [](const CMathCall& c) {
        const float x = c.Decimal(0), e = Tolerance(c.Decimal(1));
        return -e <= x && x <= e;
    });
}
uint16_t IsNotNearlyZero(zop::CHostCallContext* context) {
    return Test(context, [](const CMathCall& c) {
        const float x = c.Decimal(0), e = Tolerance(c.Decimal(1));
        return x < -e || x > e;
    });
}

} // namespace wexo::math
