// A view's rectangle within its target as the device's viewport and scissor, and the sampler address word.
#pragma once

#include <cstdint>

namespace qhgl {
class CGraphicsDevice;
class CRenderTarget;
} // namespace qhgl

namespace wexo::impl_qhgl {

class CRenderGraphContext;

// Sets the viewport to view `index`'s rectangle in the target's pixels (offset 0 with `ignoreOffset`),
// adjusted by (x, y, width, height) and clamped to the target; keeps the depth range. False only without a
// target.
bool SetViewRectangleViewport(const CRenderGraphContext* context, std::uint32_t index,
                              qhgl::CGraphicsDevice* device, const qhgl::CRenderTarget* target,
                              bool ignoreOffset, const std::int32_t* adjustment);
// The same rectangle as the scissor, switching the scissor test on; false (nothing changed) for the whole
// target or a missing view frame.
bool SetScissorFromViewRectangle(const CRenderGraphContext* context, std::uint32_t index,
                                 qhgl::CGraphicsDevice* device, const qhgl::CRenderTarget* target,
                                 bool ignoreOffset, const std::int32_t* adjustment);
// Whether view `index`'s rectangle is the whole target: offset (0, 0) (not looked at with `ignoreOffset`) and
// both fractions 1. A missing view frame counts as the whole target.
bool IsFullViewRectangle(const CRenderGraphContext* context, std::uint32_t index, bool ignoreOffset);
// (word AND 0xFFC0) OR U OR V << 2 OR W << 4, two bits each; answers mode V.
std::uint32_t SetSamplerAddressModes(std::uint16_t* word, std::uint32_t u, std::uint32_t v, std::uint32_t w);

} // namespace wexo::impl_qhgl
