// Subresource layout and construction of the recording device's resources.
#include "platform/d3d11/resource.h"

#include "platform/d3d11/format_table.h"

#include <algorithm>

namespace plat::d3d11::recording {

IResourceData* DataOf(ID3D11Resource* r) {
    if (!r)
        return nullptr;
    void* out = nullptr;
    if (r->QueryInterface(kIidResourceData, &out) != S_OK)
        return nullptr;
    return static_cast<IResourceData*>(out);
}

CBuffer::CBuffer(std::shared_ptr<S_CORE> core, const D3D11_BUFFER_DESC& d)
    : TResource("Buffer", std::move(core)), m_desc(d) {
    m_data.usage = d.Usage;
    m_data.cpuAccess = d.CPUAccessFlags;
    m_data.subs.resize(1);
    m_data.subs[0].size = m_data.subs[0].rowPitch = m_data.subs[0].depthPitch = d.ByteWidth;
    m_data.subs[0].width = d.ByteWidth;
    m_data.subs[0].height = m_data.subs[0].depth = 1;
}

void LayoutMips(S_RESOURCE_DATA& data, DXGI_FORMAT format, uint32_t w, uint32_t h, uint32_t d, uint32_t mips,
                uint32_t slices) {
    for (uint32_t s = 0; s < slices; ++s) {
        for (uint32_t m = 0; m < mips; ++m) {
            S_SUBRESOURCE sub;
            sub.width = std::max(1u, w >> m);
            sub.height = std::max(1u, h >> m);
            sub.depth = std::max(1u, d >> m);
            sub.rowPitch = RowPitch(format, sub.width);
            sub.depthPitch = sub.rowPitch * RowCount(format, sub.height);
            sub.size = sub.depthPitch * sub.depth * data.sampleCount;
            data.subs.push_back(std::move(sub));
        }
    }
}

uint32_t FullMipCount(uint32_t w, uint32_t h, uint32_t d) {
    uint32_t m = 1;
    uint32_t v = std::max({w, h, d});
    while (v > 1) {
        v >>= 1;
        ++m;
    }
    return m;
}

CTexture2D::CTexture2D(std::shared_ptr<S_CORE> core, const D3D11_TEXTURE2D_DESC& d)
    : TResource("Texture2D", std::move(core)), m_desc(d) {
    m_data.usage = d.Usage;
    m_data.cpuAccess = d.CPUAccessFlags;
    m_data.format = d.Format;
    m_data.sampleCount = d.SampleDesc.Count;
    LayoutMips(m_data, d.Format, d.Width, d.Height, 1, d.MipLevels, d.ArraySize);
}

CTexture3D::CTexture3D(std::shared_ptr<S_CORE> core, const D3D11_TEXTURE3D_DESC& d)
    : TResource("Texture3D", std::move(core)), m_desc(d) {
    m_data.usage = d.Usage;
    m_data.cpuAccess = d.CPUAccessFlags;
    m_data.format = d.Format;
    LayoutMips(m_data, d.Format, d.Width, d.Height, d.Depth, d.MipLevels, 1);
}

} // namespace plat::d3d11::recording

namespace plat::d3d11 {

std::vector<uint8_t> ResourceBytes(ID3D11Resource* resource, uint32_t subresource) {
    recording::IResourceData* r = recording::DataOf(resource);
    if (!r)
        return {};
    std::lock_guard<std::mutex> lock(r->Data().mutex);
    if (subresource >= r->Data().subs.size())
        return {};
    return r->Data().subs[subresource].bytes;
}

} // namespace plat::d3d11
