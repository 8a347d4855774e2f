// Render targets: construction, memory size and destruction.
#include "engine/gfx/device/render_target.h"

#include "engine/gfx/device/device_memory.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/pixel_format.h"

namespace qhgl {

CRenderTarget::CRenderTarget(d3d::ID3D11Texture2D* texture, d3d::ID3D11View* view, s32 width, s32 height,
                             s32 format, s32 multisampleIndex, bool srgb, s32 recordIndex, bool embedded,
                             s32 firstSlice, s32 arraySize, d3d::ID3D11Texture2D* copy,
                             d3d::ID3D11ShaderResourceView* stencilView)
    : m_texture(texture), m_copyTexture(copy), m_stencilView(stencilView), m_shaderViewSrgb(srgb ? 1 : 0),
      m_embedded(embedded ? 1 : 0), m_recordIndex(recordIndex), m_format(format),
      m_multisampleIndex(multisampleIndex), m_width(width), m_height(height), m_firstSlice(firstSlice),
      m_arraySize(arraySize < 1 ? 1 : arraySize), m_srgb(srgb ? 1 : 0) {
    if (m_texture)
        m_texture->AddRef();
    if (view) {
        view->AddRef();
        if (IsDepthFormat(format))
            m_depthView = static_cast<d3d::ID3D11DepthStencilView*>(view);
        else
            m_targetView = static_cast<d3d::ID3D11RenderTargetView*>(view);
    }
    m_scissorRects[0][2] = m_rects[0][2] = width;
    m_scissorRects[0][3] = m_rects[0][3] = height;
}

CRenderTarget::~CRenderTarget() {
    SafeRelease(m_texture);
    SafeRelease(m_copyTexture);
    SafeRelease(m_targetView);
    SafeRelease(m_depthView);
    SafeRelease(m_extraView);
    SafeRelease(m_stencilView);
    SafeRelease(m_shaderView);
}

void CRenderTarget::DeleteThis() {
    HandToDevice(this, &CGraphicsDevice::DestroyRenderTarget);
}

u64 CRenderTarget::GetMemorySize() const {
    const u32 shift = m_multisampleIndex > 0 && m_multisampleIndex < 32 ? u32(m_multisampleIndex) : 0;
    return u64(GetBitsPerPixel(m_format)) * ((u64(m_arraySize) << shift) * u64(m_height) * u64(m_width)) / 8;
}

CGraphicsDevice* CRenderTarget::GetDevice() {
    return GetGraphicsDevice();
}

} // namespace qhgl
