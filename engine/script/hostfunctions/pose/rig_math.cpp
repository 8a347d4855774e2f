// The rig and pose host functions' own maths rules: axis-angle to quaternion, swing, row helpers.
#include "engine/script/hostfunctions/pose/rig_math.h"

#include "engine/core/math/scalar.h"

#include <cmath>

namespace wexo::pose::detail {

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
