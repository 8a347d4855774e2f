// Canvas primitive lists replayed through a render context's 2D drawing and state cache.
#include "engine/layout/render/canvas_draw.h"

#include "engine/gfx/device/render_context.h"
#include "engine/layout/canvas_pane.h"
#include "engine/layout/texture_region.h"

namespace qhgl::scl {

namespace {

struct SQuad {
    float positions[8];
    float uvs[8];
};

// The record's corners, with the texture corners mapped into the texture for a region (first and last
// corner mapped, the other two taken from them).
SQuad QuadOf(const SCanvasPrimitive& record, const CTextureRef* texture) {
    SQuad quad{};
    float uv[4][2];
    for (u32 i = 0; i < 4; ++i) {
        uv[i][0] = record.texCoords[i][0];
        uv[i][1] = record.texCoords[i][1];
    }
    if (texture && texture->kind == kTextureRefRegion && texture->object) {
        const auto* region = static_cast<const CTextureRegion*>(texture->object);
        const STexturePoint first = region->RegionToTexture({uv[0][0], uv[0][1]});
        const STexturePoint last = region->RegionToTexture({uv[3][0], uv[3][1]});
        const float mapped[4][2] = {
            {first.u, first.v}, {last.u, first.v}, {first.u, last.v}, {last.u, last.v}};
        for (u32 i = 0; i < 4; ++i) {
            uv[i][0] = mapped[i][0];
            uv[i][1] = mapped[i][1];
        }
    }
    for (u32 i = 0; i < 4; ++i) {
        quad.positions[i * 2] = record.points[i][0];
        quad.positions[i * 2 + 1] = record.points[i][1];
        quad.uvs[i * 2] = uv[i][0];
        quad.uvs[i * 2 + 1] = uv[i][1];
    }
    return quad;
}

} // namespace

u32 DrawPrimitiveList(qhgl::CRenderContext& context, const SCanvasPrimitive* records, u32 count,
                      CanvasTextureResolver resolve, void* user) {
    const CTextureRef* texture = nullptr;
    u32 blend = kCanvasDefaultBlend;
    u8 raster[2] = {7, 0};
    bool maskActive = false;
    u8 maskCounter = 255; // the first mask makes it 0
    u32 maskMode = 0;
    u32 drawn = 0;

    context.Begin2D();
    for (u32 i = 0; i < count; ++i) {
        const SCanvasPrimitive& record = records[i];
        switch (record.type) {
        case E_CANVAS_BLEND:
            blend = record.value;
            continue;
        case E_CANVAS_RASTER:
            raster[0] = static_cast<u8>(record.value);
            raster[1] = static_cast<u8>(record.value >> 8);
            continue;
        case E_CANVAS_TEXTURE:
            texture = record.texture;
            continue;
        case E_CANVAS_LINE:
            context.SetBlendModeAllTargets(blend);
            context.SetAlphaTestFunc(raster[0], raster[1]);
            context.Draw2DLine(record.points[0][0], record.points[0][1], record.points[1][0],
                               record.points[1][1], record.colours[0], record.depth);
            ++drawn;
            continue;
        case E_CANVAS_QUAD:
        case E_CANVAS_MASK:
            break;
        default:
            continue;
        }
        CTexture* bound = texture && resolve ? resolve(texture, user) : nullptr;
        context.SetTexture(E_STAGE_PIXEL, 0, bound);
        const SQuad quad = QuadOf(record, bound ? texture : nullptr);

        if (record.type == E_CANVAS_MASK) {
            ++maskCounter;
            const u32 bit = maskCounter % 32u;
            // The stencil holds 8 bits: later masks write none.
            const u32 bitMask = bit < 8 ? 1u << bit : 0u;
            context.SetColorWriteRGBA(0, false, false);
            context.SetStencilEnable(true);
            context.SetStencilFunc(kCompareAlways, 0xFF, 0xFF);
            context.SetStencilOps(kStencilKeep, kStencilKeep, kStencilReplace);
            context.SetStencilWriteMask(bitMask);
            static constexpr u32 kWhite[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
            context.Draw2DQuadEx(quad.positions, quad.uvs, kWhite, 0.0f);
            maskMode = record.value;
            maskActive = true;
            ++drawn;
            continue;
        }

        context.SetColorWriteRGBA(0, true, true);
        context.SetDepthTestEnable(true);
        if (maskActive) {
            const u32 bit = maskCounter % 32u;
            const u32 bitMask = bit < 8 ? 1u << bit : 0u;
            context.SetStencilEnable(true);
            context.SetStencilWriteMask(0);
            context.SetStencilFunc(maskMode != 0 ? kCompareEqual : kCompareNotEqual, bitMask, bitMask);
        } else if (context.m_stencilEnable) {
            context.SetStencilEnable(false);
        }
        context.SetBlendEnable(0, true);
        context.SetBlendModeAllTargets(blend);
        context.SetAlphaTestEnable(true);
        context.SetAlphaTestFunc(raster[0], raster[1]);
        context.Draw2DQuadEx(quad.positions, quad.uvs, record.colours, record.depth);
        ++drawn;
    }
    context.End2D();
    return drawn;
}

} // namespace qhgl::scl
