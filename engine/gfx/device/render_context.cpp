// Render context: construction and shutdown, the state cache with its packed keys, bindings, targets,
// draws, the 2D batch, and the scene operations that display-list executors call.
#include "engine/gfx/device/render_context.h"

#include "engine/core/lock_object.h"
#include "engine/gfx/device/device_memory.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/shader_program.h"
#include "engine/gfx/device/texture.h"
#include "platform/kernel/thread.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>

namespace qhgl {
namespace {

using namespace plat::d3d11;

u32 FloatBitsOf(float f) {
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}
float FloatOf(u32 u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Word-1 bits 8-29 of the blend key from a packed engine blend mode.
u32 BlendModeBits(u32 m) {
    const u32 cs = (m >> 8) & 15, as = (m >> 12) & 15, cd = (m >> 16) & 15, ad = (m >> 20) & 15;
    const u32 co = m & 7, ao = (m >> 4) & 7;
    return cs << 8 | cd << 12 | co << 16 | as << 19 | ad << 23 | ao << 27;
}
constexpr u32 kBlendModeBitsMask = 0x3FFFFF00u;

template <u32 Stage> void SetViewsAt(ID3D11DeviceContext* c, u32 first, u32 count, void* const* objects) {
    c->SetShaderResources(Stage, first, count, reinterpret_cast<ID3D11ShaderResourceView* const*>(objects));
}
template <u32 Stage> void SetSamplersAt(ID3D11DeviceContext* c, u32 first, u32 count, void* const* objects) {
    c->SetSamplers(Stage, first, count, reinterpret_cast<ID3D11SamplerState* const*>(objects));
}
template <u32 Stage> void SetConstantsAt(ID3D11DeviceContext* c, u32 first, u32 count, void* const* objects) {
    c->SetConstantBuffers(Stage, first, count, reinterpret_cast<ID3D11Buffer* const*>(objects));
}

// Every per-stage bind goes through the entry-point table, indexed by row and stage.
template <class T>
void StageCall(u32 row, ID3D11DeviceContext* c, u32 stage, u32 first, u32 count, T* const* objects) {
    StageEntryPoints[row][stage](c, first, count, reinterpret_cast<void* const*>(const_cast<T**>(objects)));
}

} // namespace

const StageEntryPoint StageEntryPoints[3][kStageCount] = {
    {SetViewsAt<0>, SetViewsAt<1>, SetViewsAt<2>, SetViewsAt<3>, SetViewsAt<4>, SetViewsAt<5>},
    {SetSamplersAt<0>, SetSamplersAt<1>, SetSamplersAt<2>, SetSamplersAt<3>, SetSamplersAt<4>,
     SetSamplersAt<5>},
    {SetConstantsAt<0>, SetConstantsAt<1>, SetConstantsAt<2>, SetConstantsAt<3>, SetConstantsAt<4>,
     SetConstantsAt<5>},
};

void CRenderContext::BindStageView(u32 stage, u32 slot, d3d::ID3D11ShaderResourceView* view) {
    StageCall(E_STAGE_ENTRY_VIEWS, m_d3dContext, stage, slot, 1, &view);
}
void CRenderContext::BindStageSampler(u32 stage, u32 slot, d3d::ID3D11SamplerState* sampler) {
    StageCall(E_STAGE_ENTRY_SAMPLERS, m_d3dContext, stage, slot, 1, &sampler);
}
void CRenderContext::BindStageConstantBuffer(u32 stage, u32 slot, d3d::ID3D11Buffer* buffer) {
    StageCall(E_STAGE_ENTRY_CONSTANTS, m_d3dContext, stage, slot, 1, &buffer);
}

CGraphicsDevice* CRenderContext::GetDevice() {
    return GetGraphicsDevice();
}

CRenderContext::CRenderContext() {
    for (auto& stage : m_samplerKeys)
        for (u64& k : stage)
            k = kNoSamplerKey;
    ResetRenderStates();
}

CRenderContext::~CRenderContext() {
    CRenderContext::ShutdownDisplayLists();
    FreeBlendTargetModePool();
    if (m_contextLock) {
        ReleaseEngineObjectRef(m_contextLock);
        m_contextLock = nullptr;
    }
    SafeRelease(m_d3dContext);
}

CGraphicsDevice* CRenderContext::Device() const {
    return GetGraphicsDevice();
}

void CRenderContext::DeleteThis() {
    // The device's own context is destroyed with the device; every other context (replay contexts,
    // including one that replays on the immediate context) goes back to the device.
    CGraphicsDevice* device = Device();
    if (device && static_cast<CRenderContext*>(device) != this)
        device->DestroyRenderContext(this);
}

bool CRenderContext::InitContext(const S_CONTEXT_PARAMS& params, IMemoryAllocator* allocator,
                                 CLockObject* lock, S_RENDER_TARGET_SET* stackEntries) {
    if (lock && lock != m_contextLock) {
        AddReferenceUnderGlobalLock(lock);
        if (m_contextLock)
            ReleaseEngineObjectRef(m_contextLock);
        m_contextLock = lock;
    }
    m_renderTargetStack = stackEntries;
    FreeBlendTargetModePool(); // through the allocator that made it
    m_contextAllocator = allocator;
    m_renderTargetStackCapacity = params.renderTargetStackDepth;
    m_renderTargetTopIndex = -1;
    if (!m_samplerCache.Init(allocator, params.samplerCacheCapacity) ||
        !m_rasterizerCache.Init(allocator, params.rasterizerCacheCapacity) ||
        !m_blendCache.Init(allocator, params.blendCacheCapacity))
        return false;
    const AllocationTag tag(kTagDeviceObject);
    m_blendTargetModePool = static_cast<u32(*)[7]>(
        allocator->Allocate(u64(params.blendCacheCapacity ? params.blendCacheCapacity : 1) * 28, &tag));
    m_blendTargetModeIndex = 0;
    if (!m_blendTargetModePool || !m_depthStencilCache.Init(allocator, params.depthStencilCacheCapacity))
        return false;
    m_contextParams = params;
    return true;
}

void CRenderContext::FreeBlendTargetModePool() {
    if (m_blendTargetModePool && m_contextAllocator)
        m_contextAllocator->Free(m_blendTargetModePool);
    m_blendTargetModePool = nullptr;
    m_blendTargetModeIndex = 0;
}

bool CRenderContext::InitDisplayLists(const S_DISPLAY_LIST_PARAMS& params, CGraphicsDevice* device,
                                      u32 frameSlotCount) {
    m_displayListParams = params;
    if (!device || !m_d3dContext)
        return false;
    m_isImmediateContext = m_d3dContext->GetType() == D3D11_DEVICE_CONTEXT_IMMEDIATE ? 1 : 0;
    m_defaultSampler = device->m_deviceDefaultSampler;
    if (m_defaultSampler)
        m_defaultSampler->AddRef();
    m_frameSlotCount = frameSlotCount;
    // Per-frame timestamp queries.
    if (params.timestampQueriesPerSlot) {
        m_timestampsPerSlot = params.timestampQueriesPerSlot;
        m_timestampPool.assign(size_t(frameSlotCount) * m_timestampsPerSlot, nullptr);
        m_timestampFlags.assign(m_timestampPool.size(), 0);
        m_timestampResults.assign(m_timestampsPerSlot, 0);
        D3D11_QUERY_DESC qd;
        qd.Query = D3D11_QUERY_TIMESTAMP;
        for (size_t i = 0; i < m_timestampPool.size(); ++i) {
            const HRESULT hr = device->D3DDevice()->CreateQuery(&qd, &m_timestampPool[i]);
            if (FAILED(hr)) {
                device->ReportError(hr);
                return false;
            }
            SetDebugObjectNameF(m_timestampPool[i], "TimeStamp[%d][%d]", int(i / m_timestampsPerSlot),
                                int(i % m_timestampsPerSlot));
        }
    }
    // Per-frame pipeline-statistics queries.
    if (params.statisticsQueriesPerSlot) {
        m_statisticsPerSlot = params.statisticsQueriesPerSlot;
        m_statisticsPool.assign(size_t(frameSlotCount) * m_statisticsPerSlot, nullptr);
        m_statisticsFlags.assign(m_statisticsPool.size(), 0);
        m_statisticsResults.assign(m_statisticsPerSlot, D3D11_QUERY_DATA_PIPELINE_STATISTICS{});
        D3D11_QUERY_DESC qd;
        qd.Query = D3D11_QUERY_PIPELINE_STATISTICS;
        for (size_t i = 0; i < m_statisticsPool.size(); ++i) {
            const HRESULT hr = device->D3DDevice()->CreateQuery(&qd, &m_statisticsPool[i]);
            if (FAILED(hr)) {
                device->ReportError(hr);
                return false;
            }
            SetDebugObjectNameF(m_statisticsPool[i], "PipelineStatistics[%d][%d]",
                                int(i / m_statisticsPerSlot), int(i % m_statisticsPerSlot));
        }
    }
    if (!params.noAnnotationInterface && !m_annotation) {
        void* out = nullptr;
        if (SUCCEEDED(m_d3dContext->QueryInterface(IID_ID3DUserDefinedAnnotation, &out)))
            m_annotation = static_cast<ID3DUserDefinedAnnotation*>(out);
    }
    if (!Create2DBatch(params.batch2DVertices, device))
        return false;
    return true;
}

void CRenderContext::ReleaseCaches() {
    ClearSamplerCache(m_samplerCache);
    ClearRasterizerCache(m_rasterizerCache);
    ClearBlendCache(m_blendCache);
    ClearDepthStencilCache(m_depthStencilCache);
}

void CRenderContext::ClearSamplerCache(CStateCache& cache) {
    cache.Empty();
}
void CRenderContext::ClearRasterizerCache(CStateCache& cache) {
    cache.Empty();
}
void CRenderContext::ClearBlendCache(CBlendStateCache& cache) {
    cache.Empty();
    m_blendTargetModeIndex = 0;
}
void CRenderContext::ClearDepthStencilCache(CStateCache& cache) {
    cache.Empty();
}

void CRenderContext::ShutdownDisplayLists() {
    for (d3d::ID3D11Query*& q : m_timestampPool)
        SafeRelease(q);
    m_timestampPool.clear();
    m_timestampFlags.clear();
    m_timestampResults.clear();
    m_timestampsPerSlot = 0;
    for (d3d::ID3D11Query*& q : m_statisticsPool)
        SafeRelease(q);
    m_statisticsPool.clear();
    m_statisticsFlags.clear();
    m_statisticsResults.clear();
    m_statisticsPerSlot = 0;
    m_boundVertexShader = m_vertexShader2DOverride = nullptr;
    m_boundPixelShader = m_customPixelShader2D = nullptr;
    m_boundHullShader = nullptr;
    m_boundDomainShader = nullptr;
    m_boundGeometryShader = nullptr;
    m_boundComputeShader = nullptr;
    m_vertexDeclaration = nullptr;
    m_boundIndexBuffer = nullptr;
    std::fill(std::begin(m_streamBuffer), std::end(m_streamBuffer), nullptr);
    for (u32 s = 0; s < kStageCount; ++s) {
        std::fill(std::begin(m_shaderResources[s]), std::end(m_shaderResources[s]), nullptr);
        std::fill(std::begin(m_samplerKeys[s]), std::end(m_samplerKeys[s]), kNoSamplerKey);
    }
    std::fill(std::begin(m_computeUAVs), std::end(m_computeUAVs), nullptr);
    std::fill(std::begin(m_outputUAVs), std::end(m_outputUAVs), nullptr);
    CGraphicsDevice* device = Device();
    for (u32 s = 0; s < kStageCount; ++s) {
        for (u32 slot = 0; slot < kConstantSlotCount; ++slot) {
            m_boundConstantBuffers[s][slot] = nullptr;
            if (m_constantShadows[s][slot] && device)
                device->ShadowAllocator()->Free(m_constantShadows[s][slot]);
            m_constantShadows[s][slot] = nullptr;
            m_constantShadowSizes[s][slot] = 0;
            m_boundConstantSizes[s][slot] = 0;
        }
        m_constantDirtyMask[s] = 0;
    }
    std::fill(std::begin(m_streamOutTargets), std::end(m_streamOutTargets), nullptr);
    SafeRelease(m_defaultSampler);
    Release2DBatch();
    ReleaseCaches();
    SafeRelease(m_annotation);
    m_profileEventsEnabled = 0;
    m_beginEventFunction = nullptr;
    m_endEventFunction = nullptr;
    // Zeroed, not defaulted: a shut-down context has no display-list parameters until the next start-up.
    m_displayListParams = S_DISPLAY_LIST_PARAMS{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

bool CRenderContext::ResizeConstantBufferShadow(u32 stage, u32 slot, u32 oldSize, u32 newSize) {
    CGraphicsDevice* device = Device();
    if (stage >= kStageCount || slot >= kConstantSlotCount || !device)
        return false;
    const AllocationTag tag(kTagDeviceObject);
    u8* block = static_cast<u8*>(
        device->ShadowAllocator()->Reallocate(m_constantShadows[stage][slot], newSize, &tag));
    if (!block && newSize)
        return false;
    const u32 kept = std::min({oldSize, newSize, m_constantShadowSizes[stage][slot]});
    if (newSize > kept)
        std::memset(block + kept, 0, newSize - kept);
    m_constantShadows[stage][slot] = block;
    m_constantShadowSizes[stage][slot] = newSize;
    return true;
}

// ---------------------------------------------------------------- state cache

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
    m_dirtyStates |= 7;
}

void CRenderContext::SetCullMode(s32 mode) {
    if (mode == m_cullMode)
        return;
    m_cullMode = mode;
    m_rasterizerKey[0] = (m_rasterizerKey[0] & ~6u) | u32(mode & 3) << 1;
    m_dirtyStates |= 1;
}

void CRenderContext::SetFillMode(s32 mode) {
    if (mode == 1 || mode == m_fillMode)
        return; // point fill is not supported
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_fillMode = mode;
    m_rasterizerKey[0] = (m_rasterizerKey[0] & ~1u) | (mode != 3 ? 1u : 0u);
    m_dirtyStates |= 1;
}

void CRenderContext::SetScissorEnable(bool on) {
    if (u8(on) == m_scissorEnable)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_scissorEnable = on;
    m_rasterizerKey[0] = (m_rasterizerKey[0] & ~8u) | (on ? 8u : 0u);
    m_dirtyStates |= 1;
}

void CRenderContext::SetMultisampleEnable(bool on) {
    if (u8(on) == m_multisampleEnable)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_multisampleEnable = on;
    m_rasterizerKey[0] = (m_rasterizerKey[0] & ~16u) | (on ? 16u : 0u);
    m_dirtyStates |= 1;
}

void CRenderContext::SetAntialiasedLineEnable(bool on) {
    if (bool(m_rasterizerKey[0] & 32u) == on)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_rasterizerKey[0] = (m_rasterizerKey[0] & ~32u) | (on ? 32u : 0u);
    m_dirtyStates |= 1;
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
    const s32 bias = s32(double(m_depthBias) * factor);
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
    m_dirtyStates |= 1;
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
    m_dirtyStates |= 1;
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
    m_dirtyStates |= 2;
}

void CRenderContext::SetBlendModeAllTargets(u32 mode) {
    if (m_blendMode[0] == mode)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    std::fill(std::begin(m_blendMode), std::end(m_blendMode), mode);
    std::fill(std::begin(m_blendTargetModes), std::end(m_blendTargetModes), mode);
    m_blendKey.modeWord = (m_blendKey.modeWord & ~(kBlendModeBitsMask | (1u << 30))) | BlendModeBits(mode);
    m_dirtyStates |= 2;
}

void CRenderContext::SetBlendEnable(u32 target, bool on) {
    if (target >= 8 || u8(on) == m_blendEnable[target])
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_blendEnable[target] = on;
    m_blendKey.modeWord = (m_blendKey.modeWord & ~(1u << target)) | (on ? 1u << target : 0u);
    m_dirtyStates |= 2;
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
    m_dirtyStates |= 2;
}

void CRenderContext::SetAlphaToCoverageEnable(bool on) {
    if (bool(m_blendKey.modeWord >> 31) == on)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_blendKey.modeWord = (m_blendKey.modeWord & 0x7FFFFFFFu) | (on ? 0x80000000u : 0u);
    m_dirtyStates |= 2;
}

void CRenderContext::SetDepthTestEnable(bool on) {
    if (u8(on) == m_depthTestEnable)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_depthTestEnable = on;
    m_depthStencilKey.word = (m_depthStencilKey.word & ~1u) | (on ? 1u : 0u);
    m_dirtyStates |= 4;
}

void CRenderContext::SetDepthWriteEnable(bool on) {
    if (u8(on) == m_depthWriteEnable)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_depthWriteEnable = on;
    m_depthStencilKey.word = (m_depthStencilKey.word & ~2u) | (on ? 2u : 0u);
    m_dirtyStates |= 4;
}

void CRenderContext::SetDepthFunc(s32 code) {
    if (code == m_depthFunc)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_depthFunc = code;
    m_depthStencilKey.word = (m_depthStencilKey.word & ~0x1Cu) | u32(code & 7) << 2;
    m_dirtyStates |= 4;
}

void CRenderContext::SetStencilEnable(bool on) {
    if (u8(on) == m_stencilEnable)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_stencilEnable = on;
    m_depthStencilKey.word = (m_depthStencilKey.word & ~0x20u) | (on ? 0x20u : 0u);
    m_dirtyStates |= 4;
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
    m_dirtyStates |= 4;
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
    m_dirtyStates |= 4;
}

void CRenderContext::SetStencilWriteMask(u32 mask) {
    if (mask == m_stencilWriteMask)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_stencilWriteMask = mask;
    m_depthStencilKey.word = (m_depthStencilKey.word & ~0x3FC000u) | (mask & 0xFF) << 14;
    m_dirtyStates |= 4;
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

namespace {

template <class P> void UploadClipPlanesTo(CRenderContext* c, P* program, u32 stage, u32 minCount) {
    if (!program || !program->m_clipPlaneLocation || program->m_clipPlaneCount <= minCount)
        return;
    c->WriteConstant(stage, program->m_clipPlaneLocation & 0xF000FFFFu, c->m_effectiveClipPlanes,
                     16 * program->m_clipPlaneCount);
}

} // namespace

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
        if (m_dirtyStates & 8) {
            if (!m_boundVertexShader || !m_boundVertexShader->m_inputSignature)
                return false;
            ID3D11InputLayout* layout = m_boundVertexShader->m_inputSignature->GetInputLayout(
                m_vertexDeclaration, m_boundVertexShader, m_streamStepRate);
            if (!layout)
                return false;
            m_d3dContext->IASetInputLayout(layout);
            m_dirtyStates &= ~8u;
        }
        if (m_dirtyStates & 1) {
            m_d3dContext->RSSetState(GetRasterizerState(u64(m_rasterizerKey[1]) << 32 | m_rasterizerKey[0]));
            m_dirtyStates &= ~1u;
        }
        if (m_dirtyStates & 2) {
            S_BLEND_KEY k = m_blendKey;
            k.targetModes = (k.modeWord & (1u << 30)) ? m_blendTargetModes : nullptr;
            m_d3dContext->OMSetBlendState(GetBlendState(k), nullptr, 0xFFFFFFFFu);
            m_dirtyStates &= ~2u;
        }
        if (m_dirtyStates & 4) {
            const u64 k = u64(m_depthStencilKey.back) << 48 | u64(m_depthStencilKey.front) << 32 |
                          m_depthStencilKey.word;
            m_d3dContext->OMSetDepthStencilState(GetDepthStencilState(k), m_stencilRef);
            m_dirtyStates &= ~4u;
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

// ---------------------------------------------------------------- bindings

namespace {

void FlagUndersized(CRenderContext* c, u32 stage, const CShaderProgram* p) {
    for (u32 i = 0; i < p->m_constantBufferCount; ++i)
        if (c->m_boundConstantSizes[stage][p->m_constantBuffers[i].slot] < p->m_constantBuffers[i].size)
            c->m_constantDirtyMask[stage] |= 1u << p->m_constantBuffers[i].slot;
}

} // namespace

void CRenderContext::SetVertexShader(CVertexShaderProgram* program) {
    if (program == m_boundVertexShader)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_d3dContext->VSSetShader(program ? program->GetShader() : nullptr, nullptr, 0);
    CVertexShaderProgram* previous = m_boundVertexShader;
    m_boundVertexShader = program;
    if (!program)
        return;
    if (!previous || previous->m_inputSignature != program->m_inputSignature)
        m_dirtyStates |= 8;
    UploadClipPlanesTo(this, program, E_STAGE_VERTEX, 0);
    FlagUndersized(this, E_STAGE_VERTEX, program);
}

void CRenderContext::SetPixelShader(CPixelShaderProgram* program) {
    if (program == m_boundPixelShader)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_d3dContext->PSSetShader(program ? program->GetShader() : nullptr, nullptr, 0);
    m_boundPixelShader = program;
    if (!program)
        return;
    if (program->m_alphaTestLocation)
        WriteConstant(E_STAGE_PIXEL, u32(program->m_alphaTestLocation), &m_alphaTestReference, 4);
    FlagUndersized(this, E_STAGE_PIXEL, program);
}

void CRenderContext::SetGeometryShader(CGeometryShaderProgram* program) {
    if (program == m_boundGeometryShader)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_d3dContext->GSSetShader(program ? program->GetShader() : nullptr, nullptr, 0);
    m_boundGeometryShader = program;
    if (!program)
        return;
    if (program->m_pointSizeLocation)
        WriteConstant(E_STAGE_GEOMETRY, program->m_pointSizeLocation, &m_pointSize, 4);
    if (program->m_pointSpriteEnableLocation)
        WriteConstant(E_STAGE_GEOMETRY, program->m_pointSpriteEnableLocation, &m_pointSpriteEnable, 4);
    if (program->m_pointScaleLocation && m_renderTargetTopIndex >= 0) {
        const s32* vp = m_renderTargetStack[m_renderTargetTopIndex].viewportRects[0];
        const float scale[2] = {vp[2] ? 1.0f / float(vp[2]) : 0.0f, vp[3] ? 1.0f / float(vp[3]) : 0.0f};
        WriteConstant(E_STAGE_GEOMETRY, program->m_pointScaleLocation, scale, 8);
    }
    UploadClipPlanesTo(this, program, E_STAGE_GEOMETRY, 0);
    FlagUndersized(this, E_STAGE_GEOMETRY, program);
}

void CRenderContext::SetHullShader(CHullShaderProgram* program) {
    if (program == m_boundHullShader)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_d3dContext->HSSetShader(program ? program->GetShader() : nullptr, nullptr, 0);
    m_boundHullShader = program;
    if (!program)
        return;
    FlagUndersized(this, E_STAGE_HULL, program);
    if (u32(program->m_controlPoints) != m_hullControlPoints) {
        m_hullControlPoints = u32(program->m_controlPoints);
        if (m_currentTopology == 8)
            m_currentTopology = kTopologyNone;
    }
}

void CRenderContext::SetDomainShader(CDomainShaderProgram* program) {
    if (program == m_boundDomainShader)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_d3dContext->DSSetShader(program ? program->GetShader() : nullptr, nullptr, 0);
    m_boundDomainShader = program;
    if (!program)
        return;
    UploadClipPlanesTo(this, program, E_STAGE_DOMAIN, 0);
    FlagUndersized(this, E_STAGE_DOMAIN, program);
}

void CRenderContext::SetComputeShader(CComputeShaderProgram* program) {
    if (program == m_boundComputeShader)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_d3dContext->CSSetShader(program ? program->GetShader() : nullptr, nullptr, 0);
    m_boundComputeShader = program;
    if (program)
        FlagUndersized(this, E_STAGE_COMPUTE, program);
}

void CRenderContext::SetTextureAndSampler(u32 stage, u32 slot, u64 key, d3d::ID3D11ShaderResourceView* view) {
    if (stage >= kStageCount || slot >= kSamplerSlotCount)
        return;
    if (!view) {
        if (m_shaderResources[stage][slot] && Is2DBatchOpen())
            Flush2DBatch();
        ID3D11ShaderResourceView* none = nullptr;
        StageCall(E_STAGE_ENTRY_VIEWS, m_d3dContext, stage, slot, 1, &none);
        StageCall(E_STAGE_ENTRY_SAMPLERS, m_d3dContext, stage, slot, 1, &m_defaultSampler);
        m_shaderResources[stage][slot] = nullptr;
        m_samplerKeys[stage][slot] = kNoSamplerKey;
        return;
    }
    const bool keyChanged = key != m_samplerKeys[stage][slot];
    const bool viewChanged = view != m_shaderResources[stage][slot];
    if ((keyChanged || viewChanged) && Is2DBatchOpen())
        Flush2DBatch();
    if (keyChanged) {
        ID3D11SamplerState* sampler = GetSamplerState(key);
        StageCall(E_STAGE_ENTRY_SAMPLERS, m_d3dContext, stage, slot, 1, &sampler);
        m_samplerKeys[stage][slot] = key;
    }
    if (viewChanged) {
        StageCall(E_STAGE_ENTRY_VIEWS, m_d3dContext, stage, slot, 1, &view);
        m_shaderResources[stage][slot] = view;
    }
}

void CRenderContext::SetTexture(u32 stage, u32 slot, CTexture* texture) {
    if (stage >= kStageCount || slot >= kResourceSlotCount)
        return;
    ID3D11ShaderResourceView* view = texture ? texture->m_record.View() : nullptr;
    if (view == m_shaderResources[stage][slot])
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    StageCall(E_STAGE_ENTRY_VIEWS, m_d3dContext, stage, slot, 1, &view);
    m_shaderResources[stage][slot] = view;
}

void CRenderContext::SetTextureAndSampler(u32 stage, u32 slot, const S_TEXTURE* record) {
    if (!record) {
        SetTextureAndSampler(stage, slot, 0, nullptr);
        return;
    }
    d3d::ID3D11ShaderResourceView* view = record->View();
    if (view)
        SetTextureAndSampler(stage, slot, record->samplerKey, view);
}

void CRenderContext::SetTextureWithFormat(u32 stage, u32 slot, S_TEXTURE* record, s32 format) {
    if (!record || format == record->Format()) {
        SetTextureAndSampler(stage, slot, record);
        return;
    }
    if (stage >= kStageCount || slot >= kSamplerSlotCount)
        return;
    if (format != s32(record->overrideFormat)) {
        CGraphicsDevice* device = Device();
        if (!device || !device->RemakeOverrideView(record, format))
            return;
    }
    if (record->overrideView)
        SetTextureAndSampler(stage, slot, record->samplerKey, record->overrideView);
}

void CRenderContext::SetTextureSubresource(u32 stage, u32 slot, CTexture* texture, u32 targetIndex) {
    if (!texture || !texture->m_renderTargets || targetIndex >= texture->m_renderTargetCount)
        return;
    d3d::ID3D11ShaderResourceView* stencil = texture->m_renderTargets[targetIndex].m_stencilView;
    if (!stencil)
        return;
    // The target's stencil view stands in for the record's linear view for this one bind.
    S_TEXTURE record = texture->m_record;
    record.linearView = stencil;
    SetTextureAndSampler(stage, slot, &record);
}

void CRenderContext::SetShaderResource(u32 stage, u32 slot, CGPUBuffer* buffer) {
    if (stage >= kStageCount || slot >= kResourceSlotCount)
        return;
    ID3D11ShaderResourceView* view = buffer ? buffer->m_view : nullptr;
    if (view == m_shaderResources[stage][slot])
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    StageCall(E_STAGE_ENTRY_VIEWS, m_d3dContext, stage, slot, 1, &view);
    m_shaderResources[stage][slot] = view;
}

void CRenderContext::SetComputeUAV(u32 slot, d3d::ID3D11UnorderedAccessView* view) {
    if (slot >= 8 || view == m_computeUAVs[slot])
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_computeUAVs[slot] = view;
    m_d3dContext->CSSetUnorderedAccessViews(slot, 1, &view, nullptr);
}

void CRenderContext::SetOutputUAV(u32 slot, d3d::ID3D11UnorderedAccessView* view) {
    if (slot >= 8 || view == m_outputUAVs[slot])
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_outputUAVs[slot] = view;
    if (view) {
        m_outputUAVCount = std::max(m_outputUAVCount, slot + 1);
    } else if (slot + 1 >= m_outputUAVCount) {
        u32 count = 0;
        for (u32 i = 0; i < 8; ++i)
            if (m_outputUAVs[i])
                count = i + 1;
        m_outputUAVCount = count;
    }
    if (m_renderTargetTopIndex >= 0 && slot >= m_renderTargetStack[m_renderTargetTopIndex].colorTargetCount)
        ApplyRenderTargets();
}

void CRenderContext::SetVertexBuffer(u32 stream, CVertexBuffer* buffer, u32 stride, u32 offset, u32 step) {
    if (stream >= kStreamCount)
        return;
    if (buffer == m_streamBuffer[stream] && s32(stride) == m_streamStride[stream] &&
        offset == m_streamOffset[stream])
        return;
    m_streamBuffer[stream] = buffer;
    m_streamStride[stream] = s32(stride);
    m_streamOffset[stream] = offset;
    if (buffer) {
        m_d3dContext->IASetVertexBuffers(stream, 1, &buffer->m_buffer, &stride, &offset);
        if (step != m_streamStepRate[stream]) {
            m_streamStepRate[stream] = step;
            m_dirtyStates |= 8;
        }
    } else {
        ID3D11Buffer* none = nullptr;
        const UINT zero = 0;
        m_d3dContext->IASetVertexBuffers(stream, 1, &none, &zero, &zero);
    }
}

void CRenderContext::SetIndexBuffer(CIndexBuffer* buffer) {
    if (buffer == m_boundIndexBuffer)
        return;
    m_boundIndexBuffer = buffer;
    if (buffer)
        m_d3dContext->IASetIndexBuffer(buffer->m_buffer, buffer->Format(), 0);
    else
        m_d3dContext->IASetIndexBuffer(nullptr, DXGI_FORMAT_R32_UINT, 0);
}

void CRenderContext::SetVertexDeclaration(CVertexDeclaration* declaration) {
    if (declaration == m_vertexDeclaration)
        return;
    m_vertexDeclaration = declaration;
    m_dirtyStates |= 8;
}

void CRenderContext::SetStreamOutputTarget(u32 index, d3d::ID3D11Buffer* buffer, u32 offset) {
    if (index >= 4 || (buffer == m_streamOutTargets[index] && offset == m_streamOutOffsets[index]))
        return;
    m_streamOutTargets[index] = buffer;
    m_streamOutOffsets[index] = offset;
    m_d3dContext->SOSetTargets(4, m_streamOutTargets, m_streamOutOffsets);
}

void CRenderContext::SetConstantBuffer(u32 stage, u32 slot, CConstantBuffer* buffer) {
    if (stage >= kStageCount || slot >= kConstantSlotCount)
        return;
    ID3D11Buffer* b = buffer ? buffer->m_buffer : nullptr;
    if (b == m_boundConstantBuffers[stage][slot])
        return;
    StageCall(E_STAGE_ENTRY_CONSTANTS, m_d3dContext, stage, slot, 1, &b);
    m_boundConstantBuffers[stage][slot] = b;
    m_boundConstantSizes[stage][slot] = buffer ? u32(buffer->m_size) : 0;
    m_constantDirtyMask[stage] &= ~(1u << slot);
}

void CRenderContext::WriteConstant(u32 stage, u32 location, const void* data, u32 bytes) {
    const u32 slot = location >> 28;
    const u32 offset = location & 0xFFFF;
    if (stage >= kStageCount || slot >= kConstantSlotCount || !m_constantShadows[stage][slot])
        return;
    // Writes past the shadow are cut: the shadow is sized by the largest program of the slot.
    const u32 size = m_constantShadowSizes[stage][slot];
    if (offset >= size)
        return;
    std::memcpy(m_constantShadows[stage][slot] + offset, data, std::min(bytes, size - offset));
    m_constantDirtyMask[stage] |= 1u << slot;
}

void CRenderContext::SetConstants(u32 stage, u32 location, const u32* words, u32 count) {
    WriteConstant(stage, location, words, count * 4);
}

void CRenderContext::SetConstantRows(u32 stage, u32 location, u32 bytesPerRow, u32 firstRow, u32 rowCount,
                                     const void* data) {
    const u32 stride = bytesPerRow >= 16 ? bytesPerRow : 16;
    const u8* in = static_cast<const u8*>(data);
    if (stride == bytesPerRow) {
        WriteConstant(stage, (location & 0xF0000000u) | ((location & 0xFFFF) + firstRow * stride), in,
                      rowCount * bytesPerRow);
        return;
    }
    for (u32 r = 0; r < rowCount; ++r)
        WriteConstant(stage, (location & 0xF0000000u) | ((location & 0xFFFF) + (firstRow + r) * stride),
                      in + r * bytesPerRow, bytesPerRow);
}

void CRenderContext::UploadConstantBuffers(u32 stage, CShaderProgram* program) {
    for (u32 i = 0; i < program->m_constantBufferCount; ++i) {
        CShaderProgram::S_CONSTANT_BUFFER_RECORD& r = program->m_constantBuffers[i];
        if (!(m_constantDirtyMask[stage] & (1u << r.slot)))
            continue;
        D3D11_MAPPED_SUBRESOURCE mapped{};
        if (SUCCEEDED(m_d3dContext->Map(r.buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
            const u8* shadow = m_constantShadows[stage][r.slot];
            const u32 have = std::min(r.size, m_constantShadowSizes[stage][r.slot]);
            if (shadow)
                std::memcpy(mapped.pData, shadow, have);
            m_d3dContext->Unmap(r.buffer, 0);
        }
        if (m_boundConstantBuffers[stage][r.slot] != r.buffer) {
            StageCall(E_STAGE_ENTRY_CONSTANTS, m_d3dContext, stage, r.slot, 1, &r.buffer);
            m_boundConstantBuffers[stage][r.slot] = r.buffer;
            m_boundConstantSizes[stage][r.slot] = r.size;
        }
    }
    m_constantDirtyMask[stage] = 0;
}

void CRenderContext::BeginSamplerUpdate(u32 stage) {
    if (stage >= kStageCount)
        return;
    if (m_samplerUpdateDepth[stage]++ == 0)
        m_changedSamplerMask[stage] = 0;
}

void CRenderContext::EndSamplerUpdate(u32 stage) {
    if (stage >= kStageCount || m_samplerUpdateDepth[stage] <= 0)
        return;
    if (--m_samplerUpdateDepth[stage] != 0)
        return;
    for (u32 slot = 0; slot < kSamplerSlotCount && m_changedSamplerMask[stage]; ++slot) {
        if (!(m_changedSamplerMask[stage] & (1u << slot)))
            continue;
        ID3D11SamplerState* sampler = GetSamplerState(m_samplerKeys[stage][slot]);
        StageCall(E_STAGE_ENTRY_SAMPLERS, m_d3dContext, stage, slot, 1, &sampler);
        m_changedSamplerMask[stage] &= ~(1u << slot);
    }
}

namespace {

// Rewrites one field of every live sampler key of a stage; marks the slots whose key changed.
template <class F> void UpdateSamplerKeys(CRenderContext* c, u32 stage, F rewrite) {
    if (stage >= kStageCount)
        return;
    c->BeginSamplerUpdate(stage);
    for (u32 slot = 0; slot < kSamplerSlotCount; ++slot) {
        u64& key = c->m_samplerKeys[stage][slot];
        if (key == kNoSamplerKey)
            continue;
        const u64 updated = rewrite(key);
        if (updated != key) {
            key = updated;
            c->m_changedSamplerMask[stage] |= 1u << slot;
        }
    }
    c->EndSamplerUpdate(stage);
}

} // namespace

void CRenderContext::SetSamplerAddressModes(u32 stage, u32 u, u32 v, u32 w) {
    UpdateSamplerKeys(this, stage, [&](u64 k) -> u64 {
        return (k & ~0x3Full) | u64(u & 3) | u64(v & 3) << 2 | u64(w & 3) << 4;
    });
}
void CRenderContext::SetSamplerFilter(u32 stage, u32 mag, u32 min, u32 mip) {
    UpdateSamplerKeys(this, stage, [&](u64 k) -> u64 {
        return (k & ~0xFC00ull) | u64(mag & 3) << 10 | u64(min & 3) << 12 | u64(mip & 3) << 14;
    });
}
void CRenderContext::SetSamplerMipLODBias(u32 stage, float bias) {
    UpdateSamplerKeys(this, stage, [&](u64 k) -> u64 {
        // Compared as floats: a NaN bias always counts as a change.
        if (FloatOf(u32(k >> 32)) == bias)
            return k;
        return (k & 0xFFFFFFFFull) | u64(FloatBitsOf(bias)) << 32;
    });
}
void CRenderContext::SetSamplerMinLOD(u32 stage, u32 level) {
    UpdateSamplerKeys(this, stage, [&](u64 k) -> u64 { return (k & ~0x3C0ull) | u64(level & 15) << 6; });
}
void CRenderContext::SetSamplerMaxAnisotropy(u32 stage, u32 index) {
    UpdateSamplerKeys(this, stage, [&](u64 k) -> u64 { return (k & ~0x70000ull) | u64(index & 7) << 16; });
}

void CRenderContext::BindDefaultSamplers(u32 stage) {
    ID3D11SamplerState* samplers[kSamplerSlotCount];
    std::fill(std::begin(samplers), std::end(samplers), m_defaultSampler);
    StageCall(E_STAGE_ENTRY_SAMPLERS, m_d3dContext, stage, 0, kSamplerSlotCount, samplers);
    std::fill(std::begin(m_samplerKeys[stage]), std::end(m_samplerKeys[stage]), kNoSamplerKey);
}

// ---------------------------------------------------------------- targets

// ---------------------------------------------------------------- draws

void CRenderContext::DrawPrepared(s32 kind, u32 count, u32 start) {
    if (!PrepareDraw(kind))
        return;
    m_d3dContext->Draw(count, start);
    ++m_drawCount3D;
}

void CRenderContext::Draw(s32 kind, u32 start, u32 count) {
    if (Is2DBatchOpen())
        Flush2DBatch();
    DrawPrepared(kind, count, start);
}

void CRenderContext::DrawIndexed(s32 kind, u32 start, u32 count) {
    if (Is2DBatchOpen())
        Flush2DBatch();
    if (!PrepareDraw(kind))
        return;
    m_d3dContext->DrawIndexed(count, start, 0);
    ++m_drawCount3D;
}

void CRenderContext::DrawIndexedAllInstanced(s32 kind, u32 instances) {
    if (!m_boundIndexBuffer)
        return;
    const u32 count = m_boundIndexBuffer->m_indexCount;
    DrawIndexedInstanced(kind, 0, count, instances);
}

void CRenderContext::DrawIndexedInstanced(s32 kind, u32 start, u32 count, u32 instances) {
    if (Is2DBatchOpen())
        Flush2DBatch();
    if (!PrepareDraw(kind))
        return;
    m_d3dContext->DrawIndexedInstanced(count, instances, start, 0, 0);
    ++m_drawCount3D;
}

void CRenderContext::DrawInstanced(s32 kind, u32 verticesPerInstance, u32 instances, u32 start,
                                   u32 startInstance) {
    if (Is2DBatchOpen())
        Flush2DBatch();
    if (!PrepareDraw(kind))
        return;
    m_d3dContext->DrawInstanced(verticesPerInstance, instances, start, startInstance);
    ++m_drawCount3D;
}

void CRenderContext::DrawInstancedIndirect(s32 kind, u32 offset, CGPUBuffer* arguments) {
    if (!arguments)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    if (!PrepareDraw(kind))
        return;
    m_d3dContext->DrawInstancedIndirect(arguments->m_buffer, offset);
    ++m_drawCount3D;
}

void CRenderContext::DrawIndexedInstancedIndirect(s32 kind, u32 offset, CGPUBuffer* arguments) {
    if (!arguments)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    if (!PrepareDraw(kind))
        return;
    m_d3dContext->DrawIndexedInstancedIndirect(arguments->m_buffer, offset);
    ++m_drawCount3D;
}

void CRenderContext::DrawAuto(s32 kind) {
    if (Is2DBatchOpen())
        Flush2DBatch();
    if (!PrepareDraw(kind))
        return;
    m_d3dContext->DrawAuto();
    ++m_drawCount3D;
}

// Inline vertex data goes through the 2D batch's dynamic buffer, used as a ring of 24-byte units: appended
// with no-overwrite behind what the GPU may still read, restarted with a discard when it does not fit.
void CRenderContext::DrawUserPrimitive(s32 kind, u32 count, const void* vertices, u32 stride) {
    if (Is2DBatchOpen())
        Flush2DBatch(); // the batch's pending vertices go first, into the same buffer
    const u64 bytes = u64(count) * stride;
    const u64 units = (bytes + sizeof(S_VERTEX_2D) - 1) / sizeof(S_VERTEX_2D);
    if (!bytes || !m_batchVertexBuffer || units > m_batchVertexCapacity)
        return;
    u32 position = m_batchVertexEnd;
    if (position + units > m_batchVertexCapacity)
        position = 0;
    const D3D11_MAP mode = position == 0 ? D3D11_MAP_WRITE_DISCARD : D3D11_MAP_WRITE_NO_OVERWRITE;
    D3D11_MAPPED_SUBRESOURCE mapped{};
    HRESULT hr = m_d3dContext->Map(m_batchVertexBuffer, 0, mode, 0, &mapped);
    if (hr == D3D11_ERROR_DEFERRED_CONTEXT_MAP_WITHOUT_INITIAL_DISCARD) {
        // A new command list of a deferred context must discard first: the ring restarts at 0.
        position = 0;
        m_batchIndexStart = m_batchIndexEnd = 0;
        hr = m_d3dContext->Map(m_batchVertexBuffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
    }
    if (FAILED(hr)) {
        if (CGraphicsDevice* device = Device())
            device->ReportError(hr);
        return;
    }
    const u32 offset = position * u32(sizeof(S_VERTEX_2D));
    std::memcpy(static_cast<u8*>(mapped.pData) + offset, vertices, size_t(bytes));
    m_d3dContext->Unmap(m_batchVertexBuffer, 0);
    // The next 2D batch appends behind the inline data.
    m_batchVertexStart = m_batchVertexEnd = position + u32(units);
    SetVertexBuffer(0, m_batchBufferObject, stride, offset, 1);
    DrawPrepared(kind, count, 0);
}

void CRenderContext::BeginComputeSection() {
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_computeSectionOpen = 1;
}

void CRenderContext::EndComputeSection() {
    m_computeSectionOpen = 0;
}

void CRenderContext::Dispatch(u32 x, u32 y, u32 z) {
    if (!m_boundComputeShader)
        return;
    if (m_constantDirtyMask[E_STAGE_COMPUTE])
        UploadConstantBuffers(E_STAGE_COMPUTE, m_boundComputeShader);
    m_d3dContext->Dispatch(x, y, z);
    ++m_dispatchCount;
}

// ---------------------------------------------------------------- 2D

// ---------------------------------------------------------------- copies, queries, events

void CRenderContext::CopyResource(d3d::ID3D11Resource* destination, d3d::ID3D11Resource* source) {
    if (!destination || !source)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_d3dContext->CopyResource(destination, source);
}

void CRenderContext::CopyTargetToTexture(CRenderTarget* source, const s32 src[4], const s32 dst[4],
                                         CTexture* texture) {
    if (!source || !source->m_texture || !texture || !texture->m_record.resource)
        return;
    const S_TEXTURE& r = texture->m_record;
    if (src[0] < 0 || src[1] < 0 || src[2] <= 0 || src[3] <= 0 || dst[0] < 0 || dst[1] < 0 ||
        src[0] + src[2] > source->m_width || src[1] + src[3] > source->m_height ||
        dst[0] + src[2] > s32(r.width) || dst[1] + src[3] > s32(r.height) || r.Format() != source->m_format)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    const D3D11_BOX box{u32(src[0]), u32(src[1]), 0, u32(src[0] + src[2]), u32(src[1] + src[3]), 1};
    m_d3dContext->CopySubresourceRegion(r.resource, 0, u32(dst[0]), u32(dst[1]), 0, source->m_texture,
                                        u32(source->m_recordIndex), &box);
}

void CRenderContext::EndQuery(d3d::ID3D11Query* query) {
    if (query)
        m_d3dContext->End(query);
}

void CRenderContext::BeginQuery(d3d::ID3D11Query* query) {
    if (query)
        m_d3dContext->Begin(query);
}

bool CRenderContext::IssueTimestamp(u32 column) {
    if (column >= m_timestampsPerSlot || !m_frameSlotCount)
        return false;
    const size_t at = size_t(m_currentFrameSlot % m_frameSlotCount) * m_timestampsPerSlot + column;
    if (at >= m_timestampPool.size() || m_timestampFlags[at])
        return false;
    m_d3dContext->End(m_timestampPool[at]);
    m_timestampFlags[at] = 1;
    return true;
}

bool CRenderContext::BeginPipelineStatistics(u32 column) {
    if (column >= m_statisticsPerSlot || !m_frameSlotCount)
        return false;
    const size_t at = size_t(m_currentFrameSlot % m_frameSlotCount) * m_statisticsPerSlot + column;
    if (at >= m_statisticsPool.size() || (m_statisticsFlags[at] & 1))
        return false;
    m_d3dContext->Begin(m_statisticsPool[at]);
    m_statisticsFlags[at] |= 1;
    return true;
}

bool CRenderContext::EndPipelineStatistics(u32 column) {
    if (column >= m_statisticsPerSlot || !m_frameSlotCount)
        return false;
    const size_t at = size_t(m_currentFrameSlot % m_frameSlotCount) * m_statisticsPerSlot + column;
    if (at >= m_statisticsPool.size() || (m_statisticsFlags[at] & 3) != 1)
        return false;
    m_d3dContext->End(m_statisticsPool[at]);
    m_statisticsFlags[at] |= 2;
    return true;
}

u64 CRenderContext::GetTimestamp(u32 column) const {
    return column < m_timestampResults.size() ? m_timestampResults[column] : 0;
}

void CRenderContext::GetPipelineStatistics(u32 column, d3d::D3D11_QUERY_DATA_PIPELINE_STATISTICS* out) const {
    if (!out)
        return;
    *out = column < m_statisticsResults.size() ? m_statisticsResults[column]
                                               : D3D11_QUERY_DATA_PIPELINE_STATISTICS{};
}

void CRenderContext::CollectFrameQueries(d3d::ID3D11DeviceContext* immediate, u64 frequency, bool disjoint) {
    if (!m_frameSlotCount)
        return;
    m_currentFrameSlot = (m_currentFrameSlot + 1) % m_frameSlotCount;
    const size_t first = size_t(m_currentFrameSlot);
    for (u32 c = 0; c < m_timestampsPerSlot; ++c) {
        const size_t at = first * m_timestampsPerSlot + c;
        u64 ticks = 0;
        if (m_timestampFlags[at] && immediate &&
            immediate->GetData(m_timestampPool[at], &ticks, sizeof ticks, D3D11_ASYNC_GETDATA_DONOTFLUSH) !=
                S_OK)
            ticks = 0; // still pending
        m_timestampResults[c] = disjoint ? 0 : ticks;
        m_timestampFlags[at] = 0;
    }
    m_timestampFrequency = frequency ? frequency : 1;
    for (u32 c = 0; c < m_statisticsPerSlot; ++c) {
        const size_t at = first * m_statisticsPerSlot + c;
        D3D11_QUERY_DATA_PIPELINE_STATISTICS data{};
        if (m_statisticsFlags[at] == 3 && immediate &&
            immediate->GetData(m_statisticsPool[at], &data, sizeof data, D3D11_ASYNC_GETDATA_DONOTFLUSH) !=
                S_OK)
            data = D3D11_QUERY_DATA_PIPELINE_STATISTICS{};
        m_statisticsResults[c] = disjoint ? D3D11_QUERY_DATA_PIPELINE_STATISTICS{} : data;
        m_statisticsFlags[at] = 0;
    }
}

bool CRenderContext::SetProfileEventsEnable(bool on) {
    if (u8(on) == m_profileEventsEnabled)
        return true;
    if (on && !m_annotation && !m_beginEventFunction) {
        CGraphicsDevice* device = Device();
        if (!device || !device->LoadProfileEventFunctions(&m_beginEventFunction, &m_endEventFunction) ||
            !m_beginEventFunction || !m_endEventFunction) {
            m_beginEventFunction = nullptr;
            m_endEventFunction = nullptr;
            return false;
        }
    }
    m_profileEventsEnabled = on ? 1 : 0;
    return true;
}

bool CRenderContext::BeginProfileEvent(u32 colour, const char* text) {
    if (!m_profileEventsEnabled)
        return false;
    if (Is2DBatchOpen())
        Flush2DBatch(); // the event must enclose exactly the draws issued after it
    // Single-byte text widened character by character, cut to the 1024-element buffer.
    constexpr u32 kLength = 1024;
    u32 n = 0;
    while (text && text[n] && n < kLength - 1)
        ++n;
    if (m_annotation) {
        char16_t wide[kLength];
        for (u32 i = 0; i < n; ++i)
            wide[i] = char16_t(u8(text[i]));
        wide[n] = 0;
        m_annotation->BeginEvent(wide);
    } else if (m_beginEventFunction) {
        wchar_t wide[kLength];
        for (u32 i = 0; i < n; ++i)
            wide[i] = wchar_t(u8(text[i]));
        wide[n] = 0;
        // The profile library takes the colour with red and blue exchanged.
        const u32 swapped = (colour & 0xFF00FF00u) | (colour & 0xFFu) << 16 | (colour >> 16 & 0xFFu);
        m_beginEventFunction(swapped, wide);
    }
    return true;
}

bool CRenderContext::BeginProfileEventFormat(u32 colour, const char* format, va_list arguments) {
    if (!m_profileEventsEnabled || !format)
        return false;
    char text[1024];
    std::vsnprintf(text, sizeof text, format, arguments);
    return BeginProfileEvent(colour, text);
}

bool CRenderContext::BeginProfileEventColored(u32 colour, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const bool sent = BeginProfileEventFormat(colour, format, arguments);
    va_end(arguments);
    return sent;
}

bool CRenderContext::BeginProfileEventPlain(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const bool sent = BeginProfileEventFormat(0, format, arguments);
    va_end(arguments);
    return sent;
}

void CRenderContext::EndProfileEvent() {
    if (!m_profileEventsEnabled)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    if (m_annotation)
        m_annotation->EndEvent();
    else if (m_endEventFunction)
        m_endEventFunction();
}

// ---------------------------------------------------------------- scenes

bool CRenderContext::BeginScene(u32 flags, u32 colour, float depth, u32 stencil) {
    if (m_contextLock)
        m_contextLock->Enter();
    m_ownerThreadId = s32(plat::CurrentThreadId());
    CGraphicsDevice* device = Device();
    CRenderTarget* main = device ? device->m_mainColorTarget : nullptr;
    CRenderTarget* mainDepth = device ? device->m_mainDepthTarget : nullptr;
    const bool match =
        !mainDepth ||
        (main && mainDepth->m_width == main->m_width && mainDepth->m_height == main->m_height &&
         mainDepth->m_arraySize == main->m_arraySize && mainDepth->SampleCount() == main->SampleCount());
    if (match && PushRenderTargetSet(&main, mainDepth, main ? 1 : 0)) {
        ApplyRenderTargets();
        if (m_depthBiasEnable)
            RefreshDepthBias();
        SetWholeTargetViewport();
        Clear(flags, colour, depth, stencil);
        return true;
    }
    if (m_contextLock)
        m_contextLock->Leave();
    return false;
}

void CRenderContext::EndScene(u32 flags) {
    PopRenderTargets(flags);
    for (u32 s = 0; s < kStageCount; ++s) {
        for (u32 slot = 0; slot < kSamplerSlotCount; ++slot) {
            if (m_shaderResources[s][slot] && Is2DBatchOpen())
                Flush2DBatch();
            ID3D11ShaderResourceView* none = nullptr;
            StageCall(E_STAGE_ENTRY_VIEWS, m_d3dContext, s, slot, 1, &none);
            StageCall(E_STAGE_ENTRY_SAMPLERS, m_d3dContext, s, slot, 1, &m_defaultSampler);
            m_shaderResources[s][slot] = nullptr;
            m_samplerKeys[s][slot] = kNoSamplerKey;
        }
    }
    m_previousDrawCount3D = m_drawCount3D;
    m_previousDrawCount2D = m_drawCount2D;
    m_previousDispatchCount = m_dispatchCount;
    m_drawCount3D = m_drawCount2D = m_dispatchCount = 0;
    if (!m_isImmediateContext) {
        ResetBindings();
        m_dirtyStates |= 7;
    }
    if (m_contextLock)
        m_contextLock->Leave();
}

void CRenderContext::ReapplyState() {
    for (u32 s = 0; s < kStageCount; ++s) {
        StageCall(E_STAGE_ENTRY_VIEWS, m_d3dContext, s, 0, kResourceSlotCount, m_shaderResources[s]);
        ID3D11SamplerState* samplers[kSamplerSlotCount];
        for (u32 slot = 0; slot < kSamplerSlotCount; ++slot)
            samplers[slot] = m_samplerKeys[s][slot] == kNoSamplerKey
                                 ? m_defaultSampler
                                 : GetSamplerState(m_samplerKeys[s][slot]);
        StageCall(E_STAGE_ENTRY_SAMPLERS, m_d3dContext, s, 0, kSamplerSlotCount, samplers);
    }
    const UINT zeros[8] = {};
    m_d3dContext->CSSetUnorderedAccessViews(0, 8, m_computeUAVs, zeros);
    for (u32 s = 0; s < kStageCount; ++s) {
        for (u32 slot = 0; slot < kConstantSlotCount; ++slot) {
            ID3D11Buffer* b = m_boundConstantBuffers[s][slot];
            if (!b)
                continue;
            if (m_constantDirtyMask[s] & (1u << slot)) {
                D3D11_MAPPED_SUBRESOURCE mapped{};
                if (SUCCEEDED(m_d3dContext->Map(b, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
                    if (m_constantShadows[s][slot])
                        std::memcpy(mapped.pData, m_constantShadows[s][slot],
                                    std::min(m_boundConstantSizes[s][slot], m_constantShadowSizes[s][slot]));
                    m_d3dContext->Unmap(b, 0);
                }
                m_constantDirtyMask[s] &= ~(1u << slot);
            }
            StageCall(E_STAGE_ENTRY_CONSTANTS, m_d3dContext, s, slot, 1, &b);
        }
        m_constantDirtyMask[s] = 0;
    }
    m_d3dContext->SOSetTargets(4, m_streamOutTargets, m_streamOutOffsets);
    if (m_boundIndexBuffer)
        m_d3dContext->IASetIndexBuffer(m_boundIndexBuffer->m_buffer, m_boundIndexBuffer->Format(), 0);
    else
        m_d3dContext->IASetIndexBuffer(nullptr, DXGI_FORMAT_R32_UINT, 0);
    if (m_boundVertexShader) {
        m_d3dContext->VSSetShader(m_boundVertexShader->GetShader(), nullptr, 0);
        m_dirtyStates |= 8;
    }
    if (m_boundPixelShader)
        m_d3dContext->PSSetShader(m_boundPixelShader->GetShader(), nullptr, 0);
    if (!m_in2D) {
        if (m_boundHullShader)
            m_d3dContext->HSSetShader(m_boundHullShader->GetShader(), nullptr, 0);
        if (m_boundDomainShader)
            m_d3dContext->DSSetShader(m_boundDomainShader->GetShader(), nullptr, 0);
        if (m_boundGeometryShader)
            m_d3dContext->GSSetShader(m_boundGeometryShader->GetShader(), nullptr, 0);
    }
    if (m_boundComputeShader)
        m_d3dContext->CSSetShader(m_boundComputeShader->GetShader(), nullptr, 0);
    ID3D11Buffer* buffers[kStreamCount];
    UINT strides[kStreamCount], offsets[kStreamCount];
    for (u32 i = 0; i < kStreamCount; ++i) {
        buffers[i] = m_streamBuffer[i] ? m_streamBuffer[i]->m_buffer : nullptr;
        strides[i] = u32(m_streamStride[i]);
        offsets[i] = m_streamOffset[i];
    }
    m_d3dContext->IASetVertexBuffers(0, kStreamCount, buffers, strides, offsets);
    m_currentTopology = kTopologyNone;
    m_hullControlPoints = 0;
    m_batchVertexStart = m_batchVertexEnd = m_batchIndexStart = m_batchIndexEnd = 0;
    if (m_renderTargetTopIndex >= 0 && m_renderTargetStack[m_renderTargetTopIndex].colorTargetCount > 0) {
        const S_RENDER_TARGET_SET& set = m_renderTargetStack[m_renderTargetTopIndex];
        ApplyRenderTargets();
        ApplyViewports(set.viewportCount, set.viewportRects);
        ApplyScissorRects(set.viewportCount, set.scissorRects);
    }
    m_dirtyStates |= 7;
}

void CRenderContext::ResetBindings() {
    for (u32 s = 0; s < kStageCount; ++s) {
        std::fill(std::begin(m_shaderResources[s]), std::end(m_shaderResources[s]), nullptr);
        std::fill(std::begin(m_samplerKeys[s]), std::end(m_samplerKeys[s]), kNoSamplerKey);
        for (u32 slot = 0; slot < kConstantSlotCount; ++slot) {
            m_boundConstantBuffers[s][slot] = nullptr;
            m_boundConstantSizes[s][slot] = 0;
        }
        m_constantDirtyMask[s] = 0;
    }
    std::fill(std::begin(m_computeUAVs), std::end(m_computeUAVs), nullptr);
    std::fill(std::begin(m_outputUAVs), std::end(m_outputUAVs), nullptr);
    m_outputUAVCount = 0;
    std::fill(std::begin(m_streamOutTargets), std::end(m_streamOutTargets), nullptr);
    std::fill(std::begin(m_streamOutOffsets), std::end(m_streamOutOffsets), 0u);
    m_boundIndexBuffer = nullptr;
    m_vertexDeclaration = nullptr;
    m_boundVertexShader = m_vertexShader2DOverride = nullptr;
    m_boundPixelShader = m_customPixelShader2D = nullptr;
    m_boundHullShader = nullptr;
    m_boundDomainShader = nullptr;
    m_boundGeometryShader = nullptr;
    m_boundComputeShader = nullptr;
    std::fill(std::begin(m_streamBuffer), std::end(m_streamBuffer), nullptr);
    m_hullControlPoints = 0;
    m_batchVertexStart = m_batchVertexEnd = m_batchIndexStart = m_batchIndexEnd = 0;
    m_currentTopology = kTopologyNone;
}

bool CRenderContext::ResetPipeline() {
    if (m_renderTargetTopIndex >= 0)
        return false;
    Set2DVertexShader(nullptr);
    Set2DVertexFormat(0, nullptr);
    if (m_boundPixelShader) {
        m_d3dContext->PSSetShader(nullptr, nullptr, 0);
        m_boundPixelShader = nullptr;
    }
    if (m_boundVertexShader) {
        m_d3dContext->VSSetShader(nullptr, nullptr, 0);
        m_boundVertexShader = nullptr;
    }
    if (m_boundGeometryShader) {
        m_d3dContext->GSSetShader(nullptr, nullptr, 0);
        m_boundGeometryShader = nullptr;
    }
    if (m_boundHullShader) {
        m_d3dContext->HSSetShader(nullptr, nullptr, 0);
        m_boundHullShader = nullptr;
    }
    if (m_boundDomainShader) {
        m_d3dContext->DSSetShader(nullptr, nullptr, 0);
        m_boundDomainShader = nullptr;
    }
    if (m_boundComputeShader) {
        m_d3dContext->CSSetShader(nullptr, nullptr, 0);
        m_boundComputeShader = nullptr;
    }
    if (m_boundIndexBuffer) {
        m_d3dContext->IASetIndexBuffer(nullptr, DXGI_FORMAT_R32_UINT, 0);
        m_boundIndexBuffer = nullptr;
    }
    for (u32 slot = 0; slot < kSamplerSlotCount; ++slot) {
        if (m_shaderResources[E_STAGE_PIXEL][slot] && Is2DBatchOpen())
            Flush2DBatch();
        BindStageView(E_STAGE_PIXEL, slot, nullptr);
        BindStageSampler(E_STAGE_PIXEL, slot, m_defaultSampler);
        m_shaderResources[E_STAGE_PIXEL][slot] = nullptr;
        m_samplerKeys[E_STAGE_PIXEL][slot] = kNoSamplerKey;
    }
    if (m_vertexDeclaration) {
        m_vertexDeclaration = nullptr;
        m_dirtyStates |= 8;
    }
    for (u32 stream = 0; stream < kStreamCount; ++stream)
        SetVertexBuffer(stream, nullptr, 0, 0, 1);
    return true;
}

void CRenderContext::UnbindResource(d3d::ID3D11Resource* resource) {
    for (u32 s = 0; s < kStageCount; ++s) {
        for (u32 slot = 0; slot < kSamplerSlotCount; ++slot) {
            ID3D11ShaderResourceView* view = m_shaderResources[s][slot];
            if (!view)
                continue;
            ID3D11Resource* bound = nullptr;
            view->GetResource(&bound);
            if (bound)
                bound->Release();
            if (bound != resource)
                continue;
            if (Is2DBatchOpen())
                Flush2DBatch();
            if (m_d3dContext) {
                ID3D11ShaderResourceView* none = nullptr;
                StageCall(E_STAGE_ENTRY_VIEWS, m_d3dContext, s, slot, 1, &none);
                StageCall(E_STAGE_ENTRY_SAMPLERS, m_d3dContext, s, slot, 1, &m_defaultSampler);
            }
            m_shaderResources[s][slot] = nullptr;
            m_samplerKeys[s][slot] = kNoSamplerKey;
        }
    }
}

} // namespace qhgl
