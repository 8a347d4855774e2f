// Host functions that compute auxiliary bones of a skeleton from its pose.
#include "engine/script/hostfunctions/pose/limb_solvers.h"

#include "engine/core/math/scalar.h"
#include "engine/script/host/host_call_arguments.h"
#include "engine/script/hostfunctions/pose/rig_math.h"
#include "engine/script/vm/host_call_context.h"

#include <cmath>

namespace wexo::math {

using namespace wexo::pose::detail;

namespace {

// Radians to degrees as the rig functions compute it.
float Degrees(float a) {
    return a * 180.0f / 3.1415927f;
}

S_VECTOR4 NormalizeUnguarded(const S_VECTOR4& v) {
    const float length = Length3(v);
    return S_VECTOR4{v.x / length, v.y / length, v.z / length, 0.0f};
}

S_MATRIX TimesTranslation(const S_MATRIX& m, const S_VECTOR4& t) {
    S_MATRIX out;
    qhgl::MatrixMultiplyTranslation(&out, &m, &t);
    return out;
}

// The rotation that turns the direction r onto the unit direction d: about the normalised r × d (a zero
// axis stays zero) by the unclamped arc cosine of (r / |r|) · d.
S_MATRIX AimRotation(const S_VECTOR4& r, const S_VECTOR4& d) {
    const S_VECTOR4 axis = NormalizeOrZero(Cross(r, d));
    const float length = Length3(r);
    const float cosine = Dot3(S_VECTOR4{r.x / length, r.y / length, r.z / length, 0.0f}, d);
    return qhgl::MatrixFromNormalAxisAngle(&axis, std::acos(cosine));
}

// The swing of a limb's driver relative to a reference frame, scaled by how much the point t lies in
// the driver's swing plane (never less than the floor); *angle receives the scaled angle θ'.
S_MATRIX CalcSwingMatrixAndAngle(const S_MATRIX& base, const S_MATRIX& driver, const S_MATRIX& reference,
                                 const S_VECTOR4& t, float floor, float* angle) {
    const S_MATRIX x = Mul(reference, base);
    const S_VECTOR4 u = Mul(driver, Inverse(x)).r[0];
    const S_VECTOR4 c{0.0f, -u.z, u.y, 0.0f};
    const float theta = std::acos(u.x / Length3(S_VECTOR4{u.x, u.y, u.z, 0.0f}));
    const S_VECTOR4 nd = NormalizeUnguarded(S_VECTOR4{0.0f, u.y, u.z, 0.0f});
    const S_VECTOR4 md =
        NormalizeUnguarded(S_VECTOR4{0.0f, t.y - reference.r[3].y, t.z - reference.r[3].z, 0.0f});
    const float dot = Dot3(nd, md);
    const float kappa = dot > floor ? dot : floor;
    const float scaled = theta * kappa;
    *angle = scaled;
    // Beyond a quarter turn the swing grows quadratically; it never exceeds a half turn.
    const float ratio = scaled / 1.5707964f;
    float phi = scaled * (ratio > 1.0f ? ratio : 1.0f);
    if (phi > 3.1415927f) {
        phi = 3.1415927f;
    }
    if (c.x == 0.0f && c.y == 0.0f && c.z == 0.0f) {
        return qhgl::MatrixIdentity();
    }
    const S_VECTOR4 axis = NormalizeOrZero(c);
    return qhgl::MatrixFromNormalAxisAngle(&axis, phi);
}

S_MATRIX CalcSwingMatrix(const S_MATRIX& base, const S_MATRIX& driver, const S_MATRIX& reference,
                         const S_VECTOR4& t, float floor) {
    float angle = 0.0f;
    return CalcSwingMatrixAndAngle(base, driver, reference, t, floor, &angle);
}

// Shared reading of n and the five matrix arrays O, A, B, C, E.
struct S_LIMB_ARRAYS {
    S_MATRIX* o = nullptr;
    const S_MATRIX* a = nullptr;
    const S_MATRIX* b = nullptr;
    const S_MATRIX* c = nullptr;
    const S_MATRIX* e = nullptr;
};

bool ReadLimbArrays(CHostCallArguments& args, int32_t n, S_LIMB_ARRAYS* out) {
    S_MATRIX* matrices[5] = {};
    for (int k = 0; k < 5; ++k) {
        matrices[k] = args.Matrices(1 + 2 * k, n);
        if (matrices[k] == nullptr) {
            return false;
        }
    }
    *out = S_LIMB_ARRAYS{matrices[0], matrices[1], matrices[2], matrices[3], matrices[4]};
    return true;
}

// Steps shared by CalcArm and CalcLeg: L = C·A and the Euler angles of the rotation carrying L onto B.
S_VECTOR4 LimbAngles(const S_MATRIX& a, const S_MATRIX& b, const S_MATRIX& c, S_MATRIX* l) {
    *l = Mul(c, a);
    return EulerOf(NormalizeRows4(Mul(b, Inverse(*l))));
}

} // namespace

uint16_t CalcArm(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::CalcArm");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_LIMB_ARRAYS m;
    const S_VECTOR4* s = ReadLimbArrays(args, n, &m) ? args.Vectors(11, n) : nullptr;
    if (s == nullptr) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        S_MATRIX l;
        const S_VECTOR4 angles = LimbAngles(m.a[i], m.b[i], m.c[i], &l);
        const S_VECTOR4 share = s[i];
        const S_MATRIX r = FromEuler(angles.x * share.x, angles.y * share.y, angles.z * share.z);
        m.o[i] = Mul(Mul(m.e[i], r), l);
    }
    return 0;
}

uint16_t CalcLeg(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::CalcLeg");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_LIMB_ARRAYS m;
    const S_VECTOR4* s1 = ReadLimbArrays(args, n, &m) ? args.Vectors(11, n) : nullptr;
    const S_VECTOR4* s2 = s1 != nullptr ? args.Vectors(13, n) : nullptr;
    if (s2 == nullptr) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        S_MATRIX l;
        const S_VECTOR4 angles = LimbAngles(m.a[i], m.b[i], m.c[i], &l);
        const S_VECTOR4 share = s1[i];
        const S_VECTOR4 shift = s2[i];
        const S_MATRIX r = FromEuler(angles.x * share.x, angles.y * share.y, angles.z * share.z);
        // The translation's y follows the Z angle and its z the Y angle.
        const S_VECTOR4 t{Degrees(angles.x) * shift.x, Degrees(angles.z) * shift.y,
                          Degrees(angles.y) * shift.z, 0.0f};
        m.o[i] = Mul(Mul(Mul(Translation(t), m.e[i]), r), l);
    }
    return 0;
}

uint16_t CalcShouldArm01(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::CalcShouldArm01");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    float d[6];
    for (int k = 0; k < 6; ++k) {
        d[k] = args.Decimal(13 + k);
    }
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_LIMB_ARRAYS m;
    const S_MATRIX* f = ReadLimbArrays(args, n, &m) ? args.Matrices(11, n) : nullptr;
    if (f == nullptr) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        const bool side1 = i > 0;
        const S_MATRIX p1 = Mul(m.c[i], m.a[i]);
        const S_MATRIX p2 = Mul(m.e[i], m.b[i]);
        const S_VECTOR4 v = NormalizeUnguarded(Sub3(p2.r[3], p1.r[3]));
        const S_MATRIX r = AimRotation(S_VECTOR4{p1.r[0].x, p1.r[0].y, p1.r[0].z, 0.0f}, v);
        const S_MATRIX fi = f[i];
        const S_MATRIX dm = NormalizeRows4(Mul(Mul(Mul(p1, r), Inverse(Mul(fi, p1))), Inverse(fi)));
        const S_VECTOR4 e = EulerOf(dm);
        const float x = side1 ? e.x * d[0] - e.z * d[1] : e.x * d[0] + e.z * d[1];
        const bool inner = side1 ? e.y > 0.0f : e.y < 0.0f;
        const float y = inner ? e.y * d[2] : e.y * d[3];
        const float z = e.z * d[4];
        float tx = 0.0f;
        float tz = 0.0f;
        if (!side1 && y > 0.0f) {
            tx = Degrees(y * d[5]);
            tz = -Degrees(y * d[5]);
        } else if (side1 && y < 0.0f) {
            tx = -Degrees(y * d[5]);
            tz = tx;
        }
        S_MATRIX offset = FromEuler(x, y, z);
        offset.r[3] = S_VECTOR4{tx, 0.0f, tz, 1.0f};
        m.o[i] = Mul(offset, p1);
    }
    return 0;
}

uint16_t CalculateJointScalingParam(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::CalculateJointScalingParam");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const float k = args.Decimal(9);
    const float r = args.Decimal(10);
    const float limit = args.Decimal(11);
    const float rest = args.Decimal(12);
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_VECTOR4* d = args.Vectors(1, n);
    const float* w = d != nullptr ? args.Decimals(3, n) : nullptr;
    const S_VECTOR4* p = w != nullptr ? args.Vectors(5, 1) : nullptr;
    const S_VECTOR4* q = p != nullptr ? args.Vectors(7, 1) : nullptr;
    if (q == nullptr) {
        return CHostCallArguments::Failed();
    }
    const float length = Length3(Sub3(q[0], p[0]));
    for (int32_t i = 0; i < n; ++i) {
        const float weight = w[i];
        float s = 1.0f;
        if (weight >= k - kEpsilon && weight <= k + kEpsilon && rest > length) {
            if (length >= -kEpsilon && length <= kEpsilon) {
                s = limit;
            } else {
                s = rest * r / length + (1.0f - r);
                if (limit < s) {
                    s = limit;
                }
            }
        }
        d[i] = S_VECTOR4{1.0f, 1.0f, s, 1.0f};
    }
    return 0;
}

namespace {

enum E_COLLAR_MATRIX { M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12, COLLAR_MATRIX_COUNT };

uint16_t CollarAndHip(zop::CHostCallContext* context, const char* name, bool blended) {
    CHostCallArguments args(context, name);
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const int32_t c1 = args.Integer(1), c2 = args.Integer(2), c3 = args.Integer(3);
    // Groups with a count of 0 or less are skipped.
    const int32_t n1 = c1 > 0 ? c1 : 0, n2 = c2 > 0 ? c2 : 0, n3 = c3 > 0 ? c3 : 0;
    const int64_t total = static_cast<int64_t>(n1) + n2 + n3;
    if (total == 0) {
        return 0;
    }
    S_MATRIX* o = args.Matrices(4, total);
    S_MATRIX m[COLLAR_MATRIX_COUNT];
    for (int k = 0; k < COLLAR_MATRIX_COUNT && o != nullptr; ++k) {
        // Each pair addresses one matrix.
        const S_MATRIX* single = args.Matrices(6 + 2 * k, 1);
        if (single == nullptr) {
            return CHostCallArguments::Failed();
        }
        m[k] = *single;
    }
    if (o == nullptr) {
        return CHostCallArguments::Failed();
    }
    // The offset arrays of empty groups are not resolved.
    const S_VECTOR4* v1 = n1 > 0 ? args.Vectors(28, n1) : nullptr;
    const S_VECTOR4* v2 = n2 > 0 ? args.Vectors(30, n2) : nullptr;
    const S_VECTOR4* v3 = n3 > 0 ? args.Vectors(32, n3) : nullptr;
    const float* w = args.Decimals(34, total);
    if ((n1 > 0 && v1 == nullptr) || (n2 > 0 && v2 == nullptr) || (n3 > 0 && v3 == nullptr) || w == nullptr) {
        return CHostCallArguments::Failed();
    }
    const float range = args.Decimal(36);

    // Group 3: bones between both limbs.
    if (!blended) {
        for (int32_t k = 0; k < n3; ++k) {
            const S_VECTOR4 t = v3[k];
            const S_MATRIX ha = CalcSwingMatrix(m[M5], m[M6], m[M11], t, w[k]);
            const S_MATRIX hb = CalcSwingMatrix(m[M5], m[M7], m[M12], t, w[k]);
            const S_QUATERNION qa = QFromM(ha), qb = QFromM(hb);
            const S_QUATERNION q = Normalize4(
                S_QUATERNION{(qa.x * 0.5f + qb.x * 0.5f) * 0.5f, (qa.y * 0.5f + qb.y * 0.5f) * 0.5f,
                             (qa.z * 0.5f + qb.z * 0.5f) * 0.5f, (qa.w * 0.5f + qb.w * 0.5f) * 0.5f});
            o[k] = Mul(TimesTranslation(MFromQ(q), t), m[M5]);
        }
    } else {
        const float z1 = EulerOf(Mul(m[M6], Inverse(m[M5]))).z;
        const float z2 = EulerOf(Mul(m[M7], Inverse(m[M5]))).z;
        const float g = range * 0.017453292f;
        for (int32_t k = 0; k < n3; ++k) {
            const S_VECTOR4 t = v3[k];
            float thetaA = 0.0f, thetaB = 0.0f;
            const S_MATRIX ha = CalcSwingMatrixAndAngle(m[M5], m[M6], m[M11], t, 0.0f, &thetaA);
            const S_MATRIX hb = CalcSwingMatrixAndAngle(m[M5], m[M7], m[M12], t, 0.0f, &thetaB);
            const float b = (thetaB - thetaA) / g;
            float blend = b > 1.0f ? 1.0f : b * 0.5f + 0.5f;
            if (blend < 0.0f) {
                blend = 0.0f;
            }
            const S_QUATERNION qa = QFromM(ha), qb = QFromM(hb);
            const float u = 1.0f - blend;
            const S_QUATERNION q =
                Normalize4(S_QUATERNION{(u * qa.x + blend * qb.x) * 0.5f, (u * qa.y + blend * qb.y) * 0.5f,
                                        (u * qa.z + blend * qb.z) * 0.5f, (u * qa.w + blend * qb.w) * 0.5f});
            // The first bone follows the lower of the two limb turns about Z, the others the higher.
            const float z1k = k == 0 ? std::fmin(z1, 0.0f) : std::fmax(z1, 0.0f);
            const float z2k = k == 0 ? std::fmin(z2, 0.0f) : std::fmax(z2, 0.0f);
            const S_MATRIX placed = Mul(TimesTranslation(MFromQ(q), t), m[M5]);
            qhgl::RotateMatrixX(&o[k], &placed, (z2k - z1k) * w[k]);
        }
    }

    // Group 1: bones aimed from M3 at the point of M9·M4.
    if (n1 > 0) {
        const S_MATRIX p = Mul(m[M8], m[M2]);
        const S_VECTOR4 g = Mul(m[M9], m[M4]).r[3];
        const S_VECTOR4 d = NormalizeUnguarded(Sub3(g, m[M3].r[3]));
        const S_MATRIX aim = AimRotation(S_VECTOR4{m[M3].r[0].x, m[M3].r[0].y, m[M3].r[0].z, 0.0f}, d);
        const S_MATRIX aimed = Mul(m[M3], aim);
        for (int32_t j = 0; j < n1; ++j) {
            const int64_t k = static_cast<int64_t>(n3) + j;
            const S_VECTOR4 t = v1[j];
            const S_MATRIX h = CalcSwingMatrix(p, TimesTranslation(aimed, t), m[M10], t, w[k]);
            o[k] = Mul(TimesTranslation(h, t), p);
        }
    }

    // Group 2: the first half follows the first limb, the rest the second.
    const int32_t half = c2 / 2;
    for (int32_t j = 0; j < n2; ++j) {
        const int64_t k = static_cast<int64_t>(n3) + n1 + j;
        const S_VECTOR4 t = v2[j];
        const bool first = j < half;
        const S_MATRIX h = CalcSwingMatrix(m[M5], first ? m[M6] : m[M7], first ? m[M11] : m[M12], t, w[k]);
        o[k] = Mul(TimesTranslation(h, t), m[M5]);
    }
    return 0;
}

} // namespace

uint16_t CalcCollarAndHipArm01(zop::CHostCallContext* context) {
    return CollarAndHip(context, "wexo::math::CalcCollarAndHipArm01", false);
}

uint16_t CalcCollarAndHipArm01N(zop::CHostCallContext* context) {
    return CollarAndHip(context, "wexo::math::CalcCollarAndHipArm01N", true);
}

} // namespace wexo::math
