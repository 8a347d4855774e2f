// Draws a layout's panes through a render context's 2D mode: every visible pane with four corners as one
// quad at its screen rectangle, in pane-list order, with its corner colours faded by its effective alpha.
#pragma once

#include "engine/core/types.h"

namespace qhgl {
class CRenderContext;
}

namespace qhgl::scl {

class CLayout;

// The number of quads drawn. Runs the context's 2D mode around them; the panes' draw state (matrices
// and effective alpha) is the one their last update left. Panes draw untextured until materials and
// textures are bound.
u32 DrawLayoutPanes(CRenderContext& context, CLayout& layout);

// A 32-bit colour (alpha in the top byte) with its alpha scaled by alpha / 255.
u32 FadeColor(u32 colour, u8 alpha);

} // namespace qhgl::scl
