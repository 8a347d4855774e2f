// Layer ramp records of the layered (multi-pass) shell shaders: the per-layer constants of layer i of N,
// interpolated from the first layer to the last with tunable curves, and a vertex buffer holding the
// records of all layers.
#pragma once

#include "engine/core/types.h"

namespace qhgl {

class CGraphicsDevice;
class CVertexBuffer;

// The ramp's parameters, in the record's order.
struct S_LAYER_RAMP_PARAMS {
    f32 startColourA[4];
    f32 startColourB[4];
    f32 endColourA[4];
    f32 endColourB[4];
    f32 offsetDirectionX;
    f32 offsetDirectionY;
    f32 offsetQuadratic;
    f32 offsetLinear;
    s32 layerCount;
    f32 length;
    f32 colourCurve; // exponent of colour A's fourth component
    f32 weightCurve; // exponent of the layer weight (colour B's fourth component)
};

// One layer's constants: 12 floats, 48 bytes.
struct S_LAYER_RAMP_RECORD {
    f32 colourA[4];
    f32 colourB[4];
    f32 offset[2];
    f32 height;
    f32 fraction;
};
static_assert(sizeof(S_LAYER_RAMP_RECORD) == 48);

// b raised to exp(5.5 k |k|): k = 0 gives b, positive k bends the ramp down, negative k up.
f32 LayerRampCurve(f32 b, f32 k);
// The record of layer i (b = (i + 1) / N). A layer count of 0 or less gives b = 1 (the last layer).
void BuildLayerRampRecord(S_LAYER_RAMP_RECORD* out, s32 i, const S_LAYER_RAMP_PARAMS& params);
// A static vertex buffer of the N records, or null (no device, N <= 0, creation failed or no lock memory).
CVertexBuffer* CreateLayerRampBuffer(CGraphicsDevice* device, const S_LAYER_RAMP_PARAMS& params);

} // namespace qhgl
