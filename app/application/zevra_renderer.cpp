// The application's renderer and the clock rates its profiler reads at construction.
#include "app/application/zevra_renderer.h"

#include <algorithm>

#include "engine/core/clock.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_context.h"
#include "engine/gfx/renderer/render_device.h"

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

bool CZevraRenderer::BeginRenderNode(CEngine* engine, std::uint32_t frameNumber,
                                     CRenderGraphFrameContext* context) {
    if (!CCoreRenderGraphRenderer::BeginRenderNode(engine, frameNumber, context)) {
        return false;
    }
    m_profiler.BeginFrame(m_profilerDevice, static_cast<std::uint64_t>(qhgl::GetSystemClockCount()));
    return true;
}

void CZevraRenderer::EndRenderNode(CEngine* engine, std::uint32_t frameNumber, std::uint32_t workCount,
                                   CRenderGraphFrameContext* context) {
    m_profiler.EndFrameEvents(m_profilerDevice);
    CCoreRenderGraphRenderer::EndRenderNode(engine, frameNumber, workCount, context);
    m_profiler.CollectStatistics(m_profilerDevice);
}

void CZevraRenderer::OnRecordDone(const S_GRAPH_RECORD* record) {
    if (record != nullptr) {
        m_profiler.NodeDone(m_profilerDevice, record->name,
                            static_cast<std::uint64_t>(qhgl::GetSystemClockCount()));
    }
    CCoreRenderGraphRenderer::OnRecordDone(record);
}

void CZevraRenderer::CProfilerDevice::IssueTimestamp(uint32_t query) {
    if (IRenderDevice* device = m_renderer.Device()) {
        device->IssueQuery(query);
    }
}

uint64_t CZevraRenderer::CProfilerDevice::ReadTimestamp(uint32_t query) {
    const IRenderDevice* device = m_renderer.Device();
    return device != nullptr ? device->QueryResult(query) : 0;
}

uint64_t CZevraRenderer::CProfilerDevice::TimestampFrequency() {
    return GpuTimestampRate();
}

void CZevraRenderer::CProfilerDevice::BeginEvent(const char* name) {
    if (IRenderDevice* device = m_renderer.Device()) {
        device->BeginProfileEvent(name);
    }
}

void CZevraRenderer::CProfilerDevice::EndEvent() {
    if (IRenderDevice* device = m_renderer.Device()) {
        device->EndProfileEvent();
    }
}

// The renderer's device has no pipeline statistics queries: they count nothing and read zeros.
void CZevraRenderer::CProfilerDevice::BeginStatistics(uint32_t) {}
void CZevraRenderer::CProfilerDevice::EndStatistics(uint32_t) {}
void CZevraRenderer::CProfilerDevice::ReadStatistics(uint32_t, uint64_t counters[11]) {
    std::fill(counters, counters + 11, std::uint64_t{0});
}

} // namespace wexo::impl_qhgl
