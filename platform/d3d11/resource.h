// Resources of the recording device: buffers and 2D and 3D textures holding real bytes per subresource.
#pragma once

#include "platform/d3d11/tracked_object.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace plat::d3d11::recording {

struct S_SUBRESOURCE {
    uint32_t rowPitch = 0, depthPitch = 0, size = 0;
    uint32_t width = 0, height = 0, depth = 0;
    std::vector<uint8_t> bytes; // allocated on first touch
    bool mapped = false;
};

struct S_RESOURCE_DATA {
    std::mutex mutex;
    std::vector<S_SUBRESOURCE> subs;
    D3D11_USAGE usage = D3D11_USAGE_DEFAULT;
    UINT cpuAccess = 0;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    uint32_t sampleCount = 1;

    uint8_t* Touch(uint32_t sub) {
        S_SUBRESOURCE& s = subs[sub];
        if (s.bytes.size() != s.size)
            s.bytes.assign(s.size, 0);
        return s.bytes.data();
    }
};

class IResourceData {
public:
    virtual S_RESOURCE_DATA& Data() = 0;
    virtual D3D11_RESOURCE_DIMENSION Dimension() = 0;

protected:
    ~IResourceData() = default;
};
constexpr GUID kIidResourceData{0x71510000, 2, 0, {0, 0, 0, 0, 0, 0, 0, 0x7e}};

IResourceData* DataOf(ID3D11Resource* r);

template <class I> class TResource : public TChild<I>, public IResourceData {
public:
    using TChild<I>::TChild;
    S_RESOURCE_DATA& Data() override { return m_data; }

protected:
    HRESULT QueryMore(const GUID& iid, void** out) override {
        if (iid == kIidResourceData) {
            *out = static_cast<IResourceData*>(this);
            return S_OK;
        }
        if (iid == IID_ID3D11Texture2D && this->Dimension() == D3D11_RESOURCE_DIMENSION_TEXTURE2D) {
            this->AddRef();
            *out = static_cast<I*>(this);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    S_RESOURCE_DATA m_data;
};
class CBuffer final : public TResource<ID3D11Buffer> {
public:
    CBuffer(std::shared_ptr<S_CORE> core, const D3D11_BUFFER_DESC& d);
    void GetType(D3D11_RESOURCE_DIMENSION* d) override { *d = D3D11_RESOURCE_DIMENSION_BUFFER; }
    void GetDesc(D3D11_BUFFER_DESC* d) override { *d = m_desc; }
    D3D11_RESOURCE_DIMENSION Dimension() override { return D3D11_RESOURCE_DIMENSION_BUFFER; }
    D3D11_BUFFER_DESC m_desc;
};

// Lays out every subresource (mips of each slice) with its pitches; bytes are allocated on first touch.
void LayoutMips(S_RESOURCE_DATA& data, DXGI_FORMAT format, uint32_t w, uint32_t h, uint32_t d, uint32_t mips,
                uint32_t slices);
uint32_t FullMipCount(uint32_t w, uint32_t h, uint32_t d);

class CTexture2D final : public TResource<ID3D11Texture2D> {
public:
    CTexture2D(std::shared_ptr<S_CORE> core, const D3D11_TEXTURE2D_DESC& d);
    void GetType(D3D11_RESOURCE_DIMENSION* d) override { *d = D3D11_RESOURCE_DIMENSION_TEXTURE2D; }
    void GetDesc(D3D11_TEXTURE2D_DESC* d) override { *d = m_desc; }
    D3D11_RESOURCE_DIMENSION Dimension() override { return D3D11_RESOURCE_DIMENSION_TEXTURE2D; }
    D3D11_TEXTURE2D_DESC m_desc;
};

class CTexture3D final : public TResource<ID3D11Texture3D> {
public:
    CTexture3D(std::shared_ptr<S_CORE> core, const D3D11_TEXTURE3D_DESC& d);
    void GetType(D3D11_RESOURCE_DIMENSION* d) override { *d = D3D11_RESOURCE_DIMENSION_TEXTURE3D; }
    void GetDesc(D3D11_TEXTURE3D_DESC* d) override { *d = m_desc; }
    D3D11_RESOURCE_DIMENSION Dimension() override { return D3D11_RESOURCE_DIMENSION_TEXTURE3D; }
    D3D11_TEXTURE3D_DESC m_desc;
};

} // namespace plat::d3d11::recording
