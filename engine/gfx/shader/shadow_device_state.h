// The device states a shadow map changes around its render and puts back afterwards, each written to the
// display list only when it differs from the device's current value.
#pragma once

#include "engine/core/types.h"

namespace qhgl {

class CGraphicsDevice;

void SetDepthBiasEnable(CGraphicsDevice* device, u8 on);
// The list carries the slope first, then the bias.
void SetDepthBias(CGraphicsDevice* device, f32 bias, f32 slope);
void SetAlphaFunc(CGraphicsDevice* device, s32 func, s32 ref);

} // namespace qhgl
