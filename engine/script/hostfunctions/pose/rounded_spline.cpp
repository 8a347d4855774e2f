// Host functions that sample rounded non-uniform splines.
#include "engine/script/hostfunctions/pose/rounded_spline.h"

#include "engine/script/host/host_call_arguments.h"
#include "engine/script/host/script_call_arena.h"
#include "engine/script/hostfunctions/pose/rig_math.h"
#include "engine/script/vm/host_call_context.h"

#include <cmath>

namespace wexo::math {

using namespace wexo::pose::detail;

namespace {

// The Hermite basis: position = (u³, u², u, 1) · H · (P0, P1, T0, T1).
constexpr S_MATRIX kHermite{{{2.0f, -2.0f, 1.0f, 1.0f},
                             {-3.0f, 3.0f, -2.0f, -1.0f},
                             {0.0f, 0.0f, 1.0f, 0.0f},
                             {1.0f, 0.0f, 0.0f, 0.0f}}};

float ClampParameter(float t) {
    return t >= 1.0f ? 1.0f : (t > 0.0f ? t : 0.0f);
}

S_VECTOR4 Normalized(const S_VECTOR4& v) {
    const float length = Length3(v);
    return S_VECTOR4{v.x / length, v.y / length, v.z / length, 0.0f};
}

enum E_SPLINE { PLAIN, WITH_ROTATION, LENGTH_CONSTRAINT };

uint16_t SampleSpline(zop::CHostCallContext* context, const char* name, E_SPLINE kind) {
    CHostCallArguments args(context, name);
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const bool rotating = kind != PLAIN;
    const int32_t n = args.Integer(0);
    const int32_t m = args.Integer(rotating ? 7 : 5);
    // Limit and weight stay 0 unless given as decimals.
    const float limit = kind == LENGTH_CONSTRAINT ? args.Decimal(14) : 0.0f;
    const float beta = kind == LENGTH_CONSTRAINT ? args.Decimal(15) : 0.0f;
    if (m < 3) {
        return args.Fail("a spline needs at least three control points");
    }
    const int32_t count = n > 0 ? n : 0;
    S_VECTOR4* positions = args.Vectors(1, count);
    S_VECTOR4* orientations = nullptr;
    if (positions != nullptr && rotating) {
        orientations = args.Vectors(3, count);
    }
    const float* parameters =
        (rotating ? orientations : positions) != nullptr ? args.Decimals(rotating ? 5 : 3, count) : nullptr;
    const S_VECTOR4* points = parameters != nullptr ? args.Vectors(rotating ? 8 : 6, m) : nullptr;
    const S_VECTOR4* start = points != nullptr && rotating ? args.Vectors(10, 1) : nullptr;
    if (points == nullptr || (rotating && start == nullptr)) {
        return CHostCallArguments::Failed();
    }

    // Segment lengths and velocities, taken from the call arena for this call.
    S_SCRIPT_CALL_ARENA* arena = args.Arena();
    const uint64_t before = arena->m_used;
    auto* lengths = static_cast<float*>(
        arena->m_allocator->AllocateAligned(static_cast<uint64_t>(m - 1) * sizeof(float), 16, nullptr));
    auto* velocities = lengths != nullptr ? static_cast<S_VECTOR4*>(arena->m_allocator->AllocateAligned(
                                                static_cast<uint64_t>(m) * sizeof(S_VECTOR4), 16, nullptr))
                                          : nullptr;
    const uint64_t after = arena->m_used;
    auto release = [&]() {
        if (arena->m_used == after) {
            arena->m_used = before;
        }
    };
    if (velocities == nullptr) {
        release();
        return args.Fail("the call arena cannot hold the spline tables");
    }

    float total = 0.0f;
    for (int32_t i = 0; i + 1 < m; ++i) {
        lengths[i] = Length3(Sub3(points[i + 1], points[i]));
        total += lengths[i];
    }
    for (int32_t i = 1; i + 1 < m; ++i) {
        const S_VECTOR4 a = Normalized(Sub3(points[i + 1], points[i]));
        const S_VECTOR4 b = Normalized(Sub3(points[i - 1], points[i]));
        velocities[i] = Normalized(Sub3(a, b));
        velocities[i].w = points[i + 1].w - points[i - 1].w;
    }
    auto endVelocity = [&](int32_t from, int32_t to, int32_t segment, int32_t neighbour) {
        const float k = 3.0f / lengths[segment];
        const S_VECTOR4 chord = Sub3(points[to], points[from]);
        const S_VECTOR4& v = velocities[neighbour];
        return S_VECTOR4{(chord.x * k - v.x) * 0.5f, (chord.y * k - v.y) * 0.5f, (chord.z * k - v.z) * 0.5f,
                         (points[to].w - points[from].w) - v.w};
    };
    velocities[0] = endVelocity(0, 1, 0, 1);
    velocities[m - 1] = endVelocity(m - 2, m - 1, m - 2, m - 2);

    float covered = 1.0f;
    if (kind == LENGTH_CONSTRAINT) {
        const float c = ClampParameter(limit / total);
        covered = c * beta + (1.0f - beta);
    }
    const S_QUATERNION q0 = rotating ? *start : S_QUATERNION{0.0f, 0.0f, 0.0f, 1.0f};
    for (int32_t j = 0; j < n; ++j) {
        const float t = ClampParameter(parameters[j]);
        const float s = kind == LENGTH_CONSTRAINT ? covered * total * t : t * total;
        // The first segment whose end length passes s; the rotation variants also take a segment that
        // ends exactly at s, but never one of zero length.
        int32_t segment = -1;
        float end = 0.0f;
        for (int32_t i = 0; i + 1 < m; ++i) {
            end += lengths[i];
            if (rotating ? (end >= s && lengths[i] > 0.0f) : end > s) {
                segment = i;
                break;
            }
        }
        S_QUATERNION q = q0;
        const int32_t passed = segment >= 0 ? segment : m - 1;
        if (rotating) {
            for (int32_t i = 0; i < passed; ++i) {
                const S_VECTOR4 x = MFromQ(q).r[0];
                const S_VECTOR4 target = i + 1 == m - 1 ? Normalized(velocities[i + 1]) : velocities[i + 1];
                S_QUATERNION turn;
                qhgl::QuaternionFromTwoVectors(&turn, &x, &target);
                q = QMul(turn, q);
            }
        }
        if (segment < 0) {
            positions[j] = points[m - 1];
            if (rotating) {
                orientations[j] = q;
            }
            continue;
        }
        const float d = lengths[segment];
        const float u = (s - (end - d)) / d;
        const S_VECTOR4& v0 = velocities[segment];
        const S_VECTOR4& v1 = velocities[segment + 1];
        const S_MATRIX g{{points[segment], points[segment + 1], S_VECTOR4{d * v0.x, d * v0.y, d * v0.z, v0.w},
                          S_VECTOR4{d * v1.x, d * v1.y, d * v1.z, v1.w}}};
        const S_MATRIX r = Mul(kHermite, g);
        const float u2 = u * u;
        const float u3 = u2 * u;
        S_VECTOR4 position;
        for (int lane = 0; lane < 4; ++lane) {
            position[lane] = ((u3 * r.r[0][lane] + u2 * r.r[1][lane]) + u * r.r[2][lane]) + r.r[3][lane];
        }
        positions[j] = position;
        if (rotating) {
            S_VECTOR4 direction;
            for (int lane = 0; lane < 3; ++lane) {
                direction[lane] = (3.0f * u2 * r.r[0][lane] + 2.0f * u * r.r[1][lane]) + r.r[2][lane];
            }
            direction.w = 0.0f;
            const S_VECTOR4 x = MFromQ(q).r[0];
            const S_VECTOR4 target = Normalized(direction);
            S_QUATERNION turn;
            qhgl::QuaternionFromTwoVectors(&turn, &x, &target);
            orientations[j] = QMul(turn, q);
        }
    }
    release();
    return 0;
}

} // namespace

uint16_t RoundedNonuniformSpline(zop::CHostCallContext* context) {
    return SampleSpline(context, "wexo::math::RoundedNonuniformSpline", PLAIN);
}

uint16_t RoundedNonuniformSplineWithRotation(zop::CHostCallContext* context) {
    return SampleSpline(context, "wexo::math::RoundedNonuniformSplineWithRotation", WITH_ROTATION);
}

uint16_t RoundedNonuniformSplineLengthConstraintWithRotation(zop::CHostCallContext* context) {
    return SampleSpline(context, "wexo::math::RoundedNonuniformSplineLengthConstraintWithRotation",
                        LENGTH_CONSTRAINT);
}

} // namespace wexo::math
