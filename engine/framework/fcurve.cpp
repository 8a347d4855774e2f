// Function-curve evaluation.
#include "engine/framework/fcurve.h"

#include <cmath>

namespace wexo {

namespace {
constexpr double kZero = 0.0000119209;
constexpr double kPi = 3.14159265358979323846;

bool IsZero(double v) {
    return std::fabs(v) <= kZero;
}

double Clamp01(double s) {
    return s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s);
}

// Keeps the smallest root inside [0, 1]; remembers some root for clamping when none lies inside.
struct S_ROOTS {
    double best = 2.0;
    bool any = false;
    double fallback = 0.0;
    void Add(double s) {
        if (!any) {
            fallback = s;
            any = true;
        }
        if (s >= -1e-12 && s <= 1.0 + 1e-12 && s < best) {
            best = s;
        }
    }
    double Result() const { return best <= 1.0 + 1e-12 ? Clamp01(best) : Clamp01(fallback); }
};
} // namespace

double SolveCurveParameter(double a, double b, double c, double d) {
    S_ROOTS roots;
    if (IsZero(a)) {
        if (IsZero(b)) {
            if (!IsZero(c)) {
                roots.Add(-d / c);
            }
        } else {
            const double disc = c * c - 4.0 * b * d;
            if (disc >= 0.0) {
                const double r = std::sqrt(disc);
                roots.Add((-c - r) / (2.0 * b));
                roots.Add((-c + r) / (2.0 * b));
            }
        }
        return roots.Result();
    }
    // Depressed cubic t^3 + p t + q with s = t - B/3.
    const double B = b / a;
    const double C = c / a;
    const double D = d / a;
    const double p = C - B * B / 3.0;
    const double q = 2.0 * B * B * B / 27.0 - B * C / 3.0 + D;
    const double shift = -B / 3.0;
    const double disc = q * q / 4.0 + p * p * p / 27.0;
    if (disc > 0.0) {
        const double r = std::sqrt(disc);
        roots.Add(std::cbrt(-q / 2.0 + r) + std::cbrt(-q / 2.0 - r) + shift);
    } else if (p == 0.0) {
        roots.Add(shift);
    } else {
        const double m = 2.0 * std::sqrt(-p / 3.0);
        double arg = 3.0 * q / (p * m);
        arg = arg < -1.0 ? -1.0 : (arg > 1.0 ? 1.0 : arg);
        const double theta = std::acos(arg) / 3.0;
        for (int k = 0; k < 3; ++k) {
            roots.Add(m * std::cos(theta - 2.0 * kPi * k / 3.0) + shift);
        }
    }
    return roots.Result();
}

double EvaluateFCurveObject(const S_FCURVE_BLOCK* block, double time) {
    if (block == nullptr) {
        return 0.0;
    }
    block->lock.LockRead(nullptr);
    double value;
    const std::int32_t count = block->count;
    if (count <= 0 || block->keys == nullptr) {
        value = block->valueWithoutKeys;
    } else {
        const S_FCURVE_KEY* keys = block->keys;
        auto keyTime = [&](std::int32_t k) {
            return block->keyTimes != nullptr ? block->keyTimes[k] : keys[k].time;
        };
        std::int32_t i = 0;
        while (i < count && !(keyTime(i) > time)) {
            ++i;
        }
        if (i == 0) {
            value = keys[0].leaving;
        } else if (i == count) {
            value = keys[count - 1].arriving;
        } else {
            const S_FCURVE_KEY& k0 = keys[i - 1];
            const S_FCURVE_KEY& k1 = keys[i];
            const double t0 = keyTime(i - 1);
            const double t1 = keyTime(i);
            if (time <= t0) {
                value = k0.leaving;
            } else if (time >= t1) {
                value = k1.arriving;
            } else if (k0.kind == E_FCURVE_SEGMENT_STEP) {
                value = k0.leaving;
            } else if (k0.kind == E_FCURVE_SEGMENT_LINEAR) {
                const double u = (time - t0) / (t1 - t0);
                value = (1.0 - u) * k0.leaving + u * k1.arriving;
            } else if (k0.kind == E_FCURVE_SEGMENT_BEZIER) {
                const double p0 = t0;
                const double p1 = t0 + k0.outTime;
                const double p2 = t1 + k1.inTime;
                const double p3 = t1;
                const double s =
                    SolveCurveParameter(-p0 + 3.0 * p1 - 3.0 * p2 + p3, 3.0 * p0 - 6.0 * p1 + 3.0 * p2,
                                        -3.0 * p0 + 3.0 * p1, p0 - time);
                const double v0 = k0.leaving;
                const double v1 = k0.leaving + k0.outValue;
                const double v2 = k1.arriving + k1.inValue;
                const double v3 = k1.arriving;
                const double r = 1.0 - s;
                value = r * r * r * v0 + 3.0 * r * r * s * v1 + 3.0 * r * s * s * v2 + s * s * s * v3;
            } else {
                value = 0.0;
            }
        }
    }
    block->lock.UnlockRead();
    if (value >= block->maximum) {
        return block->maximum;
    }
    return value > block->minimum ? value : block->minimum;
}

} // namespace wexo
