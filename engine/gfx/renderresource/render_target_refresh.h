// What the render graph, the view passes and the post-effect shaders do with render-target holders: follow
// alias links, re-create screen-relative textures when the required size changes, and refresh noise
// content only when its parameters change.
#pragma once

#include <cstdint>

#include "engine/gfx/renderresource/render_target_kinds.h"

namespace qhgl {
class CShader;
class CTexture;
} // namespace qhgl

namespace wexo::impl_qhgl {

class CRenderer;

// The device texture at the end of the holder's alias chain; null when the chain is broken.
qhgl::CResource* ResolveRenderTarget(CRenderTargetTextureResource* holder);
// The same, after refreshing the size of the last holder of the chain.
qhgl::CResource* ResolveAndRefreshRenderTarget(CRenderTargetTextureResource* holder, CEngine* engine,
                                               CRenderer* renderer, float scale);
// Re-creates a screen-relative holder's texture when the screen size and `scale` ask for another size;
// answers the holder's texture (null when there is none to follow).
qhgl::CResource* RefreshScreenRelativeTarget(CRenderTargetTextureResource* holder, CEngine* engine,
                                             CRenderer* renderer, float scale);
// Links the holder to `object` (one strong reference, or null to unlink) and releases the previous link.
void SetRenderTargetAlias(CRenderTargetTextureResource* holder, CEngine* engine, CObject* object);
// GetTarget after a size refresh of the holder at the end of the chain.
qhgl::CResource* GetTargetForContext(CRenderTargetTextureResource* holder, CEngine* engine,
                                     CRenderer* renderer, std::uint32_t index, float scale);

// The alternative view records of the holder at the end of the chain (0 / null when it is broken).
std::uint32_t GetAlternativeRecordCount(CRenderTargetTextureResource* holder);
void* GetAlternativeRecord(CRenderTargetTextureResource* holder, std::uint32_t index);
// Stores `count` (at most 255) records; answers the previous array.
void** SetAlternativeRecords(CRenderTargetTextureResource* holder, void** records, std::uint32_t count);

// One noise draw into the bound target: the shader, its switches and the parameter blocks (three in the
// whole-texture layout, six in the per-index layout).
struct SNoiseDraw {
    qhgl::CShader* shader;
    std::uint32_t index;
    std::uint32_t perIndex;
    std::uint32_t integerSelector;
    std::uint8_t byteSelector;
    const float* blocks;
    std::uint32_t blockCount;
};
// The noise-texture shader's pass: false when the shader cannot begin it. Installed by the shader's
// subsystem; without one nothing is drawn and the content stays invalid.
using NoiseDrawer = bool (*)(const SNoiseDraw& draw);
void SetNoiseDrawer(NoiseDrawer drawer);

// Whole-texture refresh: draws the noise when the content is invalid or `parameters` (three blocks; null:
// the noise object's own) differ from the last ones; answers the texture.
qhgl::CResource* RefreshNoiseTexture(CRenderTargetTextureResource* holder, CEngine* engine,
                                     const float* parameters, std::uint8_t byteSelector,
                                     std::uint32_t integerSelector);
// Per-index refresh with six parameter blocks (null: built from the noise object).
qhgl::CResource* RefreshNoiseTextureIndex(CRenderTargetTextureResource* holder, CEngine* engine,
                                          const float* parameters, std::uint32_t index,
                                          std::uint8_t byteSelector, std::uint32_t integerSelector);

} // namespace wexo::impl_qhgl
