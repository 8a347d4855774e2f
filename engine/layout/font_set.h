// Font sets: the glyph tables of the layout fonts (a UTF-16 to glyph map and 12-byte glyph records per
// font), read from a font-set file with every offset checked against the bytes present, and the glyph
// metrics text layout measures with.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/resource.h"
#include "engine/core/types.h"

namespace qhgl::scl {

// One glyph record of a font, as stored.
struct S_FONT_GLYPH {
    u8 cellWidth;
    u8 cellHeight;
    u8 reserved2;
    s8 baseline;
    s8 advance;
    u8 reserved5[3];
    u32 kindWord; // top four bits: the glyph kind; the rest is the renderer's
};
static_assert(sizeof(S_FONT_GLYPH) == 12);

inline constexpr size_t kFontSetHeaderSize = 32;
inline constexpr size_t kFontSetCountOffset = 28;
inline constexpr size_t kFontGlyphMapSize = 65536 * 2;
// The glyph the em box and the line height are taken from.
inline constexpr char16_t kFontReferenceChar = u'\u3042';

enum class EFontSetRefusal : u8 {
    kNone,
    kTooShort,          // shorter than the header
    kNoFonts,           // font count 0
    kOffsetTableCut,    // the offset table ends past the data
    kFontMapCut,        // a font's glyph map ends past the data
    kFontMapMisaligned, // a font offset that is not a multiple of 2
};
const char* GetFontSetRefusalText(EFontSetRefusal reason);

class CFontSet : public CResource {
public:
    // The set with one reference, or null with the reason set (and one log line). The bytes are copied.
    static CFontSet* Load(const u8* data, size_t size, EFontSetRefusal* reason);
    void DeleteThis() override { delete this; }

    u32 GetFontCount() const { return static_cast<u32>(m_fontOffsets.size()); }
    // Copies the glyph of a code unit in a font; false for a font past the count or a glyph index whose
    // record lies past the end of the data. (Records need not be aligned in the file, so they are copied.)
    bool FindGlyph(u32 font, char16_t ch, S_FONT_GLYPH* glyph) const;

private:
    CFontSet() = default;
    std::vector<u8> m_bytes;
    std::vector<u32> m_fontOffsets;
};

// Glyph metrics; "round" is half away from zero.
// Sum over the zero-terminated run of floor(advance x size / s) with s = scale when useScale is set, else
// 1; the sum times s rounded, plus spacing x (characters - 1). -1 when a font index is not below the
// font count. fontIndexes has one entry per character (null: font 0 for all).
s32 MeasureGlyphRun(const char16_t* chars, const u8* fontIndexes, const CFontSet& fontSet, float size,
                    s32 spacing, float scale, bool useScale);
// The reference glyph's cell scaled (0, 0 without it).
void GetEmBox(const CFontSet& fontSet, u32 font, float sizeX, float sizeY, float* width, float* height);
// The reference glyph's cell height x size + add, truncated.
s32 GetLineHeight(const CFontSet& fontSet, u32 font, float size, s32 add);
// h = cell height, plus (cell height - baseline) when that is positive; round(h x size + add).
s32 GetCharExtent(const CFontSet& fontSet, u32 font, char16_t ch, float size, s32 add);
// 1 plus one per CR, LF or CR+LF.
s32 CountTextLines(const char16_t* text);
// The width of line `line` (negative: the whole text as one run): (characters - 1) x spacing plus the run
// width; 0 for an empty or missing line.
s32 MeasureTextLine(const char16_t* text, const CFontSet& fontSet, u32 font, float size, s32 spacing,
                    s32 line);
struct STextBlockSize {
    s32 width = 0;
    s32 height = 0;
};
// The widest line, and the line height times the line count.
STextBlockSize MeasureTextBlock(const char16_t* text, const CFontSet& fontSet, u32 font, float sizeX,
                                float sizeY, s32 spacing, s32 lineSpacing);

// The parameters of an outline or shadow the offsets are taken from.
struct STextEffectParams {
    float thickness = 0.0f;
    float shadowX = 0.0f;
    float shadowY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};
// Direction 0 to 7; others give (0, 0).
void GetOutlineOffset(s32* outX, s32* outY, s32 direction, const STextEffectParams& effect);
void GetShadowOffset(s32* outX, s32* outY, const STextEffectParams& effect);
// True when font 0's glyph of '!' is of kind 2.
bool IsGlyphKind2(const CFontSet& fontSet);

} // namespace qhgl::scl
