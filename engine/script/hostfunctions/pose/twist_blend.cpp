// Host functions that blend bone rotations and twists.
#include "engine/script/hostfunctions/pose/twist_blend.h"

#include "engine/core/math/scalar.h"
#include "engine/script/host/host_call_arguments.h"
#include "engine/script/hostfunctions/pose/rig_math.h"
#include "engine/script/vm/host_call_context.h"

#include <cmath>

namespace wexo::math {

using namespace wexo::pose::detail;

namespace {

S_VECTOR4 NormalizeUnguarded(const S_VECTOR4& v) {
    const float length = Length3(v);
    return S_VECTOR4{v.x / length, v.y / length, v.z / length, 0.0f};
}

S_VECTOR4 BlendTranslation(const S_VECTOR4& a, const S_VECTOR4& b, float t) {
    const float u = 1.0f - t;
    return S_VECTOR4{a.x * u + b.x * t, a.y * u + b.y * t, a.z * u + b.z * t, 1.0f};
}

S_MATRIX BlendRigid(const S_MATRIX& a, const S_MATRIX& b, float t) {
    const S_QUATERNION q = Normalize4(Slerp(QFromM(a), QFromM(b), t));
    return MFromQT(q, BlendTranslation(a.r[3], b.r[3], t));
}

// Axis indexes select rows 0 to 2; row 3 is accepted as the matrix holds it, anything else is refused
// rather than read outside the matrix.
bool ValidAxis(int32_t k) {
    return k >= 0 && k <= 3;
}

// Axis k of B exactly, the twist about it blended from A's (tr = 0) to B's (tr = 1), B's scale and the
// translation blended between ta and tb by tt.
S_MATRIX BlendTwist(const S_MATRIX& a, const S_MATRIX& b, const S_VECTOR4& ta, const S_VECTOR4& tb, float tr,
                    float tt, int32_t k) {
    const S_QUATERNION qa = QFromM(a), qb = QFromM(b);
    const S_VECTOR4 axisA = NormalizeUnguarded(a.r[k]);
    const S_VECTOR4 axisB = NormalizeUnguarded(b.r[k]);
    const S_QUATERNION q = Normalize4(Slerp(Swing(qa, axisA, axisB), qb, tr));
    return MFromSQT(RowLengths(b), q, BlendTranslation(ta, tb, tt));
}

// n, O, A, B matrix arrays at slots 1 .. 6.
bool ReadBlendArrays(CHostCallArguments& args, int32_t n, S_MATRIX** o, const S_MATRIX** a,
                     const S_MATRIX** b) {
    *o = args.Matrices(1, n);
    *a = *o != nullptr ? args.Matrices(3, n) : nullptr;
    *b = *a != nullptr ? args.Matrices(5, n) : nullptr;
    return *b != nullptr;
}

} // namespace

uint16_t MatrixBlendRotAndTrans(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::MatrixBlendRotAndTrans");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const float t = args.Decimal(7);
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_MATRIX* o;
    const S_MATRIX *a, *b;
    if (!ReadBlendArrays(args, n, &o, &a, &b)) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        const S_MATRIX ai = a[i], bi = b[i];
        o[i] = BlendRigid(ai, bi, t);
    }
    return 0;
}

uint16_t MatrixBlendAlongStretch(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::MatrixBlendAlongStretch");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const float range = args.Decimal(11);
    const float start = args.Decimal(12);
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_MATRIX* o;
    const S_MATRIX *a, *b;
    const S_VECTOR4* p0 = ReadBlendArrays(args, n, &o, &a, &b) ? args.Vectors(7, 1) : nullptr;
    const S_VECTOR4* p1 = p0 != nullptr ? args.Vectors(9, 1) : nullptr;
    if (p1 == nullptr) {
        return CHostCallArguments::Failed();
    }
    // A is the stretched pose, B the relaxed one.
    const float d = Length3(Sub3(*p1, *p0));
    for (int32_t i = 0; i < n; ++i) {
        const S_MATRIX ai = a[i], bi = b[i];
        if (d > start + range) {
            o[i] = ai;
        } else if (d < start) {
            o[i] = bi;
        } else {
            o[i] = BlendRigid(ai, bi, (start - d) / range + 1.0f);
        }
    }
    return 0;
}

uint16_t MatrixBlendTwistAndTrans(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::MatrixBlendTwistAndTrans");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const float tr = args.Decimal(7), tt = args.Decimal(8);
    const int32_t k = args.Integer(9);
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    if (!ValidAxis(k)) {
        return args.Fail("axis index out of range");
    }
    S_MATRIX* o;
    const S_MATRIX *a, *b;
    if (!ReadBlendArrays(args, n, &o, &a, &b)) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        const S_MATRIX ai = a[i], bi = b[i];
        o[i] = BlendTwist(ai, bi, ai.r[3], bi.r[3], tr, tt, k);
    }
    return 0;
}

uint16_t MatrixBlendTwistAndTrans2(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::MatrixBlendTwistAndTrans2");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const float tr = args.Decimal(11), tt = args.Decimal(12);
    const int32_t k = args.Integer(13);
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    if (!ValidAxis(k)) {
        return args.Fail("axis index out of range");
    }
    S_MATRIX* o;
    const S_MATRIX *a, *b;
    const S_MATRIX* ta = ReadBlendArrays(args, n, &o, &a, &b) ? args.Matrices(7, n) : nullptr;
    const S_MATRIX* tb = ta != nullptr ? args.Matrices(9, n) : nullptr;
    if (tb == nullptr) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        const S_MATRIX ai = a[i], bi = b[i];
        o[i] = BlendTwist(ai, bi, ta[i].r[3], tb[i].r[3], tr, tt, k);
    }
    return 0;
}

uint16_t MatrixBlendTwistAroundXAxis(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::MatrixBlendTwistAroundXAxis");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const float length = args.Decimal(9);
    const bool invert = args.Boolean(10);
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_MATRIX* o = args.Matrices(1, n);
    const S_MATRIX* r = o != nullptr ? args.Matrices(3, 1) : nullptr;
    const S_MATRIX* b = r != nullptr ? args.Matrices(5, n) : nullptr;
    const float* w = b != nullptr ? args.Decimals(7, n) : nullptr;
    if (w == nullptr) {
        return CHostCallArguments::Failed();
    }
    const S_VECTOR4 x0 = NormalizeUnguarded(r->r[0]);
    const S_QUATERNION q0 = QFromM(*r);
    for (int32_t i = 0; i < n; ++i) {
        const S_MATRIX bi = b[i];
        const S_QUATERNION qb = QFromM(bi);
        const S_VECTOR4 x = NormalizeUnguarded(MFromQ(qb).r[0]);
        float weight = w[i] / length;
        if (invert) {
            weight = 1.0f - weight;
        }
        const S_QUATERNION q = Normalize4(Slerp(Swing(q0, x0, x), qb, weight));
        o[i] = MFromQT(q, bi.r[3]);
    }
    return 0;
}

uint16_t MatrixBrendRotationEachAxis(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::MatrixBrendRotationEachAxis");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const float weights[3] = {args.Decimal(9), args.Decimal(10), args.Decimal(11)};
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_MATRIX* o = args.Matrices(1, n);
    const S_MATRIX* s = o != nullptr ? args.Matrices(3, n) : nullptr;
    const S_MATRIX* a = s != nullptr ? args.Matrices(5, n) : nullptr;
    const S_MATRIX* b = a != nullptr ? args.Matrices(7, n) : nullptr;
    if (b == nullptr) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        const S_MATRIX si = s[i], ai = a[i], bi = b[i];
        S_QUATERNION q = QFromM(ai);
        // A's rotation, then the X part, then the Y part, then the Z part.
        for (int k = 0; k < 3; ++k) {
            const S_VECTOR4 ra{ai.r[k].x, ai.r[k].y, ai.r[k].z, 0.0f};
            const S_VECTOR4 rb{bi.r[k].x, bi.r[k].y, bi.r[k].z, 0.0f};
            const S_VECTOR4 c = Cross(ra, rb);
            const float wk = weights[k];
            if (!(Dot3(c, c) > kEpsilon && (wk < -kEpsilon || wk > kEpsilon))) {
                continue; // the identity for this axis
            }
            const float d = Dot3(ra, rb);
            const float theta = std::acos(d >= 1.0f ? 1.0f : (d < -1.0f ? -1.0f : d));
            float sine, cosine;
            qhgl::ScalarSinCos(theta * 0.5f, &sine, &cosine);
            // The vector part is the unnormalised cross product, as the blend has always worked.
            const S_QUATERNION partial{c.x * sine, c.y * sine, c.z * sine, cosine};
            S_QUATERNION scaled;
            qhgl::QuaternionPow(&scaled, &partial, wk);
            q = QMul(scaled, q);
        }
        o[i] = MFromSQT(RowLengths(si), Normalize4(q), si.r[3]);
    }
    return 0;
}

uint16_t QuaternionInterpolateTwist(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::QuaternionInterpolateTwist");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const float t = args.Decimal(7);
    const int32_t k = args.Integer(8);
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    if (!ValidAxis(k)) {
        return args.Fail("axis index out of range");
    }
    S_VECTOR4* o = args.Vectors(1, n);
    const S_VECTOR4* a = o != nullptr ? args.Vectors(3, n) : nullptr;
    const S_VECTOR4* b = a != nullptr ? args.Vectors(5, n) : nullptr;
    if (b == nullptr) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        const S_QUATERNION qa = a[i], qb = b[i];
        const S_VECTOR4 axisA = NormalizeUnguarded(MFromQ(qa).r[k]);
        const S_VECTOR4 axisB = NormalizeUnguarded(MFromQ(qb).r[k]);
        o[i] = Slerp(Swing(qa, axisA, axisB), qb, t);
    }
    return 0;
}

uint16_t TwistDegreeAroundAxis(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::TwistDegreeAroundAxis");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const int32_t k = args.Integer(4);
    if (!ValidAxis(k)) {
        return args.Fail("axis index out of range");
    }
    const S_MATRIX* m1 = args.Matrices(0, 1);
    const S_MATRIX* m2 = m1 != nullptr ? args.Matrices(2, 1) : nullptr;
    if (m2 == nullptr) {
        return CHostCallArguments::Failed();
    }
    const S_VECTOR4 a = NormalizeUnguarded(m1->r[k]);
    const S_VECTOR4 b = NormalizeUnguarded(m2->r[k]);
    const S_MATRIX r = MFromQ(Normalize4(Swing(QFromM(*m1), a, b)));
    const int32_t j = (k + 1) % 3;
    const S_VECTOR4 u = NormalizeUnguarded(r.r[j]);
    const S_VECTOR4 v = NormalizeUnguarded(m2->r[j]);
    float c = Dot3(u, v);
    c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
    context->PushDecimal(std::acos(c) * qhgl::kRadiansToDegrees);
    return 1;
}

} // namespace wexo::math
