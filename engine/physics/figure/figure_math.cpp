// Matrix and quaternion helpers of the figure library that the engine maths does not provide as such.
#include "engine/physics/figure/figure_math.h"

namespace qhgl::fig {

bool InvertPlacement(S_MATRIX* out, const S_MATRIX& m) {
    if (!MatrixInverseAffine(out, &m)) {
        return false;
    }
    // The engine negates the translation sum, which turns a zero into -0; adding +0 makes it +0 and
    // leaves every other value as it is.
    out->r[3].x += 0.0f;
    out->r[3].y += 0.0f;
    out->r[3].z += 0.0f;
    return true;
}

S_MATRIX InversePlacementOrIdentity(const S_MATRIX& m) {
    S_MATRIX inv = MatrixIdentity();
    InvertPlacement(&inv, m);
    return inv;
}

S_MATRIX MatrixInverseExpanded(const S_MATRIX& mm, float* determinant) {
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

S_QUATERNION QuaternionFromTwoVectors(const S_VECTOR4& u, const S_VECTOR4& v) {
    const float d = Vector3Dot(u, v);
    if (d > 1.0f) {
        return {0.0f, 0.0f, 0.0f, 1.0f};
    }
    const S_VECTOR4 c = Vector3Cross(u, v);
    const float tol = kFloatTolerance;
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
        const S_VECTOR4 axis = Normalize3(Vector3Cross(e, u));
        return {axis.x, axis.y, axis.z, 0.0f};
    }
    const float w = std::sqrt((d + 1.0f) * 0.5f);
    const float k = 1.0f / (2.0f * w);
    return {c.x * k, c.y * k, c.z * k, w};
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
