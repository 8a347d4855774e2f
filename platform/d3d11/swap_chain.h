// The swap chain of the recording device: one back buffer, presents counted and optionally written as PNG.
#pragma once

#include "platform/d3d11/resource.h"
#include "platform/d3d11/tracked_object.h"

#include <cstdint>
#include <vector>

namespace plat::d3d11::recording {

class CDevice;

class CSwapChain final : public TObject<IDXGISwapChain> {
public:
    CSwapChain(CDevice* device, const DXGI_SWAP_CHAIN_DESC& desc);
    ~CSwapChain() override;
    void MakeBackBuffer();
    HRESULT GetParent(const GUID& iid, void** parent) override;
    HRESULT Present(UINT sync, UINT flags) override;
    void WriteFrame(const std::vector<uint8_t>& rgba);
    // The back buffer as RGBA rows.
    std::vector<uint8_t> BackBufferRgba();
    HRESULT GetBuffer(UINT index, const GUID& iid, void** surface) override;
    HRESULT SetFullscreenState(BOOL fullscreen, IDXGIOutput* target) override;
    HRESULT GetFullscreenState(BOOL* fullscreen, IDXGIOutput** target) override;
    HRESULT GetDesc(DXGI_SWAP_CHAIN_DESC* desc) override;
    HRESULT ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format, UINT flags) override;
    HRESULT ResizeTarget(const DXGI_MODE_DESC* mode) override;
    HRESULT GetContainingOutput(IDXGIOutput** output) override;
    CDevice* m_device;
    DXGI_SWAP_CHAIN_DESC m_desc;
    CTexture2D* m_backBuffer = nullptr;
    IDXGIOutput* m_output = nullptr;
    bool m_fullscreen = false;
    uint64_t m_frames = 0;
};

} // namespace plat::d3d11::recording
