// Vector operations: lengths, normalising, the row-vector transform and the fixed-axis rotations.
#include "engine/core/math/vector.h"

#include <cmath>

#include "engine/core/math/scalar.h"

namespace qhgl {

S_VECTOR4 Vector3Normalize(const S_VECTOR4& a) {
    const float length = Vector3Length(a);
    if (length == 0.0f) {
        return S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    // An infinite component gives inf/inf = NaN, which callers detect.
    return S_VECTOR4{a.x / length, a.y / length, a.z / length, 0.0f};
}

S_VECTOR3 Vector3Normalize(const S_VECTOR3& a) {
    const float length = Vector3Length(a);
    if (length == 0.0f) {
        return S_VECTOR3{0.0f, 0.0f, 0.0f};
    }
    return S_VECTOR3{a.x / length, a.y / length, a.z / length};
}

S_VECTOR2 Vector2Normalize(const S_VECTOR2& a) {
    const float length = Vector2Length(a);
    if (length == 0.0f) {
        return S_VECTOR2{0.0f, 0.0f};
    }
    return S_VECTOR2{a.x / length, a.y / length};
}

S_VECTOR4* NormalizeVector3KeepW(S_VECTOR4* out, const S_VECTOR4* v) {
    const S_VECTOR4 a = *v;
    const float length = Vector3Length(a);
    *out = S_VECTOR4{a.x / length, a.y / length, a.z / length, a.w};
    return out;
}

S_VECTOR4* RotateVectorX(S_VECTOR4* out, const S_VECTOR4* v, float angle) {
    float s, c;
    ScalarSinCos(angle, &s, &c);
    const S_VECTOR4 a = *v;
    *out = S_VECTOR4{a.x, a.y * c - a.z * s, a.y * s + a.z * c, a.w};
    return out;
}

S_VECTOR4* VectorRotateY(S_VECTOR4* out, const S_VECTOR4* v, float angle) {
    float s, c;
    ScalarSinCos(angle, &s, &c);
    const S_VECTOR4 a = *v;
    *out = S_VECTOR4{a.z * s + a.x * c, a.y, a.z * c - a.x * s, a.w};
    return out;
}

S_VECTOR4* VectorRotateY(S_VECTOR4* inOut, float angle) {
    return VectorRotateY(inOut, inOut, angle);
}

S_VECTOR4* RotateVectorZ(S_VECTOR4* out, const S_VECTOR4* v, float angle) {
    float s, c;
    ScalarSinCos(angle, &s, &c);
    const S_VECTOR4 a = *v;
    *out = S_VECTOR4{a.x * c - a.y * s, a.x * s + a.y * c, a.z, a.w};
    return out;
}

S_VECTOR4* RotateVectorAroundAxis(S_VECTOR4* out, const S_VECTOR4* v, const S_VECTOR4* axis, float angle) {
    float s, c;
    ScalarSinCos(angle, &s, &c);
    return RotateVectorAroundAxisSinCos(out, v, axis, s, c);
}

S_VECTOR4* RotateVectorAroundAxisSinCos(S_VECTOR4* out, const S_VECTOR4* v, const S_VECTOR4* axis, float s,
                                        float c) {
    const S_VECTOR4 a = *v;
    const S_VECTOR4 k = *axis;
    const float l = ((k.x * a.x + k.y * a.y) + k.z * a.z) * (1.0f - c);
    *out = S_VECTOR4{(k.x * l + a.x * c) + (k.y * a.z - k.z * a.y) * s,
                     (k.y * l + a.y * c) + (k.z * a.x - k.x * a.z) * s,
                     (k.z * l + a.z * c) + (k.x * a.y - k.y * a.x) * s, a.w};
    return out;
}

void MakePerpendicularBasis(S_VECTOR4* p1, S_VECTOR4* p2, const S_VECTOR4* v) {
    const float x = v->x, y = v->y, z = v->z;
    const float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    if (ax < ay && ax <= az) {
        const float e = z * z + y * y;
        const float r = 1.0f / std::sqrt(e);
        const float r2 = 1.0f / std::sqrt((x * x + e) * e);
        *p1 = S_VECTOR4{0.0f * r, z * r, -y * r, 0.0f};
        *p2 = S_VECTOR4{-e * r2, x * y * r2, z * x * r2, 0.0f};
    } else if (ax >= ay && ay < az) {
        const float e = z * z + x * x;
        const float r = 1.0f / std::sqrt(e);
        const float r2 = 1.0f / std::sqrt((y * y + e) * e);
        *p1 = S_VECTOR4{-z * r, 0.0f * r, x * r, 0.0f};
        *p2 = S_VECTOR4{x * y * r2, -e * r2, z * y * r2, 0.0f};
    } else {
        const float e = y * y + x * x;
        const float r = 1.0f / std::sqrt(e);
        const float r2 = 1.0f / std::sqrt((z * z + e) * e);
        *p1 = S_VECTOR4{y * r, -x * r, 0.0f * r, 0.0f};
        *p2 = S_VECTOR4{z * x * r2, z * y * r2, -e * r2, 0.0f};
    }
}

S_VECTOR4* MakePerpendicularVector(S_VECTOR4* out, const S_VECTOR4* v) {
    S_VECTOR4 p2;
    MakePerpendicularBasis(out, &p2, v);
    return out;
}

S_VECTOR4* Vector4Slerp(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b, float t) {
    const S_VECTOR4 p = *a;
    const S_VECTOR4 q = *b;
    const float g = ((p.x * q.x + p.y * q.y) + p.z * q.z) + p.w * q.w;
    // Written so that a NaN dot product also takes the linear branch.
    if (!(g > -1.0f && g < 0.9f)) {
        const float u = 1.0f - t;
        const float r = 1.0f / std::sqrt(1.0f - 2.0f * t * u * (1.0f - g));
        *out = S_VECTOR4{(u * p.x + t * q.x) * r, (u * p.y + t * q.y) * r, (u * p.z + t * q.z) * r,
                         (u * p.w + t * q.w) * r};
        return out;
    }
    const float g2 = g * g;
    const float theta =
        kHalfPi - ((((g2 * 0.041791946f + 0.04464286f) * g2 + 0.075f) * g2 + 0.16666667f) * g2 + 1.0f) * g;
    const float l = theta * theta;
    const float m = 2.0f / ((l * 0.25f) * (l * 0.25f - 20.0f) + 120.0f);
    const float root = std::sqrt(2.0f * g + 2.0f);
    const S_VECTOR4 h{(p.x + q.x) / root, (p.y + q.y) / root, (p.z + q.z) / root, (p.w + q.w) / root};
    auto weight = [l, m](float x) {
        const float x2l = x * x * l;
        return x * ((x2l - 20.0f) * x2l + 120.0f) * m;
    };
    const S_VECTOR4& end = t < 0.5f ? p : q;
    const float we = t < 0.5f ? weight(0.5f - t) : weight(t - 0.5f);
    const float wh = t < 0.5f ? weight(t) : weight(1.0f - t);
    *out =
        S_VECTOR4{we * end.x + wh * h.x, we * end.y + wh * h.y, we * end.z + wh * h.z, we * end.w + wh * h.w};
    return out;
}

float PointLineDistance(float* t, const S_VECTOR4* a, const S_VECTOR4* b, const S_VECTOR4* p) {
    const S_VECTOR4 u{b->x - a->x, b->y - a->y, b->z - a->z, 0.0f};
    const S_VECTOR4 v{p->x - a->x, p->y - a->y, p->z - a->z, 0.0f};
    const float k = Vector3Dot(v, u) / Vector3Dot(u, u);
    *t = k;
    return Vector3Length(S_VECTOR4{v.x - k * u.x, v.y - k * u.y, v.z - k * u.z, 0.0f});
}

S_VECTOR4* DirectionFromYawPitchDegrees(S_VECTOR4* out, float yawDegrees, float pitchDegrees) {
    float sa, ca, sb, cb;
    ScalarSinCos(yawDegrees * kDegreesToRadians, &sa, &ca);
    ScalarSinCos(pitchDegrees * kDegreesToRadians, &sb, &cb);
    const S_VECTOR4 d{-sa * cb, -sb, -ca * cb, 0.0f};
    const float inv = 1.0f / Vector3Length(d);
    *out = S_VECTOR4{d.x * inv, d.y * inv, d.z * inv, 0.0f};
    return out;
}

} // namespace qhgl
