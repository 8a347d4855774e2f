// Device-state recorders and small pass helpers.
#include "engine/gfx/view_passes/pass_helpers.h"

#include <cmath>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"

namespace wexo::impl_qhgl {

void RecordStencilFunction(qhgl::CGraphicsDevice* device, std::int32_t compare, std::uint32_t reference,
                           std::uint32_t readMask) {
    if (device == nullptr || (compare == device->m_stencilFunc && reference == device->m_stencilRef &&
                              readMask == device->m_stencilReadMask)) {
        return;
    }
    const std::uint32_t word =
        (static_cast<std::uint32_t>(compare) & 0xFF) | (reference & 0xFF) << 8 | (readMask & 0xFF) << 16;
    device->WriteCommand(qhgl::dl::SetStencilFunc, 0, &word, 1);
    device->m_stencilFunc = compare;
    device->m_stencilRef = reference;
    device->m_stencilReadMask = readMask;
}

void RecordStencilOperations(qhgl::CGraphicsDevice* device, std::int32_t fail, std::int32_t depthFail,
                             std::int32_t pass) {
    if (device == nullptr || (fail == device->m_stencilFailOp && depthFail == device->m_stencilDepthFailOp &&
                              pass == device->m_stencilPassOp)) {
        return;
    }
    const std::uint32_t word = (static_cast<std::uint32_t>(fail) & 0xFF) |
                               (static_cast<std::uint32_t>(depthFail) & 0xFF) << 8 |
                               (static_cast<std::uint32_t>(pass) & 0xFF) << 16;
    device->WriteCommand(qhgl::dl::SetStencilOps, 0, &word, 1);
    device->m_stencilFailOp = fail;
    device->m_stencilDepthFailOp = depthFail;
    device->m_stencilPassOp = pass;
}

void RecordStencilWriteMask(qhgl::CGraphicsDevice* device, std::uint32_t mask) {
    if (device == nullptr || mask == device->m_stencilWriteMask) {
        return;
    }
    device->WriteCommand(qhgl::dl::SetStencilWriteMask, mask & 0xFFFF, nullptr, 0);
    device->m_stencilWriteMask = mask;
}

void RecordDepthCompare(qhgl::CGraphicsDevice* device, std::int32_t compare) {
    if (device == nullptr || compare == device->m_depthFunc) {
        return;
    }
    device->WriteCommand(qhgl::dl::SetDepthFunc, static_cast<std::uint32_t>(compare) & 0xFFFF, nullptr, 0);
    device->m_depthFunc = compare;
}

void RecordIndexedDraw(qhgl::CGraphicsDevice* device, std::uint32_t topology, std::uint32_t start,
                       std::uint32_t count) {
    if (device == nullptr) {
        return;
    }
    const std::uint32_t words[2] = {start, count};
    device->WriteCommand(qhgl::dl::DrawIndexed, topology & 0xFFFF, words, 2);
    device->CountHeavyCommand();
}

S_DEPTH_BIAS_VALUES ApplyPackedRenderState(qhgl::CGraphicsDevice* device, std::uint64_t word) {
    S_DEPTH_BIAS_VALUES bias{false, 0.0f, 0.0f};
    if (device == nullptr) {
        return bias;
    }
    const auto fill = static_cast<std::int32_t>(word & 0xF);
    if (fill != device->m_fillMode) {
        device->WriteCommand(qhgl::dl::SetFillMode, static_cast<std::uint32_t>(fill), nullptr, 0);
        device->m_fillMode = fill;
    }
    const auto cull = static_cast<std::int32_t>((word >> 4) & 0xF);
    if (cull != device->m_cullMode) {
        device->WriteCommand(qhgl::dl::SetCullMode, static_cast<std::uint32_t>(cull), nullptr, 0);
        device->m_cullMode = cull;
    }
    if ((word & 0x100u) != 0) {
        return bias;
    }
    const std::uint8_t on = word >= 0x10000u ? 1 : 0;
    if (on != device->m_depthBiasEnable) {
        device->WriteCommand(qhgl::dl::SetDepthBiasEnable, on, nullptr, 0);
        device->m_depthBiasEnable = on;
    }
    if (on != 0) {
        bias.set = true;
        bias.slope = static_cast<float>((word >> 40) & 0xFFFFFFu) / 1048576.0f;
        bias.bias = static_cast<float>((word >> 16) & 0xFFFFFFu) / 1048576.0f;
    }
    return bias;
}

bool IsPointInsideBox(const float point[3], const float minimum[3], const float maximum[3]) {
    constexpr float kTolerance = 0.0011920929f;
    for (int i = 0; i < 3; ++i) {
        if (!(point[i] >= minimum[i] - kTolerance && point[i] <= maximum[i] + kTolerance)) {
            return false;
        }
    }
    return true;
}

void NormalizeDirection2D(float direction[2]) {
    const float squared = direction[0] * direction[0] + direction[1] * direction[1];
    if (std::fabs(squared - 1.0f) > 0.01f && squared > 0.0f) {
        const float length = std::sqrt(squared);
        direction[0] /= length;
        direction[1] /= length;
    }
}

void NormalizePlane(float plane[4]) {
    const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
    if (length > 0.0f) {
        for (int i = 0; i < 3; ++i) {
            plane[i] /= length;
        }
    }
}

void WrapTime(float t, float period, float out[4]) {
    const float cycles = period != 0.0f ? std::floor(t / period) : 0.0f;
    out[0] = t - period * cycles;
    out[1] = cycles;
    out[2] = period;
    out[3] = 0.0f;
}

std::uint32_t CountRun(const std::uint64_t* keys, std::uint32_t count, std::uint32_t index) {
    if (keys == nullptr || index >= count) {
        return 0;
    }
    std::uint32_t run = 1;
    while (index + run < count && keys[index + run] == keys[index]) {
        ++run;
    }
    return run;
}

} // namespace wexo::impl_qhgl
