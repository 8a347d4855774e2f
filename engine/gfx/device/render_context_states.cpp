// Render context: the render-state cache. Engine state setters update packed rasteriser, blend and
// depth-stencil keys and mark them dirty; PrepareDraw turns dirty keys into cached state objects.
#include "engine/gfx/device/render_context.h"

#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_context_internal.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/shader_program.h"
#include "engine/gfx/device/texture.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace qhgl {

using namespace plat::d3d11;
using namespace render_context_detail;

namespace {

// Word-1 bits 8-29 of the blend key from a packed engine blend mode.
u32 BlendModeBits(u32 m) {
    const u32 cs = (m >> 8) & 15, as = (m >> 12) & 15, cd = (m >> 16) & 15, ad = (m >> 20) & 15;
    const u32 co = m & 7, ao = (m >> 4) & 7;
    return cs << 8 | cd << 12 | co << 16 | as << 19 | ad << 23 | ao << 27;
}
constexpr u32 kBlendModeBitsMask = 0x3FFFFF00u;

} // namespace

void CRenderContext::ResetRenderStates() {
    m_cullMode = 2;
    m_fillMode = 3;
    m_scissorEnable = m_multisampleEnable = m_depthBiasEnable = 0;
    m_slopeScaledDepthBias = m_depthBias = 0.0f;
    m_rasterizerKey[0] = 4;
    m_rasterizerKey[1] = 0;
    for (u32 i = 0; i < 8; ++i) {
        m_blendMode[i] = 0x1100;
        m_blendEnable[i] = 0;
        m_colorWriteRGB[i] = 7;
        m_colorWriteAlpha[i] = 1;
    }
    m_blendKey = {0xFFFFFFFFu, 0x00080100u, m_blendTargetModes};
    std::fill(std::begin(m_blendTargetModes), std::end(m_blendTargetModes), 0x1100u);
    m_depthTestEnable = m_depthWriteEnable = 1;
    m_depthFunc = 1;
    m_stencilEnable = 0;
    m_stencilFunc = 7;
    m_stencilRef = 0;
    m_stencilReadMask = m_stencilWriteMask = 0xFF;
    m_stencilFailOp = m_stencilDepthFailOp = m_stencilPassOp = 0;
    m_depthStencilKey = {0x003FFFC7u, 0x0E00, 0x0E00};
    m_alphaTestEnable = 0;
    m_alphaTestFunc = 7;
    m_alphaTestRef = 0;
    m_pixelFormat2D = 4;
    m_viewportMinDepth[0] = 0.0f;
    m_viewportMaxDepth[0] = 1.0f;
    m_clipPlaneMask = 0;
    std::memset(m_clipPlanes, 0, sizeof m_clipPlanes);
    std::memset(m_effectiveClipPlanes, 0, sizeof m_effectiveClipPlanes);
    m_pointSpriteEnable = 0;
    m_pointSize = 1.0f;
    m_boundIndexBuffer = nullptr;
    m_vertexDeclaration = nullptr;
    m_boundVertexShader = nullptr;
    m_boundPixelShader = nullptr;
    m_boundHullShader = nullptr;
    m_boundDomainShader = nullptr;
    m_boundGeometryShader = nullptr;
    m_boundComputeShader = nullptr;
    for (u32 i = 0; i < kStreamCount; ++i) {
        m_streamBuffer[i] = nullptr;
        m_streamOffset[i] = 0;
        m_streamStride[i] = 0;
        m_streamStepRate[i] = 1;
    }
    m_dirtyStates |= E_DIRTY_STATE_OBJECTS;
}

void CRenderContext::SetCullMode(s32 mode) {
    if (mode == m_cullMode)
        return;
    m_cullMode = mode;
    m_rasterizerKey[0] = (m_rasterizerKey[0] & ~6u) | u32(mode & 3) << 1;
    m_dirtyStates |= E_DIRTY_RASTERIZER;
}

void CRenderContext::SetFillMode(s32 mode) {
    if (mode == 1 || mode == m_fillMode)
        return; // point fill is not supported
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_fillMode = mode;
    m_rasterizerKey[0] = (m_rasterizerKey[0] & ~1u) | (mode != 3 ? 1u : 0u);
    m_dirtyStates |= E_DIRTY_RASTERIZER;
}

void CRenderContext::SetScissorEnable(bool on) {
    if (u8(on) == m_scissorEnable)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_scissorEnable = on;
    m_rasterizerKey[0] = (m_rasterizerKey[0] & ~8u) | (on ? 8u : 0u);
    m_dirtyStates |= E_DIRTY_RASTERIZER;
}

void CRenderContext::SetMultisampleEnable(bool on) {
    if (u8(on) == m_multisampleEnable)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_multisampleEnable = on;
    m_rasterizerKey[0] = (m_rasterizerKey[0] & ~16u) | (on ? 16u : 0u);
    m_dirtyStates |= E_DIRTY_RASTERIZER;
}

void CRenderContext::SetAntialiasedLineEnable(bool on) {
    if (bool(m_rasterizerKey[0] & 32u) == on)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_rasterizerKey[0] = (m_rasterizerKey[0] & ~32u) | (on ? 32u : 0u);
    m_dirtyStates |= E_DIRTY_RASTERIZER;
}

void CRenderContext::RefreshDepthBias() {
    const CRenderTarget* depth =
        m_renderTargetTopIndex >= 0 ? m_renderTargetStack[m_renderTargetTopIndex].depthTarget : nullptr;
    if (!m_depthBiasEnable || !depth) {
        m_rasterizerKey[0] &= 0x3F;
        m_rasterizerKey[1] = 0;
        return;
    }
    double factor = 0.0;
    switch (depth->m_format) {
    case 5:
    case 19:
        factor = 16777215.0;
        break;
    case 20:
    case 21:
        factor = 65535.0;
        break;
    case 78:
    case 79:
    case 108:
    case 109:
        factor = 16777216.0;
        break;
    default:
        break;
    }
    // The bias comes from recorded lists: a value outside the 32-bit range saturates and NaN counts as 0,
    // since converting either to an integer is undefined.
    const double scaled = double(m_depthBias) * factor;
    const s32 bias = scaled != scaled          ? 0
                     : scaled >= 2147483647.0  ? s32(2147483647)
                     : scaled <= -2147483648.0 ? s32(-2147483647 - 1)
                                               : s32(scaled);
    m_rasterizerKey[0] = (m_rasterizerKey[0] & 0x3F) | (u32(bias) << 6);
    m_rasterizerKey[1] = FloatBitsOf(m_slopeScaledDepthBias);
}

void CRenderContext::SetDepthBiasEnable(bool on) {
    if (u8(on) == m_depthBiasEnable)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_depthBiasEnable = on;
    RefreshDepthBias();
    m_dirtyStates |= E_DIRTY_RASTERIZER;
}

void CRenderContext::SetDepthBias(float slope, float bias) {
    if (slope == m_slopeScaledDepthBias && bias == m_depthBias)
        return;
    m_slopeScaledDepthBias = slope;
    m_depthBias = bias;
    if (!m_depthBiasEnable)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    RefreshDepthBias();
    m_dirtyStates |= E_DIRTY_RASTERIZER;
}

void CRenderContext::SetBlendMode(u32 target, u32 mode) {
    if (target >= 8)
        return;
    const u32 stored = target == 0 ? m_blendMode[0] & 0x7FFFFFFFu : m_blendMode[target];
    if (stored == mode)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    if (target == 0)
        m_blendKey.modeWord = (m_blendKey.modeWord & ~kBlendModeBitsMask) | BlendModeBits(mode);
    else
        m_blendTargetModes[target - 1] = mode;
    m_blendMode[target] = target == 0 ? (mode | (m_blendMode[0] & 0x80000000u)) : mode;
    // Recompute the targets-differ flags.
    m_blendMode[0] &= 0x7FFFFFFFu;
    m_blendKey.modeWord &= ~(1u << 30);
    for (u32 i = 0; i < 8; ++i) {
        if (m_blendMode[i] != mode) {
            m_blendMode[0] |= 0x80000000u;
            m_blendKey.modeWord |= 1u << 30;
            break;
        }
    }
    m_dirtyStates |= E_DIRTY_BLEND;
}

void CRenderContext::SetBlendModeAllTargets(u32 mode) {
    if (m_blendMode[0] == mode)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    std::fill(std::begin(m_blendMode), std::end(m_blendMode), mode);
    std::fill(std::begin(m_blendTargetModes), std::end(m_blendTargetModes), mode);
    m_blendKey.modeWord = (m_blendKey.modeWord & ~(kBlendModeBitsMask | (1u << 30))) | BlendModeBits(mode);
    m_dirtyStates |= E_DIRTY_BLEND;
}

void CRenderContext::SetBlendEnable(u32 target, bool on) {
    if (target >= 8 || u8(on) == m_blendEnable[target])
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_blendEnable[target] = on;
    m_blendKey.modeWord = (m_blendKey.modeWord & ~(1u << target)) | (on ? 1u << target : 0u);
    m_dirtyStates |= E_DIRTY_BLEND;
}

void CRenderContext::SetColorWriteMask(u32 target, bool red, bool green, bool blue, bool alpha) {
    if (target >= 8)
        return;
    const u8 rgb = u8((red ? 1 : 0) | (green ? 2 : 0) | (blue ? 4 : 0));
    if (rgb == m_colorWriteRGB[target] && u8(alpha) == m_colorWriteAlpha[target])
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_colorWriteRGB[target] = rgb;
    m_colorWriteAlpha[target] = alpha;
    const u32 nibble = rgb | (alpha ? 8u : 0u);
    m_blendKey.writeMasks = (m_blendKey.writeMasks & ~(15u << (4 * target))) | nibble << (4 * target);
    m_dirtyStates |= E_DIRTY_BLEND;
}

void CRenderContext::SetAlphaToCoverageEnable(bool on) {
    if (bool(m_blendKey.modeWord >> 31) == on)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_blendKey.modeWord = (m_blendKey.modeWord & 0x7FFFFFFFu) | (on ? 0x80000000u : 0u);
    m_dirtyStates |= E_DIRTY_BLEND;
}

void CRenderContext::SetDepthTestEnable(bool on) {
    if (u8(on) == m_depthTestEnable)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_depthTestEnable = on;
    m_depthStencilKey.word = (m_depthStencilKey.word & ~1u) | (on ? 1u : 0u);
    m_dirtyStates |= E_DIRTY_DEPTH_STENCIL;
}

void CRenderContext::SetDepthWriteEnable(bool on) {
    if (u8(on) == m_depthWriteEnable)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_depthWriteEnable = on;
    m_depthStencilKey.word = (m_depthStencilKey.word & ~2u) | (on ? 2u : 0u);
    m_dirtyStates |= E_DIRTY_DEPTH_STENCIL;
}

void CRenderContext::SetDepthFunc(s32 code) {
    if (code == m_depthFunc)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_depthFunc = code;
    m_depthStencilKey.word = (m_depthStencilKey.word & ~0x1Cu) | u32(code & 7) << 2;
    m_dirtyStates |= E_DIRTY_DEPTH_STENCIL;
}

void CRenderContext::SetStencilEnable(bool on) {
    if (u8(on) == m_stencilEnable)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_stencilEnable = on;
    m_depthStencilKey.word = (m_depthStencilKey.word & ~0x20u) | (on ? 0x20u : 0u);
    m_dirtyStates |= E_DIRTY_DEPTH_STENCIL;
}

void CRenderContext::SetStencilFunc(s32 code, u32 ref, u32 readMask) {
    if (code == m_stencilFunc && ref == m_stencilRef && readMask == m_stencilReadMask)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_stencilFunc = code;
    m_stencilRef = ref;
    m_stencilReadMask = readMask;
    const u16 face = u16((m_depthStencilKey.front & ~0x0E00u) | u32(code & 7) << 9);
    m_depthStencilKey.front = m_depthStencilKey.back = face;
    m_depthStencilKey.word = (m_depthStencilKey.word & ~0x3FC0u) | (readMask & 0xFF) << 6;
    m_dirtyStates |= E_DIRTY_DEPTH_STENCIL;
}

void CRenderContext::SetStencilOps(s32 fail, s32 depthFail, s32 pass) {
    if (fail == m_stencilFailOp && depthFail == m_stencilDepthFailOp && pass == m_stencilPassOp)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_stencilFailOp = fail;
    m_stencilDepthFailOp = depthFail;
    m_stencilPassOp = pass;
    const u16 face = u16((m_depthStencilKey.front & ~0x1FFu) | u32(fail & 7) | u32(depthFail & 7) << 3 |
                         u32(pass & 7) << 6);
    m_depthStencilKey.front = m_depthStencilKey.back = face;
    m_dirtyStates |= E_DIRTY_DEPTH_STENCIL;
}

void CRenderContext::SetStencilWriteMask(u32 mask) {
    if (mask == m_stencilWriteMask)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_stencilWriteMask = mask;
    m_depthStencilKey.word = (m_depthStencilKey.word & ~0x3FC000u) | (mask & 0xFF) << 14;
    m_dirtyStates |= E_DIRTY_DEPTH_STENCIL;
}

namespace {

float AlphaReference(bool enabled, s32 func, s32 r) {
    const float kOneOver255 = FloatOf(0x3B808081u);
    if (!enabled)
        return -FLT_MAX;
    switch (func) {
    case 0:
        return FLT_MAX;
    case 2:
        return r == 255 ? 1.0f : -FLT_MAX;
    case 4:
        return (float(r) + 0.1f) * kOneOver255;
    case 5:
        return r == 0 ? 0.1f * kOneOver255 : -FLT_MAX;
    case 6:
        return float(r) * kOneOver255;
    default:
        return -FLT_MAX;
    }
}

} // namespace

void CRenderContext::SetAlphaTestEnable(bool on) {
    if (u8(on) == m_alphaTestEnable)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_alphaTestEnable = on;
    m_alphaTestReference = AlphaReference(on, m_alphaTestFunc, m_alphaTestRef);
    if (m_boundPixelShader && m_boundPixelShader->m_alphaTestLocation)
        WriteConstant(E_STAGE_PIXEL, u32(m_boundPixelShader->m_alphaTestLocation), &m_alphaTestReference, 4);
}

void CRenderContext::SetAlphaTestFunc(s32 code, s32 ref) {
    if (code == m_alphaTestFunc && ref == m_alphaTestRef)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_alphaTestFunc = code;
    m_alphaTestRef = ref;
    m_alphaTestReference = AlphaReference(m_alphaTestEnable, code, ref);
    if (m_boundPixelShader && m_boundPixelShader->m_alphaTestLocation)
        WriteConstant(E_STAGE_PIXEL, u32(m_boundPixelShader->m_alphaTestLocation), &m_alphaTestReference, 4);
}

void CRenderContext::SetClipPlaneMask(u32 mask) {
    if (mask == m_clipPlaneMask)
        return;
    m_clipPlaneMask = mask;
    for (u32 i = 0; i < 8; ++i)
        for (u32 k = 0; k < 4; ++k)
            m_effectiveClipPlanes[i][k] = ((mask >> (4 * i)) & 15) ? m_clipPlanes[i][k] : 0.0f;
    UploadClipPlanesTo(this, m_boundVertexShader, E_STAGE_VERTEX, 0);
    UploadClipPlanesTo(this, m_boundDomainShader, E_STAGE_DOMAIN, 0);
    UploadClipPlanesTo(this, m_boundGeometryShader, E_STAGE_GEOMETRY, 0);
}

void CRenderContext::SetClipPlane(u32 index, const float plane[4]) {
    if (index >= 8)
        return;
    if (plane[0] == m_clipPlanes[index][0] && plane[1] == m_clipPlanes[index][1] &&
        plane[2] == m_clipPlanes[index][2] && plane[3] == m_clipPlanes[index][3])
        return;
    std::memcpy(m_clipPlanes[index], plane, 16);
    const bool on = (m_clipPlaneMask >> (4 * index)) & 15;
    for (u32 k = 0; k < 4; ++k)
        m_effectiveClipPlanes[index][k] = on ? plane[k] : 0.0f;
    UploadClipPlanesTo(this, m_boundVertexShader, E_STAGE_VERTEX, index);
    UploadClipPlanesTo(this, m_boundDomainShader, E_STAGE_DOMAIN, index);
    UploadClipPlanesTo(this, m_boundGeometryShader, E_STAGE_GEOMETRY, index);
}

void CRenderContext::SetPointSpriteEnable(s32 value) {
    if (value == m_pointSpriteEnable)
        return;
    m_pointSpriteEnable = value;
    if (m_boundGeometryShader && m_boundGeometryShader->m_pointSpriteEnableLocation)
        WriteConstant(E_STAGE_GEOMETRY, m_boundGeometryShader->m_pointSpriteEnableLocation, &value, 4);
}

void CRenderContext::SetPointSize(float size) {
    if (size == m_pointSize)
        return;
    m_pointSize = size;
    if (m_boundGeometryShader && m_boundGeometryShader->m_pointSizeLocation)
        WriteConstant(E_STAGE_GEOMETRY, m_boundGeometryShader->m_pointSizeLocation, &size, 4);
}

namespace {

// Get-or-create over one cache: a full cache is emptied before a new state is made and inserted.
template <class C, class E, class F, class X>
d3d::IUnknown* GetOrCreate(C& cache, u32 capacity, E entry, F create, X clear) {
    if (d3d::IUnknown* hit = cache.Find(entry))
        return hit;
    if (cache.EntryCount() >= capacity)
        clear();
    entry.state = create();
    if (!entry.state)
        return nullptr; // reported by the device; bound as null: the Direct3D default state
    if (!cache.Insert(entry)) {
        entry.state->Release();
        return nullptr;
    }
    return entry.state;
}

} // namespace

d3d::ID3D11SamplerState* CRenderContext::GetSamplerState(u64 key) {
    if (key == kNoSamplerKey)
        return m_defaultSampler;
    CGraphicsDevice* device = Device();
    if (!device)
        return nullptr;
    return static_cast<ID3D11SamplerState*>(GetOrCreate(
        m_samplerCache, m_contextParams.samplerCacheCapacity, S_STATE_ENTRY{nullptr, key},
        [&] {
            return device->CreateSamplerState({u16(key), u16(key >> 16), FloatOf(u32(key >> 32))});
        },
        [&] { ClearSamplerCache(m_samplerCache); }));
}

d3d::ID3D11RasterizerState* CRenderContext::GetRasterizerState(u64 key) {
    CGraphicsDevice* device = Device();
    if (!device)
        return nullptr;
    return static_cast<ID3D11RasterizerState*>(GetOrCreate(
        m_rasterizerCache, m_contextParams.rasterizerCacheCapacity, S_STATE_ENTRY{nullptr, key},
        [&] {
            return device->CreateRasterizerState({u32(key), FloatOf(u32(key >> 32))});
        },
        [&] { ClearRasterizerCache(m_rasterizerCache); }));
}

d3d::ID3D11DepthStencilState* CRenderContext::GetDepthStencilState(u64 key) {
    CGraphicsDevice* device = Device();
    if (!device)
        return nullptr;
    return static_cast<ID3D11DepthStencilState*>(GetOrCreate(
        m_depthStencilCache, m_contextParams.depthStencilCacheCapacity, S_STATE_ENTRY{nullptr, key},
        [&] {
            return device->CreateDepthStencilState({u32(key), u16(key >> 32), u16(key >> 48)});
        },
        [&] { ClearDepthStencilCache(m_depthStencilCache); }));
}

d3d::ID3D11BlendState* CRenderContext::GetBlendState(const S_BLEND_KEY& key) {
    CGraphicsDevice* device = Device();
    if (!device || !m_blendTargetModePool)
        return nullptr;
    const u64 word = u64(key.modeWord) << 32 | key.writeMasks;
    const S_BLEND_STATE_ENTRY probe{nullptr, word, key.targetModes};
    if (d3d::IUnknown* hit = m_blendCache.Find(probe))
        return static_cast<ID3D11BlendState*>(hit);
    const u32 capacity = m_contextParams.blendCacheCapacity;
    if (m_blendCache.EntryCount() >= capacity)
        ClearBlendCache(m_blendCache);
    ID3D11BlendState* state = device->CreateBlendState({key.writeMasks, key.modeWord, key.targetModes});
    if (!state)
        return nullptr;
    // The cached key keeps its own copy of the modes: the context's modes change after this.
    u32* modes =
        m_blendTargetModePool[m_blendTargetModeIndex < (capacity ? capacity : 1) ? m_blendTargetModeIndex
                                                                                 : 0];
    ++m_blendTargetModeIndex;
    if (key.targetModes)
        std::memcpy(modes, key.targetModes, 28);
    else
        std::memset(modes, 0, 28);
    if (!m_blendCache.Insert({state, word, modes})) {
        state->Release();
        return nullptr;
    }
    return state;
}

bool CRenderContext::PrepareDraw(s32 kind) {
    // 9 marks "no topology bound" in the cache; it is never a drawable kind.
    if (kind < 0 || kind > 8)
        return false;
    if (kind != m_currentTopology) {
        D3D11_PRIMITIVE_TOPOLOGY topology;
        switch (kind) {
        case 0:
            topology = D3D11_PRIMITIVE_TOPOLOGY_POINTLIST;
            break;
        case 1:
            topology = D3D11_PRIMITIVE_TOPOLOGY_LINELIST;
            break;
        case 2:
            topology = D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP;
            break;
        case 3:
            topology = D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
            break;
        case 4:
            topology = D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP;
            break;
        case 8:
            if (m_hullControlPoints < 1 || m_hullControlPoints > 32)
                return false;
            topology = D3D11_PRIMITIVE_TOPOLOGY(32 + m_hullControlPoints);
            break;
        default:
            return false;
        }
        m_d3dContext->IASetPrimitiveTopology(topology);
        m_currentTopology = kind;
    }
    if (m_dirtyStates) {
        if (m_dirtyStates & E_DIRTY_INPUT_LAYOUT) {
            if (!m_boundVertexShader || !m_boundVertexShader->m_inputSignature)
                return false;
            ID3D11InputLayout* layout = m_boundVertexShader->m_inputSignature->GetInputLayout(
                m_vertexDeclaration, m_boundVertexShader, m_streamStepRate);
            if (!layout)
                return false;
            m_d3dContext->IASetInputLayout(layout);
            m_dirtyStates &= ~u32(E_DIRTY_INPUT_LAYOUT);
        }
        if (m_dirtyStates & E_DIRTY_RASTERIZER) {
            m_d3dContext->RSSetState(GetRasterizerState(u64(m_rasterizerKey[1]) << 32 | m_rasterizerKey[0]));
            m_dirtyStates &= ~u32(E_DIRTY_RASTERIZER);
        }
        if (m_dirtyStates & E_DIRTY_BLEND) {
            S_BLEND_KEY k = m_blendKey;
            k.targetModes = (k.modeWord & (1u << 30)) ? m_blendTargetModes : nullptr;
            m_d3dContext->OMSetBlendState(GetBlendState(k), nullptr, 0xFFFFFFFFu);
            m_dirtyStates &= ~u32(E_DIRTY_BLEND);
        }
        if (m_dirtyStates & E_DIRTY_DEPTH_STENCIL) {
            const u64 k = u64(m_depthStencilKey.back) << 48 | u64(m_depthStencilKey.front) << 32 |
                          m_depthStencilKey.word;
            m_d3dContext->OMSetDepthStencilState(GetDepthStencilState(k), m_stencilRef);
            m_dirtyStates &= ~u32(E_DIRTY_DEPTH_STENCIL);
        }
    }
    if (m_boundVertexShader && m_constantDirtyMask[E_STAGE_VERTEX])
        UploadConstantBuffers(E_STAGE_VERTEX, m_boundVertexShader);
    if (m_boundHullShader && m_constantDirtyMask[E_STAGE_HULL])
        UploadConstantBuffers(E_STAGE_HULL, m_boundHullShader);
    if (m_boundDomainShader && m_constantDirtyMask[E_STAGE_DOMAIN])
        UploadConstantBuffers(E_STAGE_DOMAIN, m_boundDomainShader);
    if (m_boundGeometryShader && m_constantDirtyMask[E_STAGE_GEOMETRY])
        UploadConstantBuffers(E_STAGE_GEOMETRY, m_boundGeometryShader);
    if (m_boundPixelShader && m_constantDirtyMask[E_STAGE_PIXEL])
        UploadConstantBuffers(E_STAGE_PIXEL, m_boundPixelShader);
    return true;
}

} // namespace qhgl
