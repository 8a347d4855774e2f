// Ready-made stencil tests shared by the scene passes, and the copy of three G-buffer surfaces into three
// others under one of three stencil tests.
#pragma once

#include <cstdint>

#include "engine/gfx/rendergraph/pass_helpers.h"

namespace qhgl {
class CGraphicsDevice;
class CPixelShaderProgram;
class CTexture;
struct S_TEXTURE;
} // namespace qhgl

namespace wexo::impl_qhgl {

// Equal to `reference` under `readMask`; keeps the stored values.
void BeginStencilEqualTest(S_STENCIL_STATE* state, qhgl::CGraphicsDevice* device, std::uint32_t reference,
                           std::uint32_t readMask);
// Equal to `reference` under all bits; with the switch (its low byte) set, the pass writes 0 into bit 7.
void BeginStencilEqualAllBitsTest(S_STENCIL_STATE* state, qhgl::CGraphicsDevice* device,
                                  std::uint32_t reference, std::uint32_t writeSwitch);
// Any non-zero value passes; keeps the stored values.
void BeginStencilNonZeroTest(S_STENCIL_STATE* state, qhgl::CGraphicsDevice* device);

// The surface of mip 0 of slice `slice` of a texture with per-slice targets, or null.
qhgl::CRenderTarget* GetSliceSurface(qhgl::CTexture* texture, std::uint32_t slice);

// Draws S0-S2 through `copyShader` into T0, T1 and slices 1 and 2 of T2 (empty targets when T2 has no array
// slices), with D's first surface as depth, under the stencil test that the switches choose (their low bytes:
// `edge` equal 32 under 32; else `nonZero` not equal 0; else equal 128 under 128).
void CopyEditedGBuffer(qhgl::CGraphicsDevice* device, qhgl::CPixelShaderProgram* copyShader,
                       qhgl::CTexture* depth, qhgl::CTexture* t0, qhgl::CTexture* t1, qhgl::CTexture* t2,
                       const qhgl::S_TEXTURE* s0, const qhgl::S_TEXTURE* s1, const qhgl::S_TEXTURE* s2,
                       std::uint32_t nonZero, std::uint32_t edge);

} // namespace wexo::impl_qhgl
