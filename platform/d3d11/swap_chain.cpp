// The swap chain of the recording device and its creation by the factory.
#include "platform/d3d11/swap_chain.h"

#include "platform/d3d11/dxgi_factory.h"
#include "platform/d3d11/png_writer.h"
#include "platform/d3d11/recording_device.h"

#include <mutex>

namespace plat::d3d11::recording {

CSwapChain::CSwapChain(CDevice* device, const DXGI_SWAP_CHAIN_DESC& desc)
    : TObject("SwapChain"), m_device(Ref(device)), m_desc(desc) {
    m_core = device->m_core;
    MakeBackBuffer();
}

CSwapChain::~CSwapChain() {
    SafeRelease(m_backBuffer);
    SafeRelease(m_device);
}

void CSwapChain::MakeBackBuffer() {
    D3D11_TEXTURE2D_DESC t;
    t.Width = m_desc.BufferDesc.Width;
    t.Height = m_desc.BufferDesc.Height;
    t.Format = m_desc.BufferDesc.Format;
    t.SampleDesc = m_desc.SampleDesc;
    t.BindFlags = D3D11_BIND_RENDER_TARGET |
                  ((m_desc.BufferUsage & DXGI_USAGE_SHADER_INPUT) ? UINT(D3D11_BIND_SHADER_RESOURCE) : 0u);
    m_backBuffer = new CTexture2D(m_core, t);
}

HRESULT CSwapChain::GetParent(const GUID& iid, void** parent) {
    return SharedFactory()->QueryInterface(iid, parent);
}

HRESULT CSwapChain::Present(UINT sync, UINT flags) {
    HRESULT hr = S_OK;
    if (Face().m_deviceRemoved.load())
        hr = DXGI_ERROR_DEVICE_REMOVED;
    else if (HRESULT f = Face().Fault("Present"); FAILED(f))
        hr = f;
    else if (sync > 4)
        hr = DXGI_ERROR_INVALID_CALL;
    else if (Face().m_minimised.load())
        hr = DXGI_STATUS_OCCLUDED;
    else if (!(flags & DXGI_PRESENT_TEST)) {
        ++m_frames;
        Face().CountPresent();
        m_device->m_immediate->Boundary();
        const CTestFace::PresentSink sink = Face().m_presentSink.load();
        if (!Face().m_pngDirectory.empty() || sink != nullptr) {
            const std::vector<uint8_t> rgba = BackBufferRgba();
            if (!Face().m_pngDirectory.empty())
                WriteFrame(rgba);
            if (sink != nullptr)
                sink(m_desc.OutputWindow, m_desc.BufferDesc.Width, m_desc.BufferDesc.Height, rgba.data());
        }
    }
    Face().Log(0, "Present", {sync, flags}, hr);
    return hr;
}

std::vector<uint8_t> CSwapChain::BackBufferRgba() {
    S_RESOURCE_DATA& d = m_backBuffer->Data();
    std::vector<uint8_t> rgba;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        rgba = d.subs[0].bytes;
    }
    const uint32_t w = m_desc.BufferDesc.Width, h = m_desc.BufferDesc.Height;
    rgba.resize(size_t(w) * h * 4, 0);
    const DXGI_FORMAT f = m_desc.BufferDesc.Format;
    if (f == DXGI_FORMAT_B8G8R8A8_UNORM || f == DXGI_FORMAT_B8G8R8A8_UNORM_SRGB ||
        f == DXGI_FORMAT_B8G8R8X8_UNORM)
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            std::swap(rgba[i], rgba[i + 2]);
    return rgba;
}

void CSwapChain::WriteFrame(const std::vector<uint8_t>& rgba) {
    WritePng(Face().m_pngDirectory + "/frame" + std::to_string(m_frames) + ".png", m_desc.BufferDesc.Width,
             m_desc.BufferDesc.Height, rgba.data());
}

HRESULT CSwapChain::GetBuffer(UINT index, const GUID& iid, void** surface) {
    if (!surface)
        return E_INVALIDARG;
    *surface = nullptr;
    if (index != 0 || iid != IID_ID3D11Texture2D)
        return DXGI_ERROR_INVALID_CALL;
    *surface = static_cast<ID3D11Texture2D*>(Ref(m_backBuffer));
    return S_OK;
}

HRESULT CSwapChain::SetFullscreenState(BOOL fullscreen, IDXGIOutput* target) {
    HRESULT hr = S_OK;
    if (fullscreen && Face().m_fullscreenUnavailable.load())
        hr = DXGI_ERROR_NOT_CURRENTLY_AVAILABLE;
    else if (HRESULT f = Face().Fault("SetFullscreenState"); FAILED(f))
        hr = f;
    if (SUCCEEDED(hr)) {
        if (m_output)
            static_cast<COutput*>(m_output)->m_fullscreenOwner = false;
        SafeRelease(m_output);
        m_fullscreen = fullscreen != 0;
        if (m_fullscreen) {
            m_output = target ? Ref(target)
                              : Ref(static_cast<IDXGIOutput*>(SharedFactory()->m_adapter->m_outputs[0]));
            static_cast<COutput*>(m_output)->m_fullscreenOwner = true;
        }
        m_desc.Windowed = m_fullscreen ? 0 : 1;
    }
    Face().Log(0, "SetFullscreenState", {uint64_t(fullscreen), Id(target)}, hr);
    return hr;
}

HRESULT CSwapChain::GetFullscreenState(BOOL* fullscreen, IDXGIOutput** target) {
    if (fullscreen)
        *fullscreen = m_fullscreen ? 1 : 0;
    if (target)
        *target = Ref(m_output);
    return S_OK;
}

HRESULT CSwapChain::GetDesc(DXGI_SWAP_CHAIN_DESC* desc) {
    if (!desc)
        return E_INVALIDARG;
    *desc = m_desc;
    return S_OK;
}

HRESULT CSwapChain::ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format, UINT flags) {
    HRESULT hr = Face().Fault("ResizeBuffers");
    if (SUCCEEDED(hr) && m_backBuffer->m_refs.load() > 1) {
        hr = DXGI_ERROR_INVALID_CALL;
        Face().Invalid("ResizeBuffers while a back-buffer reference is outstanding");
    }
    if (SUCCEEDED(hr) && (count > 16 || (format != DXGI_FORMAT_UNKNOWN && !COutput::ModeFormat(format))))
        hr = DXGI_ERROR_INVALID_CALL;
    if (SUCCEEDED(hr)) {
        if (count)
            m_desc.BufferCount = count;
        if (width)
            m_desc.BufferDesc.Width = width;
        if (height)
            m_desc.BufferDesc.Height = height;
        if (format != DXGI_FORMAT_UNKNOWN)
            m_desc.BufferDesc.Format = format;
        m_desc.Flags = flags;
        SafeRelease(m_backBuffer);
        MakeBackBuffer();
    }
    Face().Log(0, "ResizeBuffers", {count, width, height, format, flags}, hr);
    return hr;
}

HRESULT CSwapChain::ResizeTarget(const DXGI_MODE_DESC* mode) {
    const HRESULT hr = mode ? Face().Fault("ResizeTarget") : DXGI_ERROR_INVALID_CALL;
    Face().Log(0, "ResizeTarget", {mode ? mode->Width : 0, mode ? mode->Height : 0, mode ? mode->Format : 0u},
               hr);
    return hr;
}

HRESULT CSwapChain::GetContainingOutput(IDXGIOutput** output) {
    if (!output)
        return E_INVALIDARG;
    *output = Ref(static_cast<IDXGIOutput*>(SharedFactory()->m_adapter->m_outputs[0]));
    return S_OK;
}

HRESULT CFactory::CreateSwapChain(IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** out) {
    if (out)
        *out = nullptr;
    HRESULT hr = Face().Fault("CreateSwapChain");
    void* probe = nullptr;
    CDevice* d = nullptr;
    if (SUCCEEDED(hr) && device && device->QueryInterface(IID_ID3D11Device, &probe) == S_OK) {
        d = static_cast<CDevice*>(static_cast<ID3D11Device*>(probe));
        d->Release(); // the swap chain takes its own reference below
    }
    if (SUCCEEDED(hr) && (!d || !desc || !out || desc->BufferCount == 0 || desc->BufferCount > 16 ||
                          !desc->OutputWindow || !COutput::ModeFormat(desc->BufferDesc.Format)))
        hr = DXGI_ERROR_INVALID_CALL;
    if (SUCCEEDED(hr)) {
        DXGI_SWAP_CHAIN_DESC copy = *desc;
        if (copy.BufferDesc.Width == 0)
            copy.BufferDesc.Width = 640;
        if (copy.BufferDesc.Height == 0)
            copy.BufferDesc.Height = 480;
        auto* s = new CSwapChain(d, copy);
        *out = s;
        Face().Log(0, "CreateSwapChain",
                   {s->m_id, copy.BufferDesc.Width, copy.BufferDesc.Height, copy.BufferDesc.Format,
                    copy.BufferCount, copy.BufferUsage, uint64_t(copy.Windowed), copy.SwapEffect},
                   hr);
        return hr;
    }
    Face().Log(0, "CreateSwapChain", {}, hr);
    return hr;
}

} // namespace plat::d3d11::recording
