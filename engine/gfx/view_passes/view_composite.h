// The composite of a view into the output viewport: the values the composer hands the post-effect pipeline
// from the view's camera and output, and the blit of a texture over the view's viewport area.
#pragma once

#include <cstdint>

namespace qhgl {
class CGraphicsDevice;
struct S_TEXTURE;
} // namespace qhgl

namespace wexo::impl_qhgl {

class CRenderGraphContext;
class CViewFrame;

// gamma / 2.2 when colour target 0 of the current set writes sRGB or the renderer asks for gamma-correct
// output; else gamma.
float GetOutputGamma(const qhgl::CGraphicsDevice* device, bool gammaCorrectOutput, float gamma);

// Lens ghosts the pipeline draws: 0 for at most 3, 16 for 16 or more, else as given.
std::int32_t ClampLensGhostCount(std::int32_t ghosts);

// "LensFlareProjPosFovScale": the key light's point at the far distance projected to the screen (x, y), and
// the field-of-view scales (z, w), zero when the flare is off or there is no key light.
struct S_LENS_FLARE_POSITION {
    float value[4];
    bool on;
};
// `direction` is the key light's direction (null: no key light); `projectionConvention` is the global
// projection convention value.
S_LENS_FLARE_POSITION ComputeLensFlarePosition(const CViewFrame& frame, const float* direction,
                                               std::int32_t projectionConvention);

// "Viewport" and "CompositeLastViewport" of a view frame (both (0, 0, 1, 1) without one).
void GetCompositeViewports(const CViewFrame* frame, float viewport[4], float lastViewport[4]);

// Draws `texture` over view `index`'s viewport area of the current target, saving and restoring the scissor
// state it changes; the first pass places the area at the target's origin.
void BlitToViewport(const CRenderGraphContext* context, std::uint32_t index, qhgl::CGraphicsDevice* device,
                    const qhgl::S_TEXTURE* texture, bool secondPass);

} // namespace wexo::impl_qhgl
