// Pass state recorders and view clip planes.
#include "engine/gfx/viewpasses/pass_state_recorders.h"

#include <cstring>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"

namespace wexo::impl_qhgl {

namespace dl = qhgl::dl;
static_assert(dl::Clear == 4 && dl::SetBlendMode == 10 && dl::SetBlendEnable == 11 &&
              dl::SetDepthTestEnable == 21 && dl::SetDepthWriteEnable == 6 && dl::SetAlphaTestEnable == 23 &&
              dl::SetClipPlaneMask == 36 && dl::SetClipPlane == 37);

void RecordAlphaTestEnable(qhgl::CGraphicsDevice* device, std::uint8_t on) {
    if (device->m_alphaTestEnable != on) {
        device->WriteCommand(dl::SetAlphaTestEnable, on, nullptr, 0);
        device->m_alphaTestEnable = on;
    }
}

void RecordDepthWriteEnable(qhgl::CGraphicsDevice* device, std::uint8_t on) {
    if (device->m_depthWriteEnable != on) {
        device->WriteCommand(dl::SetDepthWriteEnable, on, nullptr, 0);
        device->m_depthWriteEnable = on;
    }
}

void RecordStencilEnable(qhgl::CGraphicsDevice* device, std::uint8_t on) {
    if (device->m_stencilEnable != on) {
        device->WriteCommand(dl::SetStencilEnable, on, nullptr, 0);
        device->m_stencilEnable = on;
    }
}

void RecordDepthTestEnable(qhgl::CGraphicsDevice* device, std::uint8_t on) {
    if (device->m_depthTestEnable != on) {
        device->WriteCommand(dl::SetDepthTestEnable, on, nullptr, 0);
        device->m_depthTestEnable = on;
    }
}

void RecordBlendEnable(qhgl::CGraphicsDevice* device, std::uint32_t target, std::uint8_t on) {
    if (target < 8 && device->m_blendEnable[target] != on) {
        device->WriteCommand(dl::SetBlendEnable, target | static_cast<std::uint32_t>(on) << 8, nullptr, 0);
        device->m_blendEnable[target] = on;
    }
}

void RecordBlendModeAllTargets(qhgl::CGraphicsDevice* device, std::uint32_t mode) {
    bool same = true;
    for (std::uint32_t target = 0; target < 8; ++target) {
        same = same && device->m_blendMode[target] == mode;
    }
    if (!same) {
        device->WriteCommand(dl::SetBlendMode, 255, &mode, 1);
        for (std::uint32_t& target : device->m_blendMode) {
            target = mode;
        }
    }
}

void RecordClear(qhgl::CGraphicsDevice* device, std::uint32_t mask, std::uint32_t colour, float depth,
                 std::uint32_t stencil) {
    std::uint32_t words[2] = {colour, 0};
    std::memcpy(&words[1], &depth, sizeof depth);
    device->WriteCommand(dl::Clear, (mask & 0xFFu) | (stencil & 0xFFu) << 8, words, 2);
}

void RecordClipPlaneMask(qhgl::CGraphicsDevice* device, std::uint32_t mask) {
    if (device->m_clipPlaneMask != mask) {
        device->WriteCommand(dl::SetClipPlaneMask, 0, &mask, 1);
        device->m_clipPlaneMask = mask;
    }
}

void RecordClipPlane(qhgl::CGraphicsDevice* device, std::uint32_t index, const float (&plane)[4]) {
    if (index >= 8 || std::memcmp(device->m_clipPlanes[index], plane, sizeof plane) == 0) {
        return;
    }
    std::uint32_t words[4];
    std::memcpy(words, plane, sizeof words);
    device->WriteCommand(dl::SetClipPlane, index, words, 4);
    std::memcpy(device->m_clipPlanes[index], plane, sizeof plane);
}

void ApplyViewSettingClipPlanes(qhgl::CGraphicsDevice* device, std::uint32_t enableBits,
                                const float (&distances)[6], const qhgl::S_MATRIX& viewToWorld) {
    enableBits &= 0x3Fu;
    if (enableBits != 0) {
        for (std::uint32_t i = 0; i < 6; ++i) {
            float world[4] = {0.0f, 0.0f, 0.0f, -distances[i]};
            world[i / 2] = (i % 2 == 0) ? 1.0f : -1.0f;
            float view[4];
            for (int row = 0; row < 4; ++row) {
                view[row] = 0.0f;
                for (int column = 0; column < 4; ++column) {
                    view[row] += viewToWorld[row][column] * world[column];
                }
            }
            RecordClipPlane(device, i, view);
        }
    }
    RecordClipPlaneMask(device, BuildClipPlaneDeviceMask(enableBits));
}

} // namespace wexo::impl_qhgl
