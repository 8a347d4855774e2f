// Hexcone colour conversions.
#include "engine/core/math/color.h"

#include <algorithm>
#include <cmath>

namespace wexo::math {

qhgl::S_VECTOR4* RGBToHSV(qhgl::S_VECTOR4* out, const qhgl::S_VECTOR4* in) {
    const float r = in->x, g = in->y, b = in->z, w = in->w;
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float delta = max - min;
    float hue = 0.0f;
    if (delta > 0.0f) {
        if (max == r) {
            hue = 60.0f * (g - b) / delta;
        } else if (max == g) {
            hue = 60.0f * (b - r) / delta + 120.0f;
        } else {
            hue = 60.0f * (r - g) / delta + 240.0f;
        }
        if (hue < 0.0f) {
            hue += 360.0f;
        }
    }
    *out = qhgl::S_VECTOR4{hue / 360.0f, max != 0.0f ? delta / max : 0.0f, max, w};
    return out;
}

qhgl::S_VECTOR4* HSVToRGB(qhgl::S_VECTOR4* out, const qhgl::S_VECTOR4* in) {
    const float h = in->x, s = in->y, v = in->z, w = in->w;
    if (s == 0.0f) {
        *out = qhgl::S_VECTOR4{v, v, v, w};
        return out;
    }
    int sector = 0;
    float f = 0.0f;
    if (h < 1.0f) {
        const float scaled = 6.0f * h;
        const float whole = std::floor(scaled);
        f = scaled - whole;
        sector = ((static_cast<int>(whole) % 6) + 6) % 6;
    }
    const float p = (1.0f - s) * v;
    const float q = (1.0f - s * f) * v;
    const float t = (1.0f - (1.0f - f) * s) * v;
    switch (sector) {
    case 0:
        *out = qhgl::S_VECTOR4{v, t, p, w};
        break;
    case 1:
        *out = qhgl::S_VECTOR4{q, v, p, w};
        break;
    case 2:
        *out = qhgl::S_VECTOR4{p, v, t, w};
        break;
    case 3:
        *out = qhgl::S_VECTOR4{p, q, v, w};
        break;
    case 4:
        *out = qhgl::S_VECTOR4{t, p, v, w};
        break;
    default:
        *out = qhgl::S_VECTOR4{v, p, q, w};
        break;
    }
    return out;
}

} // namespace wexo::math
