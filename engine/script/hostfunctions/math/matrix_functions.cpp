// Matrix host functions for scripts: construction, copying and access, products and inverses,
// rotations built and applied, composite transforms, camera and viewport matrices, and decomposition.
#include "engine/script/hostfunctions/math/math_call.h"
#include "engine/script/hostfunctions/math/math_host_functions.h"
#include "engine/script/hostfunctions/math/math_util.h"

#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/scalar.h"
#include "engine/core/math/vector.h"

#include <cmath>
#include <cstring>

namespace wexo::math {

using qhgl::S_MATRIX;
using qhgl::S_QUATERNION;
using qhgl::S_VECTOR4;

namespace {

constexpr S_VECTOR4 kUnitW{0.0f, 0.0f, 0.0f, 1.0f};

float Length3(const S_VECTOR4& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Elementwise body: dst M at slots 1-2, then one source per pattern letter ('M' matrix, 'V' vector)
// at the following slot pairs. f(inputs, out) sees element i of every source (a matrix as its row 0),
// read before the destination is written, so a destination may alias a source.
template <class F> uint16_t MatrixElementwise(zop::CHostCallContext* context, const char* pattern, F f) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    S_MATRIX* d = call.Matrices(1, n);
    const S_VECTOR4* sources[8] = {};
    int count = 0;
    for (; pattern[count] != '\0'; ++count) {
        const int slot = 3 + 2 * count;
        sources[count] = pattern[count] == 'M' ? reinterpret_cast<const S_VECTOR4*>(call.Matrices(slot, n))
                                               : call.Vectors(slot, n);
    }
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        S_MATRIX inputs[8];
        for (int k = 0; k < count; ++k) {
            if (pattern[k] == 'M') {
                std::memcpy(static_cast<void*>(&inputs[k]), sources[k] + 4 * i, sizeof(S_MATRIX));
            } else {
                inputs[k].r[0] = sources[k][i];
            }
        }
        S_MATRIX out = d[i];
        f(call, inputs, out);
        d[i] = out;
    }
    return 0;
}

// The same matrix in every element of dst M (slots 1-2).
template <class F> uint16_t MatrixConstant(zop::CHostCallContext* context, F make) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    S_MATRIX* d = call.Matrices(1, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    const S_MATRIX m = make(call);
    for (int64_t i = 0; i < n; ++i) {
        d[i] = m;
    }
    return 0;
}

S_MATRIX Identity() {
    return qhgl::MatrixIdentity();
}

S_MATRIX Transposed(const S_MATRIX& m) {
    S_MATRIX t;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            t.r[i][j] = m.r[j][i];
        }
    }
    return t;
}

S_MATRIX WithTranslation(S_MATRIX m, const S_VECTOR4& t) {
    m.r[3] = {t.x, t.y, t.z, 1.0f};
    return m;
}

S_MATRIX Euler(const S_VECTOR4& angles) {
    S_MATRIX m;
    qhgl::MatrixFromEulerAngles(&m, &angles);
    m.r[3] = kUnitW;
    return m;
}

bool UsableDirection(const S_VECTOR4& v) {
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    return std::isfinite(squared) && squared > 0.0f;
}

} // namespace

uint16_t MatrixIdentity(zop::CHostCallContext* context) {
    return MatrixConstant(context, [](const CMathCall&) { return Identity(); });
}

uint16_t RefMatrixIdentity(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    S_MATRIX* m = call.PushNewMatrices(call.Count());
    if (m != nullptr) {
        for (int64_t i = 0; i < call.Loop(); ++i) {
            m[i] = Identity();
        }
    }
    return 1;
}

uint16_t MatrixCopy(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "M",
                             [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) { out = in[0]; });
}

uint16_t MatrixTranspose(zop::CHostCallContext* context) {
    return MatrixElementwise(
        context, "M", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) { out = Transposed(in[0]); });
}

uint16_t MatrixTranslation(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "V", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) {
        out = WithTranslation(Identity(), in[0].r[0]);
    });
}

uint16_t MatrixScaling(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "V", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) {
        const S_VECTOR4& s = in[0].r[0];
        out = S_MATRIX{{{s.x, 0, 0, 0}, {0, s.y, 0, 0}, {0, 0, s.z, 0}, kUnitW}};
    });
}

uint16_t MatrixFromVector3D(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    int64_t strides[4];
    const S_VECTOR4* rows[4];
    S_MATRIX* d = call.Matrices(1, n);
    for (int k = 0; k < 4; ++k) {
        // The array of ordinal k + 2 takes its stride from slot k + 11.
        strides[k] = call.StrideAt(11 + k);
        rows[k] = call.Vectors(3 + 2 * k, n, strides[k]);
    }
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        S_MATRIX m;
        for (int k = 0; k < 4; ++k) {
            m.r[k] = rows[k][i * strides[k]];
            m.r[k].w = k == 3 ? 1.0f : 0.0f;
        }
        d[i] = m;
    }
    return 0;
}

uint16_t MatrixGetVectors(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    S_VECTOR4* out[4];
    for (int k = 0; k < 4; ++k) {
        out[k] = call.Vectors(1 + 2 * k, n);
    }
    const S_MATRIX* s = call.Matrices(9, n);
    const bool columns = call.Integer(11) == 1;
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        const S_MATRIX m = columns ? Transposed(s[i]) : s[i];
        for (int k = 0; k < 4; ++k) {
            out[k][i] = m.r[k];
        }
    }
    return 0;
}

uint16_t MatrixSetVectors(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    S_MATRIX* d = call.Matrices(1, n);
    const S_VECTOR4* in[4];
    for (int k = 0; k < 4; ++k) {
        in[k] = call.Vectors(3 + 2 * k, n);
    }
    const bool columns = call.Integer(11) == 1;
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        S_MATRIX m;
        for (int k = 0; k < 4; ++k) {
            m.r[k] = in[k][i];
        }
        d[i] = columns ? Transposed(m) : m;
    }
    return 0;
}

uint16_t MatrixExtractScale(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    S_VECTOR4* d = call.Vectors(1, n);
    const S_MATRIX* s = call.Matrices(3, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        const S_MATRIX m = s[i];
        d[i].x = Length3(m.r[0]);
        d[i].y = Length3(m.r[1]);
        d[i].z = Length3(m.r[2]);
    }
    return 0;
}

uint16_t MatrixScale(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "MV", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) {
        const S_VECTOR4& s = in[1].r[0];
        out = in[0];
        for (int i = 0; i < 4; ++i) {
            out.r[i].x *= s.x;
            out.r[i].y *= s.y;
            out.r[i].z *= s.z;
        }
    });
}

uint16_t MatrixTranslate(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "MV", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) {
        qhgl::MatrixMultiplyTranslation(&out, &in[0], &in[1].r[0]);
    });
}

namespace {

template <class F> uint16_t PerMatrixResult(zop::CHostCallContext* context, F push) {
    CMathCall call(context);
    const int64_t n = call.FetchPerElementLoop();
    if (n < 0) {
        return CMathCall::Failed();
    }
    const S_MATRIX* s = call.Matrices(1, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        push(call, s[i]);
    }
    return static_cast<uint16_t>(call.Count());
}

} // namespace

uint16_t MatrixDeterminant(zop::CHostCallContext* context) {
    return PerMatrixResult(context, [](const CMathCall& call, const S_MATRIX& m) {
        const float m00 = m.r[0].x, m01 = m.r[0].y, m02 = m.r[0].z;
        const float m10 = m.r[1].x, m11 = m.r[1].y, m12 = m.r[1].z;
        const float m20 = m.r[2].x, m21 = m.r[2].y, m22 = m.r[2].z;
        call.PushDecimal((m10 * m02 - m00 * m12) * m21 + (m01 * m12 - m11 * m02) * m20 +
                         (m00 * m11 - m01 * m10) * m22);
    });
}

uint16_t MatrixIsOrthogonal(zop::CHostCallContext* context) {
    return PerMatrixResult(context, [](const CMathCall& call, const S_MATRIX& m) {
        call.PushBoolean(mathutil::IsOrthonormal3x3(m));
    });
}

uint16_t MatrixMultiply(zop::CHostCallContext* context) {
    // The second source on the left: a point goes through B first, then A.
    return MatrixElementwise(context, "MM", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) {
        qhgl::MatrixMultiply(&out, &in[1], &in[0]);
    });
}

uint16_t MatrixMultiply3x3(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "MM", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) {
        qhgl::MultiplyRotationMatrices(&out, &in[0], &in[1]);
    });
}

uint16_t MatrixInverse(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "M", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) {
        qhgl::MatrixInverse(&out, &in[0]);
    });
}

uint16_t MatrixInverse3x3(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "M", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) {
        qhgl::InvertAffineMatrix(&out, &in[0]);
    });
}

uint16_t MatrixInverseAffine(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "M", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) {
        qhgl::MatrixInverseAffine(&out, &in[0]);
    });
}

uint16_t MatrixInverseRotationZYX(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "M", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) {
        out = Transposed(in[0]);
        out.r[0].w = 0.0f;
        out.r[1].w = 0.0f;
        out.r[2].w = 0.0f;
        out.r[3] = kUnitW;
    });
}

uint16_t MatrixInverseTransRotZYX(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "M", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) {
        qhgl::MatrixInverseRigid(&out, &in[0]);
    });
}

uint16_t MatrixInverseTransRotZYXScale(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "M", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) {
        qhgl::InvertOrthogonalMatrix(&out, &in[0]);
    });
}

uint16_t MatrixRotationX(zop::CHostCallContext* context) {
    return MatrixConstant(context,
                          [](const CMathCall& c) { return mathutil::MatrixRotationXAngle(c.Decimal(3)); });
}

uint16_t MatrixRotationY(zop::CHostCallContext* context) {
    return MatrixConstant(context, [](const CMathCall& c) {
        S_MATRIX m;
        qhgl::MatrixRotationY(&m, c.Decimal(3));
        return m;
    });
}

uint16_t MatrixRotationZ(zop::CHostCallContext* context) {
    return MatrixConstant(context,
                          [](const CMathCall& c) { return mathutil::MatrixRotationZAngle(c.Decimal(3)); });
}

uint16_t MatrixRotationYX(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "V", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) {
        out = mathutil::MatrixRotationYXAngles(in[0].r[0].x, in[0].r[0].y);
    });
}

uint16_t MatrixRotationZYX(zop::CHostCallContext* context) {
    return MatrixElementwise(
        context, "V", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) { out = Euler(in[0].r[0]); });
}

uint16_t MatrixRotationAxisAngle(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "V", [](const CMathCall& c, const S_MATRIX* in, S_MATRIX& out) {
        out = mathutil::MatrixFromAxisAngle(in[0].r[0], c.Decimal(5));
    });
}

uint16_t MatrixRotationAxisSinCos(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "V", [](const CMathCall& c, const S_MATRIX* in, S_MATRIX& out) {
        qhgl::MatrixRotationAxisSinCos(&out, &in[0].r[0], c.Decimal(5), c.Decimal(6));
    });
}

uint16_t MatrixRotationDirUp(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "VV", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) {
        qhgl::MatrixFromDirectionAndUp(&out, &in[0].r[0], &in[1].r[0]);
    });
}

uint16_t MatrixRotationLieVector(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "V", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) {
        out = mathutil::MatrixFromLieVector(in[0].r[0]);
    });
}

uint16_t MatrixRotationQuaternion(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "V", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) {
        qhgl::MatrixFromQuaternion(&out, &in[0].r[0]);
    });
}

uint16_t MatrixRotateX(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "M", [](const CMathCall& c, const S_MATRIX* in, S_MATRIX& out) {
        qhgl::MatrixRotateXLocal(&out, &in[0], c.Decimal(5));
    });
}

uint16_t MatrixRotateY(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "M", [](const CMathCall& c, const S_MATRIX* in, S_MATRIX& out) {
        qhgl::MatrixRotateYLocal(&out, &in[0], c.Decimal(5));
    });
}

uint16_t MatrixRotateZ(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "M", [](const CMathCall& c, const S_MATRIX* in, S_MATRIX& out) {
        qhgl::RotateMatrixAboutZ(&out, &in[0], c.Decimal(5));
    });
}

uint16_t MatrixRotateYX(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "MV", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) {
        qhgl::MatrixRotateXY(&out, &in[0], &in[1].r[0]);
    });
}

uint16_t MatrixRotateZYX(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "MV", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) {
        qhgl::MatrixRotateXYZLocal(&out, &in[0], &in[1].r[0]);
    });
}

namespace {

using LocalRotation = S_MATRIX (*)(const S_MATRIX&, float, float);

// dst M, src M, then an angle (scaled by factor) in slot 5 or a sine and cosine in slots 5 and 6.
uint16_t LocalRotate(zop::CHostCallContext* context, LocalRotation rotate, bool sinCos, float factor) {
    return MatrixElementwise(context, "M", [=](const CMathCall& c, const S_MATRIX* in, S_MATRIX& out) {
        float s = c.Decimal(5), co = c.Decimal(6);
        if (!sinCos) {
            qhgl::ScalarSinCos(c.Decimal(5) * factor, &s, &co);
        }
        out = rotate(in[0], s, co);
    });
}

} // namespace

uint16_t MatrixLocalRotateXAngle(zop::CHostCallContext* context) {
    return LocalRotate(context, mathutil::LocalRotateXSinCos, false, 1.0f);
}
uint16_t MatrixLocalRotateXAngleDegree(zop::CHostCallContext* context) {
    return LocalRotate(context, mathutil::LocalRotateXSinCos, false, qhgl::kDegreesToRadians);
}
uint16_t MatrixLocalRotateXSinCos(zop::CHostCallContext* context) {
    return LocalRotate(context, mathutil::LocalRotateXSinCos, true, 1.0f);
}
uint16_t MatrixLocalRotateYAngle(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "M", [](const CMathCall& c, const S_MATRIX* in, S_MATRIX& out) {
        qhgl::MatrixLocalRotateY(&out, &in[0], c.Decimal(5));
    });
}
uint16_t MatrixLocalRotateYSinCos(zop::CHostCallContext* context) {
    return LocalRotate(context, mathutil::LocalRotateYSinCos, true, 1.0f);
}
uint16_t MatrixLocalRotateZAngle(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "M", [](const CMathCall& c, const S_MATRIX* in, S_MATRIX& out) {
        qhgl::MatrixLocalRotateZ(&out, &in[0], c.Decimal(5));
    });
}
uint16_t MatrixLocalRotateZSinCos(zop::CHostCallContext* context) {
    return LocalRotate(context, mathutil::LocalRotateZSinCos, true, 1.0f);
}

uint16_t MatrixTransQuaternion(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "VV", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) {
        qhgl::MatrixFromQuaternionTranslation(&out, &in[0].r[0], &in[1].r[0]);
    });
}

uint16_t MatrixTransQuaternionScale(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "VVV", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) {
        qhgl::MatrixFromScaleQuaternionTranslation(&out, &in[0].r[0], &in[1].r[0], &in[2].r[0]);
    });
}

uint16_t MatrixTransQuaternionLinear(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "VVVV", [](const CMathCall& c, const S_MATRIX* in, S_MATRIX& out) {
        out = mathutil::MatrixFromQuaternionTranslationLerp(in[0].r[0], in[1].r[0], in[2].r[0], in[3].r[0],
                                                            c.Decimal(11));
    });
}

uint16_t MatrixTransQuaternionScaleLinear(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "VVVVVV", [](const CMathCall& c, const S_MATRIX* in, S_MATRIX& out) {
        out = mathutil::MatrixFromQuaternionTranslationScaleLerp(
            in[0].r[0], in[1].r[0], in[2].r[0], in[3].r[0], in[4].r[0], in[5].r[0], c.Decimal(15));
    });
}

uint16_t MatrixTransRotZYX(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "VV", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) {
        out = WithTranslation(Euler(in[0].r[0]), in[1].r[0]);
    });
}

uint16_t MatrixTransRotZYXScale(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "VVV", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) {
        qhgl::MatrixFromScaleEulerTranslation(&out, &in[0].r[0], &in[1].r[0], &in[2].r[0]);
    });
}

uint16_t MatrixTransRotZYXScaleLinear(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "VVVVVV", [](const CMathCall& c, const S_MATRIX* in, S_MATRIX& out) {
        qhgl::MatrixBlendScaleEulerTranslation(&out, &in[0].r[0], &in[1].r[0], &in[2].r[0], &in[3].r[0],
                                               &in[4].r[0], &in[5].r[0], c.Decimal(15));
    });
}

uint16_t MatrixTransRotationDirUp(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "VVV", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) {
        qhgl::MatrixFromDirectionUpTranslation(&out, &in[0].r[0], &in[1].r[0], &in[2].r[0]);
    });
}

uint16_t MatrixTransAxisAngleScale(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    // Sources of ordinals 2 to 4 take their strides from slots 9 to 11.
    const int64_t ts = call.StrideAt(9), tr = call.StrideAt(10), tt = call.StrideAt(11);
    S_MATRIX* d = call.Matrices(1, n);
    const S_VECTOR4* s = call.Vectors(3, n, ts);
    const S_VECTOR4* r = call.Vectors(5, n, tr);
    const S_VECTOR4* t = call.Vectors(7, n, tt);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        const S_VECTOR4 scale = s[i * ts], rotation = r[i * tr], translation = t[i * tt];
        S_QUATERNION q{0.0f, 0.0f, 0.0f, 1.0f};
        const float squared = rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z;
        if (squared < -qhgl::kFloatTolerance || squared > qhgl::kFloatTolerance) {
            const float length = std::sqrt(squared);
            float sine = 0.0f, cosine = 1.0f;
            qhgl::ScalarSinCos(rotation.w / 2.0f, &sine, &cosine);
            q = {rotation.x / length * sine, rotation.y / length * sine, rotation.z / length * sine, cosine};
        }
        S_MATRIX m;
        qhgl::MatrixFromScaleQuaternionTranslation(&m, &scale, &q, &translation);
        d[i] = m;
    }
    return 0;
}

uint16_t MatrixLookAtRH(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    S_MATRIX* d = call.Matrices(1, n);
    const S_VECTOR4* eye = call.Vectors(3, n);
    const S_VECTOR4* target = call.Vectors(5, n);
    const S_VECTOR4* up = call.Vectors(7, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        const S_VECTOR4 e = eye[i], u = up[i];
        const S_VECTOR4 direction{e.x - target[i].x, e.y - target[i].y, e.z - target[i].z, 0.0f};
        // A view needs a direction and an up vector; eye = target or a zero up is the script's error.
        if (!UsableDirection(direction) || !UsableDirection(u)) {
            return call.RaiseError("MatrixLookAtRH: the eye lies on the target or the up vector is zero");
        }
        d[i] = qhgl::MatrixLookAt(&e, &direction, &u);
    }
    return 0;
}

uint16_t MatrixOrthoRH(zop::CHostCallContext* context) {
    return MatrixConstant(context, [](const CMathCall& c) {
        S_MATRIX m;
        return *qhgl::MatrixOrthographic(&m, c.Decimal(3), c.Decimal(4), c.Decimal(5), c.Decimal(6),
                                         c.Integer(7), c.Decimal(8));
    });
}

uint16_t MatrixPerspectiveFovRH(zop::CHostCallContext* context) {
    return MatrixConstant(context, [](const CMathCall& c) {
        S_MATRIX m;
        return *qhgl::MatrixPerspectiveFov(&m, c.Decimal(3), c.Decimal(4), c.Decimal(5), c.Decimal(6),
                                           c.Integer(7), c.Decimal(8));
    });
}

uint16_t MatrixScreen(zop::CHostCallContext* context) {
    return MatrixConstant(context, [](const CMathCall& c) {
        return mathutil::MakeScreenMatrix(c.Decimal(3), c.Decimal(4), c.Decimal(5), c.Decimal(6),
                                          c.Decimal(7), c.Decimal(8), static_cast<uint32_t>(c.Integer(9)));
    });
}

uint16_t MatrixShadow(zop::CHostCallContext* context) {
    return MatrixElementwise(context, "VV", [](const CMathCall&, const S_MATRIX* in, S_MATRIX& out) {
        out = mathutil::MakeShadowMatrix(in[1].r[0], in[0].r[0]);
    });
}

uint16_t MatrixToSRT(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    // An output whose offset is 0 is not wanted.
    const bool wantScale = call.Integer(1) != 0, wantRotation = call.Integer(3) != 0,
               wantTranslation = call.Integer(5) != 0;
    S_VECTOR4* scale = wantScale ? call.Vectors(1, n) : nullptr;
    S_VECTOR4* rotation = wantRotation ? call.Vectors(3, n) : nullptr;
    S_VECTOR4* translation = wantTranslation ? call.Vectors(5, n) : nullptr;
    const S_MATRIX* source = call.Matrices(7, n);
    const int32_t mode = call.Integer(9);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        const S_MATRIX m = source[i];
        if (scale != nullptr || rotation != nullptr) {
            const float lengths[3] = {Length3(m.r[0]), Length3(m.r[1]), Length3(m.r[2])};
            if (scale != nullptr) {
                scale[i] = {lengths[0], lengths[1], lengths[2], 1.0f};
            }
            if (rotation != nullptr) {
                if (mode < 0 || mode > 2) {
                    return 0; // an unknown mode stops at the first matrix that needs a rotation
                }
                S_MATRIX r = m;
                for (int k = 0; k < 3; ++k) {
                    r.r[k].x /= lengths[k];
                    r.r[k].y /= lengths[k];
                    r.r[k].z /= lengths[k];
                }
                if (mode == 0) {
                    S_VECTOR4 angles{0.0f, 0.0f, 0.0f, 0.0f};
                    qhgl::MatrixToEulerAngles(&angles, &r);
                    rotation[i] = {angles.x * qhgl::kRadiansToDegrees, angles.y * qhgl::kRadiansToDegrees,
                                   angles.z * qhgl::kRadiansToDegrees, 0.0f};
                } else {
                    S_QUATERNION q;
                    qhgl::QuaternionFromMatrix(&q, &r);
                    qhgl::QuaternionNormalize(&q, &q);
                    if (mode == 1) {
                        rotation[i] = q;
                    } else {
                        S_VECTOR4 axis;
                        float angle = 0.0f;
                        qhgl::QuaternionToAxisAngle(&q, &axis, &angle);
                        rotation[i] = {axis.x, axis.y, axis.z, angle};
                    }
                }
            }
        }
        if (translation != nullptr) {
            translation[i] = m.r[3];
        }
    }
    return 0;
}

} // namespace wexo::math
