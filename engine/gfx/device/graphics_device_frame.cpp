// The device's frame sequence: scene begin and end, the resolve of the off-screen picture into the back
// buffer with letterbox bars and gamma, and frame end with presentation.
#include "engine/core/clock.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/thread.h"

#include <algorithm>

#include <cmath>
#include <cstring>

namespace qhgl {

using namespace d3d;

bool CGraphicsDevice::BeginScene(u32 clearFlags, u32 clearColour, float clearDepth, u32 clearStencil) {
    if (m_description.externalDevice && !m_swapChain && !AdoptBoundTargets())
        return false;
    // The replay side binds the main targets itself; the recorder only notes the set, whole-target sized.
    CRenderTarget* colour = m_mainColorTarget;
    S_RENDER_TARGET_SET* set =
        CRenderContext::PushRenderTargetSet(&colour, m_mainDepthTarget, colour ? 1 : 0);
    if (!set)
        return false;
    const CRenderTarget* reference = set->referenceTarget;
    const s32 whole[4] = {0, 0, reference ? reference->m_width : 0, reference ? reference->m_height : 0};
    std::memcpy(set->viewportRects[0], whole, sizeof whole);
    std::memcpy(set->scissorRects[0], whole, sizeof whole);
    u32 words[2];
    words[0] = clearColour;
    std::memcpy(&words[1], &clearDepth, 4);
    WriteCommand(dl::BeginScene, (clearFlags & 0xFF) | (clearStencil & 0xFF) << 8, words, 2);
    m_ownerThreadId = s32(plat::CurrentThreadId());
    return true;
}

void CGraphicsDevice::EndScene(u32 popFlags) {
    PrintPlatformInfo();
    ResolveToBackBuffer();
    DiscardRenderTargetSet();
    m_submitsLastFrame = m_submitsThisFrame;
    m_wrapsLastFrame = m_wrapsThisFrame;
    m_ringFullWaitsLastFrame = m_ringFullWaitsThisFrame;
    m_submitsThisFrame = m_wrapsThisFrame = m_ringFullWaitsThisFrame = 0;
    WriteCommand(dl::EndScene, 0, &popFlags, 1);
    ResetBindings();
    std::memset(m_recordedTextureResources, 0, sizeof m_recordedTextureResources);
    SubmitDisplayList(true);
}

void CGraphicsDevice::ResolveToBackBuffer() {
    if (!m_offscreenTexture || !m_backBufferTarget || m_mainColorTarget == m_backBufferTarget)
        return;
    CRenderTarget* back = m_backBufferTarget;
    if (!PushRenderTargetSetEx(&back, nullptr, 1, true, 0, 0, 1.0f, 0))
        return;
    Begin2D();
    if (m_blendEnable[0]) {
        WriteCommand(dl::SetBlendEnable, 0, nullptr, 0);
        m_blendEnable[0] = 0;
    }
    if (m_alphaTestEnable) {
        WriteCommand(dl::SetAlphaTestEnable, 0, nullptr, 0);
        m_alphaTestEnable = 0;
    }
    // Letterbox: the picture keeps the aspect of the rendering size inside the back buffer.
    const S_DEVICE_SETTINGS& settings = m_description.settings;
    const S_DEVICE_CREATE_PARAMS& p = m_committedParams;
    const float W = float(settings.backBufferWidth > 0 ? settings.backBufferWidth : p.width);
    const float H = float(settings.backBufferHeight > 0 ? settings.backBufferHeight : p.height);
    const float aspect = p.height ? float(p.width) / float(p.height) : 1.0f;
    float picture[4];
    s32 bars[2][4];
    if (W / H < aspect) {
        const float t = (H - W / aspect) / 2.0f;
        picture[0] = 0.0f, picture[1] = t, picture[2] = W, picture[3] = t + W / aspect;
        const s32 b0[4] = {0, 0, s32(W), s32(std::ceil(t))};
        const s32 b1[4] = {0, s32(std::trunc(t + W / aspect)), s32(W), s32(H)};
        std::memcpy(bars[0], b0, sizeof b0);
        std::memcpy(bars[1], b1, sizeof b1);
    } else {
        const float l = (W - H * aspect) / 2.0f;
        picture[0] = l, picture[1] = 0.0f, picture[2] = l + H * aspect, picture[3] = H;
        const s32 b0[4] = {0, 0, s32(std::ceil(l)), s32(H)};
        const s32 b1[4] = {s32(std::trunc(l + H * aspect)), 0, s32(W), s32(H)};
        std::memcpy(bars[0], b0, sizeof b0);
        std::memcpy(bars[1], b1, sizeof b1);
    }
    static constexpr float kWholeTexture[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    if (m_clearLetterbox) {
        Set2DVertexFormat(0, nullptr);
        StretchRectInt(bars[0], kWholeTexture, 0, 0.0f);
        StretchRectInt(bars[1], kWholeTexture, 0, 0.0f);
    }
    // The gamma shader: windowed the device's gamma, in full screen the output's ramp does the work.
    Set2DVertexFormat(5, m_builtin2DPixelShaders[9]);
    if (m_builtin2DPixelShaders[9]) {
        const u32 location = m_builtin2DPixelShaders[9]->FindConstant("gamma");
        const float gamma = settings.windowed ? m_gamma : 1.0f;
        u32 word;
        std::memcpy(&word, &gamma, 4);
        if (location)
            RecordPixelConstants(location, &word, 1);
    }
    CmdSetTextureAndSampler(this, E_STAGE_PIXEL, 0, &m_offscreenTexture->m_record);
    StretchRect(picture, kWholeTexture, 0xFFFFFFFFu, 0.0f);
    End2D();
    PopRenderTargets(0);
}

void CGraphicsDevice::EndFrame(const S_PRESENT_OVERRIDE* present) {
    const S_PRESENT_OVERRIDE& record = present ? *present : m_description.presentOverride;
    const s64 t0 = GetSystemClockCount();
    SubmitDisplayList(true);
    ExecuteOwnerOps(OwnerOpCount(), true, &m_ownerWaitTicks);
    if (m_statisticsPrinter && m_statisticsLevel >= 1) {
        // The replay side's counters are read only once the dispatcher has replayed everything.
        WaitForSignal(PlaceSignal());
        const CRenderContext* replay = m_replayContext ? m_replayContext : this;
        m_drawCount3D = replay->m_drawCount3D;
        m_drawCount2D = replay->m_drawCount2D;
        m_dispatchCount = replay->m_dispatchCount;
        m_stateObjectCounts[0] = replay->m_samplerCache.EntryCount();
        m_stateObjectCounts[1] = replay->m_rasterizerCache.EntryCount();
        m_stateObjectCounts[2] = replay->m_blendCache.EntryCount();
        m_stateObjectCounts[3] = replay->m_depthStencilCache.EntryCount();
    }
    if (m_listBuffer) {
        const u64 used = u64(m_writePosition - m_listBuffer) * 4;
        const u64 bytes = used + u64(m_listParams.listBufferBytes) * m_wrapsLastFrame;
        m_listBytesLastFrame = u32(bytes);
        if (m_listBytesLastFrame > m_listBytesMaximum)
            m_listBytesMaximum = m_listBytesLastFrame;
    }
    m_emptySyncSubmitsLastFrame = m_emptySyncSubmits;
    m_emptySyncSubmits = 0;
    BeginList(0);
    FlushReleaseQueue();
    EnterContextLock();
    if (m_d3dContext)
        m_d3dContext->Flush();
    if (record.skipPresent) {
        if (record.swapChain)
            record.swapChain->Present(0, 0);
        else if (m_swapChain)
            m_swapChain->Present(0, DXGI_PRESENT_TEST); // occlusion test only: nothing is shown
    } else if (m_swapChain) {
        m_swapChain->Present(u32(m_committedParams.syncInterval), 0);
    }
    LeaveContextLock();
    const s64 now = GetSystemClockCount();
    m_presentTicks = u64(now - t0);
    m_cpuFrameMilliseconds =
        float(double(t0 - s64(m_lastFrameClock)) * 1000.0 / double(GetSystemClockFrequency()));
    m_lastFrameClock = u64(now);
}

} // namespace qhgl

namespace qhgl {

namespace {

// Polls a query until it leaves the pending state; false when it fails instead.
bool PollQuery(ID3D11DeviceContext* context, ID3D11Query* query, void* data, u32 size) {
    for (;;) {
        const HRESULT hr = context->GetData(query, data, size, 0);
        if (hr == S_OK)
            return true;
        if (hr != S_FALSE)
            return false;
        plat::Sleep(0);
    }
}

} // namespace

void CGraphicsDevice::BeginFrameTiming() {
    const u32 slots = m_description.settings.frameSlotCount;
    if (!m_frameQueries || !m_d3dContext || !slots)
        return;
    const u32 slot = m_frameQuerySlot % slots;
    if (m_frameTimingIssued.size() != slots)
        m_frameTimingIssued.assign(slots, 0);
    m_d3dContext->Begin(m_frameQueries[3 * slot + 2]);
    m_d3dContext->End(m_frameQueries[3 * slot + 0]);
}

void CGraphicsDevice::EndFrameTiming() {
    const u32 slots = m_description.settings.frameSlotCount;
    if (!m_frameQueries || !m_d3dContext || !slots)
        return;
    if (m_frameTimingIssued.size() != slots)
        m_frameTimingIssued.assign(slots, 0);
    u32 slot = m_frameQuerySlot % slots;
    m_d3dContext->End(m_frameQueries[3 * slot + 1]);
    m_d3dContext->End(m_frameQueries[3 * slot + 2]);
    m_frameTimingIssued[slot] = 1;
    slot = m_frameQuerySlot = (slot + 1) % slots;
    // The oldest frame. A slot never issued has nothing to wait for: polling it would never end.
    u64 frequency = 1;
    bool disjoint = true;
    if (m_frameTimingIssued[slot]) {
        m_frameTimingIssued[slot] = 0;
        ID3D11Query* begin = m_frameQueries[3 * slot + 0];
        ID3D11Query* end = m_frameQueries[3 * slot + 1];
        D3D11_QUERY_DATA_TIMESTAMP_DISJOINT record{};
        if (PollQuery(m_d3dContext, m_frameQueries[3 * slot + 2], nullptr, 0) &&
            PollQuery(m_d3dContext, m_frameQueries[3 * slot + 2], &record, sizeof record)) {
            frequency = record.Frequency ? record.Frequency : 1;
            disjoint = record.Disjoint != 0;
        }
        if (!disjoint) {
            u64 t0 = 0, t1 = 0;
            if (PollQuery(m_d3dContext, begin, &t0, sizeof t0) &&
                PollQuery(m_d3dContext, end, &t1, sizeof t1))
                m_gpuFrameMilliseconds = float(double(t1 - t0) * 1000.0 / double(frequency));
        } else {
            // The previous GPU time stays; the timestamps only have to finish.
            PollQuery(m_d3dContext, begin, nullptr, 0);
            PollQuery(m_d3dContext, end, nullptr, 0);
        }
    }
    for (CRenderContext* c = m_contextList; c; c = c->m_nextContext)
        c->CollectFrameQueries(m_d3dContext, frequency, disjoint);
    if (m_fencePools && m_frameSlotCount) {
        S_FENCE_POOL& pool = m_fencePools[m_currentFrameSlot % m_frameSlotCount];
        const u32 used = std::min(pool.used, m_listParams.fencesPerSlot);
        for (u32 i = 0; i < used; ++i)
            if (pool.queries[i])
                m_d3dContext->GetData(pool.queries[i], nullptr, 0, D3D11_ASYNC_GETDATA_DONOTFLUSH);
        pool.used = 0;
    }
}

} // namespace qhgl
