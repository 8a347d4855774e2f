// Render context: construction and shutdown, the per-stage entry-point table, draws, queries and events,
// and the scene operations that display-list executors call. States and bindings have their own files.
#include "engine/gfx/device/render_context.h"

#include "engine/core/lock_object.h"
#include "engine/gfx/device/device_memory.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_context_internal.h"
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
using namespace render_context_detail;

template <u32 Stage> void SetViewsAt(ID3D11DeviceContext* c, u32 first, u32 count, void* const* objects) {
    c->SetShaderResources(Stage, first, count, reinterpret_cast<ID3D11ShaderResourceView* const*>(objects));
}
template <u32 Stage> void SetSamplersAt(ID3D11DeviceContext* c, u32 first, u32 count, void* const* objects) {
    c->SetSamplers(Stage, first, count, reinterpret_cast<ID3D11SamplerState* const*>(objects));
}
template <u32 Stage> void SetConstantsAt(ID3D11DeviceContext* c, u32 first, u32 count, void* const* objects) {
    c->SetConstantBuffers(Stage, first, count, reinterpret_cast<ID3D11Buffer* const*>(objects));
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
        RectEnd(src[0], src[2]) > source->m_width || RectEnd(src[1], src[3]) > source->m_height ||
        RectEnd(dst[0], src[2]) > s32(r.width) || RectEnd(dst[1], src[3]) > s32(r.height) ||
        r.Format() != source->m_format)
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
    if (at >= m_statisticsPool.size() || (m_statisticsFlags[at] & E_STATISTICS_BEGUN))
        return false;
    m_d3dContext->Begin(m_statisticsPool[at]);
    m_statisticsFlags[at] |= E_STATISTICS_BEGUN;
    return true;
}

bool CRenderContext::EndPipelineStatistics(u32 column) {
    if (column >= m_statisticsPerSlot || !m_frameSlotCount)
        return false;
    const size_t at = size_t(m_currentFrameSlot % m_frameSlotCount) * m_statisticsPerSlot + column;
    if (at >= m_statisticsPool.size() ||
        (m_statisticsFlags[at] & E_STATISTICS_COMPLETE) != E_STATISTICS_BEGUN)
        return false;
    m_d3dContext->End(m_statisticsPool[at]);
    m_statisticsFlags[at] |= E_STATISTICS_ENDED;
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
        if (m_statisticsFlags[at] == E_STATISTICS_COMPLETE && immediate &&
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
    // The immediate context's scene brackets the device's GPU frame timing.
    if (m_isImmediateContext && device)
        device->BeginFrameTiming();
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
    if (m_isImmediateContext) {
        if (CGraphicsDevice* device = Device())
            device->EndFrameTiming();
    } else {
        ResetBindings();
        m_dirtyStates |= E_DIRTY_STATE_OBJECTS;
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
        m_dirtyStates |= E_DIRTY_INPUT_LAYOUT;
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
    m_dirtyStates |= E_DIRTY_STATE_OBJECTS;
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
    UnbindProgram(m_d3dContext, m_boundPixelShader, &ID3D11DeviceContext::PSSetShader);
    UnbindProgram(m_d3dContext, m_boundVertexShader, &ID3D11DeviceContext::VSSetShader);
    UnbindProgram(m_d3dContext, m_boundGeometryShader, &ID3D11DeviceContext::GSSetShader);
    UnbindProgram(m_d3dContext, m_boundHullShader, &ID3D11DeviceContext::HSSetShader);
    UnbindProgram(m_d3dContext, m_boundDomainShader, &ID3D11DeviceContext::DSSetShader);
    UnbindProgram(m_d3dContext, m_boundComputeShader, &ID3D11DeviceContext::CSSetShader);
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
        m_dirtyStates |= E_DIRTY_INPUT_LAYOUT;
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
