// Scissor scopes and viewports of partial views.
#include "engine/gfx/drawlist/view_viewport.h"

#include <cmath>

#include "engine/gfx/device/render_context.h"
#include "engine/gfx/device/render_target.h"

namespace wexo::impl_qhgl {

namespace {

bool IsWholeTarget(const float r[4]) {
    return r[0] == 0.0f && r[1] == 0.0f && r[2] == 1.0f && r[3] == 1.0f;
}

// The depth target of the set on top of the stack, else its colour target 0.
const qhgl::CRenderTarget* ReferenceTarget(const qhgl::CRenderContext* device) {
    const qhgl::CRenderTarget* depth = device->GetCurrentDepthTarget();
    return depth != nullptr ? depth : device->GetCurrentRenderTargetAt(0);
}

std::int32_t Pixels(std::int32_t size, float fraction) {
    return std::int32_t(std::floor(float(size) * fraction + 0.5f));
}

} // namespace

CViewViewportScope::CViewViewportScope(qhgl::CRenderContext* device, const IViewRectangles* views,
                                       std::uint32_t view, bool ignoreOffset) {
    if (device == nullptr || views == nullptr) {
        return;
    }
    const qhgl::CRenderTarget* target = ReferenceTarget(device);
    device->GetCurrentScissorRect(m_savedRect);
    m_savedScissor = device->m_scissorEnable != 0;
    float r[4];
    if (target == nullptr || !views->GetViewRectangle(view, r)) {
        return;
    }
    if (ignoreOffset) {
        r[0] = r[1] = 0.0f;
    }
    if (IsWholeTarget(r)) {
        return;
    }
    const std::int32_t rect[4] = {Pixels(target->m_width, r[0]), Pixels(target->m_height, r[1]),
                                  Pixels(target->m_width, r[2]), Pixels(target->m_height, r[3])};
    device->SetScissorRect(rect);
    if (device->m_scissorEnable == 0) {
        device->SetScissorEnable(true);
    }
    m_device = device;
}

CViewViewportScope::~CViewViewportScope() {
    if (m_device != nullptr) {
        m_device->SetScissorRect(m_savedRect);
        if (!m_savedScissor) {
            m_device->SetScissorEnable(false);
        }
    }
}

std::uint64_t ApplyViewViewport(std::uint64_t result, qhgl::CRenderContext* device, std::uint32_t passFlags,
                                const IViewRectangles* views, std::uint32_t view) {
    float r[4];
    if (device == nullptr || views == nullptr || !views->GetViewRectangle(view, r) || IsWholeTarget(r)) {
        return result;
    }
    const qhgl::CRenderTarget* target = ReferenceTarget(device);
    if (target == nullptr) {
        return result;
    }
    if ((passFlags & 0x20u) == 0) {
        r[0] = r[1] = 0.0f;
    }
    const qhgl::S_ENGINE_VIEWPORT current = device->GetCurrentViewport();
    const qhgl::S_ENGINE_VIEWPORT viewport{Pixels(target->m_width, r[2]),
                                           Pixels(target->m_height, r[3]),
                                           Pixels(target->m_width, r[0]),
                                           Pixels(target->m_height, r[1]),
                                           current.minDepth,
                                           current.maxDepth};
    device->SetViewports(1, &viewport);
    return result;
}

} // namespace wexo::impl_qhgl
