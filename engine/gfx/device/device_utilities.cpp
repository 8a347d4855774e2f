// Sampler filter translation and index-range scans.
#include "engine/gfx/device/device_utilities.h"

namespace qhgl {

u32 TranslateSamplerFilter(u32 magnification, u32 minification, u32 mip, float* maxLod, bool comparison) {
    float lod = 3.4028235e38f;
    u32 base = 0;
    if (magnification <= 2 && minification <= 2 && mip <= 2) {
        if (magnification == 2 || minification == 2)
            base = 0x55; // anisotropic
        else
            base = (minification ? 0x10u : 0u) | (magnification ? 0x04u : 0u) | (mip == 2 ? 0x01u : 0u);
        if (mip == 0)
            lod = 0.0f;
    }
    if (maxLod)
        *maxLod = lod;
    return comparison ? base + 0x80 : base;
}

namespace {

template <class T> void IndexRange(const T* values, u32 count, u32* minimum, u32* maximum) {
    u32 lo = 0xFFFFFFFFu, hi = 0;
    for (u32 i = 0; values && i < count; ++i) {
        const u32 v = u32(values[i]);
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
    if (minimum)
        *minimum = lo;
    if (maximum)
        *maximum = hi;
}

} // namespace

void GetIndexRange16(const u16* values, u32 count, u32* minimum, u32* maximum) {
    IndexRange(values, count, minimum, maximum);
}

void GetIndexRange32(const u32* values, u32 count, u32* minimum, u32* maximum) {
    IndexRange(values, count, minimum, maximum);
}

} // namespace qhgl
