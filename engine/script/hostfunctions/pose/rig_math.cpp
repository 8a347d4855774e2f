// Small maths pieces shared by the rig and pose host functions.
#include "engine/script/hostfunctions/pose/rig_math.h"

#include "engine/core/math/scalar.h"

#include <cmath>

namespace wexo::pose::detail {

S_VECTOR4 QuaternionToAxisAngle(const S_QUATERNION& q) {
    const float inv = 1.0f / std::sqrt(((q.x * q.x + q.y * q.y) + q.z * q.z) + q.w * q.w);
    const S_QUATERNION n{q.x * inv, q.y * inv, q.z * inv, q.w * inv};
    float w = n.w;
    if (w > 1.0f) {
        w = 1.0f;
    } else if (w < -1.0f) {
        w = -1.0f;
    }
    const float half = std::acos(w);
    const float h = qhgl::ScalarSin(half);
    if (h >= -kAxisAngleEpsilon && h <= kAxisAngleEpsilon) {
        return S_VECTOR4{0.0f, 0.0f, 1.0f, 0.0f};
    }
    return S_VECTOR4{n.x / h, n.y / h, n.z / h, 2.0f * half};
}

S_QUATERNION QuaternionFromAxisAngle(const S_VECTOR4& axis, float angle) {
    const float e = (axis.x * axis.x + axis.y * axis.y) + axis.z * axis.z;
    // Written so that a NaN length also takes the identity branch.
    if (!(e < -kEpsilon || e > kEpsilon)) {
        return S_QUATERNION{0.0f, 0.0f, 0.0f, 1.0f};
    }
    const float r = 1.0f / std::sqrt(e);
    float s, c;
    qhgl::ScalarSinCos(angle * 0.5f, &s, &c);
    return S_QUATERNION{axis.x * r * s, axis.y * r * s, axis.z * r * s, c};
}

namespace {

// 1 for |x| < |y| and |x| <= |z|; 2 for |x| >= |y| and |y| < |z|; 3 otherwise.
int PerpendicularCase(const S_VECTOR4& v) {
    const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    if (ax < ay && ax <= az) {
        return 1;
    }
    if (ax >= ay && ay < az) {
        return 2;
    }
    return 3;
}

} // namespace

S_VECTOR4 MakePerpendicularVector(const S_VECTOR4& v) {
    S_VECTOR4 p1, p2;
    MakePerpendicularBasis(&p1, &p2, v);
    return p1;
}

void MakePerpendicularBasis(S_VECTOR4* p1, S_VECTOR4* p2, const S_VECTOR4& v) {
    const float x = v.x, y = v.y, z = v.z;
    switch (PerpendicularCase(v)) {
    case 1: {
        const float e = z * z + y * y;
        const float r = 1.0f / std::sqrt(e);
        const float r2 = 1.0f / std::sqrt((x * x + e) * e);
        *p1 = S_VECTOR4{0.0f * r, z * r, -y * r, 0.0f};
        *p2 = S_VECTOR4{-e * r2, x * y * r2, z * x * r2, 0.0f};
        break;
    }
    case 2: {
        const float e = z * z + x * x;
        const float r = 1.0f / std::sqrt(e);
        const float r2 = 1.0f / std::sqrt((y * y + e) * e);
        *p1 = S_VECTOR4{-z * r, 0.0f * r, x * r, 0.0f};
        *p2 = S_VECTOR4{x * y * r2, -e * r2, z * y * r2, 0.0f};
        break;
    }
    default: {
        const float e = y * y + x * x;
        const float r = 1.0f / std::sqrt(e);
        const float r2 = 1.0f / std::sqrt((z * z + e) * e);
        *p1 = S_VECTOR4{y * r, -x * r, 0.0f * r, 0.0f};
        *p2 = S_VECTOR4{z * x * r2, z * y * r2, -e * r2, 0.0f};
        break;
    }
    }
}

S_VECTOR4 Vector4Slerp(const S_VECTOR4& a, const S_VECTOR4& b, float t) {
    const float g = ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w;
    if (!(g > -1.0f && g < 0.9f)) {
        const float u = 1.0f - t;
        const float r = 1.0f / std::sqrt(1.0f - 2.0f * t * u * (1.0f - g));
        return S_VECTOR4{(u * a.x + t * b.x) * r, (u * a.y + t * b.y) * r, (u * a.z + t * b.z) * r,
                         (u * a.w + t * b.w) * r};
    }
    const float g2 = g * g;
    const float theta =
        qhgl::kHalfPi -
        ((((g2 * 0.041791946f + 0.04464286f) * g2 + 0.075f) * g2 + 0.16666667f) * g2 + 1.0f) * g;
    const float l = theta * theta;
    const float m = 2.0f / ((l * 0.25f) * (l * 0.25f - 20.0f) + 120.0f);
    const float root = std::sqrt(2.0f * g + 2.0f);
    const S_VECTOR4 h{(a.x + b.x) / root, (a.y + b.y) / root, (a.z + b.z) / root, (a.w + b.w) / root};
    auto weight = [l, m](float x) {
        const float x2l = x * x * l;
        return x * ((x2l - 20.0f) * x2l + 120.0f) * m;
    };
    const S_VECTOR4& end = t < 0.5f ? a : b;
    const float we = t < 0.5f ? weight(0.5f - t) : weight(t - 0.5f);
    const float wh = t < 0.5f ? weight(t) : weight(1.0f - t);
    return S_VECTOR4{we * end.x + wh * h.x, we * end.y + wh * h.y, we * end.z + wh * h.z,
                     we * end.w + wh * h.w};
}

S_VECTOR4 RotateVectorAroundAxisSinCos(const S_VECTOR4& v, const S_VECTOR4& k, float s, float c) {
    const float l = ((k.x * v.x + k.y * v.y) + k.z * v.z) * (1.0f - c);
    return S_VECTOR4{(k.x * l + v.x * c) + (k.y * v.z - k.z * v.y) * s,
                     (k.y * l + v.y * c) + (k.z * v.x - k.x * v.z) * s,
                     (k.z * l + v.z * c) + (k.x * v.y - k.y * v.x) * s, v.w};
}

float PointLineDistance(float* t, const S_VECTOR4& a, const S_VECTOR4& b, const S_VECTOR4& p) {
    const S_VECTOR4 u = Sub3(b, a);
    const S_VECTOR4 v = Sub3(p, a);
    const float k = Dot3(v, u) / Dot3(u, u);
    *t = k;
    return Length3(S_VECTOR4{v.x - k * u.x, v.y - k * u.y, v.z - k * u.z, 0.0f});
}

S_VECTOR4 RowLengths(const S_MATRIX& m) {
    return S_VECTOR4{Length3(m.r[0]), Length3(m.r[1]), Length3(m.r[2]), 0.0f};
}

S_MATRIX NormalizeRows4(const S_MATRIX& m) {
    S_MATRIX out = m;
    for (int i = 0; i < 3; ++i) {
        const S_VECTOR4& r = m.r[i];
        const float length = std::sqrt(((r.x * r.x + r.y * r.y) + r.z * r.z) + r.w * r.w);
        out.r[i] = S_VECTOR4{r.x / length, r.y / length, r.z / length, r.w / length};
    }
    return out;
}

S_MATRIX Translation(const S_VECTOR4& t) {
    S_MATRIX m = qhgl::MatrixIdentity();
    m.r[3] = S_VECTOR4{t.x, t.y, t.z, 1.0f};
    return m;
}

S_QUATERNION Swing(const S_QUATERNION& q, const S_VECTOR4& a, const S_VECTOR4& b) {
    const float d = Dot3(a, b);
    if (d >= 0.99998808f && d <= 1.0000119f) {
        return q;
    }
    const float clamped = d >= 1.0f ? 1.0f : (d < -1.0f ? -1.0f : d);
    const float theta = std::acos(clamped);
    S_VECTOR4 c = Cross(a, b);
    if (std::fabs(c.x) <= kEpsilon && std::fabs(c.y) <= kEpsilon && std::fabs(c.z) <= kEpsilon) {
        // Opposite directions: any axis perpendicular to a turns a onto b.
        c = MakePerpendicularVector(a);
    }
    const S_VECTOR4 axis = NormalizeOrZero(c);
    float s, co;
    qhgl::ScalarSinCos(theta * 0.5f, &s, &co);
    return QMul(S_QUATERNION{axis.x * s, axis.y * s, axis.z * s, co}, q);
}

} // namespace wexo::pose::detail
