// Host functions that build quaternions and axis-angle vectors, convert rotations to Euler angles,
// measure lengths and make arrays of reference vectors.
#include "engine/script/hostfunctions/pose/quaternion_functions.h"

#include "engine/core/math/scalar.h"
#include "engine/script/host/script_call_arena.h"
#include "engine/script/hostfunctions/pose/element_loops.h"
#include "engine/script/vm/host_call_context.h"

#include <cmath>
#include <cstring>

namespace wexo::math {

using namespace wexo::pose::detail;

namespace {

float Length3Ordered(const S_VECTOR4& v) {
    return std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z);
}

// n, then `arrays` vector pairs; pushes f(elements of i) as `perElement` decimals per element and
// returns the number of values pushed (a negative count gives its own value back, which the machine
// refuses as a result count).
template <int Arrays, int PerElement, class F>
uint16_t PushingLoop(zop::CHostCallContext* context, const char* name, F f) {
    CHostCallArguments args(context, name);
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return static_cast<uint16_t>(PerElement * n);
    }
    const S_VECTOR4* arrays[Arrays] = {};
    for (int k = 0; k < Arrays; ++k) {
        arrays[k] = args.Vectors(1 + 2 * k, n);
        if (arrays[k] == nullptr) {
            return CHostCallArguments::Failed();
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        S_VECTOR4 elements[Arrays];
        for (int k = 0; k < Arrays; ++k) {
            elements[k] = arrays[k][i];
        }
        float values[PerElement];
        f(elements, values);
        for (float value : values) {
            context->PushDecimal(value);
        }
    }
    return static_cast<uint16_t>(PerElement * n);
}

// The rotation matrix of an axis-angle vector, its axis normalised first (a zero axis stays zero).
S_MATRIX AxisAngleMatrix(const S_VECTOR4& v) {
    const S_VECTOR4 axis = NormalizeOrZero(v);
    return qhgl::MatrixFromNormalAxisAngle(&axis, v.w);
}

// Plain normalisation of x, y, z (w 0): a zero vector gives non-numbers.
S_VECTOR4 NormalizeUnguarded(const S_VECTOR4& v) {
    const float length = Length3Ordered(v);
    return S_VECTOR4{v.x / length, v.y / length, v.z / length, 0.0f};
}

} // namespace

uint16_t LengthOf(zop::CHostCallContext* context) {
    return PushingLoop<1, 1>(context, "wexo::math::LengthOf",
                             [](const S_VECTOR4* e, float* out) { out[0] = Length3Ordered(e[0]); });
}

uint16_t LengthOfQuaternion(zop::CHostCallContext* context) {
    return PushingLoop<1, 1>(context, "wexo::math::LengthOfQuaternion", [](const S_VECTOR4* e, float* out) {
        const S_VECTOR4& q = e[0];
        out[0] = std::sqrt(((q.x * q.x + q.y * q.y) + q.z * q.z) + q.w * q.w);
    });
}

uint16_t LengthVecToVec(zop::CHostCallContext* context) {
    return PushingLoop<2, 1>(context, "wexo::math::LengthVecToVec", [](const S_VECTOR4* e, float* out) {
        out[0] = Length3Ordered(Sub3(e[0], e[1]));
    });
}

uint16_t QuaternionDot(zop::CHostCallContext* context) {
    return PushingLoop<2, 1>(context, "wexo::math::QuaternionDot", [](const S_VECTOR4* e, float* out) {
        const S_VECTOR4& a = e[0];
        const S_VECTOR4& b = e[1];
        out[0] = ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w;
    });
}

uint16_t LengthBetween(zop::CHostCallContext* context) {
    return PushingLoop<3, 2>(context, "wexo::math::LengthBetween", [](const S_VECTOR4* e, float* out) {
        float t = 0.0f;
        out[0] = PointLineDistance(&t, e[0], e[1], e[2]);
        out[1] = t;
    });
}

uint16_t LengthOfArray(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::LengthOfArray");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    float* d = args.Decimals(1, n);
    const S_VECTOR4* v = d != nullptr ? args.Vectors(3, n) : nullptr;
    if (v == nullptr) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        d[i] = Length3Ordered(v[i]);
    }
    return 0;
}

uint16_t QuaternionCreateByEulerAngles(zop::CHostCallContext* context) {
    return UnaryVectorLoop(context, "wexo::math::QuaternionCreateByEulerAngles", [](const S_VECTOR4& e) {
        S_QUATERNION q;
        qhgl::QuaternionFromEulerXYZ(&q, &e);
        return q;
    });
}

uint16_t QuaternionCreateByLieVector(zop::CHostCallContext* context) {
    return UnaryVectorLoop(context, "wexo::math::QuaternionCreateByLieVector", [](const S_VECTOR4& v) {
        const float length = Length3Ordered(v);
        return S_VECTOR4{v.x / length, v.y / length, v.z / length, length};
    });
}

uint16_t QuaternionCreateByRotationAxisAngle(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::QuaternionCreateByRotationAxisAngle");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const float theta = args.Decimal(5);
    return UnaryVectorLoop(args,
                           [theta](const S_VECTOR4& axis) { return QuaternionFromAxisAngle(axis, theta); });
}

uint16_t QuaternionCreateByRotationAxisAngleVector(zop::CHostCallContext* context) {
    return UnaryVectorLoop(context, "wexo::math::QuaternionCreateByRotationAxisAngleVector",
                           QuaternionFromAxisAngleVector);
}

uint16_t QuaternionCreateByRotationAxisSinCos(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::QuaternionCreateByRotationAxisSinCos");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const float s = args.Decimal(5);
    const float c = args.Decimal(6);
    // Half-angle values from the cosine alone; the sine only chooses the sign of the vector part.
    const float w = std::sqrt(c / 2.0f + 0.5f);
    float m = std::sqrt(0.5f - c / 2.0f);
    if (s < 0.0f) {
        m = -m;
    }
    return UnaryVectorLoop(args, [m, w](const S_VECTOR4& axis) {
        return S_QUATERNION{m * axis.x, m * axis.y, m * axis.z, w};
    });
}

uint16_t QuaternionCreateByRotationMatrix(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::QuaternionCreateByRotationMatrix");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_VECTOR4* q = args.Vectors(1, n);
    const S_MATRIX* m = q != nullptr ? args.Matrices(3, n) : nullptr;
    if (m == nullptr) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        S_MATRIX rows = m[i];
        for (int r = 0; r < 3; ++r) {
            const float length = Length3Ordered(rows.r[r]);
            rows.r[r].x /= length;
            rows.r[r].y /= length;
            rows.r[r].z /= length;
        }
        rows.r[3] = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
        const S_QUATERNION p = QFromM(rows);
        const float inv = 1.0f / std::sqrt(((p.x * p.x + p.y * p.y) + p.z * p.z) + p.w * p.w);
        q[i] = S_QUATERNION{p.x * inv, p.y * inv, p.z * inv, p.w * inv};
    }
    return 0;
}

uint16_t QuaternionCreateByVectors(zop::CHostCallContext* context) {
    return BinaryVectorLoop(context, "wexo::math::QuaternionCreateByVectors",
                            [](const S_VECTOR4& u, const S_VECTOR4& v) {
                                S_QUATERNION q;
                                qhgl::QuaternionFromTwoVectors(&q, &u, &v);
                                return q;
                            });
}

uint16_t AxisAndAngleDegreesToVectorRotationAxisAngle(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::AxisAndAngleDegreesToVectorRotationAxisAngle");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_VECTOR4* d = args.Vectors(1, n);
    const S_VECTOR4* a = d != nullptr ? args.Vectors(3, n) : nullptr;
    const float* g = a != nullptr ? args.Decimals(5, n) : nullptr;
    if (g == nullptr) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        const S_VECTOR4 axis = a[i];
        d[i] = S_VECTOR4{axis.x, axis.y, axis.z, g[i] * qhgl::kDegreesToRadians};
    }
    return 0;
}

uint16_t AxisAngleToEulerZYXDegrees(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::AxisAngleToEulerZYXDegrees");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_VECTOR4* d = args.Vectors(1, n);
    const S_VECTOR4* s = d != nullptr ? args.Vectors(3, n) : nullptr;
    if (s == nullptr) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        const S_MATRIX m = AxisAngleMatrix(s[i]);
        const S_VECTOR4 angles = EulerOf(m);
        // The fourth word has no angle: it keeps its value, as in RotationToEuler.
        d[i].x = angles.x * qhgl::kRadiansToDegrees;
        d[i].y = angles.y * qhgl::kRadiansToDegrees;
        d[i].z = angles.z * qhgl::kRadiansToDegrees;
    }
    return 0;
}

namespace {

// One matrix element taken with a sign: sign · m[row][column].
struct S_ELEMENT {
    float m_sign;
    int m_row;
    int m_column;
    float Of(const S_MATRIX& m) const { return m_sign * m.r[m_row][m_column]; }
};

// How RotationToEuler recovers the three angles of one applied order (first, middle, last axis).
struct S_EULER_ORDER {
    int m_first, m_middle, m_last; // axis indexes 0 x, 1 y, 2 z
    S_ELEMENT m_middleSine;
    S_ELEMENT m_lastSine, m_lastCosine;
    S_ELEMENT m_firstSine;
    S_ELEMENT m_flip;
    S_ELEMENT m_lockSine, m_lockCosine;
};

constexpr S_EULER_ORDER kEulerOrders[6] = {
    {0, 1, 2, {-1, 0, 2}, {1, 0, 1}, {1, 0, 0}, {1, 1, 2}, {1, 2, 2}, {-1, 1, 0}, {1, 1, 1}}, // X, Y, Z
    {0, 2, 1, {1, 0, 1}, {-1, 0, 2}, {1, 0, 0}, {-1, 2, 1}, {1, 1, 1}, {1, 2, 0}, {1, 2, 2}}, // X, Z, Y
    {1, 0, 2, {1, 1, 2}, {-1, 1, 0}, {1, 1, 1}, {-1, 0, 2}, {1, 2, 2}, {1, 0, 1}, {1, 0, 0}}, // Y, X, Z
    {1, 2, 0, {-1, 1, 0}, {1, 1, 2}, {1, 1, 1}, {1, 2, 0}, {1, 0, 0}, {-1, 2, 1}, {1, 2, 2}}, // Y, Z, X
    {2, 0, 1, {-1, 2, 1}, {1, 2, 0}, {1, 2, 2}, {1, 0, 1}, {1, 1, 1}, {-1, 0, 2}, {1, 0, 0}}, // Z, X, Y
    {2, 1, 0, {1, 2, 0}, {-1, 2, 1}, {1, 2, 2}, {-1, 1, 0}, {1, 0, 0}, {1, 1, 2}, {1, 1, 1}}, // Z, Y, X
};

float ClampUnit(float v) {
    return v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
}

} // namespace

uint16_t RotationToEuler(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::RotationToEuler");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const int32_t order = args.Integer(5);
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_VECTOR4* d = args.Vectors(1, n);
    const S_VECTOR4* s = d != nullptr ? args.Vectors(3, n) : nullptr;
    if (s == nullptr) {
        return CHostCallArguments::Failed();
    }
    if (order < 0 || order > 5) {
        return 0; // no element is written for an unknown order
    }
    const S_EULER_ORDER& o = kEulerOrders[order];
    for (int32_t i = 0; i < n; ++i) {
        const S_VECTOR4 v = s[i];
        const float e = (v.x * v.x + v.y * v.y) + v.z * v.z;
        S_MATRIX m = qhgl::MatrixIdentity();
        if (!(e >= -kEpsilon && e <= kEpsilon)) {
            const float r = std::sqrt(e);
            const S_VECTOR4 axis{v.x / r, v.y / r, v.z / r, 0.0f};
            m = qhgl::MatrixFromNormalAxisAngle(&axis, v.w);
        }
        float angles[3];
        angles[o.m_middle] = std::asin(ClampUnit(o.m_middleSine.Of(m)));
        const float c = qhgl::ScalarCos(angles[o.m_middle]);
        if (c < -kEpsilon || c > kEpsilon) {
            angles[o.m_last] = std::atan2(o.m_lastSine.Of(m), o.m_lastCosine.Of(m));
            float first = std::asin(ClampUnit(o.m_firstSine.Of(m) / c));
            if (o.m_flip.Of(m) < -kEpsilon) {
                first = qhgl::kPi - first;
            }
            angles[o.m_first] = first;
        } else {
            angles[o.m_last] = std::atan2(o.m_lockSine.Of(m), o.m_lockCosine.Of(m));
            angles[o.m_first] = 0.0f;
        }
        d[i].x = angles[0] * qhgl::kRadiansToDegrees;
        d[i].y = angles[1] * qhgl::kRadiansToDegrees;
        d[i].z = angles[2] * qhgl::kRadiansToDegrees;
    }
    return 0;
}

uint16_t RotationDirYUpToAxisAngleVector(zop::CHostCallContext* context) {
    return StridedBinaryVectorLoop(context, "wexo::math::RotationDirYUpToAxisAngleVector",
                                   [](const S_VECTOR4& forward, const S_VECTOR4& up) {
                                       const S_VECTOR4 y = NormalizeUnguarded(forward);
                                       const S_VECTOR4 z = NormalizeUnguarded(Cross(up, y));
                                       const S_VECTOR4 x = NormalizeUnguarded(Cross(y, z));
                                       const S_MATRIX frame{{x, y, z, S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f}}};
                                       return QuaternionToAxisAngle(QFromM(frame));
                                   });
}

namespace {

// "i_i": a new vector array of n elements in the call arena, filled by fill(i), its offset pushed.
template <class F> uint16_t RefVectorArray(zop::CHostCallContext* context, const char* name, F fill) {
    CHostCallArguments args(context, name);
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const int32_t n = args.Integer(0);
    if (n < 0 || static_cast<uint32_t>(n) > kScriptArrayCountMask) {
        return args.Fail("element count out of range");
    }
    void* storage = nullptr;
    const uint32_t offset = args.NewArray(SCRIPT_ARRAY_VECTOR, n, &storage);
    auto* data = static_cast<S_VECTOR4*>(storage);
    if (offset == 0) {
        return args.Fail("the call arena cannot hold the array");
    }
    for (int32_t i = 0; i < n; ++i) {
        data[i] = fill(i);
    }
    context->PushInteger(static_cast<int32_t>(offset));
    return 1;
}

template <int X, int Y, int Z, int W> S_VECTOR4 Constant(int32_t) {
    return S_VECTOR4{static_cast<float>(X), static_cast<float>(Y), static_cast<float>(Z),
                     static_cast<float>(W)};
}

} // namespace

uint16_t RefVectorZero(zop::CHostCallContext* context) {
    return RefVectorArray(context, "wexo::math::RefVectorZero", Constant<0, 0, 0, 0>);
}
uint16_t RefVectorOne(zop::CHostCallContext* context) {
    return RefVectorArray(context, "wexo::math::RefVectorOne", Constant<1, 1, 1, 1>);
}
uint16_t RefVectorUnitX(zop::CHostCallContext* context) {
    return RefVectorArray(context, "wexo::math::RefVectorUnitX", Constant<1, 0, 0, 0>);
}
uint16_t RefVectorUnitY(zop::CHostCallContext* context) {
    return RefVectorArray(context, "wexo::math::RefVectorUnitY", Constant<0, 1, 0, 0>);
}
uint16_t RefVectorUnitZ(zop::CHostCallContext* context) {
    return RefVectorArray(context, "wexo::math::RefVectorUnitZ", Constant<0, 0, 1, 0>);
}
uint16_t RefVectorUnitW(zop::CHostCallContext* context) {
    return RefVectorArray(context, "wexo::math::RefVectorUnitW", Constant<0, 0, 0, 1>);
}

uint16_t RefVectorUnitSRT(zop::CHostCallContext* context) {
    return RefVectorArray(context, "wexo::math::RefVectorUnitSRT", [](int32_t i) {
        if (i % 3 != 0) {
            return S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
        }
        // Unit scale with the parent word -1 (all bits set): a bone record without parent.
        S_VECTOR4 scale{1.0f, 1.0f, 1.0f, 0.0f};
        const int32_t noParent = -1;
        std::memcpy(&scale.w, &noParent, sizeof(noParent));
        return scale;
    });
}

} // namespace wexo::math
