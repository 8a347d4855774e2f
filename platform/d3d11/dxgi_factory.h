// The DXGI objects of the recording device: the process-wide factory with its one adapter and output.
#pragma once

#include "platform/d3d11/tracked_object.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace plat::d3d11::recording {

class CAdapter;

class COutput final : public TObject<IDXGIOutput> {
public:
    COutput(CAdapter* adapter, uint32_t index, D3D11_RECT desktop)
        : TObject("Output"), m_adapter(adapter), m_index(index), m_desktop(desktop) {}
    HRESULT GetParent(const GUID& iid, void** parent) override;
    HRESULT GetDesc(DXGI_OUTPUT_DESC* desc) override;
    static bool ModeFormat(DXGI_FORMAT f);
    std::vector<DXGI_MODE_DESC> Modes(DXGI_FORMAT format) const;
    HRESULT GetDisplayModeList(DXGI_FORMAT format, UINT, UINT* count, DXGI_MODE_DESC* modes) override;
    HRESULT FindClosestMatchingMode(const DXGI_MODE_DESC* mode, DXGI_MODE_DESC* closest, IUnknown*) override;
    HRESULT GetGammaControlCapabilities(DXGI_GAMMA_CONTROL_CAPABILITIES* caps) override;
    HRESULT SetGammaControl(const DXGI_GAMMA_CONTROL* gamma) override;
    HRESULT GetGammaControl(DXGI_GAMMA_CONTROL* gamma) override;
    CAdapter* m_adapter;
    std::mutex m_gammaMutex;
    std::unique_ptr<DXGI_GAMMA_CONTROL> m_gamma; // the last ramp set; none until then
    uint32_t m_index;
    D3D11_RECT m_desktop;
    std::atomic<bool> m_fullscreenOwner{false};
};

class CFactory;

class CAdapter final : public TObject<IDXGIAdapter> {
public:
    explicit CAdapter(CFactory* factory);
    ~CAdapter() override;
    HRESULT GetParent(const GUID& iid, void** parent) override;
    HRESULT EnumOutputs(UINT index, IDXGIOutput** output) override;
    HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) override;
    CFactory* m_factory; // not referenced: the factory outlives its adapter through the adapter's parent link
    std::vector<COutput*> m_outputs;
};

class CFactory final : public TObject<IDXGIFactory> {
public:
    CFactory() : TObject("Factory") { m_adapter = new CAdapter(this); }
    ~CFactory() override { m_adapter->Release(); }
    HRESULT GetParent(const GUID&, void** parent) override;
    HRESULT EnumAdapters(UINT index, IDXGIAdapter** adapter) override;
    HRESULT MakeWindowAssociation(HWND window, UINT flags) override;
    HRESULT CreateSwapChain(IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc,
                            IDXGISwapChain** swapChain) override;
    CAdapter* m_adapter;
};

// The adapter is process-wide: every factory and device reports the same one.
CFactory* SharedFactory();

} // namespace plat::d3d11::recording
