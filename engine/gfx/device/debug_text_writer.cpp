// The debug text writer's cursor, cells and font binding.
#include "engine/gfx/device/debug_text_writer.h"

#include <atomic>

#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture_set.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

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

void CDebugTextWriter::InitWithFont(CGraphicsDevice* device, s32 originX, s32 originY, s32 columns,
                                    s32 atlasWidth, s32 atlasHeight, s32 cellWidth, s32 cellHeight,
                                    CTextureSet* font, s32 fontIndex) {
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

// ---------------------------------------------------------------- line editor

namespace {

// The cursor blink, shared by every writer; a lost update only skips a blink step.
std::atomic<u8> g_cursorBlink{0};

} // namespace

void CDebugTextWriter::DrawEditLine() {
    BindFont();
    const s32 cursor = m_editBuffer ? m_editCursor : 0;
    const s32 length = m_editBuffer ? m_editLength : 0;
    for (s32 i = 0; i < cursor; ++i)
        PutChar(m_editBuffer[i]);
    // The cell the character under the cursor goes to.
    const bool wrap = m_column >= m_columns;
    const s32 left = wrap ? m_originX : m_originX + m_column * m_cellWidth;
    const s32 top = m_originY + (wrap ? m_row + 1 : m_row) * m_cellHeight;
    // A refresh rate below 1 blinks as at 1.
    const u8 refresh = u8(s32(m_device ? m_device->m_refreshRate : 60.0f));
    const u8 step = u8(188 / (refresh ? refresh : 1));
    const u8 counter = u8(g_cursorBlink.load(std::memory_order_relaxed) + step);
    g_cursorBlink.store(u8(counter + 1), std::memory_order_relaxed);
    const bool visible = counter <= 100;
    const u32 cursorColour = (m_color & 0x00FFFFFFu) | u32(visible ? counter + 1 : 255) << 24;
    const u32 textColour = m_color;
    if (m_overwrite) {
        if (m_device) {
            const s32 format = m_device->m_pixelFormat2D;
            CPixelShaderProgram* custom = m_device->m_customPixelShader2D;
            m_device->Set2DVertexFormat(0, nullptr);
            m_color = cursorColour;
            DrawBlockAt(left, top);
            m_color = textColour;
            m_device->Set2DVertexFormat(format, custom);
        }
        if (cursor < length) {
            if (!visible)
                m_color = textColour ^ 0x00FFFFFFu;
            PutChar(m_editBuffer[cursor]);
            m_color = textColour;
        }
    } else {
        if (m_device)
            CmdDrawLine2D(m_device, float(left), float(top), float(left), float(top + m_cellHeight),
                          cursorColour, m_device->m_depth2D);
        if (cursor < length)
            PutChar(m_editBuffer[cursor]);
    }
    for (s32 i = cursor + 1; i < length; ++i)
        PutChar(m_editBuffer[i]);
}

void CDebugTextWriter::SetEditBuffer(char* buffer, s32 capacity, s32 cursor, s32 length) {
    m_editBuffer = buffer;
    m_editCapacity = std::max(capacity, 0);
    m_editLength = std::clamp(length, 0, m_editCapacity);
    m_editCursor = std::clamp(cursor, 0, m_editLength);
}

void CDebugTextWriter::GetEditState(EditState* out) const {
    if (out)
        *out = {m_lineMode,     m_lineUserData, m_lineCallback, m_editBuffer,
                m_editCapacity, m_editCursor,   m_editLength};
}

void CDebugTextWriter::SetEditState(const EditState& state) {
    SetLineMode(state.lineMode, state.userData, state.callback);
    SetEditBuffer(state.buffer, state.capacity, state.cursor, state.length);
}

void CDebugTextWriter::ProcessEditInput(const S_DEBUG_INPUT_STATE* input) {
    if (!m_editBuffer || !input || (input->eventCount && !input->events))
        return;
    m_overwrite = (input->flags >> 5) & 1;
    const bool append = !m_overwrite || m_editCursor == m_editLength;
    std::vector<char> pending;
    u32 i = 0;
    while (i < input->eventCount) {
        const s32 room = m_editCapacity - m_editLength;
        const s32 startLength = m_editLength;
        s32 d = 0, overwritten = 0;
        bool newline = false;
        pending.clear();
        while (i < input->eventCount && !newline) {
            const S_DEBUG_INPUT_EVENT& e = input->events[i++];
            if (e.code & 0x8000) {
                switch (e.code & 0xFF) {
                case 0x50: // left arrow
                    m_editCursor = std::max(m_editCursor - 1, 0);
                    break;
                case 0x4F: // right arrow
                    m_editCursor = std::min(m_editCursor + 1, startLength);
                    break;
                case 0x4C: // delete forward
                    if (m_editCursor < startLength) {
                        ++m_editCursor;
                        --d;
                    }
                    break;
                default:
                    break;
                }
                continue;
            }
            const char c = e.character;
            if (c >= 32 && c <= 126) {
                if (d < room) {
                    pending.push_back(c);
                    if (append)
                        ++d;
                    else
                        ++overwritten;
                }
            } else if (c == '\n') {
                if (d < room) {
                    pending.push_back(c);
                    ++d;
                    newline = true;
                }
            } else if (c == 8) {
                if (!pending.empty())
                    pending.pop_back();
                --d;
            }
        }
        // Apply the batch. Overwritten characters never reach past the buffer: what would is dropped.
        d = std::max(d, -m_editCursor);
        if (m_editCursor < m_editLength && d != 0)
            std::memmove(m_editBuffer + m_editCursor + d, m_editBuffer + m_editCursor,
                         size_t(m_editLength - m_editCursor));
        const s32 written = std::min(s32(pending.size()), m_editCapacity - m_editCursor);
        if (written > 0)
            std::memcpy(m_editBuffer + m_editCursor, pending.data(), size_t(written));
        m_editLength = std::min(std::max(m_editLength + d, m_editCursor + written), m_editCapacity);
        if (!append)
            m_editCursor += overwritten;
        m_editCursor = std::clamp(m_editCursor + d, 0, m_editLength);
        if (m_lineMode == 1 && m_lineCallback && newline) {
            // The line the newline ends: from just after the previous newline (or the start).
            const s32 end = m_editCursor - 1;
            s32 start = end;
            while (start > 0 && m_editBuffer[start - 1] != '\n')
                --start;
            m_lineCallback(m_editBuffer + start, end - start, m_lineUserData);
        }
    }
}

} // namespace qhgl
