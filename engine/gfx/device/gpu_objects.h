// Engine-side GPU objects that display-list commands refer to: vertex, index, constant and general
// buffers, textures and render targets. Each holds its Direct3D objects with one reference.
#pragma once

#include "engine/core/resource.h"
#include "engine/gfx/device/device_types.h"

namespace qhgl {

// Base of the device-owned GPU objects: plain counted, destroyed directly at the last release.
class CGpuObject : public CResource {
public:
    void DeleteThis() override { delete this; }

protected:
    ~CGpuObject() override = default;
};

class CVertexBuffer final : public CGpuObject {
public:
    CVertexBuffer(d3d::ID3D11Buffer* buffer, u32 size) : m_buffer(buffer), m_size(size) { AddReference(); }
    ~CVertexBuffer() override;
    d3d::ID3D11Buffer* m_buffer;
    u32 m_size;
};

class CIndexBuffer final : public CGpuObject {
public:
    CIndexBuffer(d3d::ID3D11Buffer* buffer, u32 size, bool wide)
        : m_buffer(buffer), m_size(size), m_wide(wide) {
        AddReference();
    }
    ~CIndexBuffer() override;
    d3d::DXGI_FORMAT Format() const { return m_wide ? d3d::DXGI_FORMAT_R32_UINT : d3d::DXGI_FORMAT_R16_UINT; }
    d3d::ID3D11Buffer* m_buffer;
    u32 m_size;
    bool m_wide;
};

class CConstantBuffer final : public CGpuObject {
public:
    CConstantBuffer(d3d::ID3D11Buffer* buffer, u32 size) : m_buffer(buffer), m_size(size) { AddReference(); }
    ~CConstantBuffer() override;
    d3d::ID3D11Buffer* m_buffer;
    u32 m_size;
};

// A general buffer with its optional shader view and unordered-access view.
class CGPUBuffer final : public CGpuObject {
public:
    CGPUBuffer(d3d::ID3D11Buffer* buffer, d3d::ID3D11ShaderResourceView* view,
               d3d::ID3D11UnorderedAccessView* uav)
        : m_buffer(buffer), m_view(view), m_uav(uav) {
        AddReference();
    }
    ~CGPUBuffer() override;
    d3d::ID3D11Buffer* m_buffer;
    d3d::ID3D11ShaderResourceView* m_view;
    d3d::ID3D11UnorderedAccessView* m_uav;
};

class CTexture final : public CGpuObject {
public:
    CTexture(d3d::ID3D11Resource* resource, d3d::ID3D11ShaderResourceView* view)
        : m_resource(resource), m_view(view) {
        AddReference();
    }
    ~CTexture() override;
    d3d::ID3D11Resource* m_resource;
    d3d::ID3D11ShaderResourceView* m_view;
};

// One render or depth target over a 2D texture.
class CRenderTarget final : public CGpuObject {
public:
    CRenderTarget() { AddReference(); }
    ~CRenderTarget() override;
    d3d::ID3D11Texture2D* m_texture = nullptr;
    d3d::ID3D11RenderTargetView* m_targetView = nullptr;
    d3d::ID3D11DepthStencilView* m_depthView = nullptr;
    d3d::ID3D11ShaderResourceView* m_shaderView = nullptr;
    u32 m_width = 0;
    u32 m_height = 0;
    u32 m_arraySize = 1;
    s32 m_format = 0;
    s32 m_multisampleIndex = 0;
    s32 m_colorSpace = 0;
    u32 m_sampleCount = 1;
};

} // namespace qhgl
