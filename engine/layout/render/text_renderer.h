// The text renderer: replays a text command list with a style and a font into the current render target
// in passes (layout, shadow, edge, main), collecting background rectangles and inline-picture placements
// and drawing glyph quads through the glyph writer.
#pragma once

#include <vector>

#include "engine/core/allocator.h"
#include "engine/core/resource.h"
#include "engine/layout/text_command.h"

namespace qhgl {
class CRenderContext;
class CRenderTarget;
} // namespace qhgl

namespace qhgl::scl {

class CFont;
class CGlyphWriter;

// What the renderer reads of a text style.
struct S_TEXT_STYLE {
    u32 mainColours[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    float fontWidth = 1.0f;
    float fontHeight = 1.0f;
    s16 alternateFont = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    s16 letterSpacing = 0;
    s16 lineSpacing = 0;
    u8 fontIndex = 0;
    u8 secondaryIndex = 0;
    u8 basePosition = 0; // high nibble 0 left, 1 centre, 2 right; low nibble 0 top, 1 centre, 2 bottom
    u8 shadowSwitch = 0;
    float shadowFactorX = 0.0f;
    float shadowFactorY = 0.0f;
    u32 shadowColours[4] = {};
    u8 edgeSwitch = 0;
    float edgeWidth = 0.0f;
    u32 edgeColour = 0;
    u8 options[4] = {};
};

struct S_TEXT_COMMAND_LIST {
    const STextCommand* commands = nullptr;
    u32 count = 0;
    u64 dataBase = 0; // what op 13 offsets are added to
    u32 extra = 0;
};

struct S_TEXT_RECT {
    s32 x0, y0, x1, y1;
    u32 colour;
};
static_assert(sizeof(S_TEXT_RECT) == 20);

// Handed to an inline picture's callback.
struct S_TEXT_PICTURE_PARAMS {
    u8 firstByte; // always 1
    u32 value;
    float alphaScale;
    u8 secondByte;
    u8 options[4];
    float pictureFloat;
};

struct S_TEXT_PICTURE {
    u64 callback;
    u64 userData;
    float x;
    float y;
    s32 clip[4];
    S_TEXT_PICTURE_PARAMS params;
};

// The drawing function an inline-picture command names.
using TextPictureCallback = void (*)(qhgl::CRenderContext* device, u64 userData, float x, float y,
                                     const s32 clip[4], const S_TEXT_PICTURE_PARAMS* params);

// Pass bits.
inline constexpr u32 kTextPassShadow = 1;
inline constexpr u32 kTextPassEdge = 2;
inline constexpr u32 kTextPassMain = 4;

class CTextRenderer : public CResource {
public:
    // Cleared and constructed in the allocator's memory, holding one reference on the writer; null
    // without an allocator or when it fails.
    static CTextRenderer* Create(qhgl::CRenderContext* device, CGlyphWriter* writer,
                                 IMemoryAllocator* allocator);
    ~CTextRenderer() override;
    void DeleteThis() override;

    // Binds a font for glyph caching: only when none is bound and a writer exists.
    bool SetFont(CFont* font);
    void ReleaseFont();
    bool IsFontBound() const { return m_fontBound; }
    // Caches every glyph of the list in the bound font; false as soon as the cache is full or a glyph
    // cannot be cached.
    bool CacheGlyphs(const S_TEXT_STYLE& style, const STextCommand* commands, u32 count);

    bool DrawText(u32 passes, CFont* font, const S_TEXT_STYLE& style, const S_TEXT_COMMAND_LIST& list,
                  const s32 size[2], s32 x, s32 y, float scaleX, float scaleY, u32 pictureValue,
                  float alphaScale, u8 secondPictureByte, float pictureFloat);
    bool DrawTextToTarget(u32 passes, CFont* font, CRenderTarget* target, bool clearAll, s32 x, s32 y,
                          const S_TEXT_STYLE& style, const S_TEXT_COMMAND_LIST& list, u32 suppressRectangles,
                          bool additive, bool clear, u32 clearColour);
    bool DrawTextInRect(u32 passes, CFont* font, const s32 size[2], s32 x, s32 y, s32 originX, s32 originY,
                        const S_TEXT_STYLE& style, const S_TEXT_COMMAND_LIST& list, u32 suppressRectangles);

    void SetWriterOption(u8 option) { m_writerOption = option; }
    // Begins and ends the glyph writer once with the font.
    void ResetWriter(CFont* font);

    // The pen after the last command of the last main pass.
    float GetLastPenX() const { return m_lastPen[0]; }
    float GetLastPenY() const { return m_lastPen[1]; }
    // What the last run collected.
    const std::vector<S_TEXT_RECT>& GetRectangles() const { return m_rectangles; }
    const std::vector<S_TEXT_PICTURE>& GetPictures() const { return m_pictures; }
    bool IsTargetActive() const { return m_targetActive; }

private:
    CTextRenderer(qhgl::CRenderContext* device, CGlyphWriter* writer, IMemoryAllocator* allocator);

    enum EMode : u32 { kLayout = 0, kShadow = 1, kEdge = 2, kMain = 4 };
    struct SPen {
        s32 x = 0;
        s32 y = 0;
    };

    bool Run(u32 mode);
    void Execute(const STextCommand& command, u32 mode);
    void ChangeFontIndex(u32 index);
    void RecomputeLineHeight();
    u32 ScaleAlpha(u32 colour) const;
    void SetWriterColours(const u32 colours[4]);
    bool Pass(u32 mode, bool drawRectangles, bool offsetForm, bool additive);
    bool RunPasses(u32 passes, bool offsetForm, bool additive, bool drawRectangles);
    void ApplyGlyphStates(bool keep, bool additive);
    void DrawRectangles(bool additive, s32 offsetX, s32 offsetY);
    void DrawGlyphs(s32 x, s32 y, u32 anchor);

    IMemoryAllocator* m_allocator;
    qhgl::CRenderContext* m_device;
    CFont* m_font = nullptr;
    CGlyphWriter* m_writer = nullptr;
    bool m_fontBound = false;
    bool m_targetActive = false;
    u8 m_writerOption = 0;
    std::vector<SPen> m_positionStack;
    std::vector<S_TEXT_PICTURE> m_pictures;
    std::vector<S_TEXT_RECT> m_rectangles;

    // Run state.
    CFont* m_runFont = nullptr;
    const S_TEXT_STYLE* m_style = nullptr;
    const STextCommand* m_commands = nullptr;
    u32 m_commandCount = 0;
    u64 m_dataBase = 0;
    s32 m_writerClip[4] = {};
    s32 m_runClip[4] = {};
    float m_referenceCell[2] = {};
    s32 m_drawX = 0;
    s32 m_drawY = 0;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    s32 m_originX = 0;
    s32 m_originY = 0;
    u8 m_pictureFirstByte = 1;
    u32 m_pictureValue = 0;
    u8 m_pictureSecondByte = 0;
    float m_pictureFloat = 0.0f;
    float m_alphaScale = 1.0f;

    // Per-run replay state.
    s32 m_penX = 0;
    s32 m_penY = 0;
    s32 m_lineStartX = 0;
    u32 m_lineGlyphs = 0;
    s32 m_lineHeight = 0;
    u32 m_currentFont = 0;
    float m_size[2] = {1.0f, 1.0f};
    float m_rubyScale[2] = {1.0f, 1.0f};
    u32 m_alternateFont = 0;
    bool m_scaledOn = false;
    bool m_edgeVisible = true;
    bool m_shadowVisible = true;
    u32 m_colours[4] = {};
    u64 m_pictureUserData = 0;

    float m_lastPen[2] = {};
    float m_savedLineStart = 0.0f;
};

// The manager's factory form: the renderer from the glyph writer, with the writer option set to the
// font style switch.
CTextRenderer* CreateTextRenderer(qhgl::CRenderContext* device, CGlyphWriter* writer,
                                  IMemoryAllocator* allocator, u8 styleSwitch);

} // namespace qhgl::scl
