// Render context: the render-target stack, viewports and scissor rectangles of the top set, clears (whole
// target through the clear calls, partial through a 2D rectangle) and the getters of the current set.
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_context.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/shader_program.h"

#include <algorithm>
#include <cstring>

namespace qhgl {
namespace {

using namespace plat::d3d11;

constexpr float kByteToUnit = 0.003921569f;

bool SameShape(const CRenderTarget* a, const CRenderTarget* b) {
    return a->m_width == b->m_width && a->m_height == b->m_height && a->m_arraySize == b->m_arraySize &&
           a->SampleCount() == b->SampleCount();
}

void ClearEntry(S_RENDER_TARGET_SET& set) {
    set.colorTargetCount = 0;
    set.depthTarget = nullptr;
    std::fill(std::begin(set.colorTargets), std::end(set.colorTargets), nullptr);
    set.referenceTarget = nullptr;
}

} // namespace

S_RENDER_TARGET_SET* CRenderContext::TopRenderTargetSet() const {
    return m_renderTargetTopIndex >= 0 ? &m_renderTargetStack[m_renderTargetTopIndex] : nullptr;
}

S_RENDER_TARGET_SET* CRenderContext::PushRenderTargetSet(CRenderTarget* const* colour, CRenderTarget* depth,
                                                         u32 count) {
    if (!m_renderTargetStack || m_renderTargetTopIndex >= s32(m_renderTargetStackCapacity) - 1 || count > 8)
        return nullptr;
    if (count >= 1) {
        const CRenderTarget* first = colour[0];
        if (!first)
            return nullptr;
        for (u32 i = 1; i < count; ++i)
            if (!colour[i] || !SameShape(colour[i], first))
                return nullptr;
        if (depth && !SameShape(depth, first))
            return nullptr;
    }
    // Batched 2D vertices belong to the targets bound so far.
    if (Is2DBatchOpen())
        Flush2DBatch();
    S_RENDER_TARGET_SET& set = m_renderTargetStack[++m_renderTargetTopIndex];
    ClearEntry(set);
    set.colorTargetCount = count;
    for (u32 i = 0; i < count; ++i)
        set.colorTargets[i] = colour[i];
    set.depthTarget = depth;
    set.referenceTarget = count ? colour[0] : depth;
    set.viewportCount = 1;
    // The immediate context keeps viewports with the target itself; deferred contexts in the entry.
    if (m_isImmediateContext && set.referenceTarget) {
        set.scissorRects = set.referenceTarget->m_scissorRects;
        set.viewportRects = set.referenceTarget->m_rects;
    } else {
        set.scissorRects = set.localScissorRects;
        set.viewportRects = set.localViewportRects;
    }
    return &set;
}

void CRenderContext::ApplyRenderTargets() {
    S_RENDER_TARGET_SET* set = TopRenderTargetSet();
    if (!set)
        return;
    ID3D11RenderTargetView* views[8] = {};
    for (u32 i = 0; i < set->colorTargetCount; ++i) {
        if (!set->colorTargets[i])
            continue;
        UnbindResource(set->colorTargets[i]->m_texture);
        views[i] = set->colorTargets[i]->m_targetView;
    }
    ID3D11DepthStencilView* depth = nullptr;
    if (set->depthTarget) {
        UnbindResource(set->depthTarget->m_texture);
        depth = set->depthTarget->m_depthView;
    }
    const u32 c = set->colorTargetCount;
    if (m_outputUAVCount > c)
        m_d3dContext->OMSetRenderTargetsAndUnorderedAccessViews(c, views, depth, c, m_outputUAVCount - c,
                                                                m_outputUAVs + c, nullptr);
    else
        m_d3dContext->OMSetRenderTargets(c, views, depth);
    const bool multisampled = set->referenceTarget && set->referenceTarget->m_multisampleIndex != 0;
    const u32 bit = (multisampled && m_multisampleEnable) ? 16u : 0u;
    m_rasterizerKey[0] = (m_rasterizerKey[0] & ~16u) | bit;
    m_dirtyStates |= E_DIRTY_RASTERIZER;
}

void CRenderContext::PopRenderTargets(u32 flags) {
    S_RENDER_TARGET_SET* set = TopRenderTargetSet();
    if (!set)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    CRenderTarget* depth = set->depthTarget;
    if ((flags & (1u << 30)) && depth && depth->m_copyTexture && depth->m_texture) {
        // Keep the shader-readable copy of the depth target up to date.
        if (depth->m_arraySize < 2) {
            m_d3dContext->CopySubresourceRegion(depth->m_copyTexture, u32(depth->m_recordIndex), 0, 0, 0,
                                                depth->m_texture, u32(depth->m_recordIndex), nullptr);
        } else {
            D3D11_TEXTURE2D_DESC desc{};
            depth->m_copyTexture->GetDesc(&desc);
            for (s32 i = 0; i < depth->m_arraySize; ++i) {
                const u32 sub = u32(i) * desc.MipLevels + u32(depth->m_recordIndex);
                m_d3dContext->CopySubresourceRegion(depth->m_copyTexture, sub, 0, 0, 0, depth->m_texture, sub,
                                                    nullptr);
            }
        }
    }
    ClearEntry(*set);
    --m_renderTargetTopIndex;
    set = TopRenderTargetSet();
    if (!set)
        return;
    ApplyRenderTargets();
    RefreshDepthBias(); // the bias words follow the depth format of the set now bound
    ApplyFirstViewport(*set);
}

void CRenderContext::DiscardRenderTargetSet() {
    S_RENDER_TARGET_SET* set = TopRenderTargetSet();
    if (!set)
        return;
    ClearEntry(*set);
    --m_renderTargetTopIndex;
}

void CRenderContext::ClearRenderTargetEntry() {
    if (S_RENDER_TARGET_SET* set = TopRenderTargetSet())
        ClearEntry(*set);
}

void CRenderContext::SetViewports(u32 count, const S_ENGINE_VIEWPORT* viewports) {
    S_RENDER_TARGET_SET* set = TopRenderTargetSet();
    if (!set || count == 0)
        return;
    count = std::min(count, 16u);
    if (Is2DBatchOpen())
        Flush2DBatch();
    for (u32 i = 0; i < count; ++i) {
        const S_ENGINE_VIEWPORT& v = viewports[i];
        const s32 rect[4] = {v.x, v.y, v.width, v.height};
        std::memcpy(set->viewportRects[i], rect, sizeof rect);
        std::memcpy(set->scissorRects[i], rect, sizeof rect);
        m_viewportMinDepth[i] = v.minDepth;
        m_viewportMaxDepth[i] = v.maxDepth;
    }
    set->viewportCount = count;
    ApplyViewports(count, set->viewportRects);
    ApplyScissorRects(count, set->scissorRects);
    if (m_in2D)
        Refresh2DViewportConstant();
}

void CRenderContext::RestoreViewport(const S_ENGINE_VIEWPORT& viewport) {
    SetViewports(1, &viewport);
}

void CRenderContext::SetViewportAndScissor(const s32 viewport[4], const s32 scissor[4]) {
    S_RENDER_TARGET_SET* set = TopRenderTargetSet();
    if (!set)
        return;
    std::memcpy(set->viewportRects[0], viewport, 16);
    std::memcpy(set->scissorRects[0], scissor, 16);
    m_viewportMinDepth[0] = 0.0f;
    m_viewportMaxDepth[0] = 1.0f;
    ApplyFirstViewport(*set);
}

void CRenderContext::SetWholeTargetViewport() {
    S_RENDER_TARGET_SET* set = TopRenderTargetSet();
    if (!set)
        return;
    const CRenderTarget* t = set->referenceTarget;
    const s32 rect[4] = {0, 0, t ? t->m_width : 0, t ? t->m_height : 0};
    std::memcpy(set->viewportRects[0], rect, 16);
    std::memcpy(set->scissorRects[0], rect, 16);
    ApplyFirstViewport(*set);
}

void CRenderContext::SetScissorRects(u32 count, const s32 (*rects)[4]) {
    S_RENDER_TARGET_SET* set = TopRenderTargetSet();
    if (!set)
        return;
    count = std::min(count, 16u);
    if (Is2DBatchOpen())
        Flush2DBatch();
    for (u32 i = 0; i < count; ++i)
        std::memcpy(set->scissorRects[i], rects[i], 16);
    ApplyScissorRects(set->viewportCount, set->scissorRects);
}

void CRenderContext::SetScissorRect(const s32 rect[4]) {
    const s32 rects[1][4] = {{rect[0], rect[1], rect[2], rect[3]}};
    SetScissorRects(1, rects);
}

void CRenderContext::ApplyFirstViewport(S_RENDER_TARGET_SET& set) {
    set.viewportCount = 1;
    ApplyViewports(1, set.viewportRects);
    ApplyScissorRects(1, set.scissorRects);
}

void CRenderContext::ApplyViewports(u32 count, const s32 (*rects)[4]) {
    count = std::min(count, 16u);
    D3D11_VIEWPORT vp[16] = {};
    for (u32 i = 0; i < count; ++i)
        vp[i] = {float(rects[i][0]), float(rects[i][1]),    float(rects[i][2]),
                 float(rects[i][3]), m_viewportMinDepth[i], m_viewportMaxDepth[i]};
    m_d3dContext->RSSetViewports(count, vp);
    if (m_boundGeometryShader && m_boundGeometryShader->m_pointScaleLocation && count) {
        const float scale[2] = {rects[0][2] ? 1.0f / float(rects[0][2]) : 0.0f,
                                rects[0][3] ? 1.0f / float(rects[0][3]) : 0.0f};
        WriteConstant(E_STAGE_GEOMETRY, m_boundGeometryShader->m_pointScaleLocation, scale, 8);
    }
}

void CRenderContext::ApplyScissorRects(u32 count, const s32 (*rects)[4]) {
    count = std::min(count, 16u);
    D3D11_RECT r[16] = {};
    for (u32 i = 0; i < count; ++i) {
        const s32* s = rects[i];
        r[i] = {s[0], s[1], RectEnd(s[0], s[2]), RectEnd(s[1], s[3])};
    }
    m_d3dContext->RSSetScissorRects(count, r);
}

void CRenderContext::Clear(u32 flags, u32 colour, float depth, u32 stencil) {
    S_RENDER_TARGET_SET* set = TopRenderTargetSet();
    if (!(flags & 0x3F) || !set || !set->referenceTarget)
        return;
    s32 x0 = set->viewportRects[0][0], y0 = set->viewportRects[0][1];
    s32 x1 = RectEnd(x0, set->viewportRects[0][2]), y1 = RectEnd(y0, set->viewportRects[0][3]);
    if (m_scissorEnable) {
        const s32* s = set->scissorRects[0];
        x0 = std::max(x0, s[0]);
        y0 = std::max(y0, s[1]);
        x1 = std::min(x1, RectEnd(s[0], s[2]));
        y1 = std::min(y1, RectEnd(s[1], s[3]));
    }
    if (x1 <= x0 || y1 <= y0)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    const CRenderTarget* reference = set->referenceTarget;
    if (x0 == 0 && y0 == 0 && x1 == reference->m_width && y1 == reference->m_height) {
        if ((flags & 0x0F) && set->colorTargetCount) {
            const float rgba[4] = {
                float(colour & 0xFF) * kByteToUnit, float((colour >> 8) & 0xFF) * kByteToUnit,
                float((colour >> 16) & 0xFF) * kByteToUnit, float(colour >> 24) * kByteToUnit};
            for (u32 i = 0; i < set->colorTargetCount; ++i)
                if (set->colorTargets[i] && set->colorTargets[i]->m_targetView)
                    m_d3dContext->ClearRenderTargetView(set->colorTargets[i]->m_targetView, rgba);
        }
        if ((flags & 0x30) && set->depthTarget && set->depthTarget->m_depthView)
            m_d3dContext->ClearDepthStencilView(set->depthTarget->m_depthView, (flags >> 4) & 3, depth,
                                                u8(stencil));
        return;
    }
    ClearByQuad(flags, colour, depth, stencil);
}

// A partial clear draws a 2D rectangle over viewport 0, so only the viewport and scissor region changes;
// every state it touches is put back afterwards.
void CRenderContext::ClearByQuad(u32 flags, u32 colour, float depth, u32 stencil) {
    S_RENDER_TARGET_SET* set = TopRenderTargetSet();
    const bool entered2D = !m_in2D;
    CVertexShaderProgram* savedVS = nullptr;
    CPixelShaderProgram* savedPS = nullptr;
    u8 savedConstants[2][16] = {};
    bool hadConstants[2] = {};
    const u32 stages[2] = {E_STAGE_VERTEX, E_STAGE_PIXEL};
    if (entered2D) {
        savedVS = m_boundVertexShader;
        savedPS = m_boundPixelShader;
        for (u32 i = 0; i < 2; ++i) {
            hadConstants[i] = m_constantShadows[stages[i]][0] && m_constantShadowSizes[stages[i]][0] >= 16;
            if (hadConstants[i])
                std::memcpy(savedConstants[i], m_constantShadows[stages[i]][0], 16);
        }
        Begin2D();
    }
    const s32 format2D = m_pixelFormat2D;
    CPixelShaderProgram* custom2D = m_customPixelShader2D;
    const bool depthTest = m_depthTestEnable, depthWrite = m_depthWriteEnable;
    const s32 depthFunc = m_depthFunc;
    const bool stencilOn = m_stencilEnable;
    const s32 stencilFunc = m_stencilFunc;
    const u32 stencilRef = m_stencilRef, stencilReadMask = m_stencilReadMask,
              stencilWrite = m_stencilWriteMask;
    const s32 failOp = m_stencilFailOp, depthFailOp = m_stencilDepthFailOp, passOp = m_stencilPassOp;
    const bool alphaTest = m_alphaTestEnable, blend0 = m_blendEnable[0];

    Set2DVertexFormat(0, nullptr);
    SetAlphaTestEnable(false);
    SetBlendEnable(0, false);
    if (flags & 0x10) {
        SetDepthFunc(7);
        SetDepthWriteEnable(true);
        SetDepthTestEnable(true);
    } else {
        SetDepthTestEnable(false);
    }
    if (flags & 0x20) {
        SetStencilFunc(7, stencil, 0xFF);
        SetStencilOps(0, 0, 2);
        SetStencilWriteMask(0xFF);
        SetStencilEnable(true);
    } else {
        SetStencilEnable(false);
    }
    const float rect[4] = {0.0f, 0.0f, float(set->viewportRects[0][2]), float(set->viewportRects[0][3])};
    const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    StretchRect(rect, uv, colour, depth);
    if (set->colorTargetCount > 1) {
        // The further targets are filled one at a time, alone, after the first draw wrote depth and stencil.
        SetDepthTestEnable(false);
        SetStencilEnable(false);
        Flush2DBatch();
        for (u32 i = 1; i < set->colorTargetCount; ++i) {
            ID3D11RenderTargetView* view =
                set->colorTargets[i] ? set->colorTargets[i]->m_targetView : nullptr;
            m_d3dContext->OMSetRenderTargets(1, &view, nullptr);
            StretchRect(rect, uv, colour, depth);
            Flush2DBatch();
        }
        ApplyRenderTargets();
    }

    Set2DVertexFormat(format2D, custom2D);
    SetDepthTestEnable(depthTest);
    SetDepthFunc(depthFunc);
    SetDepthWriteEnable(depthWrite);
    SetStencilEnable(stencilOn);
    SetStencilFunc(stencilFunc, stencilRef, stencilReadMask);
    SetStencilOps(failOp, depthFailOp, passOp);
    SetStencilWriteMask(stencilWrite);
    SetAlphaTestEnable(alphaTest);
    SetBlendEnable(0, blend0);
    if (entered2D) {
        End2D();
        SetVertexShader(savedVS);
        SetPixelShader(savedPS);
        for (u32 i = 0; i < 2; ++i)
            if (hadConstants[i])
                WriteConstant(stages[i], 0, savedConstants[i], 16);
    }
}

bool CRenderContext::PushRenderTargetSetAndClear(CRenderTarget* const* colour, CRenderTarget* depth,
                                                 u32 count, bool fullTarget, u32 flags, u32 colourWord,
                                                 float depthValue, u32 stencil) {
    if (!PushRenderTargetSet(colour, depth, count))
        return false;
    ApplyRenderTargets();
    if (m_depthBiasEnable)
        RefreshDepthBias();
    if (fullTarget)
        SetWholeTargetViewport();
    Clear(flags, colourWord, depthValue, stencil);
    return true;
}

bool CRenderContext::PushColorAndDepthTargetsAndClear(CRenderTarget* const* colour, CRenderTarget* depth,
                                                      u32 count, bool fullTarget, u32 flags, u32 colourWord,
                                                      float depthValue, u32 stencil) {
    if (count > 8)
        return false;
    const S_RENDER_TARGET_SET* top = TopRenderTargetSet();
    CRenderTarget* targets[8] = {};
    for (u32 i = 0; i < count; ++i)
        targets[i] = colour && colour[i] ? colour[i] : (top ? top->colorTargets[i] : nullptr);
    if (!depth && top)
        depth = top->depthTarget;
    return PushRenderTargetSetAndClear(targets, depth, count, fullTarget, flags, colourWord, depthValue,
                                       stencil);
}

bool CRenderContext::PushColorTargetsAndClear(CRenderTarget* const* colour, u32 count, bool fullTarget,
                                              u32 flags, u32 colourWord) {
    if (count > 8)
        return false;
    const S_RENDER_TARGET_SET* top = TopRenderTargetSet();
    CRenderTarget* targets[8] = {};
    for (u32 i = 0; i < count; ++i)
        targets[i] = colour && colour[i] ? colour[i] : (top ? top->colorTargets[i] : nullptr);
    return PushRenderTargetSetAndClear(targets, nullptr, count, fullTarget, flags, colourWord, 1.0f, 0);
}

bool CRenderContext::PushDepthTargetAndClear(CRenderTarget* depth, bool fullTarget, u32 flags,
                                             float depthValue, u32 stencil) {
    const S_RENDER_TARGET_SET* top = TopRenderTargetSet();
    if (!depth && top)
        depth = top->depthTarget;
    return PushRenderTargetSetAndClear(nullptr, depth, 0, fullTarget, flags, 0, depthValue, stencil);
}

u32 CRenderContext::GetCurrentRenderTargetCount() const {
    const S_RENDER_TARGET_SET* set = TopRenderTargetSet();
    return set ? set->colorTargetCount : 0;
}

CRenderTarget* CRenderContext::GetCurrentDepthTarget() const {
    const S_RENDER_TARGET_SET* set = TopRenderTargetSet();
    return set ? set->depthTarget : nullptr;
}

CRenderTarget* CRenderContext::GetCurrentRenderTargetAt(u32 index) const {
    const S_RENDER_TARGET_SET* set = TopRenderTargetSet();
    return set && index < set->colorTargetCount ? set->colorTargets[index] : nullptr;
}

void CRenderContext::GetCurrentScissorRectAt(u32 index, s32 rect[4]) const {
    const S_RENDER_TARGET_SET* set = TopRenderTargetSet();
    if (!set || index >= 16) {
        std::fill(rect, rect + 4, 0);
        return;
    }
    std::memcpy(rect, set->scissorRects[index], 16);
}

void CRenderContext::GetCurrentScissorRect(s32 rect[4]) const {
    GetCurrentScissorRectAt(0, rect);
}

S_ENGINE_VIEWPORT CRenderContext::GetCurrentViewportAt(u32 index) const {
    const S_RENDER_TARGET_SET* set = TopRenderTargetSet();
    if (!set || index >= 16)
        return S_ENGINE_VIEWPORT{0, 0, 0, 0, 0.0f, 1.0f};
    const s32* r = set->viewportRects[index];
    return S_ENGINE_VIEWPORT{r[2], r[3], r[0], r[1], m_viewportMinDepth[index], m_viewportMaxDepth[index]};
}

S_ENGINE_VIEWPORT CRenderContext::GetCurrentViewport() const {
    return GetCurrentViewportAt(0);
}

u32 CRenderContext::GetCurrentViewportCount() const {
    const S_RENDER_TARGET_SET* set = TopRenderTargetSet();
    return set ? set->viewportCount : 0;
}

} // namespace qhgl
