// Pane quads into the 2D batch of a render context.
#include "engine/layout/render/layout_draw.h"

#include "engine/gfx/device/render_context.h"
#include "engine/layout/layout.h"
#include "engine/layout/pane.h"

namespace qhgl::scl {

u32 FadeColor(u32 colour, u8 alpha) {
    const u32 a = ((colour >> 24) * alpha) / 255u;
    return (colour & 0x00FFFFFFu) | (a << 24);
}

u32 DrawLayoutPanes(CRenderContext& context, CLayout& layout) {
    static constexpr float kUnitUvs[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    u32 drawn = 0;
    context.Begin2D();
    for (u32 i = 0; i < layout.GetPaneCount(); ++i) {
        CPane* pane = layout.GetPane(i);
        if (!pane->IsVisibleInTree() || pane->GetCornerCount() != 4 || pane->GetAlpha() == 0) {
            continue;
        }
        const CPane::SScreenRect rect = pane->GetScreenRect();
        if (rect.width <= 0 || rect.height <= 0) {
            continue;
        }
        const s32 right = rect.left + rect.width;
        const s32 bottom = rect.top + rect.height;
        const s32 positions[8] = {rect.left, rect.top, right, rect.top, rect.left, bottom, right, bottom};
        u32 colours[4];
        for (u32 corner = 0; corner < 4; ++corner) {
            colours[corner] = FadeColor(pane->GetColor(corner), pane->GetAlpha());
        }
        context.Draw2DQuadExInt(positions, kUnitUvs, colours, 0.0f);
        ++drawn;
    }
    context.End2D();
    return drawn;
}

} // namespace qhgl::scl
