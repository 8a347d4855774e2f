// A render target: one mip level (and slice range) of a texture with the view it is drawn through, its
// scissor and viewport rectangles, and for depth targets an optional shader-readable copy.
#pragma once

#include "engine/core/resource.h"
#include "engine/gfx/device/device_types.h"

namespace qhgl {

class CRenderTarget final : public CResource {
public:
    // Takes one reference on the texture and the view (a depth-stencil view for depth formats, else a
    // render-target view) and takes over the references of `copy` and `stencilView`. An array size below 1
    // is stored as 1. Entry 0 of both rectangle arrays is the full target.
    CRenderTarget(d3d::ID3D11Texture2D* texture, d3d::ID3D11View* view, s32 width, s32 height, s32 format,
                  s32 multisampleIndex, bool srgb, s32 recordIndex, bool embedded, s32 firstSlice,
                  s32 arraySize, d3d::ID3D11Texture2D* copy, d3d::ID3D11ShaderResourceView* stencilView);
    ~CRenderTarget() override;
    void DeleteThis() override;

    s32 (*GetScissorRects())[4] { return m_scissorRects; }
    s32 (*GetRect())[4] { return m_rects; }
    // Bits per pixel x (slices << multisample index) x height x width / 8.
    u64 GetMemorySize() const;
    static CGraphicsDevice* GetDevice();

    u32 SampleCount() const { return 1u << m_multisampleIndex; }

    d3d::ID3D11Texture2D* m_texture = nullptr;
    d3d::ID3D11Texture2D* m_copyTexture = nullptr;       // shader-readable copy of a depth target
    d3d::ID3D11RenderTargetView* m_targetView = nullptr; // colour targets
    d3d::ID3D11DepthStencilView* m_depthView = nullptr;  // depth targets
    d3d::ID3D11View* m_extraView = nullptr;
    d3d::ID3D11ShaderResourceView* m_stencilView = nullptr;
    d3d::ID3D11ShaderResourceView* m_shaderView = nullptr; // cached view for reading the target
    u8 m_shaderViewSrgb = 0;
    u8 m_shaderViewArray = 0;
    u8 m_embedded = 0; // lives inside a texture object's render-target array
    s32 m_recordIndex = 0;
    s32 m_format = 0;
    s32 m_multisampleIndex = 0;
    s32 m_width = 0;
    s32 m_height = 0;
    s32 m_firstSlice = 0;
    s32 m_arraySize = 1;
    s32 m_srgb = 0;
    s32 m_scissorRects[16][4] = {};
    s32 m_rects[16][4] = {};
};

} // namespace qhgl
