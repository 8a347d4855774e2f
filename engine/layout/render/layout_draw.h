// Draws a layout's panes through a render context's 2D mode: every visible pane with four corners as one
// quad at its screen rectangle, in pane-list order, with its corner colours faded by its effective alpha.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"

namespace qhgl {
class CRenderContext;
class CTexture;
} // namespace qhgl

namespace qhgl::scl {

class CLayout;
struct SClipRect;

// How a textured rectangle is drawn: corner colours (RGBA bytes: top-left, top-right, bottom-left,
// bottom-right), an opacity their alpha is scaled by, and the blend switch and blend mode it is drawn with.
struct STexturedRectStyle {
    u8 colors[4][4] = {
        {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
    float opacity = 1.0f;
    u8 blendEnable = 1;
    u32 blendMode = 0;
};

// The texture on the rectangle at the truncated position with the size, clipped against the clip rectangle
// (texture coordinates moved with the clipped edges; nothing drawn when nothing is left). The blend state
// is set only where it differs from the context's and put back afterwards. False when nothing was drawn.
bool DrawTexturedRect(qhgl::CRenderContext& context, const float position[2], const s16 size[2],
                      CTexture* texture, const S_VECTOR2 texCoords[4], const SClipRect& clip,
                      const STexturedRectStyle& style);

// The number of quads drawn. Runs the context's 2D mode around them; the panes' draw state (matrices
// and effective alpha) is the one their last update left. Panes draw untextured until materials and
// textures are bound.
u32 DrawLayoutPanes(qhgl::CRenderContext& context, CLayout& layout);

// A 32-bit colour (alpha in the top byte) with its alpha scaled by alpha / 255.
u32 FadeColor(u32 colour, u8 alpha);

} // namespace qhgl::scl
