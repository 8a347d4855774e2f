// Composite values and the viewport blit.
#include "engine/gfx/view_passes/view_composite.h"

#include <cmath>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_services.h"

namespace wexo::impl_qhgl {

namespace {

constexpr float kSmallestScale = 0.0000119209f;

bool IsWholeTarget(const float viewport[4]) {
    return viewport[0] == 0.0f && viewport[1] == 0.0f && viewport[2] == 1.0f && viewport[3] == 1.0f;
}

std::int32_t Edge(std::int32_t size, float value) {
    return static_cast<std::int32_t>(std::floor(static_cast<float>(size) * value + 0.5f));
}

} // namespace

float GetOutputGamma(const qhgl::CGraphicsDevice* device, bool gammaCorrectOutput, float gamma) {
    const qhgl::CRenderTarget* target = device != nullptr ? device->GetCurrentRenderTarget(0) : nullptr;
    if (gammaCorrectOutput || (target != nullptr && target->m_srgb != 0)) {
        return gamma / 2.2f;
    }
    return gamma;
}

std::int32_t ClampLensGhostCount(std::int32_t ghosts) {
    if (ghosts <= 3) {
        return 0;
    }
    return ghosts >= 16 ? 16 : ghosts;
}

S_LENS_FLARE_POSITION ComputeLensFlarePosition(const CViewFrame& frame, const float* direction,
                                               std::int32_t projectionConvention) {
    S_LENS_FLARE_POSITION out{{0.0f, 0.0f, 0.0f, 0.0f}, false};
    if (direction == nullptr) {
        return out;
    }
    const CWEXOCamera& camera = frame.m_camera;
    float projected[4];
    ProjectAlongDirection(projected, direction, camera);
    const float x = projected[0];
    const float y = projected[1];
    const float z = projected[2];
    const float w = projected[3];
    out.value[0] = x;
    out.value[1] = y;
    const float limit = projectionConvention == 2 ? 0.0f : -1.0f;
    // A NaN anywhere keeps the flare off.
    if (!(z >= limit) || !(w >= 0.0f) || !(std::fabs(x) <= 1.2f) || !(std::fabs(y) <= 1.2f)) {
        return out;
    }
    const float g = 0.009305f / std::fmax(camera.FovY, kSmallestScale);
    out.value[2] = g / std::fmax(camera.AspectRatio, kSmallestScale);
    out.value[3] = g;
    out.on = true;
    return out;
}

void GetCompositeViewports(const CViewFrame* frame, float viewport[4], float lastViewport[4]) {
    if (frame == nullptr) {
        for (int i = 0; i < 4; ++i) {
            viewport[i] = lastViewport[i] = (i < 2) ? 0.0f : 1.0f;
        }
        return;
    }
    viewport[0] = 0.0f;
    viewport[1] = 0.0f;
    viewport[2] = frame->m_viewport[2];
    viewport[3] = frame->m_viewport[3];
    for (int i = 0; i < 4; ++i) {
        lastViewport[i] = frame->m_viewport[i];
    }
}

void BlitToViewport(const CRenderGraphContext* context, std::uint32_t index, qhgl::CGraphicsDevice* device,
                    const qhgl::S_TEXTURE* texture, bool secondPass) {
    if (device == nullptr) {
        return;
    }
    const CViewFrame* frame =
        context != nullptr && index < kViewSlotCount ? context->m_views[index] : nullptr;
    static constexpr float kWhole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float* viewport = frame != nullptr ? frame->m_viewport : kWhole;

    // 1. Save the scissor state and restrict drawing to the view.
    std::int32_t saved[4];
    device->GetCurrentScissorRect(saved);
    const std::uint8_t savedEnable = device->m_scissorEnable;
    const qhgl::CRenderTarget* target = device->GetCurrentRenderTarget(0);
    if (!IsWholeTarget(viewport) && target != nullptr) {
        const float ox = secondPass ? viewport[0] : 0.0f;
        const float oy = secondPass ? viewport[1] : 0.0f;
        const std::int32_t x0 = Edge(target->m_width, ox);
        const std::int32_t y0 = Edge(target->m_height, oy);
        const std::int32_t x1 = Edge(target->m_width, ox + viewport[2]);
        const std::int32_t y1 = Edge(target->m_height, oy + viewport[3]);
        const std::int32_t rect[4] = {x0, y0, x1 - x0, y1 - y0};
        device->SetScissorRect(rect);
        device->WriteCommand(qhgl::dl::SetScissorEnable, 1, nullptr, 0);
        device->m_scissorEnable = 1;
    }

    // 2. The texture over the scissor rectangle.
    if (device->Begin2D()) {
        qhgl::CmdSetTextureAndSampler(device, qhgl::E_STAGE_PIXEL, 0, texture);
        const std::uint8_t firstBefore = device->m_colorWriteRGB[0];
        const std::uint8_t secondBefore = device->m_colorWriteAlpha[0];
        if (firstBefore != 0 || secondBefore != 1) {
            device->WriteCommand(qhgl::dl::SetColorWriteMask, 0x1000, nullptr, 0);
            device->m_colorWriteRGB[0] = 0;
            device->m_colorWriteAlpha[0] = 1;
        }
        std::int32_t area[4];
        device->GetCurrentScissorRect(area);
        const float destination[4] = {static_cast<float>(area[0]), static_cast<float>(area[1]),
                                      static_cast<float>(area[0] + area[2]),
                                      static_cast<float>(area[1] + area[3])};
        const float source[4] = {0.0f, 0.0f, frame != nullptr ? viewport[2] : 1.0f,
                                 frame != nullptr ? viewport[3] : 1.0f};
        device->StretchRect(destination, source, 0xFFFFFFFFu, 0.0f);
        if (firstBefore != 0 || secondBefore != 1) {
            const std::uint32_t mask = 23u - (secondBefore == 0 ? 16u : 0u) - (firstBefore == 0 ? 7u : 0u);
            device->WriteCommand(qhgl::dl::SetColorWriteMask, mask << 8, nullptr, 0);
            device->m_colorWriteRGB[0] = firstBefore;
            device->m_colorWriteAlpha[0] = secondBefore;
        }
        device->End2D();
    }

    // 3. Restore.
    device->SetScissorRect(saved);
    if (device->m_scissorEnable != savedEnable) {
        device->WriteCommand(qhgl::dl::SetScissorEnable, savedEnable, nullptr, 0);
        device->m_scissorEnable = savedEnable;
    }
}

} // namespace wexo::impl_qhgl
