// Bezier curves for scripts: fixed-degree curves from the first element of each control array, and
// constant-speed sampling of a curve of any degree with a rotation-minimising frame.
#include "engine/script/hostfunctions/math/math_call.h"
#include "engine/script/hostfunctions/math/math_host_functions.h"
#include "engine/script/hostfunctions/math/math_util.h"

#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"

#include <cmath>

namespace wexo::math {

using qhgl::S_MATRIX;
using qhgl::S_QUATERNION;
using qhgl::S_VECTOR4;

namespace {

float ClampUnit(float t) {
    if (t >= 1.0f) {
        return 1.0f;
    }
    return 0.0f > t ? 0.0f : t;
}

// n, dst V (1-2), t F (3-4), then `points` control arrays of which only element 0 is used.
template <int Points, class Curve> uint16_t FixedBezier(zop::CHostCallContext* context, Curve curve) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    S_VECTOR4* d = call.Vectors(1, n);
    const float* t = call.Decimals(3, n);
    S_VECTOR4 p[Points];
    for (int k = 0; k < Points; ++k) {
        const S_VECTOR4* point = call.Vectors(5 + 2 * k, n > 0 ? 1 : 0);
        if (point != nullptr && n > 0) {
            p[k] = *point;
        }
    }
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        d[i] = curve(p, t[i]);
    }
    return 0;
}

// The Bernstein-weighted position and the normalised derivative direction of the curve at t.
void CurvePoint(const S_VECTOR4* c, int64_t m, float t, S_VECTOR4* position, S_VECTOR4* tangent) {
    S_VECTOR4 p{0.0f, 0.0f, 0.0f, 0.0f};
    for (int64_t i = 0; i < m; ++i) {
        const float b = mathutil::BernsteinTerm(static_cast<uint32_t>(m - 1), static_cast<uint32_t>(i), t);
        for (int k = 0; k < 4; ++k) {
            p[k] += b * c[i][k];
        }
    }
    S_VECTOR4 g{0.0f, 0.0f, 0.0f, 0.0f};
    for (int64_t i = 0; i + 1 < m; ++i) {
        const float b = static_cast<float>(m - 1) *
                        mathutil::BernsteinTerm(static_cast<uint32_t>(m - 2), static_cast<uint32_t>(i), t);
        for (int k = 0; k < 3; ++k) {
            g[k] += b * (c[i + 1][k] - c[i][k]);
        }
    }
    const float length = std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z);
    *position = p;
    *tangent = S_VECTOR4{g.x / length, g.y / length, g.z / length, 0.0f};
}

// Samples the curve at the parameters into frames whose x axis follows the tangent, each turned by the
// shortest arc from the previous tangent; the frames must be visited in order.
void SampleFrames(const S_VECTOR4* c, int64_t m, const float* parameters, int64_t count,
                  const S_MATRIX& initial, S_MATRIX* out) {
    S_QUATERNION q;
    qhgl::QuaternionFromMatrix(&q, &initial);
    const S_VECTOR4& axis = initial.r[0];
    const float axisLength = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    S_VECTOR4 previous{axis.x / axisLength, axis.y / axisLength, axis.z / axisLength, 0.0f};
    for (int64_t j = 0; j < count; ++j) {
        S_VECTOR4 position, tangent;
        CurvePoint(c, m, ClampUnit(parameters[j]), &position, &tangent);
        S_QUATERNION turn;
        qhgl::QuaternionFromTwoVectors(&turn, &previous, &tangent);
        qhgl::QuaternionMultiply(&q, &turn, &q);
        qhgl::QuaternionNormalize(&q, &q);
        qhgl::MatrixFromQuaternionTranslation(&out[j], &q, &position);
        previous = tangent;
    }
}

} // namespace

uint16_t Bezier3(zop::CHostCallContext* context) {
    return FixedBezier<3>(context, [](const S_VECTOR4* p, float tRaw) {
        const float t = ClampUnit(tRaw), u = 1.0f - t;
        S_VECTOR4 out;
        for (int k = 0; k < 4; ++k) {
            out[k] = u * u * p[0][k] + 2.0f * t * u * p[1][k] + t * t * p[2][k];
        }
        return out;
    });
}

uint16_t Bezier3LikeCustomCurve(zop::CHostCallContext* context) {
    return FixedBezier<3>(context, [](const S_VECTOR4* p, float tRaw) {
        const float t = ClampUnit(tRaw), u = 1.0f - t;
        S_VECTOR4 out;
        for (int k = 0; k < 3; ++k) {
            out[k] = u * p[0][k] + 4.0f * t * u * (p[1][k] - (p[0][k] + p[2][k]) / 2.0f) + t * p[2][k];
        }
        out.w = u * p[0].w + 4.0f * t * u * p[1].w + t * p[2].w;
        return out;
    });
}

uint16_t Bezier5(zop::CHostCallContext* context) {
    return FixedBezier<5>(context, [](const S_VECTOR4* p, float tRaw) {
        const float t = ClampUnit(tRaw);
        if (t >= 1.0f) {
            return p[4];
        }
        if (t <= 0.0f) {
            return p[0];
        }
        const float u = 1.0f - t;
        const float w0 = std::pow(u, 4.0f), w1 = 4.0f * t * std::pow(u, 3.0f);
        const float w2 = 6.0f * std::pow(t, 2.0f) * std::pow(u, 2.0f), w3 = 4.0f * std::pow(t, 3.0f) * u;
        const float w4 = std::pow(t, 4.0f);
        S_VECTOR4 out;
        for (int k = 0; k < 4; ++k) {
            out[k] = w0 * p[0][k] + w1 * p[1][k] + w2 * p[2][k] + w3 * p[3][k] + w4 * p[4][k];
        }
        return out;
    });
}

uint16_t ConstantSpeedBezier(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    const int64_t m = call.Integer(7) > 0 ? call.Integer(7) : 0;
    S_VECTOR4* positions = call.Vectors(1, n);
    S_VECTOR4* orientations = call.Vectors(3, n);
    const float* parameters = call.Decimals(5, n);
    const S_VECTOR4* control = call.Vectors(8, m);
    const S_VECTOR4* initialOrientation = call.Vectors(10, 1);
    const float length = call.Decimal(14);
    const float weight = call.Decimal(15);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    if (n == 0) {
        return 0;
    }
    // A curve needs two control points for a tangent; the degree is bounded by the arena anyway.
    if (m < 2 || m > 0xFFFF) {
        return call.RaiseError("ConstantSpeedBezier: a curve needs 2 or more control points");
    }

    S_SCRIPT_CALL_ARENA* arena = call.Arena();
    const uint64_t usedAtEntry = arena->m_used;
    const int64_t k = n > 2 * m ? n : 2 * m;
    auto take = [arena](uint64_t bytes) { return arena->m_allocator->AllocateAligned(bytes, 16, nullptr); };
    auto* u = static_cast<float*>(take(static_cast<uint64_t>(k) * sizeof(float)));
    auto* frames = static_cast<S_MATRIX*>(take(static_cast<uint64_t>(k) * sizeof(S_MATRIX)));
    auto* distances = static_cast<float*>(take(static_cast<uint64_t>(k - 1) * sizeof(float)));
    auto* samples = static_cast<float*>(take(static_cast<uint64_t>(n) * sizeof(float)));
    const uint64_t usedAfterTemporaries = arena->m_used;
    auto release = [&] {
        if (arena->m_used == usedAfterTemporaries) {
            arena->m_used = usedAtEntry;
        }
    };
    if (u == nullptr || frames == nullptr || distances == nullptr || samples == nullptr) {
        release();
        return call.RaiseError("ConstantSpeedBezier: the call arena has no room for the samples");
    }

    for (int64_t i = 0; i < k; ++i) {
        u[i] = static_cast<float>(i) / static_cast<float>(k - 1);
    }
    SampleFrames(control, m, u, k, qhgl::MatrixIdentity(), frames);
    float total = 0.0f;
    for (int64_t i = 0; i + 1 < k; ++i) {
        const S_VECTOR4& a = frames[i].r[3];
        const S_VECTOR4& b = frames[i + 1].r[3];
        const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        distances[i] = std::sqrt(dx * dx + dy * dy + dz * dz);
        total += distances[i];
    }
    const float share = ClampUnit(length / total);
    for (int64_t j = 0; j < n; ++j) {
        const float target = parameters[j] * total * ((1.0f - weight) + weight * share);
        // A target beyond the sampled length lies at the end of the curve.
        samples[j] = 1.0f;
        float accumulated = 0.0f;
        for (int64_t i = 0; i + 1 < k; ++i) {
            if (accumulated + distances[i] >= target) {
                const float fraction = distances[i] > 0.0f ? (target - accumulated) / distances[i] : 0.0f;
                samples[j] = (static_cast<float>(i) + fraction) / static_cast<float>(k - 1);
                break;
            }
            accumulated += distances[i];
        }
    }
    S_MATRIX initial;
    qhgl::MatrixFromQuaternion(&initial, &initialOrientation[0]);
    SampleFrames(control, m, samples, n, initial, frames);
    for (int64_t j = 0; j < n; ++j) {
        const S_VECTOR4& t = frames[j].r[3];
        positions[j] = S_VECTOR4{t.x, t.y, t.z, 1.0f};
        qhgl::QuaternionFromMatrix(&orientations[j], &frames[j]);
    }
    release();
    return 0;
}

} // namespace wexo::math
