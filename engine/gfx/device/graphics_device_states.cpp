// Creation of blend, depth-stencil, rasteriser and sampler states from their packed keys.
#include "engine/gfx/device/graphics_device.h"

#include <cfloat>

namespace qhgl {

using namespace d3d;

namespace {

// Codes without an engine meaning give 0, which Direct3D refuses.
D3D11_BLEND BlendFactor(u32 code, bool alpha) {
    static const D3D11_BLEND kColour[11] = {D3D11_BLEND_ZERO,         D3D11_BLEND_ONE,
                                            D3D11_BLEND_SRC_COLOR,    D3D11_BLEND_INV_SRC_COLOR,
                                            D3D11_BLEND_SRC_ALPHA,    D3D11_BLEND_INV_SRC_ALPHA,
                                            D3D11_BLEND_DEST_COLOR,   D3D11_BLEND_INV_DEST_COLOR,
                                            D3D11_BLEND_DEST_ALPHA,   D3D11_BLEND_INV_DEST_ALPHA,
                                            D3D11_BLEND_SRC_ALPHA_SAT};
    if (code > 10)
        return D3D11_BLEND(0);
    if (alpha) {
        switch (code) {
        case 2:
            return D3D11_BLEND_SRC_ALPHA;
        case 3:
            return D3D11_BLEND_INV_SRC_ALPHA;
        case 6:
            return D3D11_BLEND_DEST_ALPHA;
        case 7:
            return D3D11_BLEND_INV_DEST_ALPHA;
        default:
            break;
        }
    }
    return kColour[code];
}

D3D11_BLEND_OP BlendOperation(u32 code) {
    return D3D11_BLEND_OP(code <= 4 ? code + 1 : 0);
}

D3D11_DEPTH_STENCILOP_DESC StencilFace(u32 face) {
    D3D11_DEPTH_STENCILOP_DESC d;
    d.StencilFailOp = D3D11_STENCIL_OP((face & 7) + 1);
    d.StencilDepthFailOp = D3D11_STENCIL_OP(((face >> 3) & 7) + 1);
    d.StencilPassOp = D3D11_STENCIL_OP(((face >> 6) & 7) + 1);
    d.StencilFunc = D3D11_COMPARISON_FUNC(((face >> 9) & 7) + 1);
    return d;
}

// Filter of (magnification, minification, mip filter); a mip filter of 0 also stops at the top level.
D3D11_FILTER SamplerFilter(u32 mag, u32 min, u32 mip, bool comparison, float* maxLod) {
    *maxLod = FLT_MAX;
    u32 filter;
    if (mag > 2 || min > 2 || mip > 2) {
        filter = 0; // MIN_MAG_MIP_POINT
    } else {
        if (mip == 0)
            *maxLod = 0.0f;
        if (mag == 2 || min == 2)
            filter = 0x55; // ANISOTROPIC
        else
            filter = (min ? 0x10u : 0u) | (mag ? 0x04u : 0u) | (mip == 2 ? 0x01u : 0u);
    }
    return D3D11_FILTER(comparison ? filter + 0x80 : filter);
}

} // namespace

D3D11_BLEND_DESC DescribeBlendState(const S_BLEND_STATE_KEY& key) {
    D3D11_BLEND_DESC desc;
    const u32 word = key.blendWord;
    desc.AlphaToCoverageEnable = (word >> 31) & 1;
    desc.IndependentBlendEnable = 1;
    const bool perTarget = ((word >> 30) & 1) && key.targetWords;
    for (u32 n = 0; n < 8; ++n) {
        D3D11_RENDER_TARGET_BLEND_DESC& t = desc.RenderTarget[n];
        if (n == 0 || !perTarget) {
            t.SrcBlend = BlendFactor((word >> 8) & 15, false);
            t.DestBlend = BlendFactor((word >> 12) & 15, false);
            t.BlendOp = BlendOperation((word >> 16) & 7);
            t.SrcBlendAlpha = BlendFactor((word >> 19) & 15, true);
            t.DestBlendAlpha = BlendFactor((word >> 23) & 15, true);
            t.BlendOpAlpha = BlendOperation((word >> 27) & 7);
        } else {
            const u32 w = key.targetWords[n - 1];
            t.BlendOp = BlendOperation(w & 15);
            t.BlendOpAlpha = BlendOperation((w >> 4) & 15);
            t.SrcBlend = BlendFactor((w >> 8) & 15, false);
            t.SrcBlendAlpha = BlendFactor((w >> 12) & 15, true);
            t.DestBlend = BlendFactor((w >> 16) & 15, false);
            t.DestBlendAlpha = BlendFactor((w >> 20) & 15, true);
        }
        t.BlendEnable = (word >> n) & 1;
        t.RenderTargetWriteMask = u8((key.writeMasks >> (4 * n)) & 15);
    }
    return desc;
}

D3D11_DEPTH_STENCIL_DESC DescribeDepthStencilState(const S_DEPTH_STENCIL_STATE_KEY& key) {
    D3D11_DEPTH_STENCIL_DESC desc;
    const u32 a = key.word;
    desc.DepthEnable = a & 1;
    desc.DepthWriteMask = (a & 2) ? D3D11_DEPTH_WRITE_MASK_ALL : D3D11_DEPTH_WRITE_MASK_ZERO;
    desc.DepthFunc = D3D11_COMPARISON_FUNC(((a >> 2) & 7) + 1);
    desc.StencilEnable = (a >> 5) & 1;
    desc.StencilReadMask = u8(a >> 6);
    desc.StencilWriteMask = u8(a >> 14);
    desc.FrontFace = StencilFace(key.front);
    desc.BackFace = StencilFace(key.back);
    return desc;
}

D3D11_RASTERIZER_DESC DescribeRasterizerState(const S_RASTERIZER_STATE_KEY& key) {
    static const D3D11_CULL_MODE kCull[4] = {D3D11_CULL_MODE(0), D3D11_CULL_NONE, D3D11_CULL_BACK,
                                             D3D11_CULL_FRONT};
    D3D11_RASTERIZER_DESC desc;
    const u32 w = key.word;
    desc.FillMode = (w & 1) ? D3D11_FILL_WIREFRAME : D3D11_FILL_SOLID;
    desc.CullMode = kCull[(w >> 1) & 3];
    desc.FrontCounterClockwise = 1;
    desc.DepthBias = s32(w) >> 6; // arithmetic shift keeps the sign of the 26-bit field
    desc.DepthBiasClamp = 0.0f;
    desc.SlopeScaledDepthBias = key.slopeScaledDepthBias;
    desc.DepthClipEnable = 1;
    desc.ScissorEnable = (w >> 3) & 1;
    desc.MultisampleEnable = (w >> 4) & 1;
    desc.AntialiasedLineEnable = (w >> 5) & 1;
    return desc;
}

D3D11_SAMPLER_DESC DescribeSamplerState(const S_SAMPLER_STATE_KEY& key) {
    static const D3D11_TEXTURE_ADDRESS_MODE kAddress[4] = {
        D3D11_TEXTURE_ADDRESS_WRAP, D3D11_TEXTURE_ADDRESS_CLAMP, D3D11_TEXTURE_ADDRESS_MIRROR,
        D3D11_TEXTURE_ADDRESS_BORDER};
    static const u32 kAnisotropy[8] = {1, 2, 4, 6, 8, 10, 12, 16};
    const u32 w0 = key.word0, w1 = key.word1;
    D3D11_SAMPLER_DESC desc;
    desc.Filter = SamplerFilter((w0 >> 10) & 3, (w0 >> 12) & 3, (w0 >> 14) & 3, (w1 & 8) != 0, &desc.MaxLOD);
    desc.AddressU = kAddress[w0 & 3];
    desc.AddressV = kAddress[(w0 >> 2) & 3];
    desc.AddressW = kAddress[(w0 >> 4) & 3];
    desc.MipLODBias = key.mipLodBias;
    desc.MaxAnisotropy = kAnisotropy[w1 & 7];
    desc.ComparisonFunc = D3D11_COMPARISON_FUNC(((w1 >> 4) & 7) + 1);
    for (float& b : desc.BorderColor)
        b = 0.0f;
    const float minLod = float((w0 >> 6) & 15);
    desc.MinLOD = minLod < desc.MaxLOD ? minLod : desc.MaxLOD;
    return desc;
}

ID3D11BlendState* CGraphicsDevice::CreateBlendState(const S_BLEND_STATE_KEY& key) {
    const D3D11_BLEND_DESC desc = DescribeBlendState(key);
    ID3D11BlendState* state = nullptr;
    const HRESULT hr = m_d3dDevice ? m_d3dDevice->CreateBlendState(&desc, &state) : E_FAIL;
    return Reported(hr, state);
}

ID3D11DepthStencilState* CGraphicsDevice::CreateDepthStencilState(const S_DEPTH_STENCIL_STATE_KEY& key) {
    const D3D11_DEPTH_STENCIL_DESC desc = DescribeDepthStencilState(key);
    ID3D11DepthStencilState* state = nullptr;
    const HRESULT hr = m_d3dDevice ? m_d3dDevice->CreateDepthStencilState(&desc, &state) : E_FAIL;
    return Reported(hr, state);
}

ID3D11RasterizerState* CGraphicsDevice::CreateRasterizerState(const S_RASTERIZER_STATE_KEY& key) {
    const D3D11_RASTERIZER_DESC desc = DescribeRasterizerState(key);
    ID3D11RasterizerState* state = nullptr;
    const HRESULT hr = m_d3dDevice ? m_d3dDevice->CreateRasterizerState(&desc, &state) : E_FAIL;
    return Reported(hr, state);
}

ID3D11SamplerState* CGraphicsDevice::CreateSamplerState(const S_SAMPLER_STATE_KEY& key) {
    const D3D11_SAMPLER_DESC desc = DescribeSamplerState(key);
    ID3D11SamplerState* state = nullptr;
    const HRESULT hr = m_d3dDevice ? m_d3dDevice->CreateSamplerState(&desc, &state) : E_FAIL;
    return Reported(hr, state);
}

} // namespace qhgl
