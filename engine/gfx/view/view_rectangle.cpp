// View rectangles as viewports and scissors.
#include "engine/gfx/view/view_rectangle.h"

#include <cmath>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"

namespace wexo::impl_qhgl {

namespace {

struct S_PIXEL_RECT {
    std::int32_t x, y, width, height;
};

// The view's rectangle (0, 0, 1, 1 without a frame) in target pixels; *whole tells whether it is the whole
// target before rounding.
S_PIXEL_RECT PixelRectangle(const CViewFrame* frame, const qhgl::CRenderTarget& target, bool ignoreOffset,
                            const std::int32_t* adjustment, bool* whole) {
    float r[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    if (frame != nullptr) {
        for (int i = 0; i < 4; ++i) {
            r[i] = frame->m_viewport[i];
        }
    }
    if (ignoreOffset) {
        r[0] = r[1] = 0.0f;
    }
    *whole = r[0] == 0.0f && r[1] == 0.0f && r[2] == 1.0f && r[3] == 1.0f;
    const auto w = static_cast<float>(target.m_width);
    const auto h = static_cast<float>(target.m_height);
    S_PIXEL_RECT p{static_cast<std::int32_t>(std::floor(w * r[0] + 0.5f)),
                   static_cast<std::int32_t>(std::floor(h * r[1] + 0.5f)),
                   static_cast<std::int32_t>(std::floor(w * r[2] + 0.5f)),
                   static_cast<std::int32_t>(std::floor(h * r[3] + 0.5f))};
    if (adjustment != nullptr) {
        auto clamp = [](std::int32_t value, std::int32_t top) {
            return value < 0 ? 0 : (value > top ? top : value);
        };
        p.x = clamp(p.x + adjustment[0], target.m_width);
        p.y = clamp(p.y + adjustment[1], target.m_height);
        p.width = clamp(p.width + adjustment[2], target.m_width);
        p.height = clamp(p.height + adjustment[3], target.m_height);
    }
    return p;
}

const CViewFrame* Frame(const CRenderGraphContext* context, std::uint32_t index) {
    return context != nullptr && index < kViewSlotCount ? context->m_views[index] : nullptr;
}

} // namespace

bool IsFullViewRectangle(const CRenderGraphContext* context, std::uint32_t index, bool ignoreOffset) {
    const CViewFrame* frame = Frame(context, index);
    if (frame == nullptr) {
        return true;
    }
    const float* r = frame->m_viewport;
    return (ignoreOffset || (r[0] == 0.0f && r[1] == 0.0f)) && r[2] == 1.0f && r[3] == 1.0f;
}

bool SetViewRectangleViewport(const CRenderGraphContext* context, std::uint32_t index,
                              qhgl::CGraphicsDevice* device, const qhgl::CRenderTarget* target,
                              bool ignoreOffset, const std::int32_t* adjustment) {
    if (target == nullptr || device == nullptr) {
        return false;
    }
    bool whole = false;
    const S_PIXEL_RECT p = PixelRectangle(Frame(context, index), *target, ignoreOffset, adjustment, &whole);
    qhgl::S_ENGINE_VIEWPORT viewport = device->GetCurrentViewportAt(0);
    viewport.x = p.x;
    viewport.y = p.y;
    viewport.width = p.width;
    viewport.height = p.height;
    device->SetViewport(viewport);
    return true;
}

bool SetScissorFromViewRectangle(const CRenderGraphContext* context, std::uint32_t index,
                                 qhgl::CGraphicsDevice* device, const qhgl::CRenderTarget* target,
                                 bool ignoreOffset, const std::int32_t* adjustment) {
    const CViewFrame* frame = Frame(context, index);
    if (frame == nullptr || target == nullptr || device == nullptr) {
        return false;
    }
    bool whole = false;
    const S_PIXEL_RECT p = PixelRectangle(frame, *target, ignoreOffset, adjustment, &whole);
    if (whole) {
        return false;
    }
    const std::int32_t rect[4] = {p.x, p.y, p.width, p.height};
    device->SetScissorRect(rect);
    if (device->m_scissorEnable == 0) {
        device->WriteCommand(qhgl::dl::SetScissorEnable, 1, nullptr, 0);
        device->m_scissorEnable = 1;
    }
    return true;
}

std::uint32_t SetSamplerAddressModes(std::uint16_t* word, std::uint32_t u, std::uint32_t v, std::uint32_t w) {
    *word =
        static_cast<std::uint16_t>((*word & 0xFFC0u) | (u & 3u) | ((v * 4u) & 0xCu) | ((w * 16u) & 0x30u));
    return v & 3u;
}

} // namespace wexo::impl_qhgl
