// Clamped, interpolated and curve-driven parameter writes.
#include "engine/script/hostfunctions/base/parameter_curve_functions.h"

#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/scalar.h"
#include "engine/framework/engine.h"
#include "engine/framework/fcurve.h"
#include "engine/framework/type_info.h"
#include "engine/script/hostfunctions/base/base_call.h"
#include "engine/script/vm/host_call_context.h"

#include <cmath>
#include <cstring>

namespace wexo::base {

using namespace internal;

namespace {

// Curve objects are of this kind (or derived from it); their contents are the curve.
constexpr uint32_t kFCurveKindHash = 0xC27BF870u;
constexpr double kDegreesToRadians = 0.0174532925222;

constexpr uint32_t kClampLower = 1;
constexpr uint32_t kClampUpper = 2;

bool Unsigned(uint32_t kind) {
    return kind == E_PROPERTY_U8 || kind == E_PROPERTY_U16 || kind == E_PROPERTY_U32;
}

// Truncation toward zero limited to the 32-bit range; NaN gives 0.
int32_t TruncateTo32(double value) {
    const int64_t wide = TruncateToInt64(value);
    return static_cast<int32_t>(wide > INT32_MAX ? INT32_MAX : wide < INT32_MIN ? INT32_MIN : wide);
}

// A computed double into an element: integer kinds truncated toward zero (unsigned kinds through 64 bits),
// kind 8 rounded to float, kind 9 as is.
void StoreDouble(const S_PARAMETER& p, uint32_t i, double value) {
    uint8_t* at = p.At(i);
    if (p.m_kind == E_PROPERTY_F32) {
        const float v = static_cast<float>(value);
        std::memcpy(at, &v, 4);
    } else if (p.m_kind == E_PROPERTY_F64) {
        std::memcpy(at, &value, 8);
    } else if (p.m_kind <= E_PROPERTY_U32) {
        StoreIntegerElement(p, i, Unsigned(p.m_kind) ? TruncateToInt64(value) : TruncateTo32(value));
    }
}

// The element's current value, widened to double.
double ReadElement(const S_PARAMETER& p, uint32_t i) {
    const uint8_t* at = p.At(i);
    switch (p.m_kind) {
    case E_PROPERTY_S8: {
        int8_t v;
        std::memcpy(&v, at, 1);
        return v;
    }
    case E_PROPERTY_U8:
        return *at;
    case E_PROPERTY_S16: {
        int16_t v;
        std::memcpy(&v, at, 2);
        return v;
    }
    case E_PROPERTY_U16: {
        uint16_t v;
        std::memcpy(&v, at, 2);
        return v;
    }
    case E_PROPERTY_S32: {
        int32_t v;
        std::memcpy(&v, at, 4);
        return v;
    }
    case E_PROPERTY_U32: {
        uint32_t v;
        std::memcpy(&v, at, 4);
        return v;
    }
    case E_PROPERTY_F32: {
        float v;
        std::memcpy(&v, at, 4);
        return v;
    }
    case E_PROPERTY_F64: {
        double v;
        std::memcpy(&v, at, 8);
        return v;
    }
    default:
        return 0.0;
    }
}

// A bound read the way the value's tag asks: integers and decimals convert into each other, booleans give
// 0 or 1, other tags 0.
int32_t BoundInteger(const zop::S_VALUE& v) {
    switch (v.GetTag()) {
    case zop::S_VALUE::TAG_INTEGER:
        return v.m_integer;
    case zop::S_VALUE::TAG_DECIMAL:
        return TruncateTo32(v.m_decimal);
    case zop::S_VALUE::TAG_BOOLEAN:
        return v.m_boolean != 0 ? 1 : 0;
    default:
        return 0;
    }
}
float BoundDecimal(const zop::S_VALUE& v) {
    switch (v.GetTag()) {
    case zop::S_VALUE::TAG_INTEGER:
        return static_cast<float>(v.m_integer);
    case zop::S_VALUE::TAG_DECIMAL:
        return v.m_decimal;
    case zop::S_VALUE::TAG_BOOLEAN:
        return v.m_boolean != 0 ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

int32_t ClampInteger(int32_t value, uint32_t flags, int32_t lower, int32_t upper) {
    if ((flags & kClampLower) != 0 && value < lower) {
        value = lower;
    }
    if ((flags & kClampUpper) != 0 && value > upper) {
        value = upper;
    }
    return value;
}
float ClampDecimal(float value, uint32_t flags, float lower, float upper) {
    if ((flags & kClampLower) != 0 && value < lower) {
        value = lower;
    }
    if ((flags & kClampUpper) != 0 && value > upper) {
        value = upper;
    }
    return value;
}

// Evaluates the curve object named by `hash` at `time`; false when there is no such object, it has no
// contents or it is not a curve. The lookup's reference is dropped after the value is computed.
bool EvaluateCurve(CEngine* engine, uint32_t hash, double time, double* out) {
    if (engine == nullptr) {
        return false;
    }
    CObjectReference* reference = engine->FindObjectByNameHash(nullptr, hash);
    if (reference == nullptr) {
        return false;
    }
    const CObject* curve = CObjectReference::Get(reference);
    const bool usable = curve != nullptr && curve->m_instance != nullptr &&
                        IsOrIsKindOf(curve->m_typeInfo, engine, kFCurveKindHash);
    if (usable) {
        *out = EvaluateFCurveObject(static_cast<const S_FCURVE_BLOCK*>(curve->m_instance), time);
    }
    CObjectReference::Release(reference, nullptr, engine);
    return usable;
}

// Curve hash, time and scale of a group: the scaled value, or false when the curve cannot be evaluated.
// `stop` is set when one of the three has a tag the group does not accept.
bool EvaluateGroupCurve(CEngine* engine, const CHostCallArguments& a, uint32_t first, double* out,
                        bool* stop) {
    int32_t hash = 0, scale = 0;
    float time = 0.0f;
    if (!a.Read(first, &hash) || !a.Read(first + 1, &time) || !a.Read(first + 2, &scale)) {
        *stop = true;
        return false;
    }
    double value = 0.0;
    if (!EvaluateCurve(engine, static_cast<uint32_t>(hash), time, &value)) {
        return false;
    }
    *out = ScaleCurveValue(value, scale);
    return true;
}

// The leading values of a writer: the flag word F and/or the weight t. False when one has the wrong tag
// or the call is shorter than its fixed part.
struct S_LEADING {
    uint32_t m_flags = 0;
    float m_weight = 0.0f;
};
bool ReadLeading(const CHostCallArguments& a, bool flags, bool weight, S_LEADING* out) {
    uint32_t position = 3;
    if (flags) {
        int32_t f = 0;
        if (!a.Read(position++, &f)) {
            return false;
        }
        out->m_flags = static_cast<uint32_t>(f);
    }
    if (weight && !a.Read(position++, &out->m_weight)) {
        return false;
    }
    return true;
}

uint32_t GroupCount(const CHostCallArguments& a, uint32_t first, uint32_t width) {
    return a.ArgumentCount() > first ? (a.ArgumentCount() - first) / width : 0;
}

// Writes `target` (already limited) moved toward by weight t, by the target's tag; false for a tag the
// writers do not accept.
bool WriteInterpolated(const S_PARAMETER& p, uint32_t i, const zop::S_VALUE& target, int32_t integer,
                       float decimal, float t) {
    switch (target.GetTag()) {
    case zop::S_VALUE::TAG_INTEGER: {
        const double c = ReadElement(p, i);
        const double d = (static_cast<double>(integer) - c) * static_cast<double>(t) + c;
        StoreIntegerElement(p, i, TruncateTo32(d));
        return true;
    }
    case zop::S_VALUE::TAG_DECIMAL: {
        const double c = ReadElement(p, i);
        const float f = static_cast<float>((static_cast<double>(decimal) - c) * static_cast<double>(t) + c);
        StoreDouble(p, i, f);
        return true;
    }
    case zop::S_VALUE::TAG_BOOLEAN:
        // A boolean has no in-between: it switches while less than half the way has been asked for.
        if (t < 0.5f) {
            StoreIntegerElement(p, i, target.m_boolean != 0 ? 1 : 0);
        }
        return true;
    default:
        return false;
    }
}

// SetObjectParamClamp, SetObjectParamInterpolate and SetObjectParamClampInterpolate.
uint16_t WriteComputed(zop::CHostCallContext* context, bool clamp, bool interpolate) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    S_PARAMETER p;
    S_LEADING leading;
    if (!ResolveParameter(context, a, &p) || !IsNumericParameterKind(p.m_kind) ||
        !ReadLeading(a, clamp, interpolate, &leading)) {
        return 0;
    }
    const uint32_t first = 3 + (clamp ? 1 : 0) + (interpolate ? 1 : 0);
    const uint32_t width = clamp ? 4 : 2;
    const uint32_t groups = GroupCount(a, first, width);
    for (uint32_t k = 0; k < groups; ++k) {
        const uint32_t base = first + width * k;
        uint32_t i = 0;
        if (!p.ValidIndex(a.Slot(base), &i)) {
            break;
        }
        const zop::S_VALUE& value = a.Slot(base + 1);
        int32_t integer = 0;
        float decimal = 0.0f;
        if (value.IsInteger()) {
            integer = clamp ? ClampInteger(value.m_integer, leading.m_flags, BoundInteger(a.Slot(base + 2)),
                                           BoundInteger(a.Slot(base + 3)))
                            : value.m_integer;
        } else if (value.IsDecimal()) {
            decimal = clamp ? ClampDecimal(value.m_decimal, leading.m_flags, BoundDecimal(a.Slot(base + 2)),
                                           BoundDecimal(a.Slot(base + 3)))
                            : value.m_decimal;
        } else if (!value.IsBoolean()) {
            break;
        }
        if (interpolate) {
            WriteInterpolated(p, i, value, integer, decimal, leading.m_weight);
        } else if (value.IsInteger()) {
            StoreIntegerElement(p, i, integer);
        } else if (value.IsDecimal()) {
            StoreDouble(p, i, decimal);
        } else {
            StoreIntegerElement(p, i, value.m_boolean != 0 ? 1 : 0);
        }
    }
    return 0;
}

// The curve-driven writers: plain, limited, moved toward, or both.
uint16_t WriteFromCurves(zop::CHostCallContext* context, bool clamp, bool interpolate) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    S_PARAMETER p;
    S_LEADING leading;
    if (!ResolveParameter(context, a, &p) || !ReadLeading(a, clamp, interpolate, &leading)) {
        return 0;
    }
    CEngine* engine = Engine(context);
    const uint32_t first = 3 + (clamp ? 1 : 0) + (interpolate ? 1 : 0);
    const uint32_t width = clamp ? 6 : 4;
    const uint32_t groups = GroupCount(a, first, width);
    for (uint32_t k = 0; k < groups; ++k) {
        const uint32_t base = first + width * k;
        uint32_t i = 0;
        if (!p.ValidIndex(a.Slot(base), &i)) {
            break;
        }
        bool stop = false;
        double v = 0.0;
        if (!EvaluateGroupCurve(engine, a, base + 1, &v, &stop)) {
            if (stop) {
                break;
            }
            continue; // this group writes nothing; the next one starts a whole group later
        }
        if (clamp) {
            const zop::S_VALUE& lower = a.Slot(base + 4);
            const zop::S_VALUE& upper = a.Slot(base + 5);
            if (lower.IsInteger() || lower.IsDecimal()) {
                const double low = lower.IsInteger() ? BoundInteger(lower) : BoundDecimal(lower);
                const double high = lower.IsInteger() ? BoundInteger(upper) : BoundDecimal(upper);
                if ((leading.m_flags & kClampLower) != 0) {
                    v = std::fmax(low, v);
                }
                if ((leading.m_flags & kClampUpper) != 0) {
                    v = std::fmin(high, v);
                }
            } else if (!lower.IsBoolean()) {
                break;
            }
        }
        if (!IsNumericParameterKind(p.m_kind)) {
            continue; // curves are still looked up, nothing is written
        }
        if (interpolate) {
            const double c = ReadElement(p, i);
            v = (v - c) * static_cast<double>(leading.m_weight) + c;
        }
        StoreDouble(p, i, v);
    }
    return 0;
}

// The rotation of three angle curves as a unit quaternion (x, y, z, w).
void RotationFromCurves(CEngine* engine, const uint32_t hashes[3], double time, bool mirror, float q[4]) {
    float angles[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 3; ++k) {
        double value = 0.0;
        if (EvaluateCurve(engine, hashes[k], time, &value)) {
            angles[k] = static_cast<float>(value * kDegreesToRadians);
        }
    }
    if (mirror) {
        angles[0] = angles[0] - 3.1415927f;
        angles[1] = -angles[1];
    }
    float s = 0.0f, c = 1.0f;
    qhgl::ScalarSinCos(angles[2], &s, &c);
    qhgl::S_MATRIX m{};
    m.r[0] = qhgl::S_VECTOR4{c, s, 0.0f, 0.0f};
    m.r[1] = qhgl::S_VECTOR4{-s, c, 0.0f, 0.0f};
    m.r[2] = qhgl::S_VECTOR4{0.0f, 0.0f, 1.0f, 0.0f};
    m.r[3] = qhgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    qhgl::S_MATRIX turned{};
    qhgl::MatrixRotateXLocal(&turned, &m, -angles[1]);
    qhgl::MatrixRotateYLocal(&m, &turned, angles[0]);
    qhgl::S_QUATERNION quaternion{};
    qhgl::QuaternionFromMatrix(&quaternion, &m);
    const float inverse = 1.0f / std::sqrt(quaternion.x * quaternion.x + quaternion.y * quaternion.y +
                                           quaternion.z * quaternion.z + quaternion.w * quaternion.w);
    q[0] = quaternion.x * inverse;
    q[1] = quaternion.y * inverse;
    q[2] = quaternion.z * inverse;
    q[3] = quaternion.w * inverse;
}

uint16_t WriteRotation(zop::CHostCallContext* context, bool interpolate) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    // Arguments after the parameter: element index, [weight], three curve hashes, time, mirror flag.
    const uint32_t hashesAt = interpolate ? 5 : 4;
    S_PARAMETER p;
    int32_t index = 0;
    float weight = 0.0f, time = 0.0f;
    bool mirror = false;
    int32_t hashes[3] = {0, 0, 0};
    if (!ResolveParameter(context, a, &p) || !a.Read(3, &index) || (interpolate && !a.Read(4, &weight)) ||
        !a.Read(hashesAt, &hashes[0]) || !a.Read(hashesAt + 1, &hashes[1]) ||
        !a.Read(hashesAt + 2, &hashes[2]) || !a.Read(hashesAt + 3, &time) || !a.Read(hashesAt + 4, &mirror)) {
        return 0;
    }
    // The quaternion takes four elements from the index; a parameter without room for them is left alone.
    if (!p.ValidIndex(index) || static_cast<int64_t>(index) + 3 >= p.m_count) {
        return 0;
    }
    const uint32_t unsignedHashes[3] = {static_cast<uint32_t>(hashes[0]), static_cast<uint32_t>(hashes[1]),
                                        static_cast<uint32_t>(hashes[2])};
    float q[4];
    RotationFromCurves(Engine(context), unsignedHashes, time, mirror, q);
    if (p.m_kind != E_PROPERTY_F32 && p.m_kind != E_PROPERTY_F64) {
        return 0;
    }
    const uint32_t i = static_cast<uint32_t>(index);
    if (interpolate) {
        qhgl::S_QUATERNION current{
            static_cast<float>(ReadElement(p, i)), static_cast<float>(ReadElement(p, i + 1)),
            static_cast<float>(ReadElement(p, i + 2)), static_cast<float>(ReadElement(p, i + 3))};
        const qhgl::S_QUATERNION target{q[0], q[1], q[2], q[3]};
        qhgl::S_QUATERNION blended{};
        qhgl::QuaternionSlerp(&blended, &current, &target, weight);
        q[0] = blended.x;
        q[1] = blended.y;
        q[2] = blended.z;
        q[3] = blended.w;
    }
    for (uint32_t k = 0; k < 4; ++k) {
        StoreDouble(p, i + k, q[k]);
    }
    return 0;
}

} // namespace

double ScaleCurveValue(double value, int32_t selector) {
    if (selector < 0) {
        return value * kDegreesToRadians;
    }
    switch (selector) {
    case 0:
        return value * static_cast<double>(1.0f);
    case 1:
        return value * static_cast<double>(100.0f);
    case 2:
        return value * static_cast<double>(100000.0f);
    default:
        return value;
    }
}

uint16_t SetObjectParamClamp(zop::CHostCallContext* context) {
    return WriteComputed(context, true, false);
}
uint16_t SetObjectParamInterpolate(zop::CHostCallContext* context) {
    return WriteComputed(context, false, true);
}
uint16_t SetObjectParamClampInterpolate(zop::CHostCallContext* context) {
    return WriteComputed(context, true, true);
}

uint16_t SetObjectParamWithFCurve(zop::CHostCallContext* context) {
    return WriteFromCurves(context, false, false);
}
uint16_t SetObjectParamWithFCurveForVariableLength(zop::CHostCallContext* context) {
    return WriteFromCurves(context, false, false);
}
uint16_t SetObjectParamClampWithFCurve(zop::CHostCallContext* context) {
    return WriteFromCurves(context, true, false);
}
uint16_t SetObjectParamInterpolateWithFCurve(zop::CHostCallContext* context) {
    return WriteFromCurves(context, false, true);
}
uint16_t SetObjectParamClampInterpolateWithFCurve(zop::CHostCallContext* context) {
    return WriteFromCurves(context, true, true);
}

uint16_t SetObjectParamVector4WithFCurve(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    S_PARAMETER p;
    if (!ResolveParameter(context, a, &p)) {
        return 0;
    }
    CEngine* engine = Engine(context);
    const uint32_t groups = GroupCount(a, 3, 6);
    for (uint32_t k = 0; k < groups; ++k) {
        const uint32_t base = 3 + 6 * k;
        uint32_t i = 0;
        int32_t hashes[4] = {0, 0, 0, 0};
        float time = 0.0f;
        if (!p.ValidIndex(a.Slot(base), &i) || !a.Read(base + 1, &hashes[0]) ||
            !a.Read(base + 2, &hashes[1]) || !a.Read(base + 3, &hashes[2]) || !a.Read(base + 4, &hashes[3]) ||
            !a.Read(base + 5, &time)) {
            break;
        }
        double values[4] = {0.0, 0.0, 0.0, 0.0};
        bool complete = true;
        for (int c = 0; c < 4 && complete; ++c) {
            complete = EvaluateCurve(engine, static_cast<uint32_t>(hashes[c]), time, &values[c]);
        }
        if (complete && p.m_kind == E_PROPERTY_VECTOR4) {
            const float vector[4] = {static_cast<float>(values[0]), static_cast<float>(values[1]),
                                     static_cast<float>(values[2]), static_cast<float>(values[3])};
            std::memcpy(p.At(i), vector, sizeof(vector));
        }
    }
    return 0;
}

uint16_t SetObjectRotationParamWithFCurve(zop::CHostCallContext* context) {
    return WriteRotation(context, false);
}
uint16_t SetObjectRotationParamInterpolateWithFCurve(zop::CHostCallContext* context) {
    return WriteRotation(context, true);
}

uint16_t CalcFCurve(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    int32_t hash = 0, scale = 0;
    float time = 0.0f, fallback = 0.0f;
    a.Read(0, &hash);
    a.Read(1, &time);
    a.Read(2, &scale);
    a.Read(3, &fallback);
    double value = 0.0;
    const bool found = EvaluateCurve(Engine(context), static_cast<uint32_t>(hash), time, &value);
    context->PushDecimal(found ? static_cast<float>(ScaleCurveValue(value, scale)) : fallback);
    return 1;
}

uint16_t CalcFCurveI(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    int32_t hash = 0, time = 0, scale = 0, fallback = 0;
    a.Read(0, &hash);
    a.Read(1, &time);
    a.Read(2, &scale);
    a.Read(3, &fallback);
    double value = 0.0;
    const bool found = EvaluateCurve(Engine(context), static_cast<uint32_t>(hash), time, &value);
    // Rounded half up, then cut to 32 bits.
    context->PushInteger(
        found ? static_cast<int32_t>(TruncateToInt64(std::floor(ScaleCurveValue(value, scale) + 0.5)))
              : fallback);
    return 1;
}

} // namespace wexo::base
