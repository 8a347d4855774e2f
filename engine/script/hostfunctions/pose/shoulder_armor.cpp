// Host functions of the shoulder-armour rig and of simple control bones.
#include "engine/script/hostfunctions/pose/shoulder_armor.h"

#include "engine/core/math/scalar.h"
#include "engine/script/host/host_call_arguments.h"
#include "engine/script/hostfunctions/pose/rig_math.h"
#include "engine/script/vm/host_call_context.h"

#include <cmath>

namespace wexo::math {

using namespace wexo::pose::detail;

namespace {

// The mirrored copies of the setting vectors: offsets mirror across Y, angles keep only the Y turn.
S_VECTOR4 MirrorOffset(const S_VECTOR4& v) {
    return S_VECTOR4{v.x, v.y * -1.0f, v.z, v.w};
}
S_VECTOR4 MirrorAngles(const S_VECTOR4& v) {
    return S_VECTOR4{v.x * -1.0f, v.y, v.z * -1.0f, v.w};
}

// Reads the nine setting vectors V0 .. V4, U1 .. U4 from the pairs starting at slot 3.
bool ReadSettingSources(CHostCallArguments& args, S_VECTOR4 (&v)[5], S_VECTOR4 (&u)[4]) {
    for (int k = 0; k < 9; ++k) {
        const S_VECTOR4* source = args.Vectors(3 + 2 * k, 1);
        if (source == nullptr) {
            return false;
        }
        (k < 5 ? v[k] : u[k - 5]) = *source;
    }
    return true;
}

S_MATRIX OffsetX(float e) {
    return Translation(S_VECTOR4{e, 0.0f, 0.0f, 0.0f});
}

float Distance(const S_VECTOR4& a, const S_VECTOR4& b) {
    return Length3(Sub3(a, b));
}

// Prepares one side: O follows M a fifth of the way towards the offset basis; the state receives the
// angle a and the distances of the reference point from the four key points.
void PrepareSide(S_MATRIX* o, const S_MATRIX& m, const S_MATRIX& nMatrix, const S_VECTOR4* basis, float e,
                 float k, bool mirrored, float* state) {
    S_MATRIX l{{NormalizeKeepW(basis[2]), NormalizeKeepW(basis[0]), NormalizeKeepW(basis[1]), m.r[3]}};
    if (mirrored) {
        for (int r = 0; r < 2; ++r) {
            l.r[r].x = -l.r[r].x;
            l.r[r].y = -l.r[r].y;
            l.r[r].z = -l.r[r].z;
        }
    }
    const S_MATRIX x1 = Mul(OffsetX(e), l);
    const S_MATRIX x2 = Mul(OffsetX(e), m);
    const S_VECTOR4 t{0.2f * x1.r[3].x + 0.8f * x2.r[3].x, 0.2f * x1.r[3].y + 0.8f * x2.r[3].y,
                      0.2f * x1.r[3].z + 0.8f * x2.r[3].z, 0.2f * x1.r[3].w + 0.8f * x2.r[3].w};
    const S_QUATERNION ql = QFromM(x1);
    const S_QUATERNION q = Normalize4(Slerp(QFromM(x2), ql, 0.2f));
    const S_VECTOR4 s = RowLengths(m);
    *o = MFromSQT(s, q, t);

    const S_MATRIX lp = MFromSQT(s, ql, x2.r[3]);
    const S_MATRIX y1 = Mul(OffsetX(k), lp);
    const S_MATRIX y2 = Mul(OffsetX(k), nMatrix);
    const S_VECTOR4 yAxis = NormalizeKeepW(lp.r[0]);
    const S_VECTOR4 zAxis = NormalizeKeepW(Cross(basis[0], yAxis));
    const S_VECTOR4 xAxis = NormalizeKeepW(Cross(yAxis, zAxis));
    const S_MATRIX frame{{xAxis, yAxis, zAxis, S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f}}};
    const S_QUATERNION qf = QFromM(frame);

    const float u = Length3(nMatrix.r[0]) * k;
    const float side = mirrored ? -1.0f : 1.0f;
    const S_VECTOR4 keys[4] = {{u, 0.0f, 0.0f, 0.0f},
                               {0.0f, 0.0f, -u * side, 0.0f},
                               {-u, 0.0f, 0.0f, 0.0f},
                               {0.0f, 0.0f, u * side, 0.0f}};

    const S_VECTOR4 a = NormalizeKeepW(Sub3(y1.r[3], x2.r[3]));
    const S_VECTOR4 b = NormalizeKeepW(Sub3(y2.r[3], x2.r[3]));
    float c = Dot3(a, b);
    c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
    state[0] = std::acos(c) * qhgl::kRadiansToDegrees;
    for (int i = 0; i < 4; ++i) {
        const S_VECTOR4 turned = Rotate(qf, keys[i]);
        const S_VECTOR4 key{turned.x + x2.r[3].x, turned.y + x2.r[3].y, turned.z + x2.r[3].z, 0.0f};
        state[1 + i] = Distance(key, y2.r[3]);
    }
}

// Controls one side: the key offsets V1 .. V4 and angles U1 .. U4 blended by closeness to the key points.
S_MATRIX ControlSide(const S_MATRIX& a, float radius, const float* state, const S_VECTOR4* v,
                     const S_VECTOR4* u, float s) {
    const float r = std::sqrt(2.0f) * radius;
    float w[4];
    for (int k = 0; k < 4; ++k) {
        const float weight = 1.0f - state[1 + k] / r;
        w[k] = weight > 0.0f ? weight : 0.0f;
    }
    const float sum = ((w[0] + w[1]) + w[2]) + w[3];
    if (sum > 0.0f) {
        for (float& weight : w) {
            weight /= sum;
        }
    }
    const float f = state[0] * 5.0f / 180.0f;
    const float g = s / 23.0f;
    S_VECTOR4 angles{0.0f, 0.0f, 0.0f, 0.0f};
    S_VECTOR4 offset{0.0f, 0.0f, 0.0f, 0.0f};
    for (int j = 0; j < 3; ++j) {
        const float blendedAngle = ((w[0] * u[0][j] + w[1] * u[1][j]) + w[2] * u[2][j]) + w[3] * u[3][j];
        const float blendedOffset = ((w[0] * v[1][j] + w[1] * v[2][j]) + w[2] * v[3][j]) + w[3] * v[4][j];
        angles[j] = f * 0.017453292f * blendedAngle;
        offset[j] = f * g * blendedOffset;
    }
    S_QUATERNION qr;
    qhgl::QuaternionFromEulerXYZ(&qr, &angles);
    const S_MATRIX base = Translation(S_VECTOR4{g * v[0].x, g * v[0].y, g * v[0].z, 0.0f});
    return Mul(Mul(MFromQT(qr, offset), base), a);
}

} // namespace

uint16_t BuildShoulderArmorSettingInfo(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::BuildShoulderArmorSettingInfo");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    S_VECTOR4 v[5], u[4];
    S_VECTOR4* d = args.Vectors(1, 18);
    if (d == nullptr || !ReadSettingSources(args, v, u)) {
        return CHostCallArguments::Failed();
    }
    for (int k = 0; k < 5; ++k) {
        d[k] = v[k];
        d[5 + k] = MirrorOffset(v[k]);
    }
    for (int k = 0; k < 4; ++k) {
        d[10 + k] = u[k];
        d[14 + k] = MirrorAngles(u[k]);
    }
    return 0;
}

uint16_t BuildShoulderArmorSettingInfo2(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::BuildShoulderArmorSettingInfo2");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    S_VECTOR4 v[5], u[4];
    S_VECTOR4* d = args.Vectors(1, 9);
    if (d == nullptr || !ReadSettingSources(args, v, u)) {
        return CHostCallArguments::Failed();
    }
    // The mirrored copy is written only when a mirror array is named.
    S_VECTOR4* mirror = nullptr;
    if (args.Integer(21) != 0) {
        mirror = args.Vectors(21, 9);
        if (mirror == nullptr) {
            return CHostCallArguments::Failed();
        }
    }
    for (int k = 0; k < 5; ++k) {
        d[k] = v[k];
    }
    for (int k = 0; k < 4; ++k) {
        d[5 + k] = u[k];
    }
    if (mirror != nullptr) {
        for (int k = 0; k < 5; ++k) {
            mirror[k] = MirrorOffset(v[k]);
        }
        for (int k = 0; k < 4; ++k) {
            mirror[5 + k] = MirrorAngles(u[k]);
        }
    }
    return 0;
}

uint16_t PrepareShoulderArmor(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::PrepareShoulderArmor");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    S_MATRIX* sides[6] = {};
    for (int k = 0; k < 6; ++k) {
        sides[k] = args.Matrices(1 + 2 * k, 1);
        if (sides[k] == nullptr) {
            return CHostCallArguments::Failed();
        }
    }
    const S_VECTOR4* basisArray = args.Vectors(13, 3);
    float* state = basisArray != nullptr ? args.Decimals(15, 11) : nullptr;
    if (state == nullptr) {
        return CHostCallArguments::Failed();
    }
    const float e0 = args.Decimal(17), e1 = args.Decimal(18), k = args.Decimal(19);
    const S_VECTOR4 basis[3] = {basisArray[0], basisArray[1], basisArray[2]};
    const S_MATRIX m0 = *sides[1], n0 = *sides[2], m1 = *sides[4], n1 = *sides[5];
    // The key-point radius stored for both sides comes from side 1.
    const float radius = Length3(n1.r[0]) * k;
    float measured[10];
    S_MATRIX o0, o1;
    PrepareSide(&o0, m0, n0, basis, e0, k, false, measured);
    PrepareSide(&o1, m1, n1, basis, e1, k, true, measured + 5);
    *sides[0] = o0;
    *sides[3] = o1;
    state[0] = radius;
    for (int i = 0; i < 10; ++i) {
        state[1 + i] = measured[i];
    }
    return 0;
}

uint16_t PrepareShoulderArmor2(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::PrepareShoulderArmor2");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    S_MATRIX* o = args.Matrices(1, 1);
    const S_MATRIX* m = o != nullptr ? args.Matrices(3, 1) : nullptr;
    const S_MATRIX* nMatrix = m != nullptr ? args.Matrices(5, 1) : nullptr;
    const S_VECTOR4* basisArray = nMatrix != nullptr ? args.Vectors(7, 3) : nullptr;
    float* state = basisArray != nullptr ? args.Decimals(9, 6) : nullptr;
    if (state == nullptr) {
        return CHostCallArguments::Failed();
    }
    const float e = args.Decimal(11), k = args.Decimal(12);
    const bool mirrored = args.Boolean(13);
    const S_VECTOR4 basis[3] = {basisArray[0], basisArray[1], basisArray[2]};
    const S_MATRIX mm = *m, nn = *nMatrix;
    float measured[5];
    S_MATRIX out;
    PrepareSide(&out, mm, nn, basis, e, k, mirrored, measured);
    *o = out;
    state[0] = Length3(nn.r[0]) * k;
    for (int i = 0; i < 5; ++i) {
        state[1 + i] = measured[i];
    }
    return 0;
}

uint16_t ControlShoulderArmor(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::ControlShoulderArmor");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    S_MATRIX* sides[4] = {};
    for (int k = 0; k < 4; ++k) {
        sides[k] = args.Matrices(1 + 2 * k, 1);
        if (sides[k] == nullptr) {
            return CHostCallArguments::Failed();
        }
    }
    const float* state = args.Decimals(9, 11);
    const S_VECTOR4* setting = state != nullptr ? args.Vectors(11, 18) : nullptr;
    if (setting == nullptr) {
        return CHostCallArguments::Failed();
    }
    const float s = args.Decimal(13);
    const float stateCopy[11] = {state[0], state[1], state[2], state[3], state[4], state[5],
                                 state[6], state[7], state[8], state[9], state[10]};
    S_VECTOR4 settings[18];
    for (int k = 0; k < 18; ++k) {
        settings[k] = setting[k];
    }
    const S_MATRIX a0 = *sides[1], a1 = *sides[3];
    *sides[0] = ControlSide(a0, stateCopy[0], stateCopy + 1, settings + 0, settings + 10, s);
    *sides[2] = ControlSide(a1, stateCopy[0], stateCopy + 6, settings + 5, settings + 14, s);
    return 0;
}

uint16_t ControlShoulderArmor2(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::ControlShoulderArmor2");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    S_MATRIX* o = args.Matrices(1, 1);
    const S_MATRIX* a = o != nullptr ? args.Matrices(3, 1) : nullptr;
    const float* state = a != nullptr ? args.Decimals(5, 6) : nullptr;
    const S_VECTOR4* setting = state != nullptr ? args.Vectors(7, 9) : nullptr;
    if (setting == nullptr) {
        return CHostCallArguments::Failed();
    }
    const float s = args.Decimal(9);
    const float stateCopy[6] = {state[0], state[1], state[2], state[3], state[4], state[5]};
    S_VECTOR4 settings[9];
    for (int k = 0; k < 9; ++k) {
        settings[k] = setting[k];
    }
    const S_MATRIX am = *a;
    *o = ControlSide(am, stateCopy[0], stateCopy + 1, settings, settings + 5, s);
    return 0;
}

uint16_t Control2BonesJointMatrix(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::Control2BonesJointMatrix");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const float p = args.Decimal(7), q = args.Decimal(8), r = args.Decimal(9), v = args.Decimal(10),
                w = args.Decimal(11);
    const bool flip = args.Boolean(12);
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_MATRIX* o = args.Matrices(1, n);
    const S_MATRIX* a = o != nullptr ? args.Matrices(3, n) : nullptr;
    const S_MATRIX* b = a != nullptr ? args.Matrices(5, n) : nullptr;
    if (b == nullptr) {
        return CHostCallArguments::Failed();
    }
    // The joint moves along Y by the overshoot of p past r, limited by w.
    const float over = p - r > 0.0f ? p - r : 0.0f;
    const float bySize = q / 20.0f * w;
    const float byOvershoot = over * v * (q / 20.0f) / 80.0f;
    float y = bySize < byOvershoot ? bySize : byOvershoot;
    if (flip) {
        y = -y;
    }
    const S_VECTOR4 noTurn{0.0f, 0.0f, 0.0f, 0.0f};
    const S_VECTOR4 shift{0.0f, y, 0.0f, 0.0f};
    for (int32_t i = 0; i < n; ++i) {
        const S_MATRIX ai = a[i], bi = b[i];
        const S_VECTOR4 scale = RowLengths(ai);
        S_MATRIX s;
        qhgl::MatrixFromEulerScaleTranslation(&s, &scale, &noTurn, &shift);
        const S_QUATERNION blended = Normalize4(Slerp(QFromM(ai), QFromM(bi), 0.5f));
        o[i] = Mul(s, MFromQT(blended, bi.r[3]));
    }
    return 0;
}

uint16_t ControlMidNull(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::ControlMidNull");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const float c0 = args.Decimal(11), c1 = args.Decimal(12);
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_MATRIX* o = args.Matrices(1, n);
    const S_MATRIX* a = o != nullptr ? args.Matrices(3, n) : nullptr;
    const S_VECTOR4* p = a != nullptr ? args.Vectors(5, n) : nullptr;
    const S_VECTOR4* q = p != nullptr ? args.Vectors(7, n) : nullptr;
    const S_VECTOR4* rotation = q != nullptr ? args.Vectors(9, n) : nullptr;
    if (rotation == nullptr) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        const S_MATRIX ai = a[i];
        const S_VECTOR4 pi = p[i], qi = q[i], ri = rotation[i];
        const float length = Length3(ri);
        float s, c;
        qhgl::ScalarSinCos(ri.w * 0.5f, &s, &c);
        const S_QUATERNION r{ri.x / length * s, ri.y / length * s, ri.z / length * s, c};
        const S_QUATERNION turned = Normalize4(QMul(QFromM(ai), r));
        // Points closer than c0 + c1 leave the null where A has it; otherwise it sits between them.
        const S_VECTOR4 translation = c0 + c1 > Distance(qi, pi)
                                          ? ai.r[3]
                                          : S_VECTOR4{0.5f * pi.x + 0.5f * qi.x, 0.5f * pi.y + 0.5f * qi.y,
                                                      0.5f * pi.z + 0.5f * qi.z, 0.5f * pi.w + 0.5f * qi.w};
        o[i] = MFromQT(turned, translation);
    }
    return 0;
}

uint16_t ControlUpVector(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::ControlUpVector");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_MATRIX* o = args.Matrices(1, n);
    const S_MATRIX* a = o != nullptr ? args.Matrices(3, n) : nullptr;
    const S_MATRIX* b = a != nullptr ? args.Matrices(5, n) : nullptr;
    const S_VECTOR4* t = b != nullptr ? args.Vectors(7, n) : nullptr;
    const S_VECTOR4* u = t != nullptr ? args.Vectors(9, n) : nullptr;
    if (u == nullptr) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        const S_MATRIX ai = a[i], bi = b[i];
        const S_VECTOR4 ti = t[i], ui = u[i];
        const S_QUATERNION q = Normalize4(Slerp(QFromM(ai), QFromM(bi), 0.5f));
        o[i] = Mul(Translation(ui), MFromQT(q, ti));
    }
    return 0;
}

} // namespace wexo::math
