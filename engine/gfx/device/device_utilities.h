// Small free functions of the device layer: the sampler filter of the engine's filter settings and
// minimum and maximum scans over index arrays.
#pragma once

#include "engine/gfx/device/device_types.h"

namespace qhgl {

// Filters: 0 point, 1 linear, 2 anisotropic; mip filter 0 none, 1 point, 2 linear. A mip filter of none
// also sets *maxLod to 0 (only the top level is read); codes outside these ranges give the point filter
// with the full level range. The comparison flag selects the comparison variant.
u32 TranslateSamplerFilter(u32 magnification, u32 minification, u32 mip, float* maxLod, bool comparison);

// Smallest and largest value, compared unsigned; with no values they stay 0xFFFFFFFF and 0.
void GetIndexRange16(const u16* values, u32 count, u32* minimum, u32* maximum);
void GetIndexRange32(const u32* values, u32 count, u32* minimum, u32* maximum);

} // namespace qhgl
