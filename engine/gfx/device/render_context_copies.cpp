// Render context: copies of a region of the current colour or depth target into another target (the copy
// engine when the regions match, a textured 2D rectangle otherwise), and the read-back of a colour target.
#include "engine/core/io/output_stream.h"
#include "engine/gfx/device/device_memory.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/pixel_format.h"
#include "engine/gfx/device/render_context.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"

#include <algorithm>
#include <cstring>

namespace qhgl {
namespace {

using namespace plat::d3d11;

constexpr u64 kSamplerLinearClamp = 0x1415ull | 0x0030ull << 32;
constexpr u64 kSamplerPointClamp = 0x0015ull | 0x0030ull << 32;

void WholeRect(const CRenderTarget* t, const s32* given, s32 out[4]) {
    if (given) {
        std::memcpy(out, given, 16);
        return;
    }
    out[0] = out[1] = 0;
    out[2] = t->m_width;
    out[3] = t->m_height;
}

// A rectangle {left, top, right, bottom} that lies inside a target of the given size.
bool Inside(const s32 r[4], s32 width, s32 height) {
    return r[0] >= 0 && r[1] >= 0 && r[2] > r[0] && r[3] > r[1] && r[2] <= width && r[3] <= height;
}

} // namespace

// The target's cached shader view for reading it, made on first use (for colour targets in their sRGB
// mode, for depth targets in the linear shader format); null when the view kind cannot be read.
static d3d::ID3D11ShaderResourceView* ReadableView(CRenderTarget* t, bool depth) {
    CGraphicsDevice* device = GetGraphicsDevice();
    if (!device || !device->D3DDevice())
        return nullptr;
    const u8 srgb = depth ? 0 : u8(t->m_srgb ? 1 : 0);
    if (t->m_shaderView && t->m_shaderViewSrgb != srgb)
        SafeRelease(t->m_shaderView);
    if (t->m_shaderView)
        return t->m_shaderView;
    const S_FORMAT_VIEWS formats = GetFormatViews(t->m_format);
    D3D11_SHADER_RESOURCE_VIEW_DESC view{};
    view.Format = DXGI_FORMAT(srgb ? formats.shaderViewSrgb : formats.shaderView);
    bool array = false;
    if (depth) {
        if (!t->m_depthView)
            return nullptr;
        D3D11_DEPTH_STENCIL_VIEW_DESC dsv{};
        t->m_depthView->GetDesc(&dsv);
        if (dsv.ViewDimension == D3D11_DSV_DIMENSION_TEXTURE2D) {
            view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
            view.Texture2D = {dsv.Texture2D.MipSlice, 1};
        } else if (dsv.ViewDimension == D3D11_DSV_DIMENSION_TEXTURE2DARRAY) {
            view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
            view.Texture2DArray = {dsv.Texture2DArray.MipSlice, 1, dsv.Texture2DArray.FirstArraySlice,
                                   dsv.Texture2DArray.ArraySize};
            array = true;
        } else {
            return nullptr;
        }
    } else {
        if (!t->m_targetView)
            return nullptr;
        D3D11_RENDER_TARGET_VIEW_DESC rtv{};
        t->m_targetView->GetDesc(&rtv);
        if (rtv.ViewDimension == D3D11_RTV_DIMENSION_TEXTURE2D) {
            view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
            view.Texture2D = {rtv.Texture2D.MipSlice, 1};
        } else if (rtv.ViewDimension == D3D11_RTV_DIMENSION_TEXTURE2DARRAY) {
            view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
            view.Texture2DArray = {rtv.Texture2DArray.MipSlice, 1, rtv.Texture2DArray.FirstArraySlice, 1};
            array = true;
        } else {
            return nullptr;
        }
    }
    const HRESULT hr = device->D3DDevice()->CreateShaderResourceView(t->m_texture, &view, &t->m_shaderView);
    if (FAILED(hr)) {
        device->ReportError(hr);
        t->m_shaderView = nullptr;
        return nullptr;
    }
    t->m_shaderViewSrgb = srgb;
    t->m_shaderViewArray = array ? 1 : 0;
    return t->m_shaderView;
}

void CRenderContext::CopyRenderTargetToTexture(u32 index, const s32* sourceRect, CRenderTarget* destination,
                                               const s32* destinationRect) {
    CopyByDrawing(GetCurrentRenderTargetAt(index), sourceRect, destination, destinationRect, false);
}

void CRenderContext::CopyDepthTargetToTexture(const s32* sourceRect, CRenderTarget* destination,
                                              const s32* destinationRect) {
    CRenderTarget* source = GetCurrentDepthTarget();
    CopyByDrawing(source, sourceRect, destination ? destination : source, destinationRect, true);
}

void CRenderContext::CopyByDrawing(CRenderTarget* s, const s32* sourceRect, CRenderTarget* dst,
                                   const s32* destinationRect, bool depth) {
    if (!s || !dst || !s->m_texture || !dst->m_texture || s == dst)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    s32 src[4], dstRect[4];
    WholeRect(s, sourceRect, src);
    WholeRect(dst, destinationRect, dstRect);
    // Regions outside their targets are refused: nothing would be read or written sensibly.
    if (!Inside(src, s->m_width, s->m_height) || !Inside(dstRect, dst->m_width, dst->m_height))
        return;
    const s32 sw = src[2] - src[0], sh = src[3] - src[1];
    const s32 dw = dstRect[2] - dstRect[0], dh = dstRect[3] - dstRect[1];
    const bool sameSize = sw == dw && sh == dh;
    if (!depth && sameSize && s->m_format == dst->m_format && s->m_srgb == dst->m_srgb) {
        const D3D11_BOX box{u32(src[0]), u32(src[1]), 0, u32(src[2]), u32(src[3]), 1};
        m_d3dContext->CopySubresourceRegion(dst->m_texture, u32(dst->m_recordIndex), u32(dstRect[0]),
                                            u32(dstRect[1]), 0, s->m_texture, u32(s->m_recordIndex), &box);
        return;
    }
    if (depth && sameSize && s->m_format == dst->m_format && src[0] == 0 && src[1] == 0 && sw == s->m_width &&
        sh == s->m_height && dw == dst->m_width && dh == dst->m_height) {
        m_d3dContext->CopySubresourceRegion(dst->m_texture, u32(dst->m_recordIndex), 0, 0, 0, s->m_texture,
                                            u32(s->m_recordIndex), nullptr);
        if (dst->m_copyTexture)
            m_d3dContext->CopySubresourceRegion(dst->m_copyTexture, u32(dst->m_recordIndex), 0, 0, 0,
                                                s->m_texture, u32(s->m_recordIndex), nullptr);
        return;
    }
    ID3D11ShaderResourceView* view = ReadableView(s, depth);
    if (!view)
        return;
    CGraphicsDevice* device = Device();
    if (!device)
        return;

    const bool was2D = m_in2D != 0;
    CVertexShaderProgram* savedVS = nullptr;
    CPixelShaderProgram* savedPS = nullptr;
    if (was2D) {
        End2D();
    } else {
        savedVS = m_boundVertexShader;
        savedPS = m_boundPixelShader;
    }
    const S_ENGINE_VIEWPORT savedViewport = GetCurrentViewport();
    s32 savedScissor[4];
    GetCurrentScissorRect(savedScissor);
    const bool hadSet = m_renderTargetTopIndex >= 0;

    CRenderTarget* colour = depth ? nullptr : dst;
    const bool pushed = PushRenderTargetSet(&colour, depth ? dst : nullptr, depth ? 0 : 1) != nullptr;
    if (pushed) {
        ApplyRenderTargets();
        RefreshDepthBias();
        SetWholeTargetViewport();

        u8 vertexConstants[32] = {}, pixelConstants[16] = {};
        const bool hasVertex =
            m_constantShadows[E_STAGE_VERTEX][0] && m_constantShadowSizes[E_STAGE_VERTEX][0] >= 32;
        const bool hasPixel =
            m_constantShadows[E_STAGE_PIXEL][0] && m_constantShadowSizes[E_STAGE_PIXEL][0] >= 16;
        if (hasVertex)
            std::memcpy(vertexConstants, m_constantShadows[E_STAGE_VERTEX][0], 32);
        if (hasPixel)
            std::memcpy(pixelConstants, m_constantShadows[E_STAGE_PIXEL][0], 16);
        Begin2D();

        ID3D11ShaderResourceView* savedView = m_shaderResources[E_STAGE_PIXEL][0];
        const u64 savedKey = m_samplerKeys[E_STAGE_PIXEL][0];
        CVertexShaderProgram* savedOverride = m_vertexShader2DOverride;
        const s32 savedFormat = m_pixelFormat2D;
        CPixelShaderProgram* savedCustom = m_customPixelShader2D;
        const bool savedBlend = m_blendEnable[0], savedAlphaTest = m_alphaTestEnable;
        const bool savedDepthWrite = m_depthWriteEnable;
        const s32 savedDepthFunc = m_depthFunc;

        SetTextureAndSampler(E_STAGE_PIXEL, 0, sameSize ? kSamplerPointClamp : kSamplerLinearClamp, view);
        Set2DVertexShader(nullptr);
        const bool array = s->m_shaderViewArray != 0;
        if (depth) {
            Set2DVertexFormat(5, device->m_builtin2DPixelShaders[array ? 8 : 7]);
            SetDepthTestEnable(true);
            SetDepthWriteEnable(true);
            SetDepthFunc(7);
        } else {
            if (array)
                Set2DVertexFormat(5, device->m_builtin2DPixelShaders[6]);
            else
                Set2DVertexFormat(3, nullptr);
            SetBlendEnable(0, false);
            SetAlphaTestEnable(false);
        }
        const float uv[4] = {float(src[0]) / float(s->m_width), float(src[1]) / float(s->m_height),
                             float(src[2]) / float(s->m_width), float(src[3]) / float(s->m_height)};
        StretchRectInt(dstRect, uv, 0xFFFFFFFFu, 0.0f);

        SetTextureAndSampler(E_STAGE_PIXEL, 0, savedView ? savedKey : 0, savedView);
        Set2DVertexShader(savedOverride);
        Set2DVertexFormat(savedFormat, savedCustom);
        if (depth) {
            SetDepthWriteEnable(savedDepthWrite);
            SetDepthFunc(savedDepthFunc);
        } else {
            SetBlendEnable(0, savedBlend);
            SetAlphaTestEnable(savedAlphaTest);
        }
        End2D();
        if (hasVertex)
            WriteConstant(E_STAGE_VERTEX, 0, vertexConstants, 32);
        if (hasPixel)
            WriteConstant(E_STAGE_PIXEL, 0, pixelConstants, 16);
        PopRenderTargets(depth ? 0x40000000u : 1u);
    }
    if (hadSet) {
        RestoreViewport(savedViewport);
        SetScissorRect(savedScissor);
    }
    if (was2D) {
        Begin2D();
    } else {
        SetVertexShader(savedVS);
        SetPixelShader(savedPS);
    }
}

u64 CRenderContext::ReadRenderTargetToStream(IOutputStream* stream, u32 index, u32 bytesPerRow) {
    CRenderTarget* s = GetCurrentRenderTargetAt(index);
    CGraphicsDevice* device = Device();
    if (!m_isImmediateContext || !stream || !s || !s->m_texture || !device || !device->D3DDevice())
        return 0;
    D3D11_TEXTURE2D_DESC desc;
    desc.Width = u32(s->m_width);
    desc.Height = u32(s->m_height);
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT(GetFormatViews(s->m_format).resource);
    desc.SampleDesc = {1, 0};
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    desc.MiscFlags = 0;
    ID3D11Texture2D* staging = nullptr;
    HRESULT hr = device->D3DDevice()->CreateTexture2D(&desc, nullptr, &staging);
    if (FAILED(hr)) {
        device->ReportError(hr);
        return 0;
    }
    m_d3dContext->CopySubresourceRegion(staging, 0, 0, 0, 0, s->m_texture, u32(s->m_recordIndex), nullptr);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    hr = m_d3dContext->Map(staging, 0, D3D11_MAP_READ, 0, &mapped);
    if (FAILED(hr)) {
        device->ReportError(hr);
        staging->Release();
        return 0;
    }
    const u32 copied = std::min(bytesPerRow, mapped.RowPitch);
    for (s32 row = 0; row < s->m_height; ++row) {
        stream->Write(static_cast<const u8*>(mapped.pData) + size_t(row) * mapped.RowPitch, copied);
        for (u32 k = copied; k < bytesPerRow; ++k)
            stream->WriteByte(0);
    }
    m_d3dContext->Unmap(staging, 0);
    staging->Release();
    return u64(bytesPerRow) * u64(s->m_height);
}

} // namespace qhgl
