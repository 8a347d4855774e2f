// The debug text writer's cursor, cells and font binding.
#include "engine/gfx/device/debug_text_writer.h"

#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture_set.h"

#include <cstdarg>
#include <cstdio>

namespace qhgl {

void CDebugTextWriter::Init(s32 originX, s32 originY, s32 columns, s32 cellHeight) {
    InitCells(originX, originY, columns, cellHeight / 2, cellHeight);
}

void CDebugTextWriter::InitCells(s32 originX, s32 originY, s32 columns, s32 cellWidth, s32 cellHeight) {
    m_originX = originX;
    m_originY = originY;
    m_columns = columns;
    m_cellWidth = cellWidth;
    m_cellHeight = cellHeight;
    m_row = m_column = m_savedRow = m_savedColumn = 0;
}

void CDebugTextWriter::InitWithFont(CGraphicsDevice* device, s32 originX, s32 originY, s32 columns, s32 atlasWidth,
                                    s32 atlasHeight, s32 cellWidth, s32 cellHeight, CTextureSet* font,
                                    s32 fontIndex) {
    InitCells(originX, originY, columns, cellWidth, cellHeight);
    m_device = device;
    m_glyphWidth = float(cellWidth) / float(atlasWidth);
    m_glyphHeight = float(cellHeight) / float(atlasHeight);
    m_font = font;
    m_fontIndex = fontIndex;
}

void CDebugTextWriter::InitWithFont16x8(CGraphicsDevice* device, s32 originX, s32 originY, s32 columns,
                                        s32 cellHeight, CTextureSet* font, s32 fontIndex) {
    InitCells(originX, originY, columns, cellHeight / 2, cellHeight);
    m_device = device;
    m_glyphWidth = 0.0625f;
    m_glyphHeight = 0.125f;
    m_font = font;
    m_fontIndex = fontIndex;
}

bool CDebugTextWriter::PushOrigin(s32 x, s32 y) {
    if (m_originPushed)
        return false;
    m_savedOriginX = m_originX;
    m_savedOriginY = m_originY;
    m_savedOriginRow = m_row;
    m_savedOriginColumn = m_column;
    m_originPushed = 1;
    m_row = m_column = 0;
    m_originX = x;
    m_originY = y;
    return true;
}

bool CDebugTextWriter::PopOrigin() {
    if (!m_originPushed)
        return false;
    m_originX = m_savedOriginX;
    m_originY = m_savedOriginY;
    m_row = m_savedOriginRow;
    m_column = m_savedOriginColumn;
    m_originPushed = 0;
    return true;
}

bool CDebugTextWriter::PushCharRange(s8 first, s8 last) {
    if (m_rangePushed)
        return false;
    m_savedFirst = m_first;
    m_savedLast = m_last;
    m_first = first;
    m_last = last;
    m_rangePushed = 1;
    return true;
}

bool CDebugTextWriter::PopCharRange() {
    if (!m_rangePushed)
        return false;
    m_first = m_savedFirst;
    m_last = m_savedLast;
    m_rangePushed = 0;
    return true;
}

void CDebugTextWriter::BindFont() {
    if (!m_font || !m_device)
        return;
    if (const S_TEXTURE* entry = m_font->Entry(m_fontIndex))
        CmdSetTextureAndSampler(m_device, E_STAGE_PIXEL, 0, entry);
}

void CDebugTextWriter::DrawCell(s32 left, s32 top, s32 c, u32 colour) {
    if (!m_device)
        return;
    const s32 destination[4] = {left, top, left + m_cellWidth, top + m_cellHeight};
    const float u = float(c % 16) * m_glyphWidth, v = float(c >> 4) * m_glyphHeight;
    const float texture[4] = {u, v, u + m_glyphWidth, v + m_glyphHeight};
    m_device->StretchRectInt(destination, texture, colour, m_device->m_depth2D);
}

CDebugTextWriter& CDebugTextWriter::PutChar(char ch) {
    if (ch == '\n') {
        m_column = 0;
        ++m_row;
        return *this;
    }
    if (m_column >= m_columns) {
        m_column = 0;
        ++m_row;
    }
    const s8 c = s8(ch);
    if (c >= m_first && c <= m_last)
        DrawCell(m_originX + m_column * m_cellWidth, m_originY + m_row * m_cellHeight, c,
                 c >= 32 && c <= 126 ? m_color : m_otherColor);
    ++m_column;
    return *this;
}

CDebugTextWriter& CDebugTextWriter::Print(const char* text) {
    BindFont();
    for (const char* p = text; p && *p; ++p)
        PutChar(*p);
    return *this;
}

CDebugTextWriter& CDebugTextWriter::Printf(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return *this;
    return Print(buffer);
}

CDebugTextWriter& CDebugTextWriter::PrintLine(const char* text) {
    Print(text);
    m_column = 0;
    ++m_row;
    return *this;
}

void CDebugTextWriter::DrawBlockAt(s32 x, s32 y) {
    BindFont();
    DrawCell(x, y, 127, m_color);
}

} // namespace qhgl
