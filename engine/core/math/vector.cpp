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
    const S_VECTOR4 a = *v;
    const S_VECTOR4 k = *axis;
    const float l = ((k.x * a.x + k.y * a.y) + k.z * a.z) * (1.0f - c);
    *out = S_VECTOR4{(k.x * l + a.x * c) + (k.y * a.z - k.z * a.y) * s,
                     (k.y * l + a.y * c) + (k.z * a.x - k.x * a.z) * s,
                     (k.z * l + a.z * c) + (k.x * a.y - k.y * a.x) * s, a.w};
    return out;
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
