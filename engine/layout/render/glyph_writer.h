// The glyph writer: places glyph quads of a font at its pen (a line feed starts a new line) with its
// colours and font size, and draws them through a render context's 2D batch, anchored and clipped.
#pragma once

#include <vector>

#include "engine/core/allocator.h"
#include "engine/layout/glyph_writer_base.h"

namespace qhgl {
class CRenderContext;
}

namespace qhgl::scl {

class CFont;

// One placed glyph: its cell at the pen, in pixels, with the writer's colours at the time.
struct SGlyphQuad {
    float x, y, width, height;
    u32 colours[4];
    char16_t unit;
    u16 fontIndex;
};

// Where Draw puts the block of glyphs relative to its point: the renderer's anchor codes.
enum EGlyphAnchor : u32 {
    E_GLYPH_ANCHOR_CENTRE = 0,
    E_GLYPH_ANCHOR_LEFT_CENTRE = 1,
    E_GLYPH_ANCHOR_RIGHT_CENTRE = 2,
    E_GLYPH_ANCHOR_CENTRE_TOP = 3,
    E_GLYPH_ANCHOR_CENTRE_BOTTOM = 4,
    E_GLYPH_ANCHOR_LEFT_TOP = 5,
    E_GLYPH_ANCHOR_LEFT_BOTTOM = 6,
    E_GLYPH_ANCHOR_RIGHT_TOP = 7,
    E_GLYPH_ANCHOR_RIGHT_BOTTOM = 8,
};

class CGlyphWriter : public CGlyphWriterBase {
public:
    // The writer with one reference, room for capacity glyphs; null without an allocator.
    static CGlyphWriter* Create(IMemoryAllocator* allocator, u32 capacity);
    ~CGlyphWriter() override;
    void DeleteThis() override;

    // False when already begun or without a font; clears the placed glyphs.
    bool Begin(CFont* font, u32 cacheMode);
    void End();
    bool IsBegun() const { return m_font != nullptr; }
    // Until a zero or count units: a line feed moves the pen to the next line's start (x 0), any other
    // unit adds its glyph at the pen and advances the pen. Glyphs past the capacity are dropped.
    void PutGlyphs(const char16_t* units, u32 count);
    // Draws the placed glyphs at (x, y) scaled, the block anchored by the anchor code, each quad kept only
    // when it overlaps the clip rectangle. True when something was handed to the context.
    virtual bool Draw(qhgl::CRenderContext* context, u32 reserved, s32 stage, s32 x, s32 y, float scaleX,
                      float scaleY, u32 anchor);
    void SetFontIndex(u32 index);

    const std::vector<SGlyphQuad>& GetQuads() const { return m_quads; }

    // The state the text renderer writes before it places glyphs.
    float m_fontSize[2] = {1.0f, 1.0f};
    s32 m_pen[2] = {};
    s32 m_clip[4] = {};
    u32 m_colours[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    s32 m_ascent = 0;
    s32 m_limit = 0x7FFFF;
    s32 m_lineHeight = 0;
    u32 m_fontIndex = 0;
    u32 m_secondaryIndex = 0;
    u8 m_options[4] = {};
    u8 m_option = 0;

protected:
    explicit CGlyphWriter(IMemoryAllocator* allocator, u32 capacity);

private:
    IMemoryAllocator* m_allocator;
    CFont* m_font = nullptr;
    std::vector<SGlyphQuad> m_quads;
};

} // namespace qhgl::scl
