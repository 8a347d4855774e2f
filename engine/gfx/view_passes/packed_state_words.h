// Packed blend and depth-stencil words: the 64-bit state descriptions a pass hands over, applied to the
// display-list device so that only the states that differ from its recorded values are recorded.
#pragma once

#include <cstdint>

namespace qhgl {
class CGraphicsDevice;
}

namespace wexo::impl_qhgl {

// Depth-stencil word fields.
constexpr std::uint64_t MakeDepthStencilWord(bool depthTest, bool depthWrite, std::uint32_t depthCompare,
                                             bool stencil, std::uint32_t readMask, std::uint32_t writeMask,
                                             std::uint32_t reference, std::uint32_t failOp,
                                             std::uint32_t depthFailOp, std::uint32_t passOp,
                                             std::uint32_t stencilCompare) {
    return (depthTest ? 1ull : 0ull) | (depthWrite ? 2ull : 0ull) | (std::uint64_t{depthCompare} & 0xF) << 3 |
           (stencil ? 1ull : 0ull) << 7 | (std::uint64_t{readMask} & 0xFF) << 8 |
           (std::uint64_t{writeMask} & 0xFF) << 16 | (std::uint64_t{reference} & 0xFF) << 24 |
           (std::uint64_t{failOp} & 0xF) << 32 | (std::uint64_t{depthFailOp} & 0xF) << 36 |
           (std::uint64_t{passOp} & 0xF) << 40 | (std::uint64_t{stencilCompare} & 0xF) << 44;
}

// The blend mode a blend word describes, in the device's mode layout.
std::uint32_t PackBlendMode(std::uint64_t word);

// Both take the device the renderer records the frame on.
void ApplyBlendStateWord(qhgl::CGraphicsDevice* device, const std::uint64_t* word);
void ApplyDepthStencilStateWord(qhgl::CGraphicsDevice* device, const std::uint64_t* word);

} // namespace wexo::impl_qhgl
