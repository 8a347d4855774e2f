// The factory, adapter and output of the recording device, with the output's mode list and gamma ramp.
#include "platform/d3d11/dxgi_factory.h"

#include <algorithm>
#include <cstdlib>

namespace plat::d3d11::recording {

HRESULT COutput::GetDesc(DXGI_OUTPUT_DESC* desc) {
    if (!desc)
        return E_INVALIDARG;
    *desc = {};
    const char* name = m_index == 0 ? "\\\\.\\DISPLAY1" : "\\\\.\\DISPLAY2";
    for (int i = 0; name[i] && i < 31; ++i)
        desc->DeviceName[i] = char16_t(name[i]);
    desc->DesktopCoordinates = m_desktop;
    desc->AttachedToDesktop = 1;
    desc->Rotation = 1;
    desc->Monitor = reinterpret_cast<HMONITOR>(uintptr_t(0x1000 + m_index));
    return S_OK;
}

bool COutput::ModeFormat(DXGI_FORMAT f) {
    return f == DXGI_FORMAT_B8G8R8A8_UNORM || f == DXGI_FORMAT_B8G8R8A8_UNORM_SRGB ||
           f == DXGI_FORMAT_R8G8B8A8_UNORM || f == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB ||
           f == DXGI_FORMAT_R10G10B10A2_UNORM;
}

std::vector<DXGI_MODE_DESC> COutput::Modes(DXGI_FORMAT format) const {
    static const uint32_t sizes[][2] = {{640, 480},  {800, 600},  {1024, 768},  {1280, 720},  {1280, 1024},
                                        {1366, 768}, {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
    std::vector<DXGI_MODE_DESC> modes;
    if (!ModeFormat(format))
        return modes;
    for (const auto& s : sizes) {
        DXGI_MODE_DESC m;
        m.Width = s[0];
        m.Height = s[1];
        m.RefreshRate = {Face().m_refreshNumerator.load(), Face().m_refreshDenominator.load()};
        m.Format = format;
        modes.push_back(m);
    }
    return modes;
}

HRESULT COutput::GetDisplayModeList(DXGI_FORMAT format, UINT, UINT* count, DXGI_MODE_DESC* modes) {
    if (!count)
        return E_INVALIDARG;
    if (Face().m_modeListUnavailable.load())
        return DXGI_ERROR_NOT_CURRENTLY_AVAILABLE;
    const std::vector<DXGI_MODE_DESC> all = Modes(format);
    if (!modes) {
        *count = UINT(all.size());
        return S_OK;
    }
    const UINT n = std::min<UINT>(*count, UINT(all.size()));
    std::copy(all.begin(), all.begin() + n, modes);
    *count = n;
    return n < all.size() ? DXGI_ERROR_WAS_STILL_DRAWING : S_OK; // list larger than the caller's array
}

HRESULT COutput::FindClosestMatchingMode(const DXGI_MODE_DESC* mode, DXGI_MODE_DESC* closest, IUnknown*) {
    if (!mode || !closest)
        return E_INVALIDARG;
    const DXGI_FORMAT f = mode->Format == DXGI_FORMAT_UNKNOWN ? DXGI_FORMAT_B8G8R8A8_UNORM : mode->Format;
    const std::vector<DXGI_MODE_DESC> all = Modes(f);
    if (all.empty())
        return DXGI_ERROR_NOT_FOUND;
    int64_t best = -1;
    for (const DXGI_MODE_DESC& m : all) {
        const int64_t d =
            std::llabs(int64_t(m.Width) - mode->Width) + std::llabs(int64_t(m.Height) - mode->Height);
        if (best < 0 || d < best) {
            best = d;
            *closest = m;
        }
    }
    return S_OK;
}

HRESULT COutput::GetGammaControlCapabilities(DXGI_GAMMA_CONTROL_CAPABILITIES* caps) {
    if (!caps)
        return E_INVALIDARG;
    *caps = {};
    caps->ScaleAndOffsetSupported = 0;
    caps->MaxConvertedValue = 1.0f;
    caps->MinConvertedValue = 0.0f;
    caps->NumGammaControlPoints = std::min<uint32_t>(Face().m_gammaPoints.load(), 1025);
    for (UINT i = 0; i < caps->NumGammaControlPoints; ++i)
        caps->ControlPointPositions[i] =
            caps->NumGammaControlPoints > 1 ? float(i) / float(caps->NumGammaControlPoints - 1) : 0.0f;
    return S_OK;
}

CAdapter::~CAdapter() {
    for (COutput* o : m_outputs)
        o->Release();
}

HRESULT CAdapter::EnumOutputs(UINT index, IDXGIOutput** output) {
    if (!output)
        return E_INVALIDARG;
    if (index >= m_outputs.size()) {
        *output = nullptr;
        return DXGI_ERROR_NOT_FOUND;
    }
    *output = Ref(m_outputs[index]);
    return S_OK;
}

HRESULT CAdapter::GetDesc(DXGI_ADAPTER_DESC* desc) {
    if (!desc)
        return E_INVALIDARG;
    *desc = {};
    const char* name = "Recording Device";
    for (int i = 0; name[i]; ++i)
        desc->Description[i] = char16_t(name[i]);
    desc->DedicatedVideoMemory = size_t(2048) << 20;
    desc->SharedSystemMemory = size_t(4096) << 20;
    desc->AdapterLuid = 1;
    return S_OK;
}

HRESULT CFactory::GetParent(const GUID&, void** parent) {
    if (parent)
        *parent = nullptr;
    return E_NOINTERFACE;
}

HRESULT CFactory::EnumAdapters(UINT index, IDXGIAdapter** adapter) {
    if (!adapter)
        return E_INVALIDARG;
    if (index > 0) {
        *adapter = nullptr;
        return DXGI_ERROR_NOT_FOUND;
    }
    *adapter = Ref(m_adapter);
    return S_OK;
}

HRESULT CFactory::MakeWindowAssociation(HWND window, UINT flags) {
    Face().Log(0, "MakeWindowAssociation", {uint64_t(uintptr_t(window)), flags}, S_OK);
    return S_OK;
}

CAdapter::CAdapter(CFactory* factory) : TObject("Adapter"), m_factory(factory) {
    m_outputs.push_back(new COutput(this, 0, {0, 0, 1920, 1080}));
}
HRESULT CAdapter::GetParent(const GUID& iid, void** parent) {
    if (!parent)
        return E_INVALIDARG;
    if (iid == IID_IDXGIFactory) {
        *parent = static_cast<IDXGIFactory*>(Ref(m_factory));
        return S_OK;
    }
    *parent = nullptr;
    return E_NOINTERFACE;
}
HRESULT COutput::GetParent(const GUID& iid, void** parent) {
    if (!parent)
        return E_INVALIDARG;
    if (iid == IID_IUnknown) {
        *parent = static_cast<IUnknown*>(static_cast<IDXGIAdapter*>(Ref(m_adapter)));
        return S_OK;
    }
    *parent = nullptr;
    return E_NOINTERFACE;
}

HRESULT COutput::SetGammaControl(const DXGI_GAMMA_CONTROL* gamma) {
    // Gamma ramps apply only to an output held in full screen, as on the documented platform.
    const HRESULT hr = !gamma ? E_INVALIDARG : m_fullscreenOwner.load() ? S_OK : DXGI_ERROR_INVALID_CALL;
    if (SUCCEEDED(hr)) {
        std::lock_guard<std::mutex> lock(m_gammaMutex);
        if (!m_gamma)
            m_gamma = std::make_unique<DXGI_GAMMA_CONTROL>();
        *m_gamma = *gamma;
    }
    Face().Log(0, "SetGammaControl", {m_index}, hr);
    return hr;
}

HRESULT COutput::GetGammaControl(DXGI_GAMMA_CONTROL* gamma) {
    // Like the documented call, reading fails while the output is not held in full screen.
    HRESULT hr = !gamma ? E_INVALIDARG : m_fullscreenOwner.load() ? S_OK : DXGI_ERROR_INVALID_CALL;
    if (SUCCEEDED(hr)) {
        std::lock_guard<std::mutex> lock(m_gammaMutex);
        if (m_gamma)
            *gamma = *m_gamma;
        else
            hr = DXGI_ERROR_NOT_FOUND;
    }
    Face().Log(0, "GetGammaControl", {m_index}, hr);
    return hr;
}

CFactory* SharedFactory() {
    static CFactory* factory = new CFactory(); // intentionally never destroyed: outlives every device
    return factory;
}

} // namespace plat::d3d11::recording
