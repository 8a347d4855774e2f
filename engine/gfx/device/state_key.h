// The packed keys that describe blend, depth-stencil, rasteriser and sampler states; the rendering
// contexts cache Direct3D state objects by them and the device translates them into descriptions.
#pragma once

#include "engine/core/types.h"

namespace qhgl {

// Write-mask word: 4 bits per target (red, green, blue, alpha), target 0 in bits 0-3. Blend word: bits 0-7
// enable of targets 0-7, 8-11 source factor, 12-15 destination factor, 16-18 operation, 19-22 source alpha
// factor, 23-26 destination alpha factor, 27-29 alpha operation, 30 per-target words present, 31 alpha to
// coverage. Per-target words (targets 1-7): 0-3 operation, 4-7 alpha operation, 8-11 source factor, 12-15
// source alpha factor, 16-19 destination factor, 20-23 destination alpha factor.
struct S_BLEND_STATE_KEY {
    u32 writeMasks;
    u32 blendWord;
    const u32* targetWords; // read only with bit 30 of the blend word
};

// Word: bit 0 depth test, 1 depth write, 2-4 comparison, 5 stencil, 6-13 read mask, 14-21 write mask.
// Face words: 0-2 fail, 3-5 depth-fail, 6-8 pass operation, 9-11 stencil comparison.
struct S_DEPTH_STENCIL_STATE_KEY {
    u32 word;
    u16 front;
    u16 back;
};

// Word: bit 0 wireframe, 1-2 cull mode, 3 scissor, 4 multisample, 5 antialiased lines, 6-31 depth bias
// (signed).
struct S_RASTERIZER_STATE_KEY {
    u32 word;
    float slopeScaledDepthBias;
};

// Word 0: 0-1 address U, 2-3 V, 4-5 W, 6-9 minimum level of detail, 10-11 magnification filter, 12-13
// minification filter, 14-15 mip filter. Word 1: 0-2 maximum anisotropy, 3 comparison sampler, 4-6
// comparison.
struct S_SAMPLER_STATE_KEY {
    u16 word0;
    u16 word1;
    float mipLodBias;
};
static_assert(sizeof(S_SAMPLER_STATE_KEY) == 8);

} // namespace qhgl
