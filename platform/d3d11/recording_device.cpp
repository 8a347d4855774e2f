// The recording device: buffers, textures, queries, deferred contexts, format and multisample queries, and
// the device's DXGI face.
#include "platform/d3d11/recording_device.h"

#include "platform/d3d11/dxgi_factory.h"
#include "platform/d3d11/format_table.h"
#include "platform/d3d11/query.h"
#include "platform/d3d11/resource.h"

#include <cstring>

namespace plat::d3d11::recording {

namespace {

bool ValidUsage(D3D11_USAGE usage, UINT bind, UINT cpu, bool hasData) {
    switch (usage) {
    case D3D11_USAGE_DEFAULT:
        return cpu == 0;
    case D3D11_USAGE_IMMUTABLE:
        return cpu == 0 && hasData &&
               !(bind & (D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_STREAM_OUTPUT | D3D11_BIND_RENDER_TARGET |
                         D3D11_BIND_DEPTH_STENCIL));
    case D3D11_USAGE_DYNAMIC:
        return cpu == D3D11_CPU_ACCESS_WRITE &&
               !(bind & (D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_STREAM_OUTPUT | D3D11_BIND_RENDER_TARGET |
                         D3D11_BIND_DEPTH_STENCIL));
    case D3D11_USAGE_STAGING:
        return bind == 0 && cpu != 0 && (cpu & ~(D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE)) == 0;
    }
    return false;
}

bool IsDepthFamily(DXGI_FORMAT f) {
    const DXGI_FORMAT fam = FormatInfo(f).family;
    return fam == DXGI_FORMAT_R32G8X24_TYPELESS || fam == DXGI_FORMAT_R24G8_TYPELESS ||
           fam == DXGI_FORMAT_R32_TYPELESS || fam == DXGI_FORMAT_R16_TYPELESS;
}

} // namespace

CDevice::CDevice(UINT flags, D3D_FEATURE_LEVEL level) : TObject("Device"), m_dxgi(this) {
    m_core = std::make_shared<S_CORE>();
    m_core->device = this;
    m_core->createFlags = flags;
    m_core->level = level;
    m_immediate = new CContext(m_core, false);
}

CDevice::~CDevice() {
    {
        std::lock_guard<std::recursive_mutex> lock(m_core->mutex);
        m_core->device = nullptr;
    }
    m_immediate->Release();
}

HRESULT CDevice::Fail(const char* call, HRESULT hr, const std::string& why) {
    if (!why.empty())
        Face().Invalid(std::string(call) + ": " + why);
    Face().Log(0, call, {}, hr);
    return hr;
}

HRESULT CDevice::CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                              ID3D11Buffer** out) {
    if (out)
        *out = nullptr;
    if (HRESULT f = Face().Fault("CreateBuffer"); FAILED(f))
        return Fail("CreateBuffer", f, "");
    if (!desc || desc->ByteWidth == 0)
        return Fail("CreateBuffer", E_INVALIDARG, "no description or zero size");
    const D3D11_BUFFER_DESC& d = *desc;
    if (!ValidUsage(d.Usage, d.BindFlags, d.CPUAccessFlags, initial && initial->pSysMem))
        return Fail("CreateBuffer", E_INVALIDARG, "usage, bind and CPU access do not agree");
    if (d.BindFlags & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL))
        return Fail("CreateBuffer", E_INVALIDARG, "buffers cannot be render or depth targets");
    if ((d.BindFlags & D3D11_BIND_CONSTANT_BUFFER) &&
        (d.BindFlags != D3D11_BIND_CONSTANT_BUFFER || d.ByteWidth % 16 != 0 ||
         d.ByteWidth > D3D11_REQ_CONSTANT_BUFFER_ELEMENT_COUNT * 16))
        return Fail("CreateBuffer", E_INVALIDARG, "constant buffer size or binding");
    if (d.MiscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED) {
        if (d.StructureByteStride == 0 || d.StructureByteStride % 4 != 0 || d.StructureByteStride > 2048 ||
            d.ByteWidth % d.StructureByteStride != 0 ||
            (d.MiscFlags & D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS))
            return Fail("CreateBuffer", E_INVALIDARG, "structured buffer stride");
    }
    if (d.ByteWidth > (128u << 20) * 16)
        return Fail("CreateBuffer", E_OUTOFMEMORY, "");
    auto* b = new CBuffer(m_core, d);
    if (initial && initial->pSysMem)
        std::memcpy(b->Data().Touch(0), initial->pSysMem, d.ByteWidth);
    return Done<ID3D11Buffer>("CreateBuffer", b, out);
}

std::string CDevice::CheckTexture(DXGI_FORMAT format, UINT w, UINT h, UINT depth, UINT& mips, UINT arraySize,
                                  DXGI_SAMPLE_DESC sample, D3D11_USAGE usage, UINT bind, UINT cpu, UINT misc,
                                  bool hasData, bool volume) {
    const S_FORMAT_INFO& info = FormatInfo(format);
    if (!info.known)
        return "unknown format";
    const UINT maxDim =
        volume ? D3D11_REQ_TEXTURE3D_U_V_OR_W_DIMENSION : D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION;
    if (w == 0 || h == 0 || depth == 0 || w > maxDim || h > maxDim || depth > maxDim)
        return "size out of range";
    if (arraySize == 0 || arraySize > D3D11_REQ_TEXTURE2D_ARRAY_AXIS_DIMENSION)
        return "array size out of range";
    const UINT full = FullMipCount(w, h, volume ? depth : 1);
    if (mips == 0)
        mips = full;
    if (mips > full)
        return "more mips than the size allows";
    if (!ValidUsage(usage, bind, cpu, hasData))
        return "usage, bind and CPU access do not agree";
    if (info.compressed &&
        (bind & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_UNORDERED_ACCESS)))
        return "compressed formats cannot be targets";
    if (info.depth && (bind & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_UNORDERED_ACCESS)))
        return "a depth format cannot be a render target";
    if (info.depth && (bind & D3D11_BIND_SHADER_RESOURCE))
        return "a typed depth format cannot be read by shaders";
    if ((bind & D3D11_BIND_DEPTH_STENCIL) && (!IsDepthFamily(format) || volume))
        return "format cannot be a depth target";
    if ((misc & D3D11_RESOURCE_MISC_TEXTURECUBE) && (arraySize % 6 != 0 || w != h))
        return "cube textures need square faces and a multiple of six slices";
    if (sample.Count == 0 || sample.Count > 8 || (sample.Count & (sample.Count - 1)))
        return "sample count";
    if (sample.Count > 1) {
        // A typeless resource takes the levels of a renderable format of its family (its views are
        // typed).
        UINT levels = 0;
        if (info.typeless) {
            for (UINT f = 1; f < 256 && levels == 0; ++f)
                if (f != UINT(format) && FormatInfo(DXGI_FORMAT(f)).known &&
                    FormatInfo(DXGI_FORMAT(f)).family == format)
                    CheckQuality(DXGI_FORMAT(f), sample.Count, &levels);
        } else {
            CheckQuality(format, sample.Count, &levels);
        }
        if (sample.Quality >= levels)
            return "sample quality above the reported levels";
        if (mips != 1)
            return "a multisampled resource accepts only mip 0";
        if (usage != D3D11_USAGE_DEFAULT || (bind & D3D11_BIND_UNORDERED_ACCESS))
            return "multisampled resources must be default usage without unordered access";
    } else if (sample.Quality != 0) {
        return "sample quality without multisampling";
    }
    return {};
}

HRESULT CDevice::CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                                 ID3D11Texture2D** out) {
    if (out)
        *out = nullptr;
    if (HRESULT f = Face().Fault("CreateTexture2D"); FAILED(f))
        return Fail("CreateTexture2D", f, "");
    if (!desc)
        return Fail("CreateTexture2D", E_INVALIDARG, "no description");
    D3D11_TEXTURE2D_DESC d = *desc;
    const std::string why =
        CheckTexture(d.Format, d.Width, d.Height, 1, d.MipLevels, d.ArraySize, d.SampleDesc, d.Usage,
                     d.BindFlags, d.CPUAccessFlags, d.MiscFlags, initial && initial->pSysMem, false);
    if (!why.empty())
        return Fail("CreateTexture2D", E_INVALIDARG, why);
    auto* t = new CTexture2D(m_core, d);
    if (initial)
        CopyInitial(t->Data(), initial, d.Format);
    return Done<ID3D11Texture2D>("CreateTexture2D", t, out);
}

HRESULT CDevice::CreateTexture3D(const D3D11_TEXTURE3D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                                 ID3D11Texture3D** out) {
    if (out)
        *out = nullptr;
    if (HRESULT f = Face().Fault("CreateTexture3D"); FAILED(f))
        return Fail("CreateTexture3D", f, "");
    if (!desc)
        return Fail("CreateTexture3D", E_INVALIDARG, "no description");
    D3D11_TEXTURE3D_DESC d = *desc;
    const std::string why =
        CheckTexture(d.Format, d.Width, d.Height, d.Depth, d.MipLevels, 1, DXGI_SAMPLE_DESC{}, d.Usage,
                     d.BindFlags, d.CPUAccessFlags, d.MiscFlags, initial && initial->pSysMem, true);
    if (!why.empty() || (d.MiscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE))
        return Fail("CreateTexture3D", E_INVALIDARG, why.empty() ? "volume textures cannot be cubes" : why);
    auto* t = new CTexture3D(m_core, d);
    if (initial)
        CopyInitial(t->Data(), initial, d.Format);
    return Done<ID3D11Texture3D>("CreateTexture3D", t, out);
}

void CDevice::CopyInitial(S_RESOURCE_DATA& data, const D3D11_SUBRESOURCE_DATA* initial, DXGI_FORMAT format) {
    for (size_t i = 0; i < data.subs.size(); ++i) {
        const D3D11_SUBRESOURCE_DATA& in = initial[i];
        if (!in.pSysMem)
            continue;
        S_SUBRESOURCE& s = data.subs[i];
        uint8_t* out = data.Touch(uint32_t(i));
        const uint32_t rows = RowCount(format, s.height);
        for (uint32_t z = 0; z < s.depth; ++z)
            for (uint32_t r = 0; r < rows; ++r)
                std::memcpy(out + size_t(z) * s.depthPitch + size_t(r) * s.rowPitch,
                            static_cast<const uint8_t*>(in.pSysMem) + size_t(z) * in.SysMemSlicePitch +
                                size_t(r) * in.SysMemPitch,
                            s.rowPitch);
    }
}

HRESULT CDevice::CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** out) {
    if (out)
        *out = nullptr;
    if (HRESULT f = Face().Fault("CreateQuery"); FAILED(f))
        return Fail("CreateQuery", f, "");
    if (!desc || desc->Query > D3D11_QUERY_PIPELINE_STATISTICS || desc->MiscFlags != 0)
        return Fail("CreateQuery", E_INVALIDARG, "query kind");
    return Done<ID3D11Query>("CreateQuery", new CQuery(m_core, *desc), out);
}

HRESULT CDevice::CreateDeferredContext(UINT flags, ID3D11DeviceContext** out) {
    if (out)
        *out = nullptr;
    if (HRESULT f = Face().Fault("CreateDeferredContext"); FAILED(f))
        return Fail("CreateDeferredContext", f, "");
    if (m_core->createFlags & D3D11_CREATE_DEVICE_SINGLETHREADED)
        return Fail("CreateDeferredContext", DXGI_ERROR_INVALID_CALL, "single-threaded device");
    if (flags != 0 || !out)
        return Fail("CreateDeferredContext", E_INVALIDARG, "flags");
    return Done<ID3D11DeviceContext>("CreateDeferredContext", new CContext(m_core, true), out);
}

HRESULT CDevice::OpenSharedResource(HANDLE handle, const GUID& iid, void** out) {
    if (out)
        *out = nullptr;
    // Shared handles are recording-device textures handed out by the video stand-in.
    auto* t = static_cast<ID3D11Texture2D*>(handle);
    if (!handle || !out || iid != IID_ID3D11Texture2D || !Tracked(t))
        return Fail("OpenSharedResource", E_INVALIDARG, "unknown shared handle");
    *out = Ref(t);
    Face().Log(0, "OpenSharedResource", {Id(t)}, S_OK);
    return S_OK;
}

HRESULT CDevice::CheckFormatSupport(DXGI_FORMAT format, UINT* support) {
    if (!support)
        return E_INVALIDARG;
    const S_FORMAT_INFO& i = FormatInfo(format);
    *support = i.known ? i.support : 0;
    return i.known && i.support ? S_OK : E_FAIL;
}

HRESULT CDevice::CheckQuality(DXGI_FORMAT format, UINT count, UINT* levels) {
    const S_FORMAT_INFO& i = FormatInfo(format);
    *levels = 0;
    if (!i.known)
        return E_INVALIDARG;
    const bool renderable =
        i.support & (D3D11_FORMAT_SUPPORT_RENDER_TARGET | D3D11_FORMAT_SUPPORT_DEPTH_STENCIL);
    if (count == 1)
        *levels = 1;
    else if (renderable && (count == 2 || count == 4 || count == 8))
        *levels = Face().m_msaaLevels[count == 2 ? 1 : count == 4 ? 2 : 3].load();
    return S_OK;
}

HRESULT CDevice::CheckMultisampleQualityLevels(DXGI_FORMAT format, UINT count, UINT* levels) {
    if (!levels)
        return E_INVALIDARG;
    return CheckQuality(format, count, levels);
}

void CDevice::GetImmediateContext(ID3D11DeviceContext** context) {
    if (context)
        *context = Ref(static_cast<ID3D11DeviceContext*>(m_immediate));
}

HRESULT CDevice::QueryMore(const GUID& iid, void** out) {
    if (iid == IID_IDXGIDevice1) {
        AddRef();
        *out = static_cast<IDXGIDevice1*>(&m_dxgi);
        return S_OK;
    }
    if (iid == IID_ID3D11Device) {
        AddRef();
        *out = static_cast<ID3D11Device*>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT CDxgiDevice::GetParent(const GUID& iid, void** parent) {
    return SharedFactory()->m_adapter->QueryInterface(iid, parent);
}

HRESULT CDxgiDevice::GetAdapter(IDXGIAdapter** adapter) {
    if (!adapter)
        return E_INVALIDARG;
    *adapter = Ref(static_cast<IDXGIAdapter*>(SharedFactory()->m_adapter));
    return S_OK;
}

HRESULT CDxgiDevice::QueryInterface(const GUID& iid, void** out) {
    return m_device->QueryInterface(iid, out);
}
uint32_t CDxgiDevice::AddRef() {
    return m_device->AddRef();
}
uint32_t CDxgiDevice::Release() {
    return m_device->Release();
}

void GetDeviceOf(const std::shared_ptr<S_CORE>& core, ID3D11Device** device) {
    if (!device)
        return;
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    *device = Ref(static_cast<ID3D11Device*>(core->device));
}

} // namespace plat::d3d11::recording
