// Element-wise vector arithmetic for scripts: sums, products, extremes, clamping, scaling by one
// decimal or a decimal array, operations chosen by a selector, dot products and lane tests.
#include "engine/script/hostfunctions/math/math_call.h"
#include "engine/script/hostfunctions/math/math_host_functions.h"
#include "engine/script/hostfunctions/math/math_util.h"
#include "engine/script/hostfunctions/math/script_math_rules.h"
#include "engine/script/hostfunctions/math/script_math_types.h"

#include <cmath>
#include <cstring>

namespace wexo::math {

using qhgl::S_MATRIX;
using qhgl::S_VECTOR4;

namespace {

// n, D (1-2), A (3-4), B (5-6): D[i] = op(A[i], B[i]).
template <class Op> uint16_t Binary(zop::CHostCallContext* context, Op op) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    S_VECTOR4* d = call.Vectors(1, n);
    const S_VECTOR4* a = call.Vectors(3, n);
    const S_VECTOR4* b = call.Vectors(5, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        const S_VECTOR4 va = a[i], vb = b[i];
        op(d[i], va, vb);
    }
    return 0;
}

// n, D (1-2), A (3-4), B (5-6), C (7-8).
template <class Op> uint16_t Ternary(zop::CHostCallContext* context, Op op) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    S_VECTOR4* d = call.Vectors(1, n);
    const S_VECTOR4* a = call.Vectors(3, n);
    const S_VECTOR4* b = call.Vectors(5, n);
    const S_VECTOR4* c = call.Vectors(7, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        const S_VECTOR4 va = a[i], vb = b[i], vc = c[i];
        op(d[i], va, vb, vc);
    }
    return 0;
}

// n, D (1-2), S (3-4), then a decimal in the given slot.
template <class Op> uint16_t ScaledUnary(zop::CHostCallContext* context, int scalarSlot, Op op) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    S_VECTOR4* d = call.Vectors(1, n);
    const S_VECTOR4* s = call.Vectors(3, n);
    const float f = call.Decimal(scalarSlot);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        const S_VECTOR4 v = s[i];
        op(d[i], v, f);
    }
    return 0;
}

template <class Op> uint16_t ScaledBinary(zop::CHostCallContext* context, Op op) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    S_VECTOR4* d = call.Vectors(1, n);
    const S_VECTOR4* a = call.Vectors(3, n);
    const S_VECTOR4* b = call.Vectors(5, n);
    const float f = call.Decimal(7);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        const S_VECTOR4 va = a[i], vb = b[i];
        op(d[i], va, vb, f);
    }
    return 0;
}

// One boolean per element; the count is returned whatever it is, so a negative count fails the
// machine's balance check.
template <class Test> uint16_t LaneTest(zop::CHostCallContext* context, bool twoArrays, Test test) {
    CMathCall call(context);
    const int64_t n = call.FetchPerElementLoop();
    if (n < 0) {
        return CMathCall::Failed();
    }
    const S_VECTOR4* a = call.Vectors(1, n);
    const S_VECTOR4* b = twoArrays ? call.Vectors(3, n) : nullptr;
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        call.PushBoolean(test(a[i], twoArrays ? b[i] : a[i]));
    }
    return static_cast<uint16_t>(call.Count());
}

template <class Lane> bool All(const S_VECTOR4& a, const S_VECTOR4& b, Lane lane) {
    return lane(a.x, b.x) && lane(a.y, b.y) && lane(a.z, b.z) && lane(a.w, b.w);
}
template <class Lane> bool Any(const S_VECTOR4& a, const S_VECTOR4& b, Lane lane) {
    return lane(a.x, b.x) || lane(a.y, b.y) || lane(a.z, b.z) || lane(a.w, b.w);
}

uint32_t MagnitudeBits(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits & 0x7FFFFFFFu;
}

} // namespace

uint16_t VectorAdd(zop::CHostCallContext* context) {
    return Binary(context, [](S_VECTOR4& d, const S_VECTOR4& a, const S_VECTOR4& b) {
        d = {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
    });
}
uint16_t VectorSubtract(zop::CHostCallContext* context) {
    return Binary(context, [](S_VECTOR4& d, const S_VECTOR4& a, const S_VECTOR4& b) {
        d = {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
    });
}
uint16_t VectorMultiply(zop::CHostCallContext* context) {
    return Binary(context, [](S_VECTOR4& d, const S_VECTOR4& a, const S_VECTOR4& b) {
        d = {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
    });
}
uint16_t VectorAddXYZ(zop::CHostCallContext* context) {
    return Binary(context, [](S_VECTOR4& d, const S_VECTOR4& a, const S_VECTOR4& b) {
        d = {a.x + b.x, a.y + b.y, a.z + b.z, a.w};
    });
}
uint16_t VectorSubtractXYZ(zop::CHostCallContext* context) {
    return Binary(context, [](S_VECTOR4& d, const S_VECTOR4& a, const S_VECTOR4& b) {
        d = {a.x - b.x, a.y - b.y, a.z - b.z, a.w};
    });
}
uint16_t VectorMultiplyXYZ(zop::CHostCallContext* context) {
    return Binary(context, [](S_VECTOR4& d, const S_VECTOR4& a, const S_VECTOR4& b) {
        d = {a.x * b.x, a.y * b.y, a.z * b.z, a.w};
    });
}
uint16_t VectorMax(zop::CHostCallContext* context) {
    return Binary(context, [](S_VECTOR4& d, const S_VECTOR4& a, const S_VECTOR4& b) {
        for (int k = 0; k < 4; ++k) {
            d[k] = a[k] > b[k] ? a[k] : b[k];
        }
    });
}
uint16_t VectorMin(zop::CHostCallContext* context) {
    return Binary(context, [](S_VECTOR4& d, const S_VECTOR4& a, const S_VECTOR4& b) {
        for (int k = 0; k < 4; ++k) {
            d[k] = a[k] < b[k] ? a[k] : b[k];
        }
    });
}
uint16_t VectorMultiplyAdd(zop::CHostCallContext* context) {
    return Ternary(context, [](S_VECTOR4& d, const S_VECTOR4& a, const S_VECTOR4& b, const S_VECTOR4& c) {
        for (int k = 0; k < 4; ++k) {
            d[k] = a[k] * b[k] + c[k];
        }
    });
}
uint16_t VectorNegativeMultiplySubtract(zop::CHostCallContext* context) {
    return Ternary(context, [](S_VECTOR4& d, const S_VECTOR4& a, const S_VECTOR4& b, const S_VECTOR4& c) {
        for (int k = 0; k < 4; ++k) {
            d[k] = c[k] - a[k] * b[k];
        }
    });
}

uint16_t VectorAbsolute(zop::CHostCallContext* context) {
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
        d[i] = {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z), std::fabs(v.w)};
    }
    return 0;
}

uint16_t VectorClamp(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    S_VECTOR4* d = call.Vectors(1, n);
    const S_VECTOR4* s = call.Vectors(3, n);
    const float lo = call.Decimal(5);
    const float hi = call.Decimal(6);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        const S_VECTOR4 v = s[i];
        for (int k = 0; k < 4; ++k) {
            d[i][k] = v[k] >= hi ? hi : (lo > v[k] ? lo : v[k]);
        }
    }
    return 0;
}

uint16_t VectorScale(zop::CHostCallContext* context) {
    return ScaledUnary(context, 5, [](S_VECTOR4& d, const S_VECTOR4& v, float s) {
        d = {v.x * s, v.y * s, v.z * s, v.w * s};
    });
}
uint16_t VectorScaleXYZ(zop::CHostCallContext* context) {
    return ScaledUnary(context, 5, [](S_VECTOR4& d, const S_VECTOR4& v, float s) {
        d = {v.x * s, v.y * s, v.z * s, v.w};
    });
}
uint16_t VectorScaleW(zop::CHostCallContext* context) {
    return ScaledUnary(context, 5, [](S_VECTOR4& d, const S_VECTOR4& v, float s) {
        d = {v.x, v.y, v.z, v.w * s};
    });
}
uint16_t VectorScaleDivide(zop::CHostCallContext* context) {
    return ScaledUnary(context, 5, [](S_VECTOR4& d, const S_VECTOR4& v, float s) {
        if (IsZeroDivisor(s)) {
            d = {0.0f, 0.0f, 0.0f, 0.0f};
            return;
        }
        const float r = 1.0f / s;
        d = {v.x * r, v.y * r, v.z * r, v.w * r};
    });
}
uint16_t VectorScaleDivideXYZ(zop::CHostCallContext* context) {
    return ScaledUnary(context, 5, [](S_VECTOR4& d, const S_VECTOR4& v, float s) {
        if (IsZeroDivisor(s)) {
            d.x = 0.0f;
            d.y = 0.0f;
            d.z = 0.0f;
            return;
        }
        const float r = 1.0f / s;
        d = {v.x * r, v.y * r, v.z * r, v.w};
    });
}
uint16_t VectorScaleAdd(zop::CHostCallContext* context) {
    return ScaledBinary(context, [](S_VECTOR4& d, const S_VECTOR4& a, const S_VECTOR4& b, float s) {
        d = {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w + b.w * s};
    });
}
uint16_t VectorScaleAddXYZ(zop::CHostCallContext* context) {
    return ScaledBinary(context, [](S_VECTOR4& d, const S_VECTOR4& a, const S_VECTOR4& b, float s) {
        d = {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w};
    });
}
uint16_t VectorScaleSubtract(zop::CHostCallContext* context) {
    return ScaledBinary(context, [](S_VECTOR4& d, const S_VECTOR4& a, const S_VECTOR4& b, float s) {
        d = {a.x - b.x * s, a.y - b.y * s, a.z - b.z * s, a.w - b.w * s};
    });
}
uint16_t VectorScaleSubtractXYZ(zop::CHostCallContext* context) {
    return ScaledBinary(context, [](S_VECTOR4& d, const S_VECTOR4& a, const S_VECTOR4& b, float s) {
        d = {a.x - b.x * s, a.y - b.y * s, a.z - b.z * s, a.w};
    });
}

uint16_t VectorBasicOperation(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const uint32_t operation = static_cast<uint32_t>(call.Integer(7));
    if (operation > 7) {
        return 0;
    }
    const int64_t n = call.Loop();
    const int64_t ta = call.StrideAt(8);
    const int64_t tb = call.StrideAt(9);
    S_VECTOR4* d = call.Vectors(1, n);
    const S_VECTOR4* as = call.Vectors(3, n, ta);
    const S_VECTOR4* bs = call.Vectors(5, n, tb);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    const int lanes = operation < 4 ? 4 : 3;
    for (int64_t i = 0; i < n; ++i) {
        const S_VECTOR4 a = as[i * ta], b = bs[i * tb];
        S_VECTOR4& out = d[i];
        for (int k = 0; k < lanes; ++k) {
            switch (operation & 3u) {
            case 0:
                out[k] = a[k] + b[k];
                break;
            case 1:
                out[k] = a[k] - b[k];
                break;
            case 2:
                out[k] = a[k] * b[k];
                break;
            default:
                out[k] = IsZeroDivisor(b[k]) ? 0.0f : a[k] / b[k];
                break;
            }
        }
        // The three-lane forms take w from A, except the dividing one, which leaves it.
        if (operation >= 4 && operation != 7) {
            out.w = a.w;
        }
    }
    return 0;
}

namespace {

// One element of a scale operation over `lanes` floats (4 for vectors, 16 for matrices); b is null for
// the plain scale, and then the added term is left out.
void ScaleElement(uint32_t operation, float* d, const float* a, const float* b, float s) {
    const bool matrix = operation == enum_::SCALE_MATRIX || operation == enum_::SCALE_DIVIDE_MATRIX;
    const int lanes = matrix ? 16 : 4;
    auto add = [b](int k) { return b != nullptr ? b[k] : 0.0f; };
    switch (operation) {
    case enum_::SCALE_ALL:
    case enum_::SCALE_MATRIX:
        for (int k = 0; k < lanes; ++k) {
            d[k] = b != nullptr ? a[k] + b[k] * s : a[k] * s;
        }
        break;
    case enum_::SCALE_XYZ:
        for (int k = 0; k < 3; ++k) {
            d[k] = b != nullptr ? a[k] + b[k] * s : a[k] * s;
        }
        d[3] = a[3];
        break;
    case enum_::SCALE_W:
        d[3] = a[3] * s + add(3);
        break;
    case enum_::SCALE_DIVIDE:
    case enum_::SCALE_DIVIDE_MATRIX:
        if (IsZeroDivisor(s)) {
            for (int k = 0; k < lanes; ++k) {
                d[k] = b != nullptr ? a[k] : 0.0f;
            }
        } else {
            const float r = 1.0f / s;
            for (int k = 0; k < lanes; ++k) {
                d[k] = b != nullptr ? a[k] + b[k] * r : a[k] * r;
            }
        }
        break;
    case enum_::SCALE_DIVIDE_XYZ:
        if (IsZeroDivisor(s)) {
            for (int k = 0; k < 3; ++k) {
                d[k] = b != nullptr ? a[k] : 0.0f;
            }
        } else {
            const float r = 1.0f / s;
            for (int k = 0; k < 3; ++k) {
                d[k] = b != nullptr ? a[k] + b[k] * r : a[k] * r;
            }
            d[3] = a[3];
        }
        break;
    case enum_::SCALE_DIVIDE_W:
        d[3] = IsZeroDivisor(s) ? add(3) : a[3] / s + add(3);
        break;
    default:
        break;
    }
}

// VectorScaleFloat (with B absent) and VectorScaleAddFloat.
uint16_t ScaleByArray(zop::CHostCallContext* context, bool withAddend) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int operationSlot = withAddend ? 9 : 7;
    const uint32_t operation = static_cast<uint32_t>(call.Integer(operationSlot));
    if (operation > 7) {
        return 0;
    }
    const int64_t n = call.Loop();
    const int64_t ta = call.StrideAt(operationSlot + 1);
    const int64_t ts = call.StrideAt(operationSlot + 2);
    const int64_t tb = withAddend ? call.StrideAt(operationSlot + 3) : 1;
    const bool matrix = operation == enum_::SCALE_MATRIX || operation == enum_::SCALE_DIVIDE_MATRIX;
    // Matrix operations step whole matrices; their strides count matrices.
    const int64_t lanes = matrix ? 16 : 4;
    auto elements = [&](int slot, int64_t stride) {
        return matrix ? reinterpret_cast<float*>(call.Matrices(slot, n, stride))
                      : reinterpret_cast<float*>(call.Vectors(slot, n, stride));
    };
    float* d = elements(1, 1);
    const float* a = elements(3, ta);
    const float* s = call.Decimals(5, n, ts);
    const float* b = withAddend ? elements(7, tb) : nullptr;
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        ScaleElement(operation, d + i * lanes, a + i * ta * lanes,
                     b != nullptr ? b + i * tb * lanes : nullptr, s[i * ts]);
    }
    return 0;
}

} // namespace

uint16_t VectorScaleFloat(zop::CHostCallContext* context) {
    return ScaleByArray(context, false);
}
uint16_t VectorScaleAddFloat(zop::CHostCallContext* context) {
    return ScaleByArray(context, true);
}

uint16_t VectorDot(zop::CHostCallContext* context) {
    CMathCall call(context);
    const int64_t n = call.FetchPerElementLoop();
    if (n < 0) {
        return CMathCall::Failed();
    }
    const int64_t ta = call.StrideAt(6);
    const int64_t tb = call.StrideAt(7);
    const S_VECTOR4* as = call.Vectors(1, n, ta);
    const S_VECTOR4* bs = call.Vectors(3, n, tb);
    const int32_t type = call.ArgumentCount() >= 6 ? call.Integer(5) : 0;
    float* r = call.ArgumentCount() >= 10 ? call.Decimals(8, n) : nullptr;
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        const S_VECTOR4 a = as[i * ta], b = bs[i * tb];
        float v = (a.x * b.x + a.y * b.y) + a.z * b.z;
        if (type != enum_::DOT_XYZ) {
            v = v + a.w * b.w;
        }
        call.PushDecimal(v);
        if (r != nullptr) {
            r[i] = v;
        }
    }
    return static_cast<uint16_t>(call.Count());
}

uint16_t VectorIsAllEqual(zop::CHostCallContext* context) {
    return LaneTest(context, true, [](const S_VECTOR4& a, const S_VECTOR4& b) {
        return All(a, b, [](float x, float y) { return x == y; });
    });
}
uint16_t VectorIsAnyEqual(zop::CHostCallContext* context) {
    return LaneTest(context, true, [](const S_VECTOR4& a, const S_VECTOR4& b) {
        return Any(a, b, [](float x, float y) { return x == y; });
    });
}
uint16_t VectorIsAllLess(zop::CHostCallContext* context) {
    return LaneTest(context, true, [](const S_VECTOR4& a, const S_VECTOR4& b) {
        return All(a, b, [](float x, float y) { return x < y; });
    });
}
uint16_t VectorIsAnyLess(zop::CHostCallContext* context) {
    return LaneTest(context, true, [](const S_VECTOR4& a, const S_VECTOR4& b) {
        return Any(a, b, [](float x, float y) { return x < y; });
    });
}
uint16_t VectorIsAllLessEqual(zop::CHostCallContext* context) {
    return LaneTest(context, true, [](const S_VECTOR4& a, const S_VECTOR4& b) {
        return All(a, b, [](float x, float y) { return x <= y; });
    });
}
uint16_t VectorIsAnyLessEqual(zop::CHostCallContext* context) {
    return LaneTest(context, true, [](const S_VECTOR4& a, const S_VECTOR4& b) {
        return Any(a, b, [](float x, float y) { return x <= y; });
    });
}
uint16_t VectorIsAllInfinity(zop::CHostCallContext* context) {
    return LaneTest(context, false,
                    [](const S_VECTOR4& a, const S_VECTOR4&) { return mathutil::IsAllInfinity4(a); });
}
uint16_t VectorIsAnyInfinity(zop::CHostCallContext* context) {
    return LaneTest(context, false,
                    [](const S_VECTOR4& a, const S_VECTOR4&) { return mathutil::IsAnyInfinity4(a); });
}
uint16_t VectorIsAllNaN(zop::CHostCallContext* context) {
    return LaneTest(context, false,
                    [](const S_VECTOR4& a, const S_VECTOR4&) { return mathutil::IsAllNaN4(a); });
}
uint16_t VectorIsAnyNaN(zop::CHostCallContext* context) {
    return LaneTest(context, false, [](const S_VECTOR4& a, const S_VECTOR4&) {
        return Any(a, a, [](float x, float) { return MagnitudeBits(x) > 0x7F800000u; });
    });
}
uint16_t VectorIsAllNumeric(zop::CHostCallContext* context) {
    return LaneTest(context, false, [](const S_VECTOR4& a, const S_VECTOR4&) {
        return All(a, a, [](float x, float) { return MagnitudeBits(x) < 0x7F800000u; });
    });
}
uint16_t VectorIsAnyNumeric(zop::CHostCallContext* context) {
    return LaneTest(context, false,
                    [](const S_VECTOR4& a, const S_VECTOR4&) { return mathutil::IsAnyFinite4(a); });
}

} // namespace wexo::math
