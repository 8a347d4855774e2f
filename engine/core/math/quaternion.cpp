// Quaternion products, conversions and interpolation.
#include "engine/core/math/quaternion.h"

#include <cmath>

#include "engine/core/math/scalar.h"
#include "engine/core/math/vector.h"

namespace qhgl {
namespace {

// Slerp switches to linear weights from this |p.q| on.
constexpr float kSlerpLinearFrom = 0.9f;
// Half-turn threshold of QuaternionFromTwoVectors (cosine of about 177.2 degrees).
constexpr float kOppositeDot = -0.9988079f;
constexpr float kAxisAngleEpsilon = 1e-14f;

// sin(x * theta) / sin(theta) from fifth-order sine polynomials.
inline float SineRatio(float x, float theta2) {
    const float xt2 = (x * x) * theta2;
    return x * (xt2 * (xt2 - 20.0f) + 120.0f) / (theta2 * (theta2 - 20.0f) + 120.0f);
}

} // namespace

S_QUATERNION* QuaternionMultiply(S_QUATERNION* out, const S_QUATERNION* p, const S_QUATERNION* q) {
    const S_QUATERNION a = *p;
    const S_QUATERNION b = *q;
    *out = S_QUATERNION{
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    return out;
}

S_QUATERNION* QuaternionNormalize(S_QUATERNION* out, const S_QUATERNION* q) {
    const S_QUATERNION a = *q;
    const float inv = 1.0f / std::sqrt(((a.x * a.x + a.y * a.y) + a.z * a.z) + a.w * a.w);
    *out = S_QUATERNION{a.x * inv, a.y * inv, a.z * inv, a.w * inv};
    return out;
}

S_QUATERNION* QuaternionConjugate(S_QUATERNION* out, const S_QUATERNION* q) {
    const S_QUATERNION a = *q;
    *out = S_QUATERNION{-a.x, -a.y, -a.z, a.w};
    return out;
}

S_QUATERNION* QuaternionInverse(S_QUATERNION* out, const S_QUATERNION* q) {
    const S_QUATERNION a = *q;
    const float inv = 1.0f / (((a.x * a.x + a.y * a.y) + a.z * a.z) + a.w * a.w);
    *out = S_QUATERNION{-a.x * inv, -a.y * inv, -a.z * inv, a.w * inv};
    return out;
}

S_VECTOR4* QuaternionRotateVector(S_VECTOR4* out, const S_QUATERNION* q, const S_VECTOR4* v) {
    const S_QUATERNION r = *q;
    const S_VECTOR4 a = *v;
    // t = 2 (q.xyz x v); v' = v + w t + q.xyz x t
    const float tx = 2.0f * (r.y * a.z - r.z * a.y);
    const float ty = 2.0f * (r.z * a.x - r.x * a.z);
    const float tz = 2.0f * (r.x * a.y - r.y * a.x);
    *out = S_VECTOR4{a.x + r.w * tx + (r.y * tz - r.z * ty), a.y + r.w * ty + (r.z * tx - r.x * tz),
                     a.z + r.w * tz + (r.x * ty - r.y * tx), a.w};
    return out;
}

S_QUATERNION* QuaternionSlerp(S_QUATERNION* out, const S_QUATERNION* p, const S_QUATERNION* q, float t) {
    const S_QUATERNION a = *p;
    const S_QUATERNION b = *q;
    const float c = Vector4Dot(a, b);
    const float absC = std::fabs(c);
    float wp;
    float wq;
    if (absC < kSlerpLinearFrom) {
        // Polynomial arc cosine of |c|: pi/2 - arcsin|c|, which is never above pi/2.
        const float c2 = c * c;
        const float theta =
            kHalfPi -
            absC * (1.0f + c2 * (0.16666667f + c2 * (0.075f + c2 * (0.04464286f + c2 * 0.041791946f))));
        const float theta2 = theta * theta;
        wp = SineRatio(1.0f - t, theta2);
        wq = SineRatio(t, theta2);
    } else {
        wp = 1.0f - t;
        wq = t;
    }
    if (c < 0.0f) {
        wq = -wq; // the shorter arc goes to -q
    }
    *out = S_QUATERNION{wp * a.x + wq * b.x, wp * a.y + wq * b.y, wp * a.z + wq * b.z, wp * a.w + wq * b.w};
    return out;
}

S_QUATERNION* QuaternionFromMatrix(S_QUATERNION* out, const S_MATRIX* m) {
    const float m00 = m->r[0].x, m01 = m->r[0].y, m02 = m->r[0].z;
    const float m10 = m->r[1].x, m11 = m->r[1].y, m12 = m->r[1].z;
    const float m20 = m->r[2].x, m21 = m->r[2].y, m22 = m->r[2].z;
    const float trace = (m00 + m11) + m22;
    S_QUATERNION result;
    if (trace > 0.0f) {
        const float r = std::sqrt(trace + 1.0f);
        const float k = 0.5f / r;
        result = S_QUATERNION{(m12 - m21) * k, (m20 - m02) * k, (m01 - m10) * k, r * 0.5f};
    } else {
        int largest = m00 >= m11 ? 0 : 1;
        if (m22 > (largest == 0 ? m00 : m11)) {
            largest = 2;
        }
        if (largest == 0) {
            const float r = std::sqrt(((m00 - m11) - m22) + 1.0f);
            const float k = 0.5f / r;
            result = S_QUATERNION{r * 0.5f, (m01 + m10) * k, (m20 + m02) * k, (m12 - m21) * k};
        } else if (largest == 1) {
            const float r = std::sqrt(((m11 - m22) - m00) + 1.0f);
            const float k = 0.5f / r;
            result = S_QUATERNION{(m01 + m10) * k, r * 0.5f, (m12 + m21) * k, (m20 - m02) * k};
        } else {
            const float r = std::sqrt(((m22 - m00) - m11) + 1.0f);
            const float k = 0.5f / r;
            result = S_QUATERNION{(m20 + m02) * k, (m12 + m21) * k, r * 0.5f, (m01 - m10) * k};
        }
    }
    *out = result;
    return out;
}

S_QUATERNION* QuaternionFromTwoVectors(S_QUATERNION* out, const S_VECTOR4* u, const S_VECTOR4* v) {
    const S_VECTOR4 a = *u;
    const S_VECTOR4 b = *v;
    const float d = Vector3Dot(a, b);
    const S_VECTOR4 c = Vector3Cross(a, b);
    if (d > 1.0f) {
        *out = QuaternionIdentity();
        return out;
    }
    const bool crossTiny = std::fabs(c.x) <= kFloatTolerance && std::fabs(c.y) <= kFloatTolerance &&
                           std::fabs(c.z) <= kFloatTolerance;
    if (crossTiny && d >= 0.0f) {
        *out = QuaternionIdentity();
        return out;
    }
    if (crossTiny || d < kOppositeDot) {
        // Half turn about an axis perpendicular to u, built from the basis axis of u's smallest component.
        const float ax = std::fabs(a.x), ay = std::fabs(a.y), az = std::fabs(a.z);
        S_VECTOR4 e{0.0f, 0.0f, 0.0f, 0.0f};
        if (ax < ay) {
            (ax < az ? e.x : e.z) = 1.0f;
        } else {
            (ay < az ? e.y : e.z) = 1.0f;
        }
        const S_VECTOR4 axis = Vector3Normalize(Vector3Cross(e, a));
        *out = S_QUATERNION{axis.x, axis.y, axis.z, 0.0f};
        return out;
    }
    const float w = std::sqrt((d + 1.0f) * 0.5f);
    const float twoW = 2.0f * w;
    *out = S_QUATERNION{c.x / twoW, c.y / twoW, c.z / twoW, w};
    return out;
}

S_QUATERNION* QuaternionFromTwoVectors(S_QUATERNION* out, const S_VECTOR3* u, const S_VECTOR3* v) {
    const S_VECTOR4 a{u->x, u->y, u->z, 0.0f};
    const S_VECTOR4 b{v->x, v->y, v->z, 0.0f};
    return QuaternionFromTwoVectors(out, &a, &b);
}

S_QUATERNION* QuaternionPow(S_QUATERNION* out, const S_QUATERNION* q, float exponent) {
    const S_QUATERNION a = *q;
    const float d = std::sqrt((a.x * a.x + a.y * a.y) + a.z * a.z);
    if (d < kFloatTolerance) {
        *out = a;
        return out;
    }
    const float angle = std::atan2(d, a.w);
    float s, c;
    ScalarSinCos(angle * exponent, &s, &c);
    *out = S_QUATERNION{a.x * s / d, a.y * s / d, a.z * s / d, c};
    return out;
}

void QuaternionToAxisAngle(const S_QUATERNION* q, S_VECTOR4* outAxis, float* outAngle) {
    const S_QUATERNION a = *q;
    const float length = std::sqrt((a.x * a.x + a.y * a.y) + a.z * a.z);
    if (length < kAxisAngleEpsilon) {
        *outAxis = S_VECTOR4{1.0f, 0.0f, 0.0f, 0.0f};
        *outAngle = 0.0f;
        return;
    }
    *outAxis = S_VECTOR4{a.x / length, a.y / length, a.z / length, 0.0f};
    const float halfAngle = std::asin(length < 1.0f ? length : 1.0f);
    *outAngle = a.w < 0.0f ? 2.0f * (kPi - halfAngle) : 2.0f * halfAngle;
}

S_VECTOR4* QuaternionToAxisAngle(S_VECTOR4* out, const S_QUATERNION* q) {
    const S_QUATERNION a = *q;
    const float inv = 1.0f / std::sqrt(((a.x * a.x + a.y * a.y) + a.z * a.z) + a.w * a.w);
    const S_QUATERNION n{a.x * inv, a.y * inv, a.z * inv, a.w * inv};
    float w = n.w;
    if (w > 1.0f) {
        w = 1.0f;
    } else if (w < -1.0f) {
        w = -1.0f;
    }
    const float half = std::acos(w);
    const float h = ScalarSin(half);
    constexpr float kNoTurn = 0.0011920929f;
    if (h >= -kNoTurn && h <= kNoTurn) {
        *out = S_VECTOR4{0.0f, 0.0f, 1.0f, 0.0f};
        return out;
    }
    *out = S_VECTOR4{n.x / h, n.y / h, n.z / h, 2.0f * half};
    return out;
}

S_QUATERNION* QuaternionFromAxisAngle(S_QUATERNION* out, const S_VECTOR4* axis, float angle) {
    float s, c;
    ScalarSinCos(angle * 0.5f, &s, &c);
    const S_VECTOR4 k = *axis;
    *out = S_QUATERNION{k.x * s, k.y * s, k.z * s, c};
    return out;
}

S_QUATERNION* QuaternionFromEulerXYZ(S_QUATERNION* out, const S_VECTOR4* angles) {
    float sx, cx, sy, cy, sz, cz;
    ScalarSinCos(angles->x * 0.5f, &sx, &cx);
    ScalarSinCos(angles->y * 0.5f, &sy, &cy);
    ScalarSinCos(angles->z * 0.5f, &sz, &cz);
    *out = S_QUATERNION{cy * sx * cz - sy * cx * sz, sy * cx * cz + cy * sx * sz, cy * cx * sz - sy * sx * cz,
                        cy * cx * cz + sy * sx * sz};
    return out;
}

} // namespace qhgl
