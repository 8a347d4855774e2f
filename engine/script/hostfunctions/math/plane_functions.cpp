// Plane host functions for scripts: planes from a point and a normal or from three points, signed
// evaluation of points and normalisation. A plane (a, b, c, d) holds a x + b y + c z + d = 0.
#include "engine/script/hostfunctions/math/math_call.h"
#include "engine/script/hostfunctions/math/math_host_functions.h"

#include <cmath>

namespace wexo::math {

using qhgl::S_VECTOR4;

namespace {

float Dot3(const S_VECTOR4& a, const S_VECTOR4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// n, dst V (1-2), then `sources` vector arrays.
template <int Sources, class F> uint16_t PlaneElementwise(zop::CHostCallContext* context, F f) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    S_VECTOR4* d = call.Vectors(1, n);
    const S_VECTOR4* s[Sources];
    for (int k = 0; k < Sources; ++k) {
        s[k] = call.Vectors(3 + 2 * k, n);
    }
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        S_VECTOR4 in[Sources];
        for (int k = 0; k < Sources; ++k) {
            in[k] = s[k][i];
        }
        d[i] = f(in);
    }
    return 0;
}

} // namespace

uint16_t PlaneCreateByPointAndNormal(zop::CHostCallContext* context) {
    return PlaneElementwise<2>(context, [](const S_VECTOR4* in) {
        const S_VECTOR4 p = in[0], n = in[1];
        return S_VECTOR4{n.x, n.y, n.z, -(n.x * p.x + n.y * p.y + n.z * p.z)};
    });
}

uint16_t PlaneCreateByPoints(zop::CHostCallContext* context) {
    return PlaneElementwise<3>(context, [](const S_VECTOR4* in) {
        const S_VECTOR4 p0 = in[0], p1 = in[1], p2 = in[2];
        const S_VECTOR4 u{p0.x - p1.x, p0.y - p1.y, p0.z - p1.z, 0.0f};
        const S_VECTOR4 v{p0.x - p2.x, p0.y - p2.y, p0.z - p2.z, 0.0f};
        S_VECTOR4 normal{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x, 0.0f};
        const float length = std::sqrt(Dot3(normal, normal));
        // Points on one line give a zero normal rather than a division by zero.
        if (length > 0.0f) {
            normal = {normal.x / length, normal.y / length, normal.z / length, 0.0f};
        } else {
            normal = {0.0f, 0.0f, 0.0f, 0.0f};
        }
        return S_VECTOR4{normal.x, normal.y, normal.z, -Dot3(normal, p0)};
    });
}

uint16_t PlaneDot(zop::CHostCallContext* context) {
    CMathCall call(context);
    const int64_t n = call.FetchPerElementLoop();
    if (n < 0) {
        return CMathCall::Failed();
    }
    const S_VECTOR4* planes = call.Vectors(1, n);
    const S_VECTOR4* points = call.Vectors(3, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        const S_VECTOR4 a = planes[i], p = points[i];
        call.PushDecimal(a.x * p.x + a.y * p.y + a.z * p.z + a.w * p.w);
    }
    return static_cast<uint16_t>(call.Count());
}

uint16_t PlaneNormalize(zop::CHostCallContext* context) {
    return PlaneElementwise<1>(context, [](const S_VECTOR4* in) {
        const S_VECTOR4 p = in[0];
        const float length = std::sqrt(Dot3(p, p));
        return S_VECTOR4{p.x / length, p.y / length, p.z / length, p.w / length};
    });
}

} // namespace wexo::math
