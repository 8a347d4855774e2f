// The graphics device: creation and sharing of the singleton, start-up and reset, swap chain and main
// targets, built-in 2D programs, shader-program creation, replay contexts and the deferred-release queue.
#include "engine/gfx/device/graphics_device.h"

#include "engine/core/clock.h"
#include "engine/core/global_lock.h"
#include "engine/core/lock_object.h"
#include "engine/core/system.h"
#include "engine/gfx/device/builtin_shader_blobs.h"
#include "engine/gfx/device/device_memory.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/device/texture_set.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace qhgl {
namespace {

using namespace plat::d3d11;

// The one device of the process; changed only under the engine system lock.
std::atomic<CGraphicsDevice*> g_graphicsDevice{nullptr};

constexpr u32 kSampleCounts[3] = {1, 2, 4};

template <class T> T* QueryAs(IUnknown* object, const GUID& iid) {
    void* out = nullptr;
    return object && SUCCEEDED(object->QueryInterface(iid, &out)) ? static_cast<T*>(out) : nullptr;
}

} // namespace

CGraphicsDevice* GetGraphicsDevice() {
    return g_graphicsDevice.load(std::memory_order_acquire);
}

bool SetDebugObjectName(d3d::ID3D11DeviceChild* object, const char* name) {
    if (!object || !name)
        return false;
    return SUCCEEDED(object->SetPrivateData(WKPDID_D3DDebugObjectName, u32(std::strlen(name)), name));
}

bool SetDebugObjectNameF(d3d::ID3D11DeviceChild* object, const char* format, ...) {
    char name[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(name, sizeof name, format, args);
    va_end(args);
    return n >= 0 && SetDebugObjectName(object, name);
}

CGraphicsDevice::CGraphicsDevice() {
    ResetTextureHooks();
    m_contextList = this;
    m_gamma = 1.0f;
}

CGraphicsDevice::~CGraphicsDevice() {
    if (m_profileModule)
        d3d::FreeSystemLibrary(m_profileModule);
}

bool CGraphicsDevice::LoadProfileEventFunctions(d3d::ProfileBeginEventFunction* outBegin,
                                                d3d::ProfileEndEventFunction* outEnd) {
    if (!m_profileModule) {
        m_profileModule = d3d::LoadSystemLibrary("d3d9.dll");
        if (!m_profileModule)
            return false;
        m_profileBeginEvent = reinterpret_cast<d3d::ProfileBeginEventFunction>(
            d3d::FindLibraryFunction(m_profileModule, "D3DPERF_BeginEvent"));
        m_profileEndEvent = reinterpret_cast<d3d::ProfileEndEventFunction>(
            d3d::FindLibraryFunction(m_profileModule, "D3DPERF_EndEvent"));
    }
    if (outBegin)
        *outBegin = m_profileBeginEvent;
    if (outEnd)
        *outEnd = m_profileEndEvent;
    return true;
}

void CGraphicsDevice::ReportError(d3d::HRESULT hr) {
    if (m_description.errorSink)
        m_description.errorSink->OnDeviceError(hr);
}

// ---------------------------------------------------------------- creation and destruction

CGraphicsDevice* CreateGraphicsDevice(const S_DEVICE_DESC* description, IMemoryAllocator* allocator) {
    CEngineGlobalLockGuard lock;
    if (description && description->sharedDevice) {
        CGraphicsDevice* shared = description->sharedDevice;
        g_graphicsDevice.store(shared, std::memory_order_release);
        shared->AddReference();
        return shared;
    }
    if (CGraphicsDevice* existing = GetGraphicsDevice()) {
        existing->AddReference();
        return existing;
    }
    allocator = ResolveAllocator(allocator);
    if (!allocator || !allocator->IsThreadSafe())
        return nullptr;
    S_DEVICE_DESC desc;
    if (description)
        desc = *description;
    CLockObject* contextLock = CreateCriticalSectionLock(allocator);
    if (!contextLock)
        return nullptr;
    const u32 depth = desc.contextParams.renderTargetStackDepth;
    CGraphicsDevice* device =
        ConstructIn<CGraphicsDevice>(allocator, kTagDeviceObject, u64(depth) * sizeof(S_RENDER_TARGET_SET));
    if (!device) {
        ReleaseEngineObjectRef(contextLock);
        return nullptr;
    }
    g_graphicsDevice.store(device, std::memory_order_release);
    device->m_description = desc;
    device->m_currentSettings = desc.settings;
    device->m_deviceAllocator = allocator;
    device->m_releaseQueue.allocator = allocator;
    const AllocationTag tag(kTagDeviceObject);
    device->m_releaseQueue.items =
        static_cast<S_RELEASE_ITEM*>(allocator->Allocate(1024 * sizeof(S_RELEASE_ITEM), &tag));
    device->m_releaseQueue.capacity = device->m_releaseQueue.items ? 1024 : 0;
    auto* stack = reinterpret_cast<S_RENDER_TARGET_SET*>(device + 1);
    if (!device->m_releaseQueue.items ||
        !device->InitContext(desc.contextParams, allocator, contextLock, stack)) {
        allocator->Free(device->m_releaseQueue.items);
        g_graphicsDevice.store(nullptr, std::memory_order_release);
        DestructIn(allocator, device);
        ReleaseEngineObjectRef(contextLock);
        return nullptr;
    }
    ReleaseEngineObjectRef(contextLock); // the device's context now holds its own reference
    AddReferenceUnderGlobalLock(device);
    if (CSystem* system = GetSystem()) {
        system->AddReference();
        device->m_system = system;
    }
    return device;
}

void CGraphicsDevice::DeleteThis() {
    // DestroyGraphicsDevice: the final release of the device.
    CEngineGlobalLockGuard lock;
    ReleaseDeviceObjects();
    if (m_overlay) {
        ReleaseEngineObjectRef(m_overlay);
        m_overlay = nullptr;
    }
    IMemoryAllocator* allocator = m_deviceAllocator;
    allocator->Free(m_releaseQueue.items);
    m_releaseQueue = {};
    IDXGISwapChain* swapChain = m_swapChain;
    ID3D11Device* d3dDevice = m_d3dDevice;
    CSystem* system = m_system;
    m_swapChain = nullptr;
    m_d3dDevice = nullptr;
    DestructIn(allocator, this);
    if (swapChain) {
        swapChain->SetFullscreenState(0, nullptr);
        swapChain->Release();
    }
    if (d3dDevice)
        d3dDevice->Release();
    g_graphicsDevice.store(nullptr, std::memory_order_release);
    if (system)
        ReleaseEngineObjectRef(system);
}

CRenderContext* CGraphicsDevice::CreateReplayContext(const S_CONTEXT_PARAMS& contextParams,
                                                     const S_DISPLAY_LIST_PARAMS& displayListParams,
                                                     bool isPrivate) {
    ID3D11DeviceContext* deferred = nullptr;
    const HRESULT hr = m_d3dDevice ? m_d3dDevice->CreateDeferredContext(0, &deferred) : E_FAIL;
    if (FAILED(hr)) {
        ReportError(hr);
        return nullptr;
    }
    CRenderContext* context =
        ConstructIn<CRenderContext>(m_deviceAllocator, kTagDeviceObject,
                                    u64(contextParams.renderTargetStackDepth) * sizeof(S_RENDER_TARGET_SET));
    if (!context) {
        deferred->Release();
        return nullptr;
    }
    context->m_d3dContext = deferred;
    AddReferenceUnderGlobalLock(context);
    bool ok = true;
    for (u32 s = 0; s < kStageCount && ok; ++s)
        for (u32 slot = 0; slot < kConstantSlotCount && ok; ++slot)
            if (m_constantBufferShadowSizes[s][slot])
                ok = context->ResizeConstantBufferShadow(s, slot, 0, m_constantBufferShadowSizes[s][slot]);
    ok = ok && context->InitContext(contextParams, m_deviceAllocator, nullptr,
                                    reinterpret_cast<S_RENDER_TARGET_SET*>(context + 1));
    ok = ok && context->InitDisplayLists(displayListParams, this, m_currentSettings.frameSlotCount);
    if (!ok) {
        ReleaseEngineObjectRef(context);
        return nullptr;
    }
    if (!isPrivate) {
        CRenderContext* last = m_contextList;
        while (last->m_nextContext)
            last = last->m_nextContext;
        last->m_nextContext = context;
    }
    return context;
}

void CGraphicsDevice::DestroyRenderContext(CRenderContext* context) {
    if (!context || context == this)
        return;
    for (CRenderContext** link = &m_contextList; *link; link = &(*link)->m_nextContext) {
        if (*link == context) {
            *link = context->m_nextContext;
            break;
        }
    }
    DestructIn(m_deviceAllocator, context);
}

void CGraphicsDevice::EnqueueRelease(u32 kind, void* object) {
    S_RELEASE_QUEUE& q = m_releaseQueue;
    if (q.count >= q.capacity) {
        const u64 capacity = q.capacity + ((q.count + 1 - q.capacity + 63) / 64) * 64;
        const AllocationTag tag(kTagDeviceObject);
        void* grown = q.allocator->Reallocate(q.items, capacity * sizeof(S_RELEASE_ITEM), &tag);
        if (!grown) {
            // Without room the object is destroyed now rather than lost.
            const S_RELEASE_ITEM item{kind, object};
            DestroyReleaseItem(item);
            return;
        }
        q.items = static_cast<S_RELEASE_ITEM*>(grown);
        q.capacity = capacity;
    }
    q.items[q.count++] = {kind, object};
}

void CGraphicsDevice::FlushReleaseQueue() {
    S_RELEASE_QUEUE& q = m_releaseQueue;
    while (q.count) {
        const S_RELEASE_ITEM item = q.items[0];
        std::memmove(q.items, q.items + 1, (q.count - 1) * sizeof(S_RELEASE_ITEM));
        --q.count;
        DestroyReleaseItem(item);
    }
}

void CGraphicsDevice::DestroyReleaseItem(const S_RELEASE_ITEM& item) {
    if (item.kind > 18 || !item.object)
        return; // kinds above 18 are dropped without action
    switch (item.kind) {
    case E_RELEASE_TEXTURE_2D:
        DestroyTexture2D(static_cast<CTexture*>(item.object));
        break;
    case E_RELEASE_CUBE_TEXTURE:
        DestroyCubeTexture(static_cast<CCubeTexture*>(item.object));
        break;
    case E_RELEASE_VOLUME_TEXTURE:
        DestroyVolumeTexture(static_cast<CVolumeTexture*>(item.object));
        break;
    case E_RELEASE_TEXTURE_SET:
        DestroyTextureSet(static_cast<CTextureSet*>(item.object));
        break;
    case E_RELEASE_TEXTURE_BLOCK:
        DestroyTextureStorage(static_cast<CTextureBlock*>(item.object));
        break;
    case E_RELEASE_RENDER_TARGET:
        DestroyRenderTarget(static_cast<CRenderTarget*>(item.object));
        break;
    case E_RELEASE_VERTEX_BUFFER:
        DestroyVertexBuffer(static_cast<CVertexBuffer*>(item.object));
        break;
    case E_RELEASE_APPEND_VERTEX_BUFFER:
        DestroyAppendVertexBuffer(static_cast<CAppendVertexBuffer*>(item.object));
        break;
    case E_RELEASE_INDEX_BUFFER:
        DestroyIndexBuffer(static_cast<CIndexBuffer*>(item.object));
        break;
    case E_RELEASE_VERTEX_DECLARATION:
        DestroyVertexDeclaration(static_cast<CVertexDeclaration*>(item.object));
        break;
    case E_RELEASE_INPUT_SIGNATURE:
        DestroyInputSignature(static_cast<CInputSignature*>(item.object));
        break;
    case E_RELEASE_GPU_BUFFER:
        DestroyGPUBuffer(static_cast<CGPUBuffer*>(item.object));
        break;
    case E_RELEASE_CONSTANT_BUFFER:
        DestroyConstantBuffer(static_cast<CConstantBuffer*>(item.object));
        break;
    default:
        if (item.kind >= E_RELEASE_SHADER_PROGRAM_FIRST && item.kind < E_RELEASE_SHADER_PROGRAM_FIRST + 6)
            DestroyShaderProgram(static_cast<CShaderProgram*>(item.object));
        break;
    }
}

// ---------------------------------------------------------------- start-up

void CGraphicsDevice::ReleaseDeviceObjects() {
    for (CRenderContext* c = m_contextList; c; c = c->m_nextContext)
        c->ShutdownDisplayLists();
    SafeRelease(m_builtin2DVertexShader);
    m_viewportConstant = m_colorScaleConstant = 0;
    for (auto& ps : m_builtin2DPixelShaders)
        SafeRelease(ps);
    if (m_builtin2DVertexDeclaration) {
        ReleaseEngineObjectRef(m_builtin2DVertexDeclaration);
        m_builtin2DVertexDeclaration = nullptr;
    }
    SafeRelease(m_deviceDefaultSampler);
    if (m_frameQueries) {
        for (u32 i = 0; i < 3 * m_description.settings.frameSlotCount; ++i)
            SafeRelease(m_frameQueries[i]);
        m_deviceAllocator->Free(m_frameQueries);
        m_frameQueries = nullptr;
    }
    SafeRelease(m_mainColorTarget);
    m_offscreenColorTexture = nullptr;
    SafeRelease(m_offscreenTexture);
    SafeRelease(m_mainDepthTarget);
    m_depthTexture = nullptr;
    SafeRelease(m_readableDepthTexture);
    SafeRelease(m_backBufferTarget);
    SafeRelease(m_currentOutput);
    FlushReleaseQueue();
}

void CGraphicsDevice::ProbeMultisampleQuality() {
    for (u32 i = 0; i < 3; ++i) {
        u32 q = 0xFFFFFFFFu;
        for (s32 code = 0; code < kPixelFormatCount; ++code) {
            UINT levels = 0;
            const u32 format = GetFormatViews(code).targetView;
            if (SUCCEEDED(m_d3dDevice->CheckMultisampleQualityLevels(DXGI_FORMAT(format), kSampleCounts[i],
                                                                     &levels)) &&
                levels && levels - 1 < q)
                q = levels - 1;
        }
        m_multisampleQuality[i] = q;
    }
}

bool CGraphicsDevice::CreateSwapChain(const S_DEVICE_CREATE_PARAMS& params) {
    IDXGIDevice1* dxgiDevice = QueryAs<IDXGIDevice1>(m_d3dDevice, IID_IDXGIDevice1);
    IDXGIAdapter* adapter = nullptr;
    HRESULT hr = dxgiDevice ? dxgiDevice->GetAdapter(&adapter) : E_NOINTERFACE;
    SafeRelease(dxgiDevice);
    if (FAILED(hr)) {
        ReportError(hr);
        return false;
    }
    IDXGIFactory* factory = nullptr;
    hr = adapter->GetParent(IID_IDXGIFactory, reinterpret_cast<void**>(&factory));
    IDXGIOutput* output = nullptr;
    if (SUCCEEDED(hr))
        hr = adapter->EnumOutputs(0, &output);
    SafeRelease(adapter);
    if (FAILED(hr)) {
        ReportError(hr);
        SafeRelease(factory);
        return false;
    }
    DXGI_RATIONAL rate{60, 1};
    DWM_TIMING_INFO timing{};
    timing.cbSize = sizeof timing;
    if (SUCCEEDED(DwmGetCompositionTimingInfo(nullptr, &timing))) {
        rate = timing.rateRefresh;
    } else {
        DXGI_MODE_DESC wanted{};
        wanted.Width = 1920;
        wanted.Height = 1080;
        wanted.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        DXGI_MODE_DESC closest{};
        if (SUCCEEDED(output->FindClosestMatchingMode(&wanted, &closest, nullptr)))
            rate = closest.RefreshRate;
    }
    const S_FORMAT_VIEWS views = GetFormatViews(params.colorFormat);
    const DXGI_FORMAT format = DXGI_FORMAT(params.colorSpace ? views.targetViewSrgb : views.targetView);
    DXGI_MODE_DESC mode{};
    if (m_currentSettings.modeFlags & 1) {
        mode = m_currentSettings.mode;
        mode.Format = format;
    } else {
        UINT count = 0;
        hr = output->GetDisplayModeList(format, 0, &count, nullptr);
        if (hr == DXGI_ERROR_NOT_CURRENTLY_AVAILABLE) {
            mode.Format = format;
        } else if (FAILED(hr)) {
            ReportError(hr);
            SafeRelease(output);
            SafeRelease(factory);
            return false;
        } else if (count) {
            const AllocationTag tag(kTagDeviceObject);
            auto* list = static_cast<DXGI_MODE_DESC*>(
                m_deviceAllocator->Allocate(count * sizeof(DXGI_MODE_DESC), &tag));
            hr = list ? output->GetDisplayModeList(format, 0, &count, list) : E_OUTOFMEMORY;
            if (FAILED(hr)) {
                ReportError(hr);
                m_deviceAllocator->Free(list);
                SafeRelease(output);
                SafeRelease(factory);
                return false;
            }
            mode = list[0];
            m_deviceAllocator->Free(list);
        } else {
            mode.Format = format;
        }
        mode.RefreshRate = rate;
    }
    if (m_currentSettings.modeFlags & 1)
        rate = mode.RefreshRate;
    SafeRelease(output);
    DXGI_SWAP_CHAIN_DESC sd;
    sd.BufferDesc = mode;
    sd.BufferDesc.Width =
        u32(m_currentSettings.backBufferWidth > 0 ? m_currentSettings.backBufferWidth : params.width);
    sd.BufferDesc.Height =
        u32(m_currentSettings.backBufferHeight > 0 ? m_currentSettings.backBufferHeight : params.height);
    const s32 msaa =
        params.multisampleIndex >= 0 && params.multisampleIndex < 3 ? params.multisampleIndex : 0;
    sd.SampleDesc = {kSampleCounts[msaa], msaa ? m_multisampleQuality[msaa] : 0};
    sd.BufferUsage = DXGI_USAGE_SHADER_INPUT | DXGI_USAGE_RENDER_TARGET_OUTPUT;
    sd.BufferCount = u32(params.bufferCount);
    sd.OutputWindow = m_currentSettings.window;
    sd.Windowed = m_currentSettings.windowed;
    sd.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    sd.Flags = m_currentSettings.swapChainFlags;
    hr = factory->CreateSwapChain(m_d3dDevice, &sd, &m_swapChain);
    if (FAILED(hr)) {
        ReportError(hr);
        SafeRelease(factory);
        return false;
    }
    factory->MakeWindowAssociation(m_currentSettings.window, DXGI_MWA_NO_ALT_ENTER);
    SafeRelease(factory);
    if (rate.Denominator)
        m_refreshRate = float(rate.Numerator) / float(rate.Denominator);
    return true;
}

CRenderTarget* CGraphicsDevice::MakeStandaloneTarget(ID3D11Texture2D* texture, ID3D11View* view, u32 width,
                                                     u32 height, s32 format, s32 multisampleIndex,
                                                     s32 colorSpace) {
    return CreateRenderTargetRecord(width, height, format, multisampleIndex, colorSpace ? 1 : 0, texture,
                                    view);
}

CRenderTarget* CGraphicsDevice::CreateRenderTargetTexture(u32 width, u32 height, s32 format,
                                                          s32 multisampleIndex, s32 colorSpace, bool depth,
                                                          bool readable) {
    const S_FORMAT_VIEWS views = GetFormatViews(format);
    if (!views.resource || multisampleIndex < 0 || multisampleIndex > 2 ||
        m_multisampleQuality[multisampleIndex] == 0xFFFFFFFFu)
        return nullptr;
    S_TEXTURE2D_CREATE create;
    create.device = m_d3dDevice;
    create.desc.Width = width;
    create.desc.Height = height;
    create.desc.Format = DXGI_FORMAT(views.resource);
    create.desc.SampleDesc = {kSampleCounts[multisampleIndex], m_multisampleQuality[multisampleIndex]};
    create.desc.BindFlags = depth ? D3D11_BIND_DEPTH_STENCIL | (readable ? D3D11_BIND_SHADER_RESOURCE : 0u)
                                  : D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;
    ID3D11Texture2D* texture = nullptr;
    HRESULT hr = m_createTextureHook(&texture, &create, m_createTextureHookData);
    if (FAILED(hr)) {
        ReportError(hr);
        return nullptr;
    }
    const bool msaa = multisampleIndex > 0;
    ID3D11View* view = nullptr;
    if (depth) {
        D3D11_DEPTH_STENCIL_VIEW_DESC dd{};
        dd.Format = DXGI_FORMAT(views.targetView);
        dd.ViewDimension = msaa ? D3D11_DSV_DIMENSION_TEXTURE2DMS : D3D11_DSV_DIMENSION_TEXTURE2D;
        ID3D11DepthStencilView* dsv = nullptr;
        hr = m_d3dDevice->CreateDepthStencilView(texture, &dd, &dsv);
        view = dsv;
    } else {
        D3D11_RENDER_TARGET_VIEW_DESC rd{};
        rd.Format = DXGI_FORMAT(colorSpace && views.targetViewSrgb ? views.targetViewSrgb : views.targetView);
        rd.ViewDimension = msaa ? D3D11_RTV_DIMENSION_TEXTURE2DMS : D3D11_RTV_DIMENSION_TEXTURE2D;
        ID3D11RenderTargetView* rtv = nullptr;
        hr = m_d3dDevice->CreateRenderTargetView(texture, &rd, &rtv);
        view = rtv;
    }
    ID3D11ShaderResourceView* shaderView = nullptr;
    if (SUCCEEDED(hr) && (!depth || readable)) {
        D3D11_SHADER_RESOURCE_VIEW_DESC sd{};
        sd.Format = DXGI_FORMAT(views.shaderView);
        sd.ViewDimension = msaa ? D3D11_SRV_DIMENSION_TEXTURE2DMS : D3D11_SRV_DIMENSION_TEXTURE2D;
        sd.Texture2D = {0, 1};
        hr = m_d3dDevice->CreateShaderResourceView(texture, &sd, &shaderView);
    }
    CRenderTarget* target = nullptr;
    if (FAILED(hr))
        ReportError(hr);
    else
        target = MakeStandaloneTarget(texture, view, width, height, format, multisampleIndex, colorSpace);
    SafeRelease(view);
    texture->Release();
    if (!target) {
        SafeRelease(shaderView);
        return nullptr;
    }
    target->m_shaderView = shaderView; // the view for reading the target: linear, as a single 2D view
    target->m_shaderViewSrgb = 0;
    return target;
}

void CGraphicsDevice::DestroyRenderTarget(CRenderTarget* target) {
    if (!target)
        return;
    if (target->m_embedded) {
        // A target inside a texture object goes with its texture.
        target->SetReferenceCount(1);
        return;
    }
    m_memory.dynamicTexture.fetch_sub(s64(target->GetMemorySize()));
    DestructIn(m_deviceAllocator, target);
}

bool CGraphicsDevice::CreateMainColorTargets(u32 backWidth, u32 backHeight,
                                             const S_DEVICE_CREATE_PARAMS& params, s32 backColorSpace,
                                             s32 offscreenColorSpace, bool forceOffscreen) {
    ID3D11Texture2D* back = nullptr;
    const HRESULT hr = m_swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&back));
    if (FAILED(hr)) {
        ReportError(hr);
        return false;
    }
    m_backBufferTarget = CreateRenderTargetForTexture(backWidth, backHeight, params.colorFormat,
                                                      params.multisampleIndex, backColorSpace ? 1 : 0, back);
    back->Release();
    if (!m_backBufferTarget)
        return false;
    if (u32(params.width) == backWidth && u32(params.height) == backHeight && !forceOffscreen) {
        m_mainColorTarget = m_backBufferTarget;
    } else {
        m_offscreenTexture = CreateRenderTarget(u32(params.width), u32(params.height), 1, params.colorFormat,
                                                params.multisampleIndex, offscreenColorSpace ? 1 : 0);
        if (!m_offscreenTexture)
            return false;
        m_offscreenColorTexture = &m_offscreenTexture->m_renderTargets[0];
        m_mainColorTarget = m_offscreenColorTexture;
    }
    m_mainColorTarget->AddReference();
    return true;
}

void CGraphicsDevice::ReleaseMainColorTargets() {
    SafeRelease(m_mainColorTarget);
    m_offscreenColorTexture = nullptr;
    SafeRelease(m_offscreenTexture);
    SafeRelease(m_backBufferTarget);
}

bool CGraphicsDevice::CreateOrReset(const S_DEVICE_CREATE_PARAMS& requested,
                                    const S_DEVICE_SETTINGS* settings) {
    // Everything made by the previous call goes first; the dispatchers are stopped with it.
    ReleaseDeviceObjects();
    TakeSettings(settings);
    const S_DEVICE_CREATE_PARAMS params = WorkingParams(requested);
    if (!CheckReplaySettings())
        return false;
    const S_BACK_BUFFER_SHAPE back = BackBufferShape(params);
    if (!m_d3dContext) {
        if (!CreateDeviceAndSwapChain(params))
            return false;
    } else if (m_swapChain) {
        if (!ResetSwapChain(params, back))
            return false;
    }
    if (m_swapChain) {
        if (!CreateMainColorTargets(back.width, back.height, params, params.colorSpace, params.colorSpace,
                                    m_currentSettings.forceOffscreenTarget != 0) ||
            !CreateMainDepthTarget(params))
            return false;
    }
    if (!CreateFrameQueries() || !CreateBuiltin2DObjects() || !CreateDefaultSampler() ||
        !InitContextDisplayLists() || !ReapplyConstantBufferShadowSizes())
        return false;
    ReadRefreshRate();
    Commit(params);
    return true;
}

void CGraphicsDevice::TakeSettings(const S_DEVICE_SETTINGS* settings) {
    m_currentSettings = settings ? *settings : m_description.settings;
    if (m_currentSettings.fullscreenOutput)
        m_currentSettings.fullscreenOutput->AddRef();
    SafeRelease(m_currentOutput);
    m_currentOutput = m_currentSettings.fullscreenOutput;
}

S_DEVICE_CREATE_PARAMS CGraphicsDevice::WorkingParams(const S_DEVICE_CREATE_PARAMS& requested) {
    S_DEVICE_CREATE_PARAMS params = requested;
    if (params.bufferCount < 1)
        params.bufferCount = 1;
    params.colorFormat = 1;
    params.depthWidth = params.width;
    params.depthHeight = params.height;
    return params;
}

bool CGraphicsDevice::CheckReplaySettings() {
    // Replay on the immediate context needs the multithread protection.
    S_DISPLAY_LIST_PARAMS& dl = m_currentSettings.displayListParams;
    if (dl.replayOnImmediateContext) {
        if (!m_description.multithreadProtected)
            return false;
        dl.profileEventsOnOwnerThread = 0;
    }
    if (m_description.multithreadProtected)
        m_currentSettings.useContextLock = 0;
    return true;
}

CGraphicsDevice::S_BACK_BUFFER_SHAPE
CGraphicsDevice::BackBufferShape(const S_DEVICE_CREATE_PARAMS& params) const {
    S_BACK_BUFFER_SHAPE back;
    back.width =
        u32(m_currentSettings.backBufferWidth > 0 ? m_currentSettings.backBufferWidth : params.width);
    back.height =
        u32(m_currentSettings.backBufferHeight > 0 ? m_currentSettings.backBufferHeight : params.height);
    const S_FORMAT_VIEWS colourViews = GetFormatViews(params.colorFormat);
    back.format = DXGI_FORMAT(params.colorSpace ? colourViews.targetViewSrgb : colourViews.targetView);
    return back;
}

bool CGraphicsDevice::CreateDeviceAndSwapChain(const S_DEVICE_CREATE_PARAMS& params) {
    if (m_description.externalDevice) {
        if (!m_description.externalContext ||
            m_description.externalContext->GetType() != D3D11_DEVICE_CONTEXT_IMMEDIATE)
            return false;
        m_d3dDevice = m_description.externalDevice;
        m_d3dDevice->AddRef();
        m_d3dContext = m_description.externalContext;
        m_d3dContext->AddRef();
    } else {
        static const D3D_FEATURE_LEVEL kDefaultLevel = D3D_FEATURE_LEVEL_11_0;
        const bool haveLevels = m_description.featureLevels && m_description.featureLevelCount;
        const HRESULT hr =
            D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, m_description.createFlags,
                              haveLevels ? m_description.featureLevels : &kDefaultLevel,
                              haveLevels ? m_description.featureLevelCount : 1, D3D11_SDK_VERSION,
                              &m_d3dDevice, &m_featureLevel, &m_d3dContext);
        if (FAILED(hr)) {
            ReportError(hr);
            return false;
        }
    }
    if (m_description.multithreadProtected) {
        ID3D10Multithread* mt = QueryAs<ID3D10Multithread>(m_d3dContext, IID_ID3D10Multithread);
        const bool on = mt && (mt->SetMultithreadProtected(1), mt->GetMultithreadProtected() != 0);
        SafeRelease(mt);
        if (!on)
            return false;
    }
    ProbeMultisampleQuality();
    if (!m_description.externalDevice) {
        if (!CreateSwapChain(params)) {
            SafeRelease(m_d3dContext);
            SafeRelease(m_d3dDevice);
            return false;
        }
    } else if (m_description.externalSwapChain) {
        m_swapChain = m_description.externalSwapChain;
        m_swapChain->AddRef();
    }
    // Window procedure replacement has no meaning without a native window system here; the previous
    // procedure stays recorded as none.
    return true;
}

bool CGraphicsDevice::ResetSwapChain(const S_DEVICE_CREATE_PARAMS& params, const S_BACK_BUFFER_SHAPE& back) {
    const S_DEVICE_SETTINGS& committed = m_description.settings;
    if (m_currentSettings.modeFlags & 1) {
        DXGI_MODE_DESC mode = m_currentSettings.mode;
        mode.Width = committed.mode.Width;
        mode.Height = committed.mode.Height;
        mode.Format = committed.mode.Format;
        if (!(mode == committed.mode)) {
            mode.Width = back.width;
            mode.Height = back.height;
            mode.Format = back.format;
            const HRESULT hr = m_swapChain->ResizeTarget(&mode);
            if (FAILED(hr)) {
                ReportError(hr);
                return false;
            }
            m_currentSettings.mode = mode;
        }
    }
    HRESULT hr = m_swapChain->ResizeBuffers(u32(params.bufferCount), back.width, back.height, back.format,
                                            m_currentSettings.swapChainFlags);
    if (FAILED(hr)) {
        ReportError(hr);
        return false;
    }
    if (m_currentSettings.windowed != committed.windowed) {
        hr = m_swapChain->SetFullscreenState(m_currentSettings.windowed ? 0 : 1,
                                             m_currentSettings.windowed ? nullptr : m_currentOutput);
        if (FAILED(hr)) {
            ReportError(hr);
            return false;
        }
    }
    return true;
}

bool CGraphicsDevice::CreateMainDepthTarget(const S_DEVICE_CREATE_PARAMS& params) {
    // Always of the rendering size, whatever the back buffer's.
    if (params.depthFormat == kNoDepthFormat)
        return true;
    if (params.depthReadable) {
        m_readableDepthTexture = CreateRenderTarget(u32(params.depthWidth), u32(params.depthHeight), 1,
                                                    params.depthFormat, params.multisampleIndex, 0);
        if (!m_readableDepthTexture)
            return false;
        m_depthTexture = &m_readableDepthTexture->m_renderTargets[0];
        m_mainDepthTarget = m_depthTexture;
        m_mainDepthTarget->AddReference();
        return true;
    }
    m_mainDepthTarget = CreateMultisampleRenderTarget(u32(params.depthWidth), u32(params.depthHeight),
                                                      params.depthFormat, params.multisampleIndex, 0);
    return m_mainDepthTarget != nullptr;
}

bool CGraphicsDevice::CreateFrameQueries() {
    const u32 slots = m_currentSettings.frameSlotCount;
    const AllocationTag tag(kTagDeviceObject);
    m_frameQueries = static_cast<ID3D11Query**>(
        m_deviceAllocator->AllocateCleared(3 * slots * sizeof(ID3D11Query*), &tag));
    if (!m_frameQueries && slots)
        return false;
    // The release walk uses the committed slot count; keep it in step with what was allocated.
    m_description.settings.frameSlotCount = slots;
    for (u32 s = 0; s < slots; ++s) {
        static const char* const names[3] = {"Query[%d].Begin", "Query[%d].End", "Query[%d].Disjoint"};
        for (u32 k = 0; k < 3; ++k) {
            D3D11_QUERY_DESC qd;
            qd.Query = k == 2 ? D3D11_QUERY_TIMESTAMP_DISJOINT : D3D11_QUERY_TIMESTAMP;
            const HRESULT hr = m_d3dDevice->CreateQuery(&qd, &m_frameQueries[3 * s + k]);
            if (FAILED(hr)) {
                ReportError(hr);
                return false;
            }
            SetDebugObjectNameF(m_frameQueries[3 * s + k], names[k], int(s));
        }
    }
    return true;
}

bool CGraphicsDevice::CreateBuiltin2DObjects() {
    m_builtin2DVertexShader =
        CreateVertexShader(blobs::kBuiltin2DVertexShader, u32(blobs::kBuiltin2DVertexShaderSize));
    if (!m_builtin2DVertexShader)
        return false;
    m_viewportConstant = m_builtin2DVertexShader->FindConstant("qhglViewport");
    m_colorScaleConstant = m_builtin2DVertexShader->FindConstant("qhglColorScale");
    const struct {
        const uint8_t* data;
        size_t size;
    } pixel[10] = {{blobs::kBuiltin2DPixelShader0, blobs::kBuiltin2DPixelShader0Size},
                   {blobs::kBuiltin2DPixelShader1, blobs::kBuiltin2DPixelShader1Size},
                   {blobs::kBuiltin2DPixelShader2, blobs::kBuiltin2DPixelShader2Size},
                   {blobs::kBuiltin2DPixelShader3, blobs::kBuiltin2DPixelShader3Size},
                   {blobs::kBuiltin2DPixelShader4, blobs::kBuiltin2DPixelShader4Size},
                   {nullptr, 0},
                   {blobs::kBuiltin2DPixelShader6, blobs::kBuiltin2DPixelShader6Size},
                   {blobs::kBuiltin2DPixelShader7, blobs::kBuiltin2DPixelShader7Size},
                   {blobs::kBuiltin2DPixelShader8, blobs::kBuiltin2DPixelShader8Size},
                   {blobs::kBuiltin2DPixelShader9, blobs::kBuiltin2DPixelShader9Size}};
    for (u32 i = 0; i < 10; ++i) {
        if (!pixel[i].data)
            continue;
        m_builtin2DPixelShaders[i] = CreatePixelShader(pixel[i].data, u32(pixel[i].size));
        if (!m_builtin2DPixelShaders[i])
            return false;
    }
    const S_VERTEX_ELEMENT elements[3] = {{0, 0, 2, 0, 0, 0}, {0, 12, 13, 0, 10, 0}, {0, 16, 1, 0, 5, 0}};
    m_builtin2DVertexDeclaration = GetVertexDeclaration(elements, 3);
    return m_builtin2DVertexDeclaration != nullptr;
}

bool CGraphicsDevice::CreateDefaultSampler() {
    D3D11_SAMPLER_DESC sd;
    sd.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    sd.AddressU = sd.AddressV = sd.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    sd.MipLODBias = 0.0f;
    sd.MaxAnisotropy = 1;
    sd.ComparisonFunc = D3D11_COMPARISON_NEVER;
    for (float& c : sd.BorderColor)
        c = 1.0f;
    sd.MinLOD = -FLT_MAX;
    sd.MaxLOD = FLT_MAX;
    const HRESULT hr = m_d3dDevice->CreateSamplerState(&sd, &m_deviceDefaultSampler);
    if (FAILED(hr)) {
        ReportError(hr);
        return false;
    }
    return true;
}

bool CGraphicsDevice::InitContextDisplayLists() {
    for (CRenderContext* c = m_contextList; c; c = c->m_nextContext)
        if (!c->InitDisplayLists(m_currentSettings.displayListParams, this, m_currentSettings.frameSlotCount))
            return false;
    return true;
}

bool CGraphicsDevice::ReapplyConstantBufferShadowSizes() {
    // Every registered shadow size reaches every context again.
    for (u32 s = 0; s < kStageCount; ++s) {
        for (u32 slot = 0; slot < kConstantSlotCount; ++slot) {
            const u32 size = m_constantBufferShadowSizes[s][slot];
            if (!size)
                continue;
            m_constantBufferShadowSizes[s][slot] = 0;
            if (!SetConstantBufferShadowSize(s, slot, size))
                return false;
        }
    }
    return true;
}

void CGraphicsDevice::ReadRefreshRate() {
    DWM_TIMING_INFO timing{};
    timing.cbSize = sizeof timing;
    if (SUCCEEDED(DwmGetCompositionTimingInfo(nullptr, &timing)) && timing.rateRefresh.Denominator)
        m_refreshRate = float(timing.rateRefresh.Numerator) / float(timing.rateRefresh.Denominator);
}

void CGraphicsDevice::Commit(const S_DEVICE_CREATE_PARAMS& params) {
    m_committedParams = params;
    m_description.settings = m_currentSettings;
    m_lastFrameClock = u64(GetSystemClockCount());
}

bool CGraphicsDevice::SetConstantBufferShadowSize(u32 stage, u32 slot, u32 size) {
    if (stage >= kStageCount || slot >= kConstantSlotCount)
        return false;
    const u32 stored = m_constantBufferShadowSizes[stage][slot];
    for (CRenderContext* c = m_contextList; c; c = c->m_nextContext)
        if (!c->ResizeConstantBufferShadow(stage, slot, stored, size))
            return false;
    m_constantBufferShadowSizes[stage][slot] = size;
    return true;
}

// ---------------------------------------------------------------- formats and hooks

s32 CGraphicsDevice::DefaultConvertFormat(S_FORMAT_VIEWS* out, const s32* format, void*) {
    *out = GetFormatViews(format ? *format : -1);
    return 0;
}

s32 CGraphicsDevice::DefaultTargetDescriptionHook(u8* needsCopy, const S_TARGET_DESC* desc, void*) {
    if (desc->reservedByte == 0 && desc->shaderReadable && IsDepthFormat(desc->format) &&
        (desc->kind == 0 || desc->kind == 3))
        *needsCopy = 1;
    return 0;
}

d3d::HRESULT CGraphicsDevice::DefaultCreateTexture2D(d3d::ID3D11Texture2D** out,
                                                     const S_TEXTURE2D_CREATE* create, void*) {
    return create->device->CreateTexture2D(&create->desc, create->initialData, out);
}

void CGraphicsDevice::SetFormatConversionHook(FormatConversionHook hook, void* userData) {
    m_formatHook = hook ? hook : &DefaultConvertFormat;
    m_formatHookData = hook ? userData : nullptr;
}
void CGraphicsDevice::SetDescriptionHook(TargetDescriptionHook hook, void* userData) {
    m_descriptionHook = hook ? hook : &DefaultTargetDescriptionHook;
    m_descriptionHookData = hook ? userData : nullptr;
}
void CGraphicsDevice::SetCreateTextureHook(CreateTexture2DHook hook, void* userData) {
    m_createTextureHook = hook ? hook : &DefaultCreateTexture2D;
    m_createTextureHookData = hook ? userData : nullptr;
}
void CGraphicsDevice::ResetTextureHooks() {
    SetFormatConversionHook(nullptr, nullptr);
    SetDescriptionHook(nullptr, nullptr);
    SetCreateTextureHook(nullptr, nullptr);
}

bool CGraphicsDevice::IsFormatKindSupported(s32 kind, s32 format) {
    const u32 resource = GetFormatViews(format).resource;
    if (!resource || !m_d3dDevice)
        return false;
    UINT support = 0;
    if (FAILED(m_d3dDevice->CheckFormatSupport(DXGI_FORMAT(resource), &support)))
        return false;
    const u32 bit = (kind == 0 || kind == 3)   ? D3D11_FORMAT_SUPPORT_TEXTURE2D
                    : (kind == 1 || kind == 4) ? D3D11_FORMAT_SUPPORT_TEXTURECUBE
                                               : D3D11_FORMAT_SUPPORT_TEXTURE3D;
    return (support & bit) != 0;
}

bool CGraphicsDevice::IsMultisampleSupported(s32 format, s32 sampleIndex, s32 colorSpace) {
    if (sampleIndex < 0 || sampleIndex > 2 || !m_d3dDevice)
        return false;
    const S_FORMAT_VIEWS v = GetFormatViews(format);
    const u32 target = colorSpace ? v.targetViewSrgb : v.targetView;
    if (!target)
        return false;
    UINT levels = 0;
    return SUCCEEDED(m_d3dDevice->CheckMultisampleQualityLevels(DXGI_FORMAT(target),
                                                                kSampleCounts[sampleIndex], &levels)) &&
           levels >= 1;
}

bool CGraphicsDevice::IsTextureFormatSupported(s32 kind, s32 format, s32 sampleIndex, s32 colorSpace) {
    if (kind < 0 || kind > 4)
        return false;
    if ((kind == 1 || kind == 2 || kind == 4) && sampleIndex != 0)
        return false;
    return IsFormatKindSupported(kind, format) && IsMultisampleSupported(format, sampleIndex, colorSpace);
}

bool CGraphicsDevice::ProbeTextureFormat(s32 format, s32 sampleIndex, void* hookArgument) {
    S_FORMAT_VIEWS views;
    m_formatHook(&views, &format, hookArgument ? hookArgument : m_formatHookData);
    if (!views.resource || !m_d3dDevice)
        return false;
    S_TEXTURE2D_CREATE create;
    create.device = m_d3dDevice;
    create.desc.Width = create.desc.Height = 32;
    create.desc.Format = DXGI_FORMAT(views.resource);
    create.desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    (void)sampleIndex; // the probe texture always has one sample
    ID3D11Texture2D* texture = nullptr;
    HRESULT hr = m_createTextureHook(&texture, &create, m_createTextureHookData);
    if (FAILED(hr)) {
        ReportError(hr);
        return false;
    }
    D3D11_SHADER_RESOURCE_VIEW_DESC sd{};
    sd.Format = DXGI_FORMAT(views.shaderView);
    sd.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    sd.Texture2D = {0, 1};
    ID3D11ShaderResourceView* view = nullptr;
    hr = m_d3dDevice->CreateShaderResourceView(texture, &sd, &view);
    if (FAILED(hr))
        ReportError(hr);
    SafeRelease(view);
    SafeRelease(texture);
    return SUCCEEDED(hr);
}

// ---------------------------------------------------------------- programs and vertex input

CInputSignature* CGraphicsDevice::FindInputSignature(d3d::ID3D11ShaderReflection* reflection) {
    for (CInputSignature* s = m_inputSignatures; s; s = s->m_next)
        if (s->Matches(reflection))
            return s;
    return nullptr;
}

template <class P, class I>
P* CGraphicsDevice::CreateShaderProgram(u32 stage, const void* bytecode, u32 length, I* shader,
                                        u64 extraBytes, void** extra) {
    if (extra)
        *extra = nullptr;
    ID3D11ShaderReflection* reflection = nullptr;
    HRESULT hr =
        D3DReflect(bytecode, length, IID_ID3D11ShaderReflection, reinterpret_cast<void**>(&reflection));
    if (FAILED(hr)) {
        shader->Release();
        ReportError(hr);
        return nullptr;
    }
    D3D11_SHADER_DESC desc;
    reflection->GetDesc(&desc);
    u32 count = 0;
    for (u32 i = 0; i < desc.ConstantBuffers; ++i) {
        D3D11_SHADER_BUFFER_DESC b;
        if (SUCCEEDED(reflection->GetConstantBufferByIndex(i)->GetDesc(&b)) && b.Type == 0)
            ++count;
    }
    const u64 recordBytes = u64(count) * sizeof(CShaderProgram::S_CONSTANT_BUFFER_RECORD);
    P* program = ConstructIn<P>(m_deviceAllocator, kTagShaderObject, recordBytes + extraBytes);
    if (!program) {
        shader->Release();
        reflection->Release();
        return nullptr;
    }
    program->m_shader = shader;
    program->m_reflection = reflection;
    program->m_bytecodeLength = length;
    program->m_constantBuffers = reinterpret_cast<CShaderProgram::S_CONSTANT_BUFFER_RECORD*>(program + 1);
    std::memset(program->m_constantBuffers, 0, recordBytes);
    for (u32 i = 0; i < desc.ConstantBuffers; ++i) {
        D3D11_SHADER_BUFFER_DESC b;
        if (FAILED(reflection->GetConstantBufferByIndex(i)->GetDesc(&b)) || b.Type != 0)
            continue;
        CShaderProgram::S_CONSTANT_BUFFER_RECORD& r =
            program->m_constantBuffers[program->m_constantBufferCount];
        r.size = (b.Size + 15) & ~15u;
        D3D11_BUFFER_DESC bd;
        bd.ByteWidth = r.size ? r.size : 16;
        bd.Usage = D3D11_USAGE_DYNAMIC;
        bd.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
        bd.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
        hr = m_d3dDevice->CreateBuffer(&bd, nullptr, &r.buffer);
        if (FAILED(hr)) {
            ReportError(hr);
            DestructIn(m_deviceAllocator, static_cast<CShaderProgram*>(program));
            return nullptr;
        }
        ++program->m_constantBufferCount;
    }
    u32 record = 0;
    for (u32 i = 0; i < desc.BoundResources && record < program->m_constantBufferCount; ++i) {
        D3D11_SHADER_INPUT_BIND_DESC bind;
        if (FAILED(reflection->GetResourceBindingDesc(i, &bind)) || bind.Type != 0)
            continue;
        CShaderProgram::S_CONSTANT_BUFFER_RECORD& r = program->m_constantBuffers[record++];
        r.slot = bind.BindPoint;
        if (r.slot >= kConstantSlotCount) {
            DestructIn(m_deviceAllocator, static_cast<CShaderProgram*>(program));
            return nullptr;
        }
        if (m_constantBufferShadowSizes[stage][r.slot] < r.size &&
            !SetConstantBufferShadowSize(stage, r.slot, (r.size + 1023) & ~1023u)) {
            DestructIn(m_deviceAllocator, static_cast<CShaderProgram*>(program));
            return nullptr;
        }
    }
    program->AddReference();
    m_memory.shader += length;
    if (extra)
        *extra = reinterpret_cast<u8*>(program->m_constantBuffers) + recordBytes;
    return program;
}

namespace {

template <class P> void LookUpClipPlanes(P* program) {
    program->m_clipPlaneLocation = program->FindConstantExcept("nsgClipPlane", nullptr, 0);
    const u32 elements = (program->m_clipPlaneLocation >> 16) & 0xFFF;
    program->m_clipPlaneCount =
        program->m_clipPlaneLocation ? (elements > 8 ? 8 : (elements ? elements : 1)) : 0;
}

} // namespace

CVertexShaderProgram* CGraphicsDevice::CreateVertexShader(const void* bytecode, u32 length) {
    ID3D11VertexShader* shader = nullptr;
    const HRESULT hr =
        m_d3dDevice ? m_d3dDevice->CreateVertexShader(bytecode, length, nullptr, &shader) : E_FAIL;
    if (FAILED(hr)) {
        ReportError(hr);
        return nullptr;
    }
    void* copy = nullptr;
    auto* p =
        CreateShaderProgram<CVertexShaderProgram>(E_STAGE_VERTEX, bytecode, length, shader, length, &copy);
    if (!p)
        return nullptr;
    std::memcpy(copy, bytecode, length);
    p->m_bytecode = copy;
    p->m_bytecodeCopyLength = length;
    LookUpClipPlanes(p);
    CInputSignature* signature = FindInputSignature(p->m_reflection);
    if (signature)
        AddReferenceUnderGlobalLock(signature);
    else
        signature = CreateInputSignature(p->m_reflection);
    if (!signature) {
        p->Release();
        return nullptr;
    }
    p->m_inputSignature = signature;
    return p;
}

CHullShaderProgram* CGraphicsDevice::CreateHullShader(const void* bytecode, u32 length) {
    ID3D11HullShader* shader = nullptr;
    const HRESULT hr =
        m_d3dDevice ? m_d3dDevice->CreateHullShader(bytecode, length, nullptr, &shader) : E_FAIL;
    if (FAILED(hr)) {
        ReportError(hr);
        return nullptr;
    }
    auto* p = CreateShaderProgram<CHullShaderProgram>(E_STAGE_HULL, bytecode, length, shader, 0, nullptr);
    if (p) {
        D3D11_SHADER_DESC desc;
        p->m_reflection->GetDesc(&desc);
        p->m_controlPoints = desc.cControlPoints;
    }
    return p;
}

CDomainShaderProgram* CGraphicsDevice::CreateDomainShader(const void* bytecode, u32 length) {
    ID3D11DomainShader* shader = nullptr;
    const HRESULT hr =
        m_d3dDevice ? m_d3dDevice->CreateDomainShader(bytecode, length, nullptr, &shader) : E_FAIL;
    if (FAILED(hr)) {
        ReportError(hr);
        return nullptr;
    }
    auto* p = CreateShaderProgram<CDomainShaderProgram>(E_STAGE_DOMAIN, bytecode, length, shader, 0, nullptr);
    if (p)
        LookUpClipPlanes(p);
    return p;
}

CGeometryShaderProgram* CGraphicsDevice::CreateGeometryShader(const void* bytecode, u32 length) {
    ID3D11GeometryShader* shader = nullptr;
    const HRESULT hr =
        m_d3dDevice ? m_d3dDevice->CreateGeometryShader(bytecode, length, nullptr, &shader) : E_FAIL;
    if (FAILED(hr)) {
        ReportError(hr);
        return nullptr;
    }
    auto* p =
        CreateShaderProgram<CGeometryShaderProgram>(E_STAGE_GEOMETRY, bytecode, length, shader, 0, nullptr);
    if (p) {
        p->m_pointSizeLocation = p->FindConstantExcept("qhglPointSize", nullptr, 0);
        p->m_pointScaleLocation = p->FindConstantExcept("qhglPointScale", nullptr, 0);
        p->m_pointSpriteEnableLocation = p->FindConstantExcept("qhglPointSpriteEnable", nullptr, 0);
        LookUpClipPlanes(p);
    }
    return p;
}

CPixelShaderProgram* CGraphicsDevice::CreatePixelShader(const void* bytecode, u32 length) {
    ID3D11PixelShader* shader = nullptr;
    const HRESULT hr =
        m_d3dDevice ? m_d3dDevice->CreatePixelShader(bytecode, length, nullptr, &shader) : E_FAIL;
    if (FAILED(hr)) {
        ReportError(hr);
        return nullptr;
    }
    auto* p = CreateShaderProgram<CPixelShaderProgram>(E_STAGE_PIXEL, bytecode, length, shader, 0, nullptr);
    if (p)
        p->m_alphaTestLocation = p->FindConstantExcept("vATest", nullptr, 0);
    return p;
}

CComputeShaderProgram* CGraphicsDevice::CreateComputeShader(const void* bytecode, u32 length) {
    ID3D11ComputeShader* shader = nullptr;
    const HRESULT hr =
        m_d3dDevice ? m_d3dDevice->CreateComputeShader(bytecode, length, nullptr, &shader) : E_FAIL;
    if (FAILED(hr)) {
        ReportError(hr);
        return nullptr;
    }
    return CreateShaderProgram<CComputeShaderProgram>(E_STAGE_COMPUTE, bytecode, length, shader, 0, nullptr);
}

void CGraphicsDevice::SetOverlayObject(CResource* overlay) {
    if (overlay)
        AddReferenceUnderGlobalLock(overlay);
    CResource* old = m_overlay;
    m_overlay = overlay;
    if (old)
        ReleaseEngineObjectRef(old); // destroyed at 0
}

intptr_t CGraphicsDevice::WindowProc(void* window, u32 message, uintptr_t wParam, intptr_t lParam) {
    constexpr u32 kActivateApp = 0x1C;
    CGraphicsDevice* device = GetGraphicsDevice();
    if (!device)
        return 0;
    if (message == kActivateApp && (device->m_description.deviceFlags & 1) &&
        !device->m_description.settings.windowed && device->m_swapChain && wParam) {
        const HRESULT hr = device->m_swapChain->SetFullscreenState(1, device->m_currentOutput);
        if (FAILED(hr))
            device->ReportError(hr);
    }
    return device->m_previousWindowProc ? device->m_previousWindowProc(window, message, wParam, lParam) : 0;
}

bool CGraphicsDevice::ResizeBackBuffer(s32 colorSpace) {
    if (!m_swapChain)
        return false;
    if (m_mainColorTarget && colorSpace != m_mainColorTarget->m_srgb)
        WaitForSignal(PlaceSignal());
    WaitForFence(IssueFence());
    const s32 committedColourSpace = m_committedParams.colorSpace;
    ReleaseMainColorTargets();
    const S_DEVICE_SETTINGS& settings = m_description.settings;
    const S_DEVICE_CREATE_PARAMS& p = m_committedParams;
    const u32 w = u32(settings.backBufferWidth > 0 ? settings.backBufferWidth : p.width);
    const u32 h = u32(settings.backBufferHeight > 0 ? settings.backBufferHeight : p.height);
    const S_FORMAT_VIEWS views = GetFormatViews(p.colorFormat);
    const HRESULT hr = m_swapChain->ResizeBuffers(
        u32(p.bufferCount), w, h, DXGI_FORMAT(colorSpace ? views.targetViewSrgb : views.targetView),
        settings.swapChainFlags);
    if (FAILED(hr)) {
        ReportError(hr);
        return false;
    }
    if (!CreateMainColorTargets(w, h, p, colorSpace, committedColourSpace, false))
        return false;
    m_committedParams.colorSpace = colorSpace;
    return true;
}

bool CGraphicsDevice::SetGamma(float g) {
    m_gamma = g;
    if (!m_swapChain)
        return false;
    IDXGIOutput* output = nullptr;
    HRESULT hr = m_swapChain->GetContainingOutput(&output);
    if (FAILED(hr))
        return false;
    // The ramp record is over 12 KiB and the capabilities over 4 KiB: both live on the heap.
    auto caps = std::make_unique<DXGI_GAMMA_CONTROL_CAPABILITIES>();
    auto control = std::make_unique<DXGI_GAMMA_CONTROL>();
    hr = output->GetGammaControlCapabilities(caps.get());
    if (SUCCEEDED(hr)) {
        control->Scale = {1.0f, 1.0f, 1.0f};
        control->Offset = {0.0f, 0.0f, 0.0f};
        const u32 n = std::min<u32>(caps->NumGammaControlPoints, 1025);
        for (u32 i = 0; i < n; ++i) {
            const float v = n > 1 ? std::pow(float(i) / float(n - 1), g) : 0.0f;
            control->GammaCurve[i] = {v, v, v};
        }
        hr = output->SetGammaControl(control.get());
    }
    output->Release();
    return SUCCEEDED(hr);
}

void CGraphicsDevice::DestroyShaderProgram(CShaderProgram* program) {
    if (!program)
        return;
    m_memory.shader -= program->m_bytecodeLength;
    DestructIn(m_deviceAllocator, program);
}

CInputSignature* CGraphicsDevice::CreateInputSignature(ID3D11ShaderReflection* reflection) {
    if (!reflection)
        return nullptr;
    D3D11_SHADER_DESC desc;
    reflection->GetDesc(&desc);
    auto* signature = ConstructIn<CInputSignature>(m_deviceAllocator, kTagDeviceObject,
                                                   CInputSignature::GetObjectSize(desc.InputParameters) -
                                                       sizeof(CInputSignature));
    if (!signature)
        return nullptr;
    signature->m_allocator = m_deviceAllocator;
    signature->m_elementCount = desc.InputParameters;
    for (u32 i = 0; i < desc.InputParameters; ++i) {
        D3D11_SIGNATURE_PARAMETER_DESC pd;
        reflection->GetInputParameterDesc(i, &pd);
        MakeSignatureElement(signature->m_elements[i], pd);
    }
    AddReferenceUnderGlobalLock(signature);
    signature->m_next = m_inputSignatures;
    m_inputSignatures = signature;
    return signature;
}

CVertexDeclaration* CGraphicsDevice::AppendVertexDeclaration(CVertexDeclaration* declaration,
                                                             const S_VERTEX_ELEMENT* elements, u32 count) {
    const u32 existing = declaration ? u32(declaration->m_elementCount) : 0;
    if (existing + count > kMaxVertexElements || (count && !elements))
        return nullptr;
    S_VERTEX_ELEMENT all[kMaxVertexElements];
    if (existing)
        std::memcpy(all, declaration->Elements(), existing * sizeof(S_VERTEX_ELEMENT));
    if (count)
        std::memcpy(all + existing, elements, count * sizeof(S_VERTEX_ELEMENT));
    return GetVertexDeclaration(all, existing + count);
}

CVertexDeclaration* CGraphicsDevice::GetVertexDeclaration(const S_VERTEX_ELEMENT* elements, u32 count) {
    if (count > kMaxVertexElements || (count && !elements))
        return nullptr;
    const s32 hash = s32(CVertexDeclaration::ComputeHash(elements, count));
    for (CVertexDeclaration* d = m_declarations; d; d = d->m_next) {
        if (d->m_hash == hash && u32(d->m_elementCount) == count &&
            std::memcmp(d->Elements(), elements, count * sizeof(S_VERTEX_ELEMENT)) == 0) {
            AddReferenceUnderGlobalLock(d);
            return d;
        }
    }
    CVertexDeclaration* d = ConstructIn<CVertexDeclaration>(m_deviceAllocator, kTagDeviceObject,
                                                            u64(count) * sizeof(S_VERTEX_ELEMENT));
    if (!d)
        return nullptr;
    std::memcpy(reinterpret_cast<S_VERTEX_ELEMENT*>(d + 1), elements, count * sizeof(S_VERTEX_ELEMENT));
    d->m_hash = hash;
    d->m_elementCount = s32(count);
    for (u32 i = 0; i < count; ++i) {
        const u8 stream = u8(elements[i].stream);
        bool seen = false;
        for (u32 k = 0; k < d->m_streamCount && !seen; ++k)
            seen = d->m_streams[k] == stream;
        if (!seen && d->m_streamCount < kStreamCount)
            d->m_streams[d->m_streamCount++] = stream;
    }
    AddReferenceUnderGlobalLock(d);
    d->m_next = m_declarations;
    m_declarations = d;
    return d;
}

void CGraphicsDevice::DestroyVertexDeclaration(CVertexDeclaration* declaration) {
    if (!declaration)
        return;
    UnlinkNode(m_declarations, declaration);
    for (CInputSignature* s = m_inputSignatures; s; s = s->m_next)
        s->RemoveDeclaration(declaration);
    DestructIn(m_deviceAllocator, declaration);
}

void CGraphicsDevice::DestroyInputSignature(CInputSignature* signature) {
    if (!signature)
        return;
    UnlinkNode(m_inputSignatures, signature);
    DestructIn(m_deviceAllocator, signature);
}

} // namespace qhgl
