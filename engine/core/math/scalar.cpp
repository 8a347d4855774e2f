// Polynomial sine and cosine, wrapped arc tangent and the other scalar routines.
#include "engine/core/math/scalar.h"

#include <bit>
#include <cmath>
#include <limits>

namespace qhgl {
namespace {

constexpr float kSinSwitch = 0.6683185f;
constexpr float kCosSwitch = 0.9083185f;
constexpr float kInv6 = 0.16666667f;
constexpr float kInv24 = 0.041666668f;
constexpr float kInv120 = 0.008333334f;
constexpr float kInv720 = 0.0013888889f;
// Past this many turns the subtraction loop is replaced by an exact remainder, so that huge angles
// cannot stall the caller; below it the reduction is the plain repeated subtraction.
constexpr float kLoopLimit = kTwoPi * 4096.0f;

// x - x³/6 + x⁵/120
inline float SinTaylor(float x) {
    const float x2 = x * x;
    return x - (x * x2) * kInv6 + (x * x2 * x2) * kInv120;
}

// 1 - y²/2 + y⁴/24 - y⁶/720
inline float CosTaylor(float y) {
    const float y2 = y * y;
    return 1.0f - y2 * 0.5f + (y2 * y2) * kInv24 - (y2 * y2 * y2) * kInv720;
}

struct S_FOLDED {
    float angle; // in [0, pi/2]
    bool negateSin;
    bool negateCos;
};

// Reduces |angle| by whole turns and folds it into the first quadrant, tracking both signs.
S_FOLDED Fold(float angle) {
    S_FOLDED f{std::fabs(angle), angle < 0.0f, false};
    if (f.angle >= kLoopLimit) {
        f.angle = std::fmod(f.angle, kTwoPi);
    }
    while (f.angle >= kTwoPi) {
        f.angle -= kTwoPi;
    }
    if (f.angle >= kPi) {
        f.angle -= kPi;
        f.negateSin = !f.negateSin;
        f.negateCos = !f.negateCos;
    }
    if (f.angle > kHalfPi) {
        f.angle = kPi - f.angle;
        f.negateCos = !f.negateCos;
    }
    return f;
}

inline float SinOfFolded(float a) {
    return a < kSinSwitch ? SinTaylor(a) : CosTaylor(kHalfPi - a);
}
inline float CosOfFolded(float a) {
    return a < kCosSwitch ? CosTaylor(a) : SinTaylor(kHalfPi - a);
}

} // namespace

float ScalarSin(float angle) {
    if (!std::isfinite(angle)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    const S_FOLDED f = Fold(angle);
    const float s = SinOfFolded(f.angle);
    return f.negateSin ? -s : s;
}

float ScalarCos(float angle) {
    if (!std::isfinite(angle)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    const S_FOLDED f = Fold(angle);
    const float c = CosOfFolded(f.angle);
    return f.negateCos ? -c : c;
}

void ScalarSinCos(float angle, float* outSin, float* outCos) {
    if (!std::isfinite(angle)) {
        *outSin = std::numeric_limits<float>::quiet_NaN();
        *outCos = std::numeric_limits<float>::quiet_NaN();
        return;
    }
    const S_FOLDED f = Fold(angle);
    const float s = SinOfFolded(f.angle);
    const float c = CosOfFolded(f.angle);
    *outSin = f.negateSin ? -s : s;
    *outCos = f.negateCos ? -c : c;
}

float Atan2Wrapped(float y, float x) {
    if (std::fabs(y) <= kFloatTolerance && std::fabs(x) <= kFloatTolerance) {
        return 0.0f;
    }
    const float a = std::atan2(y, x);
    return a <= -kPi ? kPi : a;
}

float ArcCos(float x) {
    if (x > 1.0f) {
        x = 1.0f;
    } else if (x < -1.0f) {
        x = -1.0f;
    }
    return std::acos(x);
}

uint32_t NextPowerOfTwo(uint32_t a) {
    // 2a - 1 is odd, so it always has a set bit.
    const uint32_t v = a * 2u - 1u;
    return 1u << (std::bit_width(v) - 1);
}

float GaussErf(float x) {
    return std::erf(x);
}

float GaussianIntegral(float from, float to, float centre, float width) {
    const float scale = width * 1.4142135f;
    return (std::erf((to - centre) / scale) - std::erf((from - centre) / scale)) * 0.5f;
}

float AxisAngleMatrixDiagonal(float axisComponent, float angle) {
    const float c = ScalarCos(angle);
    return c + axisComponent * axisComponent * (1.0f - c);
}

} // namespace qhgl
