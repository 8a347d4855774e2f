// Curve evaluation: segment search with its tie-break and the closed-form Bezier solve.
#include "engine/layout/animation_curve.h"

#include <cmath>

namespace qhgl::scl {

namespace {

constexpr double kEpsilon = 1.1920928955078125e-05;

double SignedCubeRoot(double v) {
    const double r = std::pow(std::fabs(v), 0.3333333333333333);
    return v < 0.0 ? -r : r;
}

bool InUnit(double r) {
    return r >= 0.0 && r <= 1.0;
}

// The smaller of two roots in [0, 1], the one in range, or 1 when neither is.
double PickRoot(double r1, double r2) {
    const bool in1 = InUnit(r1);
    const bool in2 = InUnit(r2);
    if (in1 && in2) {
        return r1 < r2 ? r1 : r2;
    }
    if (in1) {
        return r1;
    }
    if (in2) {
        return r2;
    }
    return 1.0;
}

} // namespace

bool CAnimationCurve::SolveSegment(const S_CURVE_KEY& k0, const S_CURVE_KEY& k1, double x, double* tOut,
                                   double* valueOut) {
    const double p0x = k0.frame;
    const double p0y = k0.outValue;
    const double p1x = static_cast<double>(k0.frame) + k0.outTangentX;
    const double p1y = static_cast<double>(k0.outValue) + k0.outTangentY;
    const double p2x = static_cast<double>(k1.frame) + k1.inTangentX;
    const double p2y = static_cast<double>(k1.inValue) + k1.inTangentY;
    const double p3x = k1.frame;
    const double p3y = k1.inValue;

    double t = 0.0;
    double value = 0.0;
    if (p0x >= x) {
        t = 0.0;
        value = p0y;
    } else if (x >= p3x) {
        t = 1.0;
        value = p3y;
    } else if (k0.kind == 1) {
        t = 0.0;
        value = p0y;
    } else if (k0.kind == 2) {
        t = (x - p0x) / (p3x - p0x);
        value = p0y * (1.0 - t) + p3y * t;
    } else if (k0.kind == 3) {
        const double a = p3x - 3.0 * p2x + 3.0 * p1x - p0x;
        const double b = 3.0 * p2x - 6.0 * p1x + 3.0 * p0x;
        const double c = 3.0 * p1x - 3.0 * p0x;
        const double d = p0x - x;
        if (std::fabs(a) <= kEpsilon && std::fabs(b) <= kEpsilon && std::fabs(c) <= kEpsilon) {
            t = 0.0;
        } else if (std::fabs(a) <= kEpsilon && std::fabs(b) <= kEpsilon) {
            t = -d / c;
        } else if (std::fabs(a) <= kEpsilon) {
            const double disc = c * c - 4.0 * b * d;
            if (disc < 0.0) {
                t = 0.0;
            } else {
                const double s = std::sqrt(disc);
                t = PickRoot((-c + s) / (2.0 * b), (-c - s) / (2.0 * b));
            }
        } else {
            const double delta = 18.0 * a * b * c * d - 4.0 * b * b * b * d + b * b * c * c -
                                 4.0 * a * c * c * c - 27.0 * a * a * d * d;
            const double delta1 = 2.0 * b * b * b - 9.0 * a * b * c + 27.0 * a * a * d;
            if (std::fabs(delta) <= kEpsilon) {
                const double p = SignedCubeRoot(-4.0 * delta1);
                t = PickRoot((2.0 * p - 2.0 * b) / (6.0 * a), (-p - 2.0 * b) / (6.0 * a));
            } else if (delta > kEpsilon) {
                const double bb = b / a;
                const double cc = c / a;
                const double dd = d / a;
                const double m = bb * bb / 3.0 - cc;
                t = 0.0;
                if (m > 0.0) {
                    const double r = 2.0 * std::sqrt(m / 3.0);
                    const double q = dd - bb * cc / 3.0 + 2.0 * bb * bb * bb / 27.0;
                    const double w = (-3.0 * q / m) / r;
                    if (w >= -1.0 && w <= 1.0) {
                        const double phi = std::acos(w) / 3.0;
                        const double roots[3] = {r * std::cos(phi) - bb / 3.0,
                                                 r * std::cos(phi + 2.0943951023931953) - bb / 3.0,
                                                 r * std::cos(phi + 4.1887902047863905) - bb / 3.0};
                        bool found = false;
                        for (double root : roots) {
                            if (InUnit(root) && (!found || root < t)) {
                                t = root;
                                found = true;
                            }
                        }
                    }
                }
            } else {
                const double s = std::sqrt(-3.0 * delta);
                const double u = SignedCubeRoot(4.0 * (3.0 * a * s - delta1));
                const double v = SignedCubeRoot(4.0 * (-delta1 - 3.0 * a * s));
                t = (u + v - 2.0 * b) / (6.0 * a);
            }
        }
        t = t >= 1.0 ? 1.0 : (t > 0.0 ? t : 0.0);
        const double it = 1.0 - t;
        value = it * it * it * p0y + 3.0 * t * it * it * p1y + 3.0 * t * t * it * p2y + t * t * t * p3y;
    } else {
        return false;
    }
    *tOut = t;
    *valueOut = value;
    return true;
}

double CAnimationCurve::Evaluate(double frame) const {
    const float f = static_cast<float>(frame);
    const float g = f < 0.0f ? 0.0f : (f < m_endFrame ? f : m_endFrame);
    double v = m_default;
    if (!m_keys.empty()) {
        size_t c = 0;
        while (c < m_keys.size() && !(static_cast<double>(m_keys[c].frame) > static_cast<double>(g))) {
            ++c;
        }
        if (c == 0) {
            v = m_keys.front().outValue;
        } else if (c == m_keys.size()) {
            v = m_keys.back().inValue;
        } else {
            double t = 0.0;
            if (!SolveSegment(m_keys[c - 1], m_keys[c], g, &t, &v)) {
                v = 0.0;
            }
        }
    }
    if (v >= m_maximum) {
        return m_maximum;
    }
    return v > m_minimum ? v : m_minimum;
}

void CAnimationCurve::ScaleValues(float factor) {
    auto scale = [factor](float& field) {
        if (std::fabs(field) > 1.1920929e-05f) {
            field *= factor;
        }
    };
    for (S_CURVE_KEY& key : m_keys) {
        scale(key.outValue);
        scale(key.inValue);
        scale(key.outTangentY);
        scale(key.inTangentY);
    }
}

} // namespace qhgl::scl
