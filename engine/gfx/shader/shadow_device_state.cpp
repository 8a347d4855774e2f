// Device state writes shared by the shadow maps.
#include "engine/gfx/shader/shadow_device_state.h"

#include <cstring>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"

namespace qhgl {

void SetDepthBiasEnable(CGraphicsDevice* device, u8 on) {
    if (device->m_depthBiasEnable != on) {
        device->WriteCommand(dl::SetDepthBiasEnable, on, nullptr, 0);
        device->m_depthBiasEnable = on;
    }
}

void SetDepthBias(CGraphicsDevice* device, f32 bias, f32 slope) {
    if (device->m_depthBias == bias && device->m_slopeScaledDepthBias == slope)
        return;
    u32 words[2];
    std::memcpy(&words[0], &slope, 4);
    std::memcpy(&words[1], &bias, 4);
    device->WriteCommand(dl::SetDepthBias, 0, words, 2);
    device->m_depthBias = bias;
    device->m_slopeScaledDepthBias = slope;
}

void SetAlphaFunc(CGraphicsDevice* device, s32 func, s32 ref) {
    if (device->m_alphaTestFunc == func && device->m_alphaTestRef == ref)
        return;
    device->WriteCommand(dl::SetAlphaTestFunc, (u32(func) & 0xFF) | (u32(ref) & 0xFF) << 8, nullptr, 0);
    device->m_alphaTestFunc = func;
    device->m_alphaTestRef = ref;
}

} // namespace qhgl
