// On-screen debug text: a fixed-pitch cursor over a grid of cells, one textured rectangle per character
// from a 16 x 8 glyph atlas, recorded through the device's 2D drawing.
#pragma once

#include "engine/core/types.h"

namespace qhgl {

class CGraphicsDevice;
class CTextureSet;

// Typed input for the line editor: bit 5 of the flags selects overwrite mode; each event is a character
// or, with bit 15 of its code set, an editing key (the low byte a keyboard usage code).
struct S_DEBUG_INPUT_EVENT {
    u16 code;
    char character;
};
struct S_DEBUG_INPUT_STATE {
    u32 flags;
    u32 eventCount;
    const S_DEBUG_INPUT_EVENT* events;
};

class CDebugTextWriter {
public:
    using LineCallback = void (*)(const char* line, s32 length, void* userData);
    struct EditState {
        u8 lineMode;
        void* userData;
        LineCallback callback;
        char* buffer;
        s32 capacity;
        s32 cursor;
        s32 length;
    };

    CDebugTextWriter() = default;

    void Init(s32 originX, s32 originY, s32 columns, s32 cellHeight);
    void InitCells(s32 originX, s32 originY, s32 columns, s32 cellWidth, s32 cellHeight);
    void InitWithFont(CGraphicsDevice* device, s32 originX, s32 originY, s32 columns, s32 atlasWidth,
                      s32 atlasHeight, s32 cellWidth, s32 cellHeight, CTextureSet* font, s32 fontIndex);
    void InitWithFont16x8(CGraphicsDevice* device, s32 originX, s32 originY, s32 columns, s32 cellHeight,
                          CTextureSet* font, s32 fontIndex);

    CDebugTextWriter& SetColor(u32 colour) {
        m_color = colour;
        return *this;
    }
    void SetColors(u32 colour, u32 otherColour) {
        m_color = colour;
        m_otherColor = otherColour;
    }
    void Home() { m_row = m_column = 0; }
    void SaveCursor() {
        m_savedRow = m_row;
        m_savedColumn = m_column;
    }
    void RestoreCursor() {
        m_row = m_savedRow;
        m_column = m_savedColumn;
    }
    // One level each: a second push before the pop fails and keeps the first saved values.
    bool PushOrigin(s32 x, s32 y);
    bool PopOrigin();
    bool PushCharRange(s8 first, s8 last);
    bool PopCharRange();

    CDebugTextWriter& PutChar(char c);
    CDebugTextWriter& Print(const char* text);
    // printf rules into a 1024-byte buffer; longer texts are cut to 1023 characters.
    CDebugTextWriter& Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    CDebugTextWriter& PrintLine(const char* text);
    // The solid glyph (character 127) as one cell at a pixel position, in the text colour.
    void DrawBlockAt(s32 x, s32 y);

    // Line editor over the caller's buffer (not owned).
    void SetEditBuffer(char* buffer, s32 capacity, s32 cursor, s32 length);
    void SetLineMode(u8 mode, void* userData, LineCallback callback) {
        m_lineMode = mode;
        m_lineUserData = userData;
        m_lineCallback = callback;
    }
    void GetEditText(const char** text, s32* length) const {
        if (text)
            *text = m_editBuffer;
        if (length)
            *length = m_editLength;
    }
    void GetEditState(EditState* out) const;
    void SetEditState(const EditState& state);
    void ProcessEditInput(const S_DEBUG_INPUT_STATE* input);
    // The edited text with a blinking cursor: a block (overwrite mode) or a bar (insert mode).
    void DrawEditLine();
    void SetOverwrite(bool overwrite) { m_overwrite = overwrite ? 1 : 0; }
    s32 EditCursor() const { return m_editCursor; }

    s32 Row() const { return m_row; }
    s32 Column() const { return m_column; }

private:
    void BindFont();
    void DrawCell(s32 left, s32 top, s32 c, u32 colour);

    s32 m_row = 0, m_column = 0;
    s32 m_columns = 0;
    s32 m_originX = 0, m_originY = 0;
    s32 m_cellWidth = 0, m_cellHeight = 0;
    float m_glyphWidth = 0.0f, m_glyphHeight = 0.0f;
    s32 m_savedRow = 0, m_savedColumn = 0;
    u32 m_color = 0xFFFFFFFFu, m_otherColor = 0xFFFFFFFFu;
    CTextureSet* m_font = nullptr;
    s32 m_fontIndex = 0;
    CGraphicsDevice* m_device = nullptr;
    s32 m_savedOriginX = 0, m_savedOriginY = 0, m_savedOriginRow = 0, m_savedOriginColumn = 0;
    u8 m_originPushed = 0, m_rangePushed = 0;
    s8 m_savedFirst = 32, m_savedLast = 127;
    char* m_editBuffer = nullptr;
    s32 m_editCapacity = 0, m_editCursor = 0, m_editLength = 0;
    void* m_lineUserData = nullptr;
    LineCallback m_lineCallback = nullptr;
    u8 m_overwrite = 0, m_lineMode = 0;
    s8 m_first = 32, m_last = 127;
};

} // namespace qhgl
