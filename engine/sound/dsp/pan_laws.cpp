// The pan laws, all built from one sine-cosine pair: g-(p) = sin((1 - p) pi/4) and g+(p) = sin((1 + p) pi/4)
// with the angle clamped to [0, pi/2], so g-^2 + g+^2 = 1 on [-1, 1].
#include "engine/sound/dsp/pan_laws.h"

#include <algorithm>
#include <cmath>

namespace qhgl {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kQuarterPi = kPi / 4.0f;
constexpr float kHalfPi = kPi / 2.0f;

float Clamp(float value, float low, float high) {
    return std::min(std::max(value, low), high);
}
float NonNegative(float value) {
    return value < 0.0f ? 0.0f : value;
}

float GMinus(float p) {
    return std::sin(Clamp((1.0f - p) * kQuarterPi, 0.0f, kHalfPi));
}
float GPlus(float p) {
    return std::sin(Clamp((1.0f + p) * kQuarterPi, 0.0f, kHalfPi));
}

bool AnyNaN(float a, float b = 0.0f, float c = 0.0f, float d = 0.0f) {
    return std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d);
}

void Zero(float* out, int count) {
    std::fill(out, out + count, 0.0f);
}

// Left and right weights with or without spread, and their combined power P.
struct Weights {
    float left;
    float right;
    float power;
};

Weights SideWeights(float x, float w) {
    Weights weights;
    if (w > 0.0f) {
        const float hi = std::min(1.0f, (1.0f + w) * x + w);
        const float lo = std::max(-1.0f, (1.0f + w) * x - w);
        weights.left = GMinus(hi);
        weights.right = GPlus(lo);
    } else {
        weights.left = GMinus(x);
        weights.right = GPlus(x);
    }
    weights.power = std::sqrt(weights.left * weights.left + weights.right * weights.right);
    return weights;
}

// Front gains of the three-speaker front for a front weight f (the depth weight, or the diagonal value
// of a side sector). k scales the side shares, m the centre share of the crossfade.
struct Front {
    float left;
    float right;
    float centre;
};

Front FrontGains(float x, float t, float f, const Weights& lr, float k, float m) {
    if (t <= 0.0f) {
        return {f * lr.left, f * lr.right, 0.0f};
    }
    if (t < 1.0f) {
        const float ct = GMinus(2.0f * t - 1.0f);
        const float st = GPlus(2.0f * t - 1.0f);
        if (x > 0.0f) {
            const float cr = GMinus(2.0f * x - 1.0f);
            const float sr = GPlus(2.0f * x - 1.0f);
            const float a = st * f * sr * k;
            const float b = ct * f * lr.right;
            return {ct * f * lr.left, std::sqrt(a * a + b * b), st * f * cr * m};
        }
        const float sl = GMinus(2.0f * x + 1.0f);
        const float cl = GPlus(2.0f * x + 1.0f);
        const float a = st * f * sl * k;
        const float b = ct * f * lr.left;
        return {std::sqrt(a * a + b * b), ct * f * lr.right, st * f * cl * m};
    }
    if (x > 0.0f) {
        const float a = Clamp(x * kHalfPi, 0.0f, kHalfPi);
        return {0.0f, std::sin(a) * f * k, std::cos(a) * f * k};
    }
    const float a = Clamp((x + 1.0f) * kHalfPi, 0.0f, kHalfPi);
    return {std::cos(a) * f * k, 0.0f, std::sin(a) * f * k};
}

void Law51(float* out, float x, float y, float t, const Weights& lr, float k, float m) {
    const float fy = GMinus(y);
    const float by = GPlus(y);
    const Front front = FrontGains(x, t, fy, lr, k, m);
    out[0] = NonNegative(front.left);
    out[1] = NonNegative(front.right);
    out[2] = NonNegative(front.centre);
    out[3] = 0.0f;
    out[4] = NonNegative(by * lr.left);
    out[5] = NonNegative(by * lr.right);
}

void Law51Spread(float* out, float x, float y, float t, float w) {
    const Weights lr = SideWeights(x, w);
    const bool crossfade = t > 0.0f && t < 1.0f;
    const float m = w > 0.0f ? std::max(0.0f, 1.0f - w) : 1.0f;
    Law51(out, x, y, t, lr, crossfade ? 1.0f : lr.power, crossfade ? m : lr.power);
}

// The 7.1 law; spread selects the spread form (k = m = P and the spread weights on the diagonal).
void Law71(float* out, float x, float y, float t, float w, bool spread) {
    const Weights lr = SideWeights(x, spread ? w : 0.0f);
    const float k = spread ? lr.power : 1.0f;
    const float fy = GMinus(y);
    const float by = GPlus(y);
    const Front front = FrontGains(x, t, fy, lr, k, k);
    float fl = NonNegative(front.left);
    float fr = NonNegative(front.right);
    const float c = NonNegative(front.centre);
    float bl = NonNegative(by * lr.left);
    float br = NonNegative(by * lr.right);
    float sl = 0.0f;
    float sr = 0.0f;
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    if (ay < ax) {
        const bool right = x > 0.0f;
        const float kSide = std::sqrt(2.0f) * std::cos((ax - ay) * kQuarterPi + kQuarterPi);
        const bool crossfade = t > 0.0f && t < 1.0f;
        float d = GMinus(ax);
        if (spread && crossfade) {
            d = right ? lr.left : lr.right;
        }
        const float sideWeight = right ? lr.right : lr.left;
        // The far corner takes the gain it has on the diagonal point at the same x.
        const float farBack = NonNegative(d * sideWeight);
        float farFront;
        if (t <= 0.0f) {
            farFront = d * sideWeight;
        } else if (t >= 1.0f) {
            const float a = Clamp(right ? x * kHalfPi : (x + 1.0f) * kHalfPi, 0.0f, kHalfPi);
            farFront = d * (right ? std::sin(a) : std::cos(a)) * k;
        } else {
            const float ct = GMinus(2.0f * t - 1.0f);
            const float st = GPlus(2.0f * t - 1.0f);
            const float share = right ? GPlus(2.0f * x - 1.0f) : GMinus(2.0f * x + 1.0f);
            const float a = st * d * share * k;
            const float b = ct * d * sideWeight;
            farFront = std::sqrt(a * a + b * b);
        }
        farFront = NonNegative(farFront);
        float& nearFront = right ? fr : fl;
        float& nearBack = right ? br : bl;
        float near;
        float far;
        if (y < 0.0f) {
            nearFront *= kSide; // passed on as computed, even when rounding makes it negative
            nearBack = farBack;
            near = nearFront;
            far = farBack;
        } else {
            nearBack *= kSide;
            nearFront = farFront;
            near = nearBack;
            far = farFront;
        }
        float rest;
        if (t <= 0.0f) {
            rest = sideWeight * sideWeight - near * near - far * far;
        } else {
            const float q = spread ? lr.left * lr.left + lr.right * lr.right : 1.0f;
            rest = q - (fl * fl + fr * fr + c * c + bl * bl + br * br);
        }
        (right ? sr : sl) = rest > 0.0f ? std::sqrt(rest) : 0.0f;
    }
    out[0] = fl;
    out[1] = fr;
    out[2] = c;
    out[3] = 0.0f;
    out[4] = sl;
    out[5] = sr;
    out[6] = bl;
    out[7] = br;
}

} // namespace

void PanStereo(float* out, float x) {
    if (AnyNaN(x)) {
        return Zero(out, 2);
    }
    out[0] = NonNegative(std::cos((x + 1.0f) * kQuarterPi));
    out[1] = std::sin((x + 1.0f) * kQuarterPi);
}

void PanStereoSpread(float* out, float x, float w) {
    if (AnyNaN(x, w)) {
        return Zero(out, 2);
    }
    if (w <= 0.0f) {
        return PanStereo(out, x);
    }
    const float hi = std::min(1.0f, (1.0f + w) * x + w);
    const float lo = std::max(-1.0f, (1.0f + w) * x - w);
    out[0] = NonNegative(std::cos((hi + 1.0f) * kQuarterPi));
    out[1] = std::sin((lo + 1.0f) * kQuarterPi);
}

void PanQuad(float* out, float x, float y) {
    PanQuadSpread(out, x, y, 0.0f);
}

void PanQuadSpread(float* out, float x, float y, float w) {
    if (AnyNaN(x, y, w)) {
        return Zero(out, 4);
    }
    const Weights lr = SideWeights(x, w);
    const float fy = GMinus(y);
    const float by = GPlus(y);
    out[0] = NonNegative(lr.left * fy);
    out[1] = NonNegative(lr.right * fy);
    out[2] = NonNegative(lr.left * by);
    out[3] = NonNegative(lr.right * by);
}

void Pan51(float* out, float x, float y, float t) {
    if (AnyNaN(x, y, t)) {
        return Zero(out, 6);
    }
    Law51(out, x, y, t, SideWeights(x, 0.0f), 1.0f, 1.0f);
}

void Pan51Spread(float* out, float x, float y, float t, float w) {
    if (AnyNaN(x, y, t, w)) {
        return Zero(out, 6);
    }
    Law51Spread(out, x, y, t, w);
}

void Pan71(float* out, float x, float y, float t) {
    if (AnyNaN(x, y, t)) {
        return Zero(out, 8);
    }
    Law71(out, x, y, t, 0.0f, false);
}

void Pan71Spread(float* out, float x, float y, float t, float w) {
    if (AnyNaN(x, y, t, w)) {
        return Zero(out, 8);
    }
    Law71(out, x, y, t, w, true);
}

void Pan51In8(float* out, float x, float y, float t) {
    Pan51(out, x, y, t);
    out[6] = 0.0f;
    out[7] = 0.0f;
}

void Pan51In8Spread(float* out, float x, float y, float t, float w) {
    Pan51Spread(out, x, y, t, w);
    out[6] = 0.0f;
    out[7] = 0.0f;
}

void Pan51BackIn8(float* out, float x, float y, float t) {
    Pan51(out, x, y, t);
    out[6] = out[4];
    out[7] = out[5];
    out[4] = 0.0f;
    out[5] = 0.0f;
}

void Pan51BackIn8Spread(float* out, float x, float y, float t, float w) {
    Pan51Spread(out, x, y, t, w);
    out[6] = out[4];
    out[7] = out[5];
    out[4] = 0.0f;
    out[5] = 0.0f;
}

} // namespace qhgl
