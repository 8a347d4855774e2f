// Colour conversions between red-green-blue and hue-saturation-value (hexcone model, hue in 0..1).
#pragma once

#include "engine/core/math/math_types.h"

namespace wexo::math {

// Hue in 0..1 (0 for a grey), saturation (max - min) / max (0 for black), value the largest component; the
// fourth component is copied. out may be in.
qhgl::S_VECTOR4* RGBToHSV(qhgl::S_VECTOR4* out, const qhgl::S_VECTOR4* in);
// The inverse: six sectors of the hue; a hue of 1 or more gives sector 0 with fraction 0, saturation 0 gives
// a grey of the value; the fourth component is copied. out may be in.
qhgl::S_VECTOR4* HSVToRGB(qhgl::S_VECTOR4* out, const qhgl::S_VECTOR4* in);

} // namespace wexo::math
