// Host functions that place or reshape bone matrices.
#include "engine/script/hostfunctions/pose/bone_placement.h"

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

float Smaller(float limit, float value) {
    return limit < value ? limit : value;
}

} // namespace

uint16_t MatrixAlignAlong2Bones(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::MatrixAlignAlong2Bones");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const float joint = args.Decimal(9), end = args.Decimal(10), length1 = args.Decimal(11),
                length2 = args.Decimal(12);
    const int32_t n = args.Integer(0);
    if (n <= 0 || joint < 0.0f || joint >= end) {
        return 0;
    }
    S_MATRIX* out = args.Matrices(1, n);
    const S_MATRIX* m1 = out != nullptr ? args.Matrices(3, 1) : nullptr;
    const S_MATRIX* m2 = m1 != nullptr ? args.Matrices(5, 1) : nullptr;
    const float* positions = m2 != nullptr ? args.Decimals(7, n) : nullptr;
    if (positions == nullptr) {
        return CHostCallArguments::Failed();
    }
    const S_MATRIX first = *m1, second = *m2;
    const S_MATRIX tip1 = Mul(Translation(S_VECTOR4{length1, 0.0f, 0.0f, 0.0f}), first);
    const S_MATRIX tip2 = Mul(Translation(S_VECTOR4{length2, 0.0f, 0.0f, 0.0f}), second);
    const float endCeil = std::ceil(end);
    const float jointCeil = std::ceil(joint);
    for (int32_t i = 0; i < n; ++i) {
        const float d = positions[i];
        const float dCeil = std::ceil(d);
        if (dCeil < 0.0f || dCeil > endCeil) {
            break; // this element and all later ones stay as they are
        }
        const bool onFirst = d < joint;
        const S_MATRIX& m = onFirst ? first : second;
        const S_MATRIX& a = onFirst ? tip1 : tip2;
        const float u = onFirst ? d / joint : (d - joint) / (end - joint);
        S_MATRIX placed;
        for (int r = 0; r < 4; ++r) {
            const S_VECTOR4& mr = m.r[r];
            const S_VECTOR4& ar = a.r[r];
            placed.r[r] = S_VECTOR4{mr.x * (1.0f - u) + ar.x * u, mr.y * (1.0f - u) + ar.y * u,
                                    mr.z * (1.0f - u) + ar.z * u, mr.w};
        }
        if (dCeil == jointCeil) {
            // The joint element takes the rotation halfway between the two bones.
            const S_QUATERNION q = Normalize4(Slerp(QFromM(first), QFromM(second), 0.5f));
            placed = MFromSQT(RowLengths(placed), q, placed.r[3]);
        }
        qhgl::RotateMatrixX(&out[i], &placed, 1.5707964f);
    }
    return 0;
}

uint16_t MatrixAlignOnPlane(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::MatrixAlignOnPlane");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_MATRIX* out = args.Matrices(1, n);
    const S_VECTOR4* origins = out != nullptr ? args.Vectors(3, n) : nullptr;
    const S_VECTOR4* targets = origins != nullptr ? args.Vectors(5, n) : nullptr;
    const S_VECTOR4* p0 = targets != nullptr ? args.Vectors(7, 1) : nullptr;
    const S_VECTOR4* p1 = p0 != nullptr ? args.Vectors(9, 1) : nullptr;
    const S_VECTOR4* p2 = p1 != nullptr ? args.Vectors(11, 1) : nullptr;
    if (p2 == nullptr) {
        return CHostCallArguments::Failed();
    }
    const S_VECTOR4 normal = NormalizeUnguarded(Cross(Sub3(*p2, *p0), Sub3(*p1, *p0)));
    for (int32_t i = 0; i < n; ++i) {
        const S_VECTOR4 origin = origins[i];
        const S_VECTOR4 a = NormalizeUnguarded(Sub3(targets[i], origin));
        const S_VECTOR4 side = NormalizeUnguarded(Cross(a, normal));
        out[i] = S_MATRIX{{a, normal, side, S_VECTOR4{origin.x, origin.y, origin.z, 1.0f}}};
    }
    return 0;
}

uint16_t MatrixConvertAxis(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::MatrixConvertAxis");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const int32_t selectors[3] = {args.Integer(5), args.Integer(6), args.Integer(7)};
    const int32_t n = args.Integer(0);
    for (int32_t s : selectors) {
        if (static_cast<uint32_t>(s) > 5) {
            return 0; // an unknown selector writes nothing
        }
    }
    if (n <= 0) {
        return 0;
    }
    S_MATRIX* out = args.Matrices(1, n);
    const S_MATRIX* source = out != nullptr ? args.Matrices(3, n) : nullptr;
    if (source == nullptr) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        const S_MATRIX s = source[i];
        S_MATRIX converted;
        for (int j = 0; j < 3; ++j) {
            const S_VECTOR4& row = s.r[selectors[j] % 3];
            converted.r[j] = selectors[j] >= 3 ? S_VECTOR4{-row.x, -row.y, -row.z, 0.0f}
                                               : S_VECTOR4{row.x, row.y, row.z, 0.0f};
        }
        converted.r[3] = S_VECTOR4{s.r[3].x, s.r[3].y, s.r[3].z, 1.0f};
        out[i] = converted;
    }
    return 0;
}

uint16_t MatrixGraduallyScaleByDistance(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::MatrixGraduallyScaleByDistance");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const float factor = args.Decimal(9);
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_VECTOR4* out = args.Vectors(1, n);
    const S_MATRIX* q = out != nullptr ? args.Matrices(3, n) : nullptr;
    const S_MATRIX* m1 = q != nullptr ? args.Matrices(5, 1) : nullptr;
    const S_MATRIX* m2 = m1 != nullptr ? args.Matrices(7, 1) : nullptr;
    if (m2 == nullptr) {
        return CHostCallArguments::Failed();
    }
    // Each reference pulls within a radius of factor times the x of its rotation axis.
    const S_MATRIX* references[2] = {m1, m2};
    S_VECTOR4 scales[2], positions[2];
    float radii[2];
    for (int r = 0; r < 2; ++r) {
        scales[r] = RowLengths(*references[r]);
        positions[r] = references[r]->r[3];
        radii[r] = std::fabs(QuaternionToAxisAngle(QFromM(*references[r])).x) * factor;
    }
    for (int32_t i = 0; i < n; ++i) {
        const S_MATRIX matrix = q[i];
        const S_VECTOR4 s = RowLengths(matrix);
        S_VECTOR4 result{s.x, s.y, s.z, 1.0f};
        for (int r = 0; r < 2; ++r) {
            const float rho = radii[r];
            const float d = Length3(Sub3(matrix.r[3], positions[r]));
            if (rho > d && (rho < -kEpsilon || rho > kEpsilon)) {
                const float pull = rho - d;
                result.x += (scales[r].x - s.x) * pull / rho;
                result.y += (scales[r].y - s.y) * pull / rho;
                result.z += (scales[r].z - s.z) * pull / rho;
            }
        }
        out[i] = result;
    }
    return 0;
}

namespace {

// The offset of one axis: in use and negated by two flag bits, growing with the amount up to a limit.
float AxisOffset(int32_t flags, int32_t useBit, int32_t negateBit, float limit, float grown) {
    if ((flags & useBit) == 0) {
        return 0.0f;
    }
    const float offset = Smaller(limit, grown);
    return (flags & negateBit) != 0 ? -offset : offset;
}

// out[i] = T(o_i) · S[i] turned half a turn about its own X axis, with o_i = (offset + V[i]) · k.
uint16_t TranslateAlongAxes(CHostCallArguments& args, const float (&offset)[3], float k) {
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_MATRIX* out = args.Matrices(1, n);
    const S_MATRIX* source = out != nullptr ? args.Matrices(3, n) : nullptr;
    const S_VECTOR4* v = source != nullptr ? args.Vectors(5, n) : nullptr;
    if (v == nullptr) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        S_MATRIX s = source[i];
        const S_VECTOR4 vi = v[i];
        const S_VECTOR4 o{(offset[0] + vi.x) * k, (offset[1] + vi.y) * k, (offset[2] + vi.z) * k, 0.0f};
        for (int r = 1; r < 3; ++r) {
            s.r[r].x = -s.r[r].x;
            s.r[r].y = -s.r[r].y;
            s.r[r].z = -s.r[r].z;
        }
        out[i] = Mul(Translation(o), s);
    }
    return 0;
}

} // namespace

uint16_t MatrixLocalTranslateFromRotation(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::MatrixLocalTranslateFromRotation");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const float e = args.Decimal(7);
    const float g = args.Decimal(8);
    const float amount = e > 0.0f ? e : 0.0f;
    const int32_t flags = args.Integer(15);
    const float offset[3] = {AxisOffset(flags, 1, 2, args.Decimal(12), amount * args.Decimal(9) / 7.0f),
                             AxisOffset(flags, 4, 8, args.Decimal(13), amount * args.Decimal(10) / 7.0f),
                             AxisOffset(flags, 16, 32, args.Decimal(14), amount * args.Decimal(11) / 7.0f)};
    return TranslateAlongAxes(args, offset, g / 43.5f);
}

uint16_t MatrixLocalTranslateFromRotation2(zop::CHostCallContext* context) {
    CHostCallArguments args(context, "wexo::math::MatrixLocalTranslateFromRotation2");
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const float e = args.Decimal(7);
    const float amount = e > 0.0f ? e : 0.0f;
    const int32_t flags = args.Integer(14);
    const float offset[3] = {AxisOffset(flags, 1, 2, args.Decimal(11), amount / args.Decimal(8)),
                             AxisOffset(flags, 4, 8, args.Decimal(12), amount / args.Decimal(9)),
                             AxisOffset(flags, 16, 32, args.Decimal(13), amount / args.Decimal(10))};
    return TranslateAlongAxes(args, offset, 1.0f);
}

} // namespace wexo::math
