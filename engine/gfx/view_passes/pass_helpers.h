// Helpers the view passes share: device-state recorders that record only what differs from the device's
// recorded state, the packed render-state word, and small geometric and list helpers.
#pragma once

#include <cstdint>

namespace qhgl {
class CGraphicsDevice;
}

namespace wexo::impl_qhgl {

void RecordStencilFunction(qhgl::CGraphicsDevice* device, std::int32_t compare, std::uint32_t reference,
                           std::uint32_t readMask);
void RecordStencilOperations(qhgl::CGraphicsDevice* device, std::int32_t fail, std::int32_t depthFail,
                             std::int32_t pass);
void RecordStencilWriteMask(qhgl::CGraphicsDevice* device, std::uint32_t mask);
void RecordDepthCompare(qhgl::CGraphicsDevice* device, std::int32_t compare);
// An indexed draw (topology, start index, index count); counts towards the automatic submission.
void RecordIndexedDraw(qhgl::CGraphicsDevice* device, std::uint32_t topology, std::uint32_t start,
                       std::uint32_t count);

// The depth-bias values a packed render-state word hands to the renderer's state.
struct S_DEPTH_BIAS_VALUES {
    bool set;
    float slope;
    float bias;
};
// Bits 0-3 fill mode, 4-7 cull mode; unless bit 8 is set, depth bias is on for words of 0x10000 and above
// with the two 24-bit fixed-point values of bits 40-63 and 16-39 (divided by 2^20), else off.
S_DEPTH_BIAS_VALUES ApplyPackedRenderState(qhgl::CGraphicsDevice* device, std::uint64_t word);

// True when the point lies inside the box widened by 0.0011920929 on each side.
bool IsPointInsideBox(const float point[3], const float minimum[3], const float maximum[3]);
// A 2D direction, normalised when its squared length differs from 1 by more than 0.01.
void NormalizeDirection2D(float direction[2]);
// Normalises the first three components and keeps the fourth.
void NormalizePlane(float plane[4]);
// (t - period floor(t / period), floor(t / period), period, 0).
void WrapTime(float t, float period, float out[4]);
// Consecutive entries from `index` whose key equals the entry's.
std::uint32_t CountRun(const std::uint64_t* keys, std::uint32_t count, std::uint32_t index);

} // namespace wexo::impl_qhgl
