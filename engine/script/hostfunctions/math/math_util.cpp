// The maths routines shared by the maths host functions.
#include "engine/script/hostfunctions/math/math_util.h"

#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/scalar.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace wexo::mathutil {

namespace {

constexpr float kParallelTolerance = 0.000011920929f;
constexpr float kLengthLow = 0.9988079f;
constexpr float kLengthHigh = 1.0011921f;
constexpr float kDotLimit = 0.0011920929f;

float Dot3(const S_VECTOR4& a, const S_VECTOR4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

S_VECTOR4 Row(float x, float y, float z, float w) {
    return S_VECTOR4{x, y, z, w};
}

// Rows 0-2 with w 0 and the given row 3 with w 1.
S_MATRIX WithTranslationRow(const S_MATRIX& m) {
    S_MATRIX out = m;
    out.r[0].w = 0.0f;
    out.r[1].w = 0.0f;
    out.r[2].w = 0.0f;
    out.r[3].w = 1.0f;
    return out;
}

S_VECTOR4 Combine(float a, const S_VECTOR4& u, float b, const S_VECTOR4& v) {
    return Row(a * u.x + b * v.x, a * u.y + b * v.y, a * u.z + b * v.z, 0.0f);
}

uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits & 0x7FFFFFFFu;
}
bool IsInfinityBits(float value) {
    return Bits(value) == 0x7F800000u;
}
bool IsNaNBits(float value) {
    return Bits(value) > 0x7F800000u;
}

// Normalises by the x, y, z length; zero gives zeros, an infinite squared length NaN.
S_VECTOR4 NormalizeAxis(const S_VECTOR4& axis) {
    const float squared = Dot3(axis, axis);
    if (squared == 0.0f) {
        return Row(0.0f, 0.0f, 0.0f, 0.0f);
    }
    if (std::isinf(squared)) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return Row(nan, nan, nan, nan);
    }
    const float inverse = 1.0f / std::sqrt(squared);
    return Row(axis.x * inverse, axis.y * inverse, axis.z * inverse, axis.w * inverse);
}

// The rotation rows of a quaternion; row 3 is left to the caller.
void RotationRows(S_MATRIX* m, const S_QUATERNION& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    m->r[0] = Row(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y), 0.0f);
    m->r[1] = Row(2.0f * (x * y - w * z), 1.0f - 2.0f * (z * z + x * x), 2.0f * (y * z + w * x), 0.0f);
    m->r[2] = Row(2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y), 0.0f);
}

} // namespace

uint32_t GetMaxAbsIndex3(const S_VECTOR4& v) {
    const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    if (ax > ay) {
        return az < ax ? 0u : 2u;
    }
    return az < ay ? 1u : 2u;
}

uint32_t GetMinAbsIndex3(const S_VECTOR4& v) {
    const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    if (ax < ay) {
        return az > ax ? 0u : 2u;
    }
    return az > ay ? 1u : 2u;
}

bool IsWithinTolerance(float a, float b, float c) {
    return a >= b - c && a <= b + c;
}

bool IsOrthonormal3x3(const S_MATRIX& m) {
    for (int i = 0; i < 3; ++i) {
        const float squared = Dot3(m.r[i], m.r[i]);
        if (squared < kLengthLow || squared > kLengthHigh) {
            return false;
        }
    }
    const float dots[3] = {Dot3(m.r[0], m.r[1]), Dot3(m.r[1], m.r[2]), Dot3(m.r[0], m.r[2])};
    for (float dot : dots) {
        if (dot < -kDotLimit || dot > kDotLimit) {
            return false;
        }
    }
    return true;
}

S_MATRIX LocalRotateXSinCos(const S_MATRIX& m, float s, float c) {
    S_MATRIX out = WithTranslationRow(m);
    out.r[1] = Combine(c, m.r[1], s, m.r[2]);
    out.r[2] = Combine(c, m.r[2], -s, m.r[1]);
    return out;
}

S_MATRIX LocalRotateYSinCos(const S_MATRIX& m, float s, float c) {
    S_MATRIX out = WithTranslationRow(m);
    out.r[0] = Combine(c, m.r[0], -s, m.r[2]);
    out.r[2] = Combine(s, m.r[0], c, m.r[2]);
    return out;
}

S_MATRIX LocalRotateZSinCos(const S_MATRIX& m, float s, float c) {
    S_MATRIX out = WithTranslationRow(m);
    out.r[0] = Combine(c, m.r[0], s, m.r[1]);
    out.r[1] = Combine(c, m.r[1], -s, m.r[0]);
    return out;
}

S_MATRIX MatrixFromAxisAngle(const S_VECTOR4& axis, float angle) {
    const S_VECTOR4 unit = NormalizeAxis(axis);
    return qhgl::MatrixFromNormalAxisAngle(&unit, angle);
}

S_MATRIX MatrixFromLieVector(const S_VECTOR4& v) {
    const float x = v.x, y = v.y, z = v.z;
    const float d = 2.0f / (x * x + y * y + z * z);
    S_MATRIX m;
    m.r[0] = Row(1.0f - (y * y + z * z) * d, x * y * d + 2.0f * z, x * z * d - 2.0f * y, 0.0f);
    m.r[1] = Row(x * y * d - 2.0f * z, 1.0f - (z * z + x * x) * d, y * z * d + 2.0f * x, 0.0f);
    m.r[2] = Row(x * z * d + 2.0f * y, y * z * d - 2.0f * x, 1.0f - (x * x + y * y) * d, 0.0f);
    m.r[3] = Row(0.0f, 0.0f, 0.0f, 1.0f);
    return m;
}

S_MATRIX MatrixRotationXAngle(float angle) {
    float s = 0.0f, c = 1.0f;
    qhgl::ScalarSinCos(angle, &s, &c);
    S_MATRIX m;
    m.r[0] = Row(1.0f, 0.0f, 0.0f, 0.0f);
    m.r[1] = Row(0.0f, c, s, 0.0f);
    m.r[2] = Row(0.0f, -s, c, 0.0f);
    m.r[3] = Row(0.0f, 0.0f, 0.0f, 1.0f);
    return m;
}

S_MATRIX MatrixRotationZAngle(float angle) {
    float s = 0.0f, c = 1.0f;
    qhgl::ScalarSinCos(angle, &s, &c);
    S_MATRIX m;
    m.r[0] = Row(c, s, 0.0f, 0.0f);
    m.r[1] = Row(-s, c, 0.0f, 0.0f);
    m.r[2] = Row(0.0f, 0.0f, 1.0f, 0.0f);
    m.r[3] = Row(0.0f, 0.0f, 0.0f, 1.0f);
    return m;
}

S_MATRIX MatrixRotationYXAngles(float angleX, float angleY) {
    float sx = 0.0f, cx = 1.0f, sy = 0.0f, cy = 1.0f;
    qhgl::ScalarSinCos(angleX, &sx, &cx);
    qhgl::ScalarSinCos(angleY, &sy, &cy);
    S_MATRIX m;
    m.r[0] = Row(cy, 0.0f, -sy, 0.0f);
    m.r[1] = Row(sy * sx, cx, cy * sx, 0.0f);
    m.r[2] = Row(sy * cx, -sx, cy * cx, 0.0f);
    m.r[3] = Row(0.0f, 0.0f, 0.0f, 1.0f);
    return m;
}

S_MATRIX MakeScreenMatrix(float width, float height, float offsetX, float offsetY, float nearZ, float farZ,
                          uint32_t flags) {
    S_MATRIX m{};
    m.r[0].x = width / 2.0f;
    m.r[1].y = -height / 2.0f;
    m.r[3].x = offsetX;
    m.r[3].y = offsetY;
    m.r[3].w = 1.0f;
    if ((flags & 2u) != 0) {
        m.r[2].z = farZ - nearZ;
        m.r[3].z = nearZ;
    } else {
        m.r[2].z = (farZ - nearZ) / 2.0f;
        m.r[3].z = (nearZ + farZ) / 2.0f;
    }
    return m;
}

S_MATRIX MatrixFromQuaternionTranslationLerp(const S_QUATERNION& q0, const S_QUATERNION& q1,
                                             const S_VECTOR4& p0, const S_VECTOR4& p1, float t) {
    S_QUATERNION q;
    qhgl::QuaternionSlerp(&q, &q0, &q1, t);
    S_MATRIX m;
    RotationRows(&m, q);
    const float u = 1.0f - t;
    m.r[3] = Row(u * p0.x + t * p1.x, u * p0.y + t * p1.y, u * p0.z + t * p1.z, 1.0f);
    return m;
}

S_MATRIX MatrixFromQuaternionTranslationScaleLerp(const S_VECTOR4& s0, const S_VECTOR4& s1,
                                                  const S_QUATERNION& q0, const S_QUATERNION& q1,
                                                  const S_VECTOR4& p0, const S_VECTOR4& p1, float t) {
    S_MATRIX m = MatrixFromQuaternionTranslationLerp(q0, q1, p0, p1, t);
    const float u = 1.0f - t;
    const float scale[3] = {u * s0.x + t * s1.x, u * s0.y + t * s1.y, u * s0.z + t * s1.z};
    for (int i = 0; i < 3; ++i) {
        m.r[i].x *= scale[i];
        m.r[i].y *= scale[i];
        m.r[i].z *= scale[i];
        m.r[i].w *= scale[i];
    }
    return m;
}

S_MATRIX MakeShadowMatrix(const S_VECTOR4& plane, const S_VECTOR4& light) {
    const float squared = Dot3(plane, plane);
    S_VECTOR4 n{};
    if (!std::isinf(squared)) {
        const float inverse = 1.0f / std::sqrt(squared);
        n = Row(plane.x * inverse, plane.y * inverse, plane.z * inverse, plane.w * inverse);
    }
    const float d = n.x * light.x + n.y * light.y + n.z * light.z + n.w * light.w;
    S_MATRIX m;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            m.r[i][j] = (i == j ? d : 0.0f) - n[i] * light[j];
        }
    }
    return m;
}

S_QUATERNION QuaternionFromAxisSinCos(const S_VECTOR4& axis, float s, float c) {
    const float w = std::sqrt(c / 2.0f + 0.5f);
    float m = std::sqrt(0.5f - c / 2.0f);
    if (s < 0.0f) {
        m = -m;
    }
    return S_QUATERNION{m * axis.x, m * axis.y, m * axis.z, w};
}

S_QUATERNION NormalizeQuaternion(const S_QUATERNION& q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return S_QUATERNION{q.x / length, q.y / length, q.z / length, q.w / length};
}

S_VECTOR4 CatmullRom4(const S_VECTOR4& p0, const S_VECTOR4& p1, const S_VECTOR4& p2, const S_VECTOR4& p3,
                      float t) {
    const float t2 = t * t, t3 = t2 * t;
    const float w0 = t2 - t3 / 2.0f - t / 2.0f;
    const float w1 = 1.5f * t3 - 2.5f * t2 + 1.0f;
    const float w2 = 2.0f * t2 - 1.5f * t3 + t / 2.0f;
    const float w3 = t3 / 2.0f - t2 / 2.0f;
    S_VECTOR4 out;
    for (int i = 0; i < 4; ++i) {
        out[i] = p0[i] * w0 + p1[i] * w1 + p2[i] * w2 + p3[i] * w3;
    }
    return out;
}

S_VECTOR4 Hermite4(const S_VECTOR4& p0, const S_VECTOR4& t0, const S_VECTOR4& p1, const S_VECTOR4& t1,
                   float s) {
    const float s2 = s * s, s3 = s2 * s;
    const float h0 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h1 = 3.0f * s2 - 2.0f * s3;
    const float h2 = s3 - 2.0f * s2 + s;
    const float h3 = s3 - s2;
    S_VECTOR4 out;
    for (int i = 0; i < 4; ++i) {
        out[i] = p0[i] * h0 + p1[i] * h1 + t0[i] * h2 + t1[i] * h3;
    }
    return out;
}

bool IntersectPlaneSegment(const S_VECTOR4& plane, const S_VECTOR4& start, const S_VECTOR4& end,
                           S_VECTOR4* point, float* parameter) {
    const S_VECTOR4 d = Row(end.x - start.x, end.y - start.y, end.z - start.z, 0.0f);
    const float c = Dot3(plane, d);
    *parameter = c;
    if (c >= -kParallelTolerance && c <= kParallelTolerance) {
        return false;
    }
    const float t = -(Dot3(plane, start) + plane.w) / c;
    *parameter = t;
    *point = Row(start.x + t * d.x, start.y + t * d.y, start.z + t * d.z, 1.0f);
    return true;
}

bool IsAllInfinity4(const S_VECTOR4& v) {
    return IsInfinityBits(v.x) && IsInfinityBits(v.y) && IsInfinityBits(v.z) && IsInfinityBits(v.w);
}
bool IsAllNaN4(const S_VECTOR4& v) {
    return IsNaNBits(v.x) && IsNaNBits(v.y) && IsNaNBits(v.z) && IsNaNBits(v.w);
}
bool IsAnyInfinity4(const S_VECTOR4& v) {
    return IsInfinityBits(v.x) || IsInfinityBits(v.y) || IsInfinityBits(v.z) || IsInfinityBits(v.w);
}
bool IsAnyFinite4(const S_VECTOR4& v) {
    for (int i = 0; i < 4; ++i) {
        if (Bits(v[i]) < 0x7F800000u) {
            return true;
        }
    }
    return false;
}

float BernsteinTerm(uint32_t n, uint32_t k, float x) {
    if (k > n) {
        return 0.0f; // outside the basis; (n - k) would wrap
    }
    const float a = (x == 0.0f && k == 0) ? 1.0f : std::pow(x, static_cast<float>(k));
    const float b = (x == 1.0f && k == n) ? 1.0f : std::pow(1.0f - x, static_cast<float>(n - k));
    float coefficient = 0.0f;
    if (n <= 12) {
        auto factorial = [](uint32_t v) {
            uint32_t f = 1;
            for (uint32_t i = 2; i <= v; ++i) {
                f *= i;
            }
            return f;
        };
        coefficient = static_cast<float>(factorial(n) / (factorial(n - k) * factorial(k)));
    } else {
        double c = 1.0;
        for (uint32_t i = 1; i <= k; ++i) {
            c = c * static_cast<double>(n - k + i) / static_cast<double>(i);
        }
        coefficient = static_cast<float>(c);
    }
    return coefficient * a * b;
}

} // namespace wexo::mathutil
