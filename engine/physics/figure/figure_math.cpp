// Matrix and quaternion helpers of the figure library.
#include "engine/physics/figure/figure_math.h"

namespace qhgl::fig {

S_MATRIX MatrixIdentity() {
    S_MATRIX m{};
    m.r[0].x = m.r[1].y = m.r[2].z = m.r[3].w = 1.0f;
    return m;
}

bool MatrixInverseAffine(S_MATRIX* out, const S_MATRIX& m) {
    const float a = m.r[0].x, b = m.r[0].y, c = m.r[0].z;
    const float d = m.r[1].x, e = m.r[1].y, f = m.r[1].z;
    const float g = m.r[2].x, h = m.r[2].y, i = m.r[2].z;
    const float c00 = e * i - f * h, c01 = f * g - d * i, c02 = d * h - e * g;
    const float det = a * c00 + b * c01 + c * c02;
    if (det == 0.0f) {
        return false;
    }
    const float inv = 1.0f / det;
    S_MATRIX r;
    r.r[0] = {c00 * inv, (c * h - b * i) * inv, (b * f - c * e) * inv, 0.0f};
    r.r[1] = {c01 * inv, (a * i - c * g) * inv, (c * d - a * f) * inv, 0.0f};
    r.r[2] = {c02 * inv, (b * g - a * h) * inv, (a * e - b * d) * inv, 0.0f};
    // Row 3 = -(t) x inverse, over the three inverted rows only.
    const S_VECTOR4 t = m.r[3];
    r.r[3] = {0.0f, 0.0f, 0.0f, 0.0f};
    const S_VECTOR4 nt = Transform4(V4(-t.x, -t.y, -t.z, 0.0f), r);
    r.r[3] = {nt.x, nt.y, nt.z, 1.0f};
    *out = r;
    return true;
}

S_MATRIX MatrixInverse(const S_MATRIX& mm, float* determinant) {
    float m[16];
    for (int r = 0; r < 4; ++r) {
        m[r * 4 + 0] = mm.r[r].x;
        m[r * 4 + 1] = mm.r[r].y;
        m[r * 4 + 2] = mm.r[r].z;
        m[r * 4 + 3] = mm.r[r].w;
    }
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (determinant != nullptr) {
        determinant[0] = det;
    }
    const float s = 1.0f / det;
    S_MATRIX out;
    for (int r = 0; r < 4; ++r) {
        out.r[r] = {inv[r * 4 + 0] * s, inv[r * 4 + 1] * s, inv[r * 4 + 2] * s, inv[r * 4 + 3] * s};
    }
    return out;
}

S_MATRIX MatrixMultiply(const S_MATRIX& a, const S_MATRIX& b) {
    S_MATRIX o;
    for (int i = 0; i < 4; ++i) {
        o.r[i] = Transform4(a.r[i], b);
    }
    return o;
}

S_MATRIX MatrixFromQuaternion(const S_QUATERNION& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    S_MATRIX m;
    m.r[0] = {1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y + 2.0f * w * z, 2.0f * x * z - 2.0f * w * y,
              0.0f};
    m.r[1] = {2.0f * x * y - 2.0f * w * z, 1.0f - 2.0f * z * z - 2.0f * x * x, 2.0f * y * z + 2.0f * w * x,
              0.0f};
    m.r[2] = {2.0f * x * z + 2.0f * w * y, 2.0f * y * z - 2.0f * w * x, 1.0f - 2.0f * x * x - 2.0f * y * y,
              0.0f};
    m.r[3] = {0.0f, 0.0f, 0.0f, 1.0f};
    return m;
}

S_MATRIX MatrixFromQuaternionTranslation(const S_QUATERNION& q, const S_VECTOR4& t) {
    S_MATRIX m = MatrixFromQuaternion(q);
    m.r[3] = {t.x, t.y, t.z, 1.0f};
    return m;
}

S_MATRIX MatrixFromScaleQuaternionTranslation(const S_VECTOR4& scale, const S_QUATERNION& q, const S_VECTOR4& t) {
    S_MATRIX m = MatrixFromQuaternion(q);
    m.r[0] = WithW(Mul(m.r[0], scale.x), 0.0f);
    m.r[1] = WithW(Mul(m.r[1], scale.y), 0.0f);
    m.r[2] = WithW(Mul(m.r[2], scale.z), 0.0f);
    m.r[3] = {t.x, t.y, t.z, 1.0f};
    return m;
}

S_MATRIX MatrixScaleAxes(const S_MATRIX& m, const S_VECTOR4& s) {
    S_MATRIX o;
    for (int i = 0; i < 4; ++i) {
        o.r[i] = {m.r[i].x * s.x, m.r[i].y * s.y, m.r[i].z * s.z, m.r[i].w};
    }
    return o;
}

S_QUATERNION QuaternionFromMatrix(const S_MATRIX& mm) {
    const float m00 = mm.r[0].x, m01 = mm.r[0].y, m02 = mm.r[0].z;
    const float m10 = mm.r[1].x, m11 = mm.r[1].y, m12 = mm.r[1].z;
    const float m20 = mm.r[2].x, m21 = mm.r[2].y, m22 = mm.r[2].z;
    const float trace = m00 + m11 + m22;
    S_QUATERNION q;
    if (trace > 0.0f) {
        const float r = std::sqrt(trace + 1.0f);
        const float k = 0.5f / r;
        q = {(m12 - m21) * k, (m20 - m02) * k, (m01 - m10) * k, r * 0.5f};
        return q;
    }
    int i = m00 >= m11 ? 0 : 1;
    const float best = i == 0 ? m00 : m11;
    if (m22 > best) {
        i = 2;
    }
    if (i == 0) {
        const float r = std::sqrt(m00 - m11 - m22 + 1.0f);
        const float k = 0.5f / r;
        q = {r * 0.5f, (m01 + m10) * k, (m02 + m20) * k, (m12 - m21) * k};
    } else if (i == 1) {
        const float r = std::sqrt(m11 - m22 - m00 + 1.0f);
        const float k = 0.5f / r;
        q = {(m01 + m10) * k, r * 0.5f, (m12 + m21) * k, (m20 - m02) * k};
    } else {
        const float r = std::sqrt(m22 - m00 - m11 + 1.0f);
        const float k = 0.5f / r;
        q = {(m02 + m20) * k, (m12 + m21) * k, r * 0.5f, (m01 - m10) * k};
    }
    return q;
}

S_QUATERNION QuaternionFromTwoVectors(const S_VECTOR4& u, const S_VECTOR4& v) {
    const float d = Dot3(u, v);
    if (d > 1.0f) {
        return {0.0f, 0.0f, 0.0f, 1.0f};
    }
    const S_VECTOR4 c = Cross(u, v);
    const float tol = 1.1920929e-5f;
    const bool small = std::fabs(c.x) <= tol && std::fabs(c.y) <= tol && std::fabs(c.z) <= tol;
    if (small && d >= 0.0f) {
        return {0.0f, 0.0f, 0.0f, 1.0f};
    }
    if (small || d < -0.9988079f) {
        S_VECTOR4 e;
        const float ax = std::fabs(u.x), ay = std::fabs(u.y), az = std::fabs(u.z);
        if (ax < ay) {
            e = ax < az ? V4(1, 0, 0) : V4(0, 0, 1);
        } else {
            e = ay < az ? V4(0, 1, 0) : V4(0, 0, 1);
        }
        const S_VECTOR4 axis = Normalize3(Cross(e, u));
        return {axis.x, axis.y, axis.z, 0.0f};
    }
    const float w = std::sqrt((d + 1.0f) * 0.5f);
    const float k = 1.0f / (2.0f * w);
    return {c.x * k, c.y * k, c.z * k, w};
}

S_QUATERNION QuaternionMultiply(const S_QUATERNION& p, const S_QUATERNION& q) {
    return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
            p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

S_QUATERNION QuaternionNormalize(const S_QUATERNION& q) {
    const float s = 1.0f / std::sqrt(Dot4(q, q));
    return Mul(q, s);
}

S_VECTOR4 MakePerpendicularVector(const S_VECTOR4& d) {
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    if (ax < ay && ax <= az) {
        const float l = std::sqrt(d.y * d.y + d.z * d.z);
        return {0.0f, d.z / l, -d.y / l, 0.0f};
    }
    if (ay < az) {
        const float l = std::sqrt(d.x * d.x + d.z * d.z);
        return {-d.z / l, 0.0f, d.x / l, 0.0f};
    }
    const float l = std::sqrt(d.x * d.x + d.y * d.y);
    return {d.y / l, -d.x / l, 0.0f, 0.0f};
}

} // namespace qhgl::fig
