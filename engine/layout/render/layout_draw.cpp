// Pane quads into the 2D batch of a render context.
#include "engine/layout/render/layout_draw.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/device/render_context.h"
#include "engine/layout/layout.h"
#include "engine/layout/layout_utilities.h"
#include "engine/layout/pane.h"

namespace qhgl::scl {

u32 FadeColor(u32 colour, u8 alpha) {
    const u32 a = ((colour >> 24) * alpha) / 255u;
    return (colour & 0x00FFFFFFu) | (a << 24);
}

u32 DrawLayoutPanes(qhgl::CRenderContext& context, CLayout& layout) {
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

bool DrawTexturedRect(qhgl::CRenderContext& context, const float position[2], const s16 size[2],
                      CTexture* texture, const S_VECTOR2 texCoords[4], const SClipRect& clip,
                      const STexturedRectStyle& style) {
    const float x0 = std::trunc(position[0]);
    const float y0 = std::trunc(position[1]);
    const float x1 = x0 + size[0];
    const float y1 = y0 + size[1];
    S_VECTOR2 corners[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    S_VECTOR2 uvs[4] = {texCoords[0], texCoords[1], texCoords[2], texCoords[3]};
    if (!ClipQuad(corners, uvs, clip)) {
        return false;
    }
    u32 colours[4];
    for (u32 i = 0; i < 4; ++i) {
        const u8* c = style.colors[i];
        const u32 alpha = static_cast<u32>(static_cast<float>(c[3]) * style.opacity);
        colours[i] = c[0] | (u32{c[1]} << 8) | (u32{c[2]} << 16) | (std::min(alpha, 255u) << 24);
    }

    const u8 oldEnable = context.m_blendEnable[0];
    const u32 oldMode = context.m_blendMode[0];
    const bool changeEnable = oldEnable != style.blendEnable;
    const bool changeMode = oldMode != style.blendMode;
    if (changeEnable) {
        for (u32 target = 0; target < 8; ++target) {
            context.SetBlendEnable(target, style.blendEnable != 0);
        }
    }
    if (changeMode) {
        context.SetBlendModeAllTargets(style.blendMode);
    }
    const bool open2D = context.m_in2D == 0;
    if (open2D) {
        context.Begin2D();
    }
    context.SetTexture(E_STAGE_PIXEL, 0, texture);
    const float positions[8] = {corners[0].x, corners[0].y, corners[1].x, corners[1].y,
                                corners[2].x, corners[2].y, corners[3].x, corners[3].y};
    const float coords[8] = {uvs[0].x, uvs[0].y, uvs[1].x, uvs[1].y, uvs[2].x, uvs[2].y, uvs[3].x, uvs[3].y};
    context.Draw2DQuadEx(positions, coords, colours, 0.0f);
    if (open2D) {
        context.End2D();
    }
    if (changeEnable) {
        for (u32 target = 0; target < 8; ++target) {
            context.SetBlendEnable(target, oldEnable != 0);
        }
    }
    if (changeMode) {
        context.SetBlendModeAllTargets(oldMode);
    }
    return true;
}

} // namespace qhgl::scl
