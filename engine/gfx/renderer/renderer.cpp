// The framework renderer: construction and teardown, the render-value table's entry points, the deferred
// release drain, the renderer lock and the operations that only answer or forward.
#include "engine/gfx/renderer/renderer.h"

#include "engine/core/lock_object.h"
#include "engine/core/resource.h"
#include "engine/framework/engine.h"
#include "engine/gfx/renderer/render_device.h"

#include <cstring>

namespace wexo::impl_qhgl {

namespace {

// Published for the model objects, which take it while they replace GPU resources.
std::atomic<std::uint32_t*> g_modelResourceLock{nullptr};

void AddReference(qhgl::CResource* object) {
    if (object != nullptr) {
        object->AddReference();
    }
}

template <class T> void ReleaseAndClear(T*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

} // namespace

std::uint32_t* CRenderer::ModelResourceLock() {
    return g_modelResourceLock.load(std::memory_order_acquire);
}

CRenderer::CRenderer(const SRendererCreateParams& params)
    : m_values(params.valueAllocator, params.valueCapacity, &m_releases), m_device(params.device),
      m_shaderParameters(params.shaderParameters), m_deviceSingleton(params.deviceSingleton),
      m_effectSystem(params.effectSystem), m_postEffectSet(params.postEffectSet),
      m_pipelineBuilder(params.postEffectPipelineBuilder), m_shaderSystemObject(params.shaderSystemObject),
      m_renderHook(params.renderHook), m_blockAllocator(params.blockAllocator) {
    m_releases.nodeAllocator = params.nodeAllocator;
    for (float& value : m_readbackValues) {
        value = 1.0f;
    }
    std::memcpy(m_record20, params.record20, sizeof m_record20);
    std::memcpy(m_record12, params.record12, sizeof m_record12);
    std::memcpy(m_record32, params.record32, sizeof m_record32);
    for (std::int64_t& word : m_minusOneWords) {
        word = -1;
    }
    m_creationFlags = (params.mode & 3u) | (params.switch29 ? kRendererSwitch29 : 0u) |
                      (params.switch30 ? kRendererSwitch30 : 0u);
    if (m_device != nullptr) {
        m_device->EnterResourceLock();
    }
    AddReference(m_shaderParameters);
    AddReference(m_deviceSingleton);
    AddReference(m_effectSystem);
    if (m_device != nullptr) {
        m_device->LeaveResourceLock();
    }
    AddReference(m_postEffectSet);
    AddReference(m_pipelineBuilder);
    AddReference(m_shaderSystemObject);
    // A failed allocation leaves the lock null; TryLock then answers false.
    m_lock = qhgl::CreateCriticalSectionLock(params.valueAllocator);
    g_modelResourceLock.store(&m_modelResourceLock, std::memory_order_release);
}

CRenderer::~CRenderer() {
    // The built-in shader and default-texture slots of the common view settings belong to the view kind,
    // which hands them back itself; only the renderer's own references go here.
    ReleaseAndClear(m_environmentBrdfTexture);
    m_environmentBrdfView = nullptr;
    for (qhgl::CResource*& texture : m_defaultTextures) {
        ReleaseAndClear(texture);
    }
    if (m_device != nullptr) {
        m_device->EnterResourceLock();
    }
    ReleaseAndClear(m_shaderParameters);
    ReleaseAndClear(m_deviceSingleton);
    ReleaseAndClear(m_effectSystem);
    if (m_device != nullptr) {
        m_device->LeaveResourceLock();
    }
    std::uint32_t* published = &m_modelResourceLock;
    g_modelResourceLock.compare_exchange_strong(published, nullptr, std::memory_order_acq_rel);
    ReleaseAndClear(m_layoutManager);
    ReleaseAndClear(m_mainScreen);
    ReleaseAndClear(m_postEffectSet);
    ReleaseAndClear(m_pipelineBuilder);
    ReleaseAndClear(m_shaderSystemObject);
    if (m_device != nullptr) {
        m_device->EnterResourceLock();
    }
    ReleaseAndClear(m_heldObject3);
    if (m_device != nullptr) {
        m_device->LeaveResourceLock();
    }
    for (qhgl::CResource*& object : m_passObjects) {
        ReleaseAndClear(object);
    }
    for (std::uint32_t i = 0; i < kReadbackChannelCount; ++i) {
        ReleaseAndClear(m_readbackStaging[i][0]);
        ReleaseAndClear(m_readbackStaging[i][1]);
        ReleaseAndClear(m_readbackBuffers[i]);
    }
    ReleaseAndClear(m_sizedTargets[0]);
    ReleaseAndClear(m_sizedTargets[1]);
    // Primitive blocks never handed to a view.
    while (m_primitiveBlocks != nullptr) {
        SPrimitiveBlock* next = m_primitiveBlocks->next;
        m_blockAllocator->Free(m_primitiveBlocks);
        m_primitiveBlocks = next;
    }
    // The default rasteriser values and anything else still queued go behind a last fence.
    ReleaseDefaultValues(nullptr);
    FlushDeferredReleases(&m_releases, m_device);
    if (m_device != nullptr) {
        m_device->EnterResourceLock();
    }
    ReleaseAndClear(m_lock);
    if (m_device != nullptr) {
        m_device->LeaveResourceLock();
    }
    m_releases.nodeAllocator = nullptr;
}

S_RENDER_RESOURCE* CRenderer::AcquireRenderResource(CEngine*, CWorkerContext* context,
                                                    const S_RENDER_RESOURCE_VALUE& key) {
    return m_values.Acquire(context, key);
}

std::uint32_t CRenderer::ReleaseRenderResource(CEngine*, CWorkerContext* context, S_RENDER_RESOURCE* entry) {
    return m_values.Release(context, entry);
}

void CRenderer::DrainDeferredReleases(bool all) {
    const int drains = all ? 5 : 1;
    for (int i = 0; i < drains; ++i) {
        impl_qhgl::DrainDeferredReleases(&m_releases, m_device);
    }
}

void CRenderer::ReleaseDefaultValues(CEngine* engine) {
    for (S_RENDER_RESOURCE*& value : m_defaultRasterizerValues) {
        if (value != nullptr) {
            ReleaseRenderResource(engine, nullptr, value);
            value = nullptr;
        }
    }
}

bool CRenderer::TryLock() {
    return m_lock != nullptr && m_lock->TryEnter();
}

void CRenderer::Unlock() {
    if (m_lock != nullptr) {
        m_lock->Leave();
    }
}

bool CRenderer::IssueGpuQuery(std::uint32_t index) {
    return m_device != nullptr && m_device->IssueQuery(index);
}

std::uint64_t CRenderer::GpuQueryResult(std::uint32_t index) {
    return m_device != nullptr ? m_device->QueryResult(index) : 0;
}

std::uint64_t CRenderer::GpuQueryBase() {
    return m_device != nullptr ? m_device->QueryBase() : 0;
}

bool CRenderer::BeginDeviceEvent(const char* text) {
    return m_device != nullptr && m_device->BeginProfileEvent(text);
}

void CRenderer::EndDeviceEvent() {
    if (m_device != nullptr) {
        m_device->EndProfileEvent();
    }
}

std::uint32_t CRenderer::DeviceWord() {
    return m_device != nullptr ? m_device->DeviceWord() : 0;
}

std::uint32_t CRenderer::OutputLevel() {
    if (!RenderAnyway()) {
        return 0;
    }
    // The mode word of the common view settings belongs to the view kind; without it the level is 1.
    return 1;
}

void CRenderer::ForwardToHook(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    if (m_renderHook != nullptr) {
        m_renderHook->Forward(a, b, c);
    }
}

void CRenderer::Request() {
    m_requestFlags.fetch_or(2u, std::memory_order_acq_rel);
}

bool CRenderer::Take() {
    return (m_requestFlags.fetch_and(~1u, std::memory_order_acq_rel) & 1u) != 0;
}

bool CRenderer::Promote() {
    std::uint32_t flags = m_requestFlags.load(std::memory_order_relaxed);
    for (;;) {
        if ((flags & 2u) == 0) {
            return false;
        }
        if (m_requestFlags.compare_exchange_weak(flags, (flags & ~2u) | 1u, std::memory_order_acq_rel,
                                                 std::memory_order_relaxed)) {
            return true;
        }
    }
}

bool CRenderer::EventsSuppressed() {
    return (m_nodeState0 & 0x80000000u) != 0;
}

void CRenderer::WaitForGpu() {
    if (m_device != nullptr) {
        m_device->WaitForFence(m_device->IssueFence());
    }
}

void CRenderer::BindCommonViewSettings(CEngine* engine) {
    if (engine != nullptr) {
        m_commonViewSettings = engine->FindTypeInfo(kCommonViewSettingTypeHash);
    }
}

std::uint64_t CRenderer::ApplyOverride(void* object, std::uint64_t, std::uint64_t) {
    // The replacement's leading word counts its elements; this class finds none, so nothing is applied.
    void* replacement = FindOverride(object);
    if (replacement == nullptr || replacement == object) {
        return reinterpret_cast<std::uint64_t>(replacement);
    }
    std::uint32_t count = 0;
    std::memcpy(&count, replacement, sizeof count);
    return count;
}

bool CRenderer::SetLayoutWord(std::uint32_t value) {
    if (value == 0) {
        return false;
    }
    m_layoutWords[3] = value;
    return true;
}

} // namespace wexo::impl_qhgl
