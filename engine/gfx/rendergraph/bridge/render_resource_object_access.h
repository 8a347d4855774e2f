// The renderer's texture and render-target objects as render nodes read them: a render-target object's
// level, face and slice targets as its surfaces, and the current texture of a texture or render-target
// object.
#pragma once

#include <cstdint>

#include "engine/gfx/rendergraph/render_graph_renderer.h"

namespace wexo::impl_qhgl {

class CTextureResource;

class CRenderResourceObjectAccess final : public IRenderGraphObjectAccess {
public:
    std::uint32_t GetSurfaceCount(CObject* object) override;
    // The object's targets are made at the object's own size: a resolution scale picks no other target.
    qhgl::CRenderTarget* GetSurface(CEngine* engine, CRenderGraphRenderer* renderer, CObject* object,
                                    std::uint32_t index, float scale) override;
    const qhgl::S_TEXTURE* GetTexture(CEngine* engine, CObject* object, std::uint32_t frameNumber,
                                      CRenderGraphFrameContext* context) override;
    bool IsRenderTargetTexture(CObject* object) override;
    qhgl::CTexture* GetDeviceTexture(CObject* object) override;
    // The shader of a shader render-state object.
    qhgl::CShader* GetShader(CObject* object) override;
    std::uint32_t GetTextureLevelCount(CObject* object) override;
    // Render-state objects keep the renderer's interned keys, not the view library's state words: none
    // answers a state record here.

    // The texture holder of a texture or render-target object of the renderer's kinds; null for other
    // objects and objects not built.
    static CTextureResource* GetHolder(CObject* object);
};

} // namespace wexo::impl_qhgl
