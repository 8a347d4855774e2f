// The device's frame sequence: scene begin and end, the resolve of the off-screen picture into the back
// buffer with letterbox bars and gamma, and frame end with presentation.
#include "engine/core/clock.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "platform/kernel/thread.h"

#include <cmath>
#include <cstring>

namespace qhgl {

using namespace d3d;

bool CGraphicsDevice::BeginScene(u32 clearFlags, u32 clearColour, float clearDepth, u32 clearStencil) {
    if (m_description.externalDevice && !m_swapChain && !AdoptBoundTargets())
        return false;
    // The replay side binds the main targets itself; the recorder only notes the set, whole-target sized.
    CRenderTarget* colour = m_mainColorTarget;
    S_RENDER_TARGET_SET* set = CRenderContext::PushRenderTargetSet(&colour, m_mainDepthTarget, colour ? 1 : 0);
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
    ResolveToBackBuffer();
    DiscardRenderTargetSet();
    if (m_replayContext) {
        m_drawCount3D = m_replayContext->m_drawCount3D;
        m_drawCount2D = m_replayContext->m_drawCount2D;
        m_dispatchCount = m_replayContext->m_dispatchCount;
    }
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
