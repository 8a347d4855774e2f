// The render side of canvas panes placed absolutely: their primitive list replayed on a render context,
// with blend, raster and texture changes between the primitives and stencil masks limiting later quads.
#pragma once

#include "engine/core/types.h"

namespace qhgl {
class CRenderContext;
class CTexture;
} // namespace qhgl

namespace qhgl::scl {

struct SCanvasPrimitive;
struct CTextureRef;

// The device texture behind a layout texture reference; null draws untextured.
using CanvasTextureResolver = CTexture* (*)(const CTextureRef* reference, void* user);

// Engine compare and stencil-operation codes the masks use.
inline constexpr s32 kCompareEqual = 2;
inline constexpr s32 kCompareNotEqual = 5;
inline constexpr s32 kCompareAlways = 7;
inline constexpr s32 kStencilKeep = 0;
inline constexpr s32 kStencilReplace = 2;

// Draws the records in order inside one 2D scope; types past the mask's are passed over. Every mask
// takes the next stencil bit (the first mask bit 0); from the ninth mask on there is no bit left and the
// mask writes nothing. Quads after a mask are drawn inside it (mask mode non-zero) or outside it (mode 0).
// A null resolver draws every primitive untextured. Returns the quads, lines and masks drawn.
u32 DrawPrimitiveList(qhgl::CRenderContext& context, const SCanvasPrimitive* records, u32 count,
                      CanvasTextureResolver resolve, void* user);

} // namespace qhgl::scl
