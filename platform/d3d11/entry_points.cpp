// Entry points of the recording device: device creation with its feature-level choice, the factory, and
// the composition timing.
#include "platform/d3d11/dxgi_factory.h"
#include "platform/d3d11/recording_device.h"

#include <cstdint>

namespace plat::d3d11 {

using namespace recording;

HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, void* software, UINT flags,
                          const D3D_FEATURE_LEVEL* levels, UINT levelCount, UINT sdkVersion,
                          ID3D11Device** device, D3D_FEATURE_LEVEL* reachedLevel,
                          ID3D11DeviceContext** immediateContext) {
    if (device)
        *device = nullptr;
    if (immediateContext)
        *immediateContext = nullptr;
    HRESULT hr = Face().Fault("D3D11CreateDevice");
    if (SUCCEEDED(hr) && (adapter || driverType != D3D_DRIVER_TYPE_HARDWARE || software ||
                          sdkVersion != D3D11_SDK_VERSION || (levelCount && !levels)))
        hr = E_INVALIDARG;
    D3D_FEATURE_LEVEL chosen = D3D_FEATURE_LEVEL_11_0;
    if (SUCCEEDED(hr)) {
        static const D3D_FEATURE_LEVEL defaults[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                                     D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_9_3,
                                                     D3D_FEATURE_LEVEL_9_1};
        const D3D_FEATURE_LEVEL* list = levelCount ? levels : defaults;
        const UINT n = levelCount ? levelCount : 5;
        bool found = false;
        for (UINT i = 0; i < n && !found; ++i) {
            if (list[i] <= Face().m_maxFeatureLevel.load() && list[i] >= D3D_FEATURE_LEVEL_9_1) {
                chosen = list[i];
                found = true;
            }
        }
        if (!found)
            hr = E_INVALIDARG;
    }
    Face().Log(0, "D3D11CreateDevice", {flags, levelCount, uint64_t(chosen)}, hr);
    if (FAILED(hr))
        return hr;
    if (reachedLevel)
        *reachedLevel = chosen;
    if (!device && !immediateContext)
        return S_FALSE; // a probe: nothing is created
    auto* d = new CDevice(flags, chosen);
    if (immediateContext)
        d->GetImmediateContext(immediateContext);
    if (device)
        *device = d;
    else
        d->Release();
    return S_OK;
}

HRESULT CreateDXGIFactory(const GUID& iid, void** factory) {
    if (!factory)
        return E_INVALIDARG;
    HRESULT hr = Face().Fault("CreateDXGIFactory");
    if (FAILED(hr)) {
        *factory = nullptr;
        return hr;
    }
    return SharedFactory()->QueryInterface(iid == IID_IDXGIFactory ? IID_IUnknown : iid, factory);
}

HRESULT DwmGetCompositionTimingInfo(HWND, DWM_TIMING_INFO* info) {
    if (!info || info->cbSize != sizeof(DWM_TIMING_INFO))
        return E_INVALIDARG;
    if (Face().m_dwmFailure.load())
        return E_FAIL;
    info->rateRefresh = {Face().m_refreshNumerator.load(), Face().m_refreshDenominator.load()};
    info->rateCompose = info->rateRefresh;
    info->qpcRefreshPeriod = info->rateRefresh.Numerator
                                 ? 10000000ull * info->rateRefresh.Denominator / info->rateRefresh.Numerator
                                 : 0;
    return S_OK;
}

} // namespace plat::d3d11
