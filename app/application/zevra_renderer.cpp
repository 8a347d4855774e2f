// The application's renderer and the clock rates its profiler reads at construction.
#include "app/application/zevra_renderer.h"

#include "engine/core/clock.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_context.h"

namespace wexo::impl_qhgl {

namespace {

// The timestamp rate of the device's render context; 0 without a device or context.
std::uint64_t GpuTimestampRate() {
    const qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
    return device != nullptr && device->m_contextList != nullptr ? device->m_contextList->m_timestampFrequency
                                                                 : 0;
}

} // namespace

CZevraRenderer::CZevraRenderer(const SRendererCreateParams& params)
    : CCoreRenderGraphRenderer(params), m_profiler(qhgl::EngineClockFrequency(), GpuTimestampRate()) {}

} // namespace wexo::impl_qhgl
