// Glyph placement and drawing.
#include "engine/layout/render/glyph_writer.h"

#include <algorithm>
#include <new>

#include "engine/gfx/device/render_context.h"
#include "engine/layout/allocator_holder.h"
#include "engine/layout/font.h"

namespace qhgl::scl {

CGlyphWriter* CGlyphWriter::Create(IMemoryAllocator* allocator, u32 capacity) {
    if (!allocator) {
        return nullptr;
    }
    const AllocationTag tag(kLayoutAllocationTag);
    void* memory = allocator->AllocateAlignedCleared(sizeof(CGlyphWriter), 16, &tag);
    if (!memory) {
        return nullptr;
    }
    auto* writer = new (memory) CGlyphWriter(allocator, capacity);
    writer->AddReference();
    return writer;
}

CGlyphWriter::CGlyphWriter(IMemoryAllocator* allocator, u32 capacity)
    : CGlyphWriterBase(capacity), m_allocator(allocator) {
    m_quads.reserve(capacity < 4096 ? capacity : 4096);
}

CGlyphWriter::~CGlyphWriter() {
    End();
}

void CGlyphWriter::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CGlyphWriter();
    allocator->Free(this);
}

bool CGlyphWriter::Begin(CFont* font, u32 cacheMode) {
    (void)cacheMode;
    if (m_font || !font) {
        return false;
    }
    font->AddReference();
    m_font = font;
    m_quads.clear();
    return true;
}

void CGlyphWriter::End() {
    if (m_font) {
        m_font->Release();
        m_font = nullptr;
    }
}

void CGlyphWriter::SetFontIndex(u32 index) {
    m_fontIndex = index;
}

void CGlyphWriter::PutGlyphs(const char16_t* units, u32 count) {
    if (!units || !m_font) {
        return;
    }
    for (u32 i = 0; i < count && units[i] != 0; ++i) {
        if (units[i] == u'\n') {
            m_pen[1] += m_lineHeight;
            m_pen[0] = 0;
            continue;
        }
        S_FONT_GLYPH glyph{};
        if (!m_font->FindGlyph(m_fontIndex, units[i], &glyph)) {
            continue;
        }
        if (m_quads.size() < m_capacity) {
            SGlyphQuad quad;
            quad.x = static_cast<float>(m_pen[0]);
            quad.y = static_cast<float>(m_pen[1]);
            quad.width = glyph.cellWidth * m_fontSize[0];
            quad.height = glyph.cellHeight * m_fontSize[1];
            std::copy(m_colours, m_colours + 4, quad.colours);
            quad.unit = units[i];
            quad.fontIndex = static_cast<u16>(m_fontIndex);
            m_quads.push_back(quad);
        }
        m_pen[0] += static_cast<s32>(glyph.advance * m_fontSize[0]);
    }
}

bool CGlyphWriter::Draw(qhgl::CRenderContext* context, u32 reserved, s32 stage, s32 x, s32 y, float scaleX,
                        float scaleY, u32 anchor) {
    (void)reserved;
    (void)stage;
    if (!context || m_quads.empty()) {
        return false;
    }
    float right = 0.0f;
    float bottom = 0.0f;
    for (const SGlyphQuad& quad : m_quads) {
        right = std::max(right, quad.x + quad.width);
        bottom = std::max(bottom, quad.y + quad.height);
    }
    // Horizontal: 0 left, 1 centre, 2 right; vertical: 0 top, 1 centre, 2 bottom.
    static constexpr u8 kHorizontal[9] = {1, 0, 2, 1, 1, 0, 0, 2, 2};
    static constexpr u8 kVertical[9] = {1, 1, 1, 0, 2, 0, 2, 0, 2};
    const u32 code = anchor < 9 ? anchor : 0;
    const float shiftX = -right * scaleX * 0.5f * kHorizontal[code];
    const float shiftY = -bottom * scaleY * 0.5f * kVertical[code];
    static constexpr float kNoUvs[8] = {};
    bool drawn = false;
    for (const SGlyphQuad& quad : m_quads) {
        const float x0 = static_cast<float>(x) + shiftX + quad.x * scaleX;
        const float y0 = static_cast<float>(y) + shiftY + quad.y * scaleY;
        const float x1 = x0 + quad.width * scaleX;
        const float y1 = y0 + quad.height * scaleY;
        if (x1 <= static_cast<float>(m_clip[0]) || x0 >= static_cast<float>(m_clip[2]) ||
            y1 <= static_cast<float>(m_clip[1]) || y0 >= static_cast<float>(m_clip[3])) {
            continue;
        }
        const float positions[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
        context->Draw2DQuadEx(positions, kNoUvs, quad.colours, 0.0f);
        drawn = true;
    }
    return drawn;
}

} // namespace qhgl::scl
