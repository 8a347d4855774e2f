// Engine-side render-target objects that display-list commands refer to (buffers are in gpu_buffer.h,
// textures in texture.h). Each holds its Direct3D objects with one reference.
#pragma once

#include "engine/core/resource.h"
#include "engine/gfx/device/device_types.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/texture.h"

namespace qhgl {

// Base of the device-owned GPU objects: plain counted, destroyed directly at the last release.
class CGpuObject : public CResource {
public:
    void DeleteThis() override { delete this; }

protected:
    ~CGpuObject() override = default;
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
