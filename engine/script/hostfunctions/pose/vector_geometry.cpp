// Host functions of vector geometry on vector arrays.
#include "engine/script/hostfunctions/pose/vector_geometry.h"

#include "engine/core/math/scalar.h"
#include "engine/script/hostfunctions/pose/element_loops.h"
#include "engine/script/vm/host_call_context.h"

#include <cmath>

namespace wexo::math {

using namespace wexo::pose::detail;

namespace {

S_VECTOR4 Normalize3(const S_VECTOR4& s) {
    const float r = 1.0f / std::sqrt((s.x * s.x + s.y * s.y) + s.z * s.z);
    return S_VECTOR4{s.x * r, s.y * r, s.z * r, s.w};
}

S_VECTOR4 Normalize4Lanes(const S_VECTOR4& s) {
    const float r = 1.0f / std::sqrt(((s.x * s.x + s.y * s.y) + s.z * s.z) + s.w * s.w);
    return S_VECTOR4{s.x * r, s.y * r, s.z * r, s.w * r};
}

// The projection factor of B on the unit direction A, in the order the scripts rely on.
float ProjectionFactor(const S_VECTOR4& a, const S_VECTOR4& b) {
    return (a.y * b.y + a.x * b.x) + a.z * b.z;
}

} // namespace

uint16_t VectorCross(zop::CHostCallContext* context) {
    return StridedBinaryVectorLoop(
        context, "wexo::math::VectorCross", [](const S_VECTOR4& x, const S_VECTOR4& y) {
            return S_VECTOR4{x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z, x.x * y.y - x.y * y.x, 0.0f};
        });
}

uint16_t Vector3Normalize(zop::CHostCallContext* context) {
    return UnaryVectorLoop(context, "wexo::math::Vector3Normalize", Normalize3);
}

uint16_t VectorNormalize(zop::CHostCallContext* context) {
    return UnaryVectorLoop(context, "wexo::math::VectorNormalize", Normalize3);
}

uint16_t Vector4Normalize(zop::CHostCallContext* context) {
    return UnaryVectorLoop(context, "wexo::math::Vector4Normalize", Normalize4Lanes);
}

uint16_t VectorNormalizeQuaternion(zop::CHostCallContext* context) {
    return UnaryVectorLoop(context, "wexo::math::VectorNormalizeQuaternion", Normalize4Lanes);
}

uint16_t VectorProjectParallel(zop::CHostCallContext* context) {
    return BinaryVectorLoop(context, "wexo::math::VectorProjectParallel",
                            [](const S_VECTOR4& a, const S_VECTOR4& b) {
                                const float d = ProjectionFactor(a, b);
                                return S_VECTOR4{a.x * d, a.y * d, a.z * d, b.w};
                            });
}

uint16_t VectorProjectPerpendicular(zop::CHostCallContext* context) {
    return BinaryVectorLoop(context, "wexo::math::VectorProjectPerpendicular",
                            [](const S_VECTOR4& a, const S_VECTOR4& b) {
                                const float d = ProjectionFactor(a, b);
                                return S_VECTOR4{b.x - a.x * d, b.y - a.y * d, b.z - a.z * d, b.w};
                            });
}

uint16_t VectorPerpendicularity1Out(zop::CHostCallContext* context) {
    return UnaryVectorLoop(context, "wexo::math::VectorPerpendicularity1Out", MakePerpendicularVector);
}

uint16_t VectorPerpendicularity2Out(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::VectorPerpendicularity2Out");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_VECTOR4* d1 = args.Vectors(1, n);
    S_VECTOR4* d2 = d1 != nullptr ? args.Vectors(3, n) : nullptr;
    const S_VECTOR4* s = d2 != nullptr ? args.Vectors(5, n) : nullptr;
    if (s == nullptr) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        const S_VECTOR4 v = s[i];
        S_VECTOR4 p1, p2;
        MakePerpendicularBasis(&p1, &p2, v);
        d1[i] = p1;
        d2[i] = p2;
    }
    return 0;
}

uint16_t VectorDirection(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::VectorDirection");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_VECTOR4* d = args.Vectors(1, n);
    if (d == nullptr) {
        return CHostCallArguments::Failed();
    }
    S_VECTOR4 direction;
    qhgl::DirectionFromYawPitchDegrees(&direction, args.Decimal(3), args.Decimal(4));
    for (int32_t i = 0; i < n; ++i) {
        d[i] = direction;
    }
    return 0;
}

namespace {

// n, D, M (matrices), V: D[i] = f(M[i], V[i]).
template <class F> uint16_t MatrixVectorLoop(zop::CHostCallContext* context, const char* name, F f) {
    CHostCallArguments args(context, name);
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_VECTOR4* d = args.Vectors(1, n);
    const S_MATRIX* m = d != nullptr ? args.Matrices(3, n) : nullptr;
    const S_VECTOR4* v = m != nullptr ? args.Vectors(5, n) : nullptr;
    if (v == nullptr) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        const S_MATRIX matrix = m[i];
        const S_VECTOR4 vector = v[i];
        d[i] = f(matrix, vector);
    }
    return 0;
}

} // namespace

uint16_t VectorTransform(zop::CHostCallContext* context) {
    return MatrixVectorLoop(context, "wexo::math::VectorTransform",
                            [](const S_MATRIX& m, const S_VECTOR4& v) {
                                S_VECTOR4 out;
                                qhgl::TransformVector4(&out, &m, &v);
                                return out;
                            });
}

uint16_t VectorTransformNormal(zop::CHostCallContext* context) {
    return MatrixVectorLoop(context, "wexo::math::VectorTransformNormal",
                            [](const S_MATRIX& m, const S_VECTOR4& v) {
                                S_VECTOR4 out;
                                for (int j = 0; j < 3; ++j) {
                                    out[j] = (v.x * m.r[0][j] + v.y * m.r[1][j]) + v.z * m.r[2][j];
                                }
                                out.w = v.w;
                                return out;
                            });
}

uint16_t Vector3DFromMatrix(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::Vector3DFromMatrix");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_VECTOR4* rows[4] = {};
    for (int r = 0; r < 4; ++r) {
        rows[r] = args.Vectors(1 + 2 * r, n);
        if (rows[r] == nullptr) {
            return CHostCallArguments::Failed();
        }
    }
    const S_MATRIX* m = args.Matrices(9, n);
    if (m == nullptr) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        const S_MATRIX matrix = m[i];
        for (int r = 0; r < 4; ++r) {
            const S_VECTOR4& row = matrix.r[r];
            rows[r][i] = S_VECTOR4{row.x, row.y, row.z, r == 3 ? 1.0f : 0.0f};
        }
    }
    return 0;
}

uint16_t VectorAnglesFromRotationZYX(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::VectorAnglesFromRotationZYX");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_VECTOR4* d = args.Vectors(1, n);
    const S_MATRIX* m = d != nullptr ? args.Matrices(3, n) : nullptr;
    if (m == nullptr) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        const S_MATRIX matrix = m[i];
        S_VECTOR4 angles = d[i]; // the w lane stays as it was
        qhgl::MatrixToEulerAngles(&angles, &matrix);
        d[i] = angles;
    }
    return 0;
}

uint16_t VectorIntersectPlaneLine(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::VectorIntersectPlaneLine");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        // Two results per element: a negative count gives a result count the machine refuses.
        return static_cast<uint16_t>(2 * n);
    }
    S_VECTOR4* d = args.Vectors(1, n);
    const S_VECTOR4* p = d != nullptr ? args.Vectors(3, n) : nullptr;
    const S_VECTOR4* l0 = p != nullptr ? args.Vectors(5, n) : nullptr;
    const S_VECTOR4* l1 = l0 != nullptr ? args.Vectors(7, n) : nullptr;
    if (l1 == nullptr) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        const S_VECTOR4 plane = p[i];
        const S_VECTOR4 a = l0[i];
        const S_VECTOR4 e = l1[i];
        const S_VECTOR4 dir{e.x - a.x, e.y - a.y, e.z - a.z, 0.0f};
        const float den = (dir.y * plane.y + dir.x * plane.x) + dir.z * plane.z;
        if (den >= -kEpsilon && den <= kEpsilon) {
            context->PushBoolean(false);
            context->PushDecimal(den);
            continue;
        }
        const float t = -(((plane.x * a.x + plane.y * a.y) + plane.z * a.z) + plane.w) / den;
        d[i] = S_VECTOR4{a.x + t * dir.x, a.y + t * dir.y, a.z + t * dir.z, 1.0f};
        context->PushBoolean(true);
        context->PushDecimal(t);
    }
    return static_cast<uint16_t>(2 * n);
}

uint16_t VectorInterpolateLinear(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::VectorInterpolateLinear");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const float t = args.Decimal(7);
    return BinaryVectorLoop(args, [t](const S_VECTOR4& a, const S_VECTOR4& b) {
        const float u = 1.0f - t;
        return S_VECTOR4{u * a.x + t * b.x, u * a.y + t * b.y, u * a.z + t * b.z, u * a.w + t * b.w};
    });
}

uint16_t VectorInterpolateLinearXYZ(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::VectorInterpolateLinearXYZ");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const float t = args.Decimal(7);
    return BinaryVectorLoop(args, [t](const S_VECTOR4& a, const S_VECTOR4& b) {
        const float u = 1.0f - t;
        return S_VECTOR4{u * a.x + t * b.x, u * a.y + t * b.y, u * a.z + t * b.z, a.w};
    });
}

uint16_t VectorInterpolateSpherical(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::VectorInterpolateSpherical");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const float t = args.Decimal(7);
    return BinaryVectorLoop(args,
                            [t](const S_VECTOR4& a, const S_VECTOR4& b) { return Vector4Slerp(a, b, t); });
}

namespace {

// n, D, then four source arrays and the parameter t in slot 11: D[i] = the weighted sum of the four
// sources with the weights f(t) gives (one per source), summed in the order `order` lists the sources.
template <class F>
uint16_t CubicLoop(zop::CHostCallContext* context, const char* name, const int (&order)[4], F weights) {
    CHostCallArguments args(context, name);
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_VECTOR4* d = args.Vectors(1, n);
    const S_VECTOR4* p[4] = {};
    for (int k = 0; k < 4; ++k) {
        p[k] = d != nullptr ? args.Vectors(3 + 2 * k, n) : nullptr;
        if (p[k] == nullptr) {
            return CHostCallArguments::Failed();
        }
    }
    float w[4];
    weights(args.Decimal(11), w);
    for (int32_t i = 0; i < n; ++i) {
        const S_VECTOR4 a = p[order[0]][i], b = p[order[1]][i], c = p[order[2]][i], e = p[order[3]][i];
        S_VECTOR4 out;
        for (int j = 0; j < 4; ++j) {
            out[j] = ((w[order[0]] * a[j] + w[order[1]] * b[j]) + w[order[2]] * c[j]) + w[order[3]] * e[j];
        }
        d[i] = out;
    }
    return 0;
}

} // namespace

uint16_t VectorCatmullRom(zop::CHostCallContext* context) {
    static constexpr int kOrder[4] = {0, 1, 2, 3};
    return CubicLoop(context, "wexo::math::VectorCatmullRom", kOrder, [](float t, float* w) {
        const float c = t * t;
        const float k = c * t;
        w[1] = (1.5f * k - 2.5f * c) + 1.0f;
        w[0] = (c - 0.5f * k) - 0.5f * t;
        w[2] = (2.0f * c - 1.5f * k) + 0.5f * t;
        w[3] = 0.5f * k - 0.5f * c;
    });
}

uint16_t VectorHermite(zop::CHostCallContext* context) {
    // Sources in argument order P0, T0, P1, T1; the points are summed before the tangents.
    static constexpr int kOrder[4] = {0, 2, 1, 3};
    return CubicLoop(context, "wexo::math::VectorHermite", kOrder, [](float t, float* w) {
        const float c = t * t;
        const float k = c * t;
        const float h01 = 3.0f * c - 2.0f * k;
        w[0] = 1.0f - h01;
        w[2] = h01;
        w[1] = (k - 2.0f * c) + t;
        w[3] = k - c;
    });
}

} // namespace wexo::math
