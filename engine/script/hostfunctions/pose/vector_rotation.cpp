// Host functions that rotate vector arrays and convert between the forms of rotation.
#include "engine/script/hostfunctions/pose/vector_rotation.h"

#include "engine/core/math/scalar.h"
#include "engine/script/hostfunctions/pose/element_loops.h"
#include "engine/script/vm/host_call_context.h"

#include <cmath>

namespace wexo::math {

using namespace wexo::pose::detail;

namespace {

// Hamilton product p ⊗ q in the evaluation order the script rotation functions use.
S_QUATERNION HamiltonProduct(const S_QUATERNION& p, const S_QUATERNION& q) {
    return S_QUATERNION{
        (q.z * p.y - p.z * q.y) + (p.x * q.w + q.x * p.w), (p.z * q.x - q.z * p.x) + (p.y * q.w + q.y * p.w),
        (p.x * q.y - q.x * p.y) + (p.z * q.w + q.z * p.w), q.w * p.w - ((q.x * p.x + q.y * p.y) + q.z * p.z)};
}

S_QUATERNION EulerDegreesQuaternion(float xDegrees, float yDegrees, float zDegrees) {
    const S_VECTOR4 radians{xDegrees * qhgl::kDegreesToRadians, yDegrees * qhgl::kDegreesToRadians,
                            zDegrees * qhgl::kDegreesToRadians, 0.0f};
    S_QUATERNION q;
    qhgl::QuaternionFromEulerXYZ(&q, &radians);
    return q;
}

// The quaternion of Euler angles in degrees composed in one of six orders; any other order (tested
// unsigned) passes the radian angles and the source's w through as the quaternion.
S_QUATERNION EulerDegreesQuaternionInOrder(const S_VECTOR4& s, int32_t order) {
    const float ax = s.x * qhgl::kDegreesToRadians;
    const float ay = s.y * qhgl::kDegreesToRadians;
    const float az = s.z * qhgl::kDegreesToRadians;
    if (static_cast<uint32_t>(order) > 5) {
        return S_QUATERNION{ax, ay, az, s.w};
    }
    S_QUATERNION qx, qy, qz;
    const S_VECTOR4 vx{ax, 0.0f, 0.0f, 0.0f}, vy{0.0f, ay, 0.0f, 0.0f}, vz{0.0f, 0.0f, az, 0.0f};
    qhgl::QuaternionFromEulerXYZ(&qx, &vx);
    qhgl::QuaternionFromEulerXYZ(&qy, &vy);
    qhgl::QuaternionFromEulerXYZ(&qz, &vz);
    const S_QUATERNION* factors[6][3] = {{&qx, &qy, &qz}, {&qx, &qz, &qy}, {&qy, &qx, &qz},
                                         {&qy, &qz, &qx}, {&qz, &qx, &qy}, {&qz, &qy, &qx}};
    const S_QUATERNION* const* f = factors[order];
    return HamiltonProduct(HamiltonProduct(*f[0], *f[1]), *f[2]);
}

// n, D, S and a decimal angle in slot 5: D[i] = rotate(S[i], angle).
template <class F> uint16_t RotateLoop(zop::CHostCallContext* context, const char* name, F rotate) {
    CHostCallArguments args(context, name);
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const float angle = args.Decimal(5);
    return UnaryVectorLoop(args, [rotate, angle](const S_VECTOR4& v) {
        S_VECTOR4 out;
        rotate(&out, &v, angle);
        return out;
    });
}

} // namespace

uint16_t VectorRotateX(zop::CHostCallContext* context) {
    return RotateLoop(context, "wexo::math::VectorRotateX",
                      [](S_VECTOR4* out, const S_VECTOR4* v, float a) { qhgl::RotateVectorX(out, v, a); });
}

uint16_t VectorRotateY(zop::CHostCallContext* context) {
    return RotateLoop(context, "wexo::math::VectorRotateY",
                      [](S_VECTOR4* out, const S_VECTOR4* v, float a) { qhgl::VectorRotateY(out, v, a); });
}

uint16_t VectorRotateZ(zop::CHostCallContext* context) {
    return RotateLoop(context, "wexo::math::VectorRotateZ",
                      [](S_VECTOR4* out, const S_VECTOR4* v, float a) { qhgl::RotateVectorZ(out, v, a); });
}

uint16_t VectorRotateAxisAngle(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::VectorRotateAxisAngle");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const float angle = args.Decimal(7);
    return BinaryVectorLoop(args, [angle](const S_VECTOR4& v, const S_VECTOR4& k) {
        S_VECTOR4 out;
        qhgl::RotateVectorAroundAxis(&out, &v, &k, angle);
        return out;
    });
}

uint16_t VectorRotateAxisSinCos(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::VectorRotateAxisSinCos");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const float s = args.Decimal(7);
    const float c = args.Decimal(8);
    return BinaryVectorLoop(args, [s, c](const S_VECTOR4& v, const S_VECTOR4& k) {
        return RotateVectorAroundAxisSinCos(v, k, s, c);
    });
}

uint16_t VectorApplyQuaternion(zop::CHostCallContext* context) {
    return BinaryVectorLoop(context, "wexo::math::VectorApplyQuaternion",
                            [](const S_QUATERNION& q, const S_VECTOR4& v) { return Rotate(q, v); });
}

uint16_t VectorApplyAxisAngleVector(zop::CHostCallContext* context) {
    return StridedBinaryVectorLoop(context, "wexo::math::VectorApplyAxisAngleVector",
                                   [](const S_VECTOR4& rotation, const S_VECTOR4& vector) {
                                       const float e = (rotation.x * rotation.x + rotation.y * rotation.y) +
                                                       rotation.z * rotation.z;
                                       // A zero axis stands for no rotation: the vector passes through
                                       // unchanged.
                                       return (e < -kEpsilon || e > kEpsilon)
                                                  ? Rotate(QuaternionFromAxisAngleVector(rotation), vector)
                                                  : vector;
                                   });
}

uint16_t VectorMultiplyQuaternion(zop::CHostCallContext* context) {
    return BinaryVectorLoop(context, "wexo::math::VectorMultiplyQuaternion", HamiltonProduct);
}

uint16_t VectorInverseQuaternion(zop::CHostCallContext* context) {
    // The conjugate: only the sign bits of x, y, z change (0 becomes -0).
    return UnaryVectorLoop(context, "wexo::math::VectorInverseQuaternion", [](const S_QUATERNION& q) {
        return S_QUATERNION{-q.x, -q.y, -q.z, q.w};
    });
}

uint16_t VectorScaleQuaternion(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::VectorScaleQuaternion");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const float k = args.Decimal(5);
    return UnaryVectorLoop(args, [k](const S_QUATERNION& q) {
        const float length = std::sqrt((q.x * q.x + q.y * q.y) + q.z * q.z);
        if (length < kEpsilon) {
            return q;
        }
        const float theta = std::atan2(length, q.w) * k;
        float sine, cosine;
        qhgl::ScalarSinCos(theta, &sine, &cosine);
        const float f = sine / length;
        return S_QUATERNION{q.x * f, q.y * f, q.z * f, cosine};
    });
}

namespace {

float ClampUnit(float t) {
    if (t >= 1.0f) {
        return 1.0f;
    }
    return t <= 0.0f ? 0.0f : t; // a NaN stays NaN
}

} // namespace

uint16_t VectorInterpolateSphericalQuaternion(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::VectorInterpolateSphericalQuaternion");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    float t = args.Decimal(7);
    // Clamped unless the optional flag is present and the boolean false.
    if (args.Boolean(8, true)) {
        t = ClampUnit(t);
    }
    return StridedBinaryVectorLoop(
        args, 9, [t](const S_QUATERNION& p, const S_QUATERNION& q) { return Slerp(p, q, t); });
}

uint16_t VectorInterpolateSphericalQuaternionFloat(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::VectorInterpolateSphericalQuaternionFloat");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const bool clamp = args.Boolean(9, true);
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    const int32_t strideA = args.Has(10) ? args.Integer(10, 1) : 1;
    const int32_t strideB = args.Has(11) ? args.Integer(11, 1) : 1;
    const int32_t strideT = args.Has(12) ? args.Integer(12, 1) : 1;
    S_VECTOR4* d = args.Vectors(1, n);
    const S_VECTOR4* a = d != nullptr ? args.Vectors(3, n, strideA) : nullptr;
    const S_VECTOR4* b = a != nullptr ? args.Vectors(5, n, strideB) : nullptr;
    const float* times = b != nullptr ? args.Decimals(7, n, strideT) : nullptr;
    if (times == nullptr) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        float t = times[static_cast<int64_t>(i) * strideT];
        if (clamp) {
            t = t >= 1.0f ? 1.0f : (t < 0.0f ? 0.0f : t);
        }
        const S_QUATERNION p = a[static_cast<int64_t>(i) * strideA];
        const S_QUATERNION q = b[static_cast<int64_t>(i) * strideB];
        d[i] = Slerp(p, q, t);
    }
    return 0;
}

uint16_t VectorRotationAxisAngleFromQuaternion(zop::CHostCallContext* context) {
    return UnaryVectorLoop(context, "wexo::math::VectorRotationAxisAngleFromQuaternion",
                           QuaternionToAxisAngle);
}

namespace {

// qb ⊗ qa for two axis-angle vectors, with B's angle scaled by k and B's rotation inverted when asked.
S_VECTOR4 ComposeAxisAngles(const S_VECTOR4& a, const S_VECTOR4& b, float k, bool invertB) {
    const S_QUATERNION qa = QuaternionFromAxisAngleVector(a);
    S_QUATERNION qb = QuaternionFromAxisAngle(b, b.w * k);
    if (invertB) {
        qb = S_QUATERNION{-qb.x, -qb.y, -qb.z, qb.w};
    }
    return QuaternionToAxisAngle(HamiltonProduct(qb, qa));
}

} // namespace

uint16_t VectorRotationAxisAngleAdd(zop::CHostCallContext* context) {
    return BinaryVectorLoop(
        context, "wexo::math::VectorRotationAxisAngleAdd",
        [](const S_VECTOR4& a, const S_VECTOR4& b) { return ComposeAxisAngles(a, b, 1.0f, false); });
}

uint16_t VectorRotationAxisAngleSubtract(zop::CHostCallContext* context) {
    return BinaryVectorLoop(
        context, "wexo::math::VectorRotationAxisAngleSubtract",
        [](const S_VECTOR4& a, const S_VECTOR4& b) { return ComposeAxisAngles(a, b, 1.0f, true); });
}

uint16_t VectorScaleAddAxisAngle(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::VectorScaleAddAxisAngle");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const float k = args.Decimal(7);
    return BinaryVectorLoop(
        args, [k](const S_VECTOR4& a, const S_VECTOR4& b) { return ComposeAxisAngles(a, b, k, false); });
}

uint16_t VectorRotationAxisAngleToAxisAndAngleDegrees(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::VectorRotationAxisAngleToAxisAndAngleDegrees");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_VECTOR4* x = args.Vectors(1, n);
    float* g = x != nullptr ? args.Decimals(3, n) : nullptr;
    const S_VECTOR4* s = g != nullptr ? args.Vectors(5, n) : nullptr;
    if (s == nullptr) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        const S_VECTOR4 v = s[i];
        x[i].x = v.x;
        x[i].y = v.y;
        x[i].z = v.z;
        g[i] = v.w * qhgl::kRadiansToDegrees;
    }
    return 0;
}

uint16_t VectorEulerDegreesToQuaternion(zop::CHostCallContext* context) {
    return UnaryVectorLoop(context, "wexo::math::VectorEulerDegreesToQuaternion",
                           [](const S_VECTOR4& s) { return EulerDegreesQuaternion(s.x, s.y, s.z); });
}

uint16_t VectorEulerDegreesToAxisAngle(zop::CHostCallContext* context) {
    return UnaryVectorLoop(context, "wexo::math::VectorEulerDegreesToAxisAngle", [](const S_VECTOR4& s) {
        return QuaternionToAxisAngle(EulerDegreesQuaternion(s.x, s.y, s.z));
    });
}

uint16_t VectorEulerDegreesToQuaternionArbitraryOrder(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::VectorEulerDegreesToQuaternionArbitraryOrder");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const int32_t order = args.Integer(5);
    return UnaryVectorLoop(args,
                           [order](const S_VECTOR4& v) { return EulerDegreesQuaternionInOrder(v, order); });
}

uint16_t VectorEulerDegreesToAxisAngleArbitraryOrder(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::VectorEulerDegreesToAxisAngleArbitraryOrder");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const int32_t order = args.Integer(5);
    return UnaryVectorLoop(args, [order](const S_VECTOR4& v) {
        return QuaternionToAxisAngle(EulerDegreesQuaternionInOrder(v, order));
    });
}

} // namespace wexo::math
