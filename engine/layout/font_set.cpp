// Font-set reading and the glyph metrics.
#include "engine/layout/font_set.h"

#include <cmath>
#include <cstring>

#include "engine/core/debug_log.h"

namespace qhgl::scl {

namespace {

u32 ReadU32(const u8* p) {
    u32 value;
    std::memcpy(&value, p, 4);
    return value;
}

s32 RoundAway(double value) {
    return static_cast<s32>(value < 0.0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5));
}

bool IsLineEnd(char16_t c) {
    return c == u'\r' || c == u'\n';
}

// Steps past one line end (CR, LF or CR+LF) at text[i]; returns the index after it.
size_t SkipLineEnd(const char16_t* text, size_t i) {
    if (text[i] == u'\r' && text[i + 1] == u'\n') {
        return i + 2;
    }
    return i + 1;
}

} // namespace

const char* GetFontSetRefusalText(EFontSetRefusal reason) {
    switch (reason) {
    case EFontSetRefusal::kNone:
        return "none";
    case EFontSetRefusal::kTooShort:
        return "shorter than the header";
    case EFontSetRefusal::kNoFonts:
        return "no fonts";
    case EFontSetRefusal::kOffsetTableCut:
        return "font offset table cut";
    case EFontSetRefusal::kFontMapCut:
        return "font glyph map cut";
    case EFontSetRefusal::kFontMapMisaligned:
        return "font offset misaligned";
    }
    return "unknown";
}

CFontSet* CFontSet::Load(const u8* data, size_t size, EFontSetRefusal* reason) {
    EFontSetRefusal refusal = EFontSetRefusal::kNone;
    u32 count = 0;
    if (!data || size < kFontSetHeaderSize) {
        refusal = EFontSetRefusal::kTooShort;
    } else if ((count = ReadU32(data + kFontSetCountOffset)) == 0) {
        refusal = EFontSetRefusal::kNoFonts;
    } else if (static_cast<u64>(count) * 4 > size - kFontSetHeaderSize) {
        refusal = EFontSetRefusal::kOffsetTableCut;
    } else {
        for (u32 i = 0; i < count && refusal == EFontSetRefusal::kNone; ++i) {
            const u32 offset = ReadU32(data + kFontSetHeaderSize + 4u * i);
            if (offset % 2 != 0) {
                refusal = EFontSetRefusal::kFontMapMisaligned;
            } else if (offset > size || size - offset < kFontGlyphMapSize) {
                refusal = EFontSetRefusal::kFontMapCut;
            }
        }
    }
    if (reason) {
        *reason = refusal;
    }
    if (refusal != EFontSetRefusal::kNone) {
        DebugLog(E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "layout", "font set refused: %s",
                 GetFontSetRefusalText(refusal));
        return nullptr;
    }
    auto* set = new CFontSet();
    set->m_bytes.assign(data, data + size);
    set->m_fontOffsets.resize(count);
    for (u32 i = 0; i < count; ++i) {
        set->m_fontOffsets[i] = ReadU32(data + kFontSetHeaderSize + 4u * i);
    }
    set->SetReferenceCount(1);
    return set;
}

bool CFontSet::FindGlyph(u32 font, char16_t ch, S_FONT_GLYPH* glyph) const {
    if (font >= m_fontOffsets.size()) {
        return false;
    }
    const size_t base = m_fontOffsets[font];
    u16 index;
    std::memcpy(&index, m_bytes.data() + base + 2u * static_cast<size_t>(ch), 2);
    const size_t record = base + kFontGlyphMapSize + static_cast<size_t>(index) * sizeof(S_FONT_GLYPH);
    if (record > m_bytes.size() || m_bytes.size() - record < sizeof(S_FONT_GLYPH)) {
        return false;
    }
    std::memcpy(glyph, m_bytes.data() + record, sizeof(S_FONT_GLYPH));
    return true;
}

s32 MeasureGlyphRun(const char16_t* chars, const u8* fontIndexes, const CFontSet& fontSet, float size,
                    s32 spacing, float scale, bool useScale) {
    if (!chars) {
        return 0;
    }
    const float s = useScale ? scale : 1.0f;
    double sum = 0.0;
    s32 count = 0;
    for (; chars[count] != 0; ++count) {
        const u32 font = fontIndexes ? fontIndexes[count] : 0u;
        if (font >= fontSet.GetFontCount()) {
            return -1;
        }
        S_FONT_GLYPH glyph;
        const float advance =
            fontSet.FindGlyph(font, chars[count], &glyph) ? static_cast<float>(glyph.advance) : 0.0f;
        sum += std::floor(advance * size / s);
    }
    if (count == 0) {
        return 0;
    }
    return RoundAway(sum * s) + spacing * (count - 1);
}

void GetEmBox(const CFontSet& fontSet, u32 font, float sizeX, float sizeY, float* width, float* height) {
    S_FONT_GLYPH glyph;
    const bool found = fontSet.FindGlyph(font, kFontReferenceChar, &glyph);
    *width = found ? glyph.cellWidth * sizeX : 0.0f;
    *height = found ? glyph.cellHeight * sizeY : 0.0f;
}

s32 GetLineHeight(const CFontSet& fontSet, u32 font, float size, s32 add) {
    S_FONT_GLYPH glyph;
    const float height = fontSet.FindGlyph(font, kFontReferenceChar, &glyph) ? glyph.cellHeight * size : 0.0f;
    return static_cast<s32>(height + static_cast<float>(add));
}

s32 GetCharExtent(const CFontSet& fontSet, u32 font, char16_t ch, float size, s32 add) {
    S_FONT_GLYPH glyph;
    if (!fontSet.FindGlyph(font, ch, &glyph)) {
        return add;
    }
    const s32 cell = glyph.cellHeight;
    const s32 below = cell - glyph.baseline;
    const s32 h = cell + (below > 0 ? below : 0);
    return RoundAway(static_cast<double>(h) * size + add);
}

s32 CountTextLines(const char16_t* text) {
    if (!text) {
        return 1;
    }
    s32 lines = 1;
    for (size_t i = 0; text[i] != 0;) {
        if (IsLineEnd(text[i])) {
            ++lines;
            i = SkipLineEnd(text, i);
        } else {
            ++i;
        }
    }
    return lines;
}

s32 MeasureTextLine(const char16_t* text, const CFontSet& fontSet, u32 font, float size, s32 spacing,
                    s32 line) {
    if (!text) {
        return 0;
    }
    // Find the line's characters.
    std::vector<char16_t> run;
    s32 current = 0;
    for (size_t i = 0; text[i] != 0;) {
        if (IsLineEnd(text[i]) && line >= 0) {
            if (current == line) {
                break;
            }
            ++current;
            i = SkipLineEnd(text, i);
            continue;
        }
        if (line < 0 || current == line) {
            run.push_back(text[i]);
        }
        ++i;
    }
    if (run.empty()) {
        return 0;
    }
    run.push_back(0);
    std::vector<u8> fonts(run.size(), static_cast<u8>(font));
    const s32 width = MeasureGlyphRun(run.data(), fonts.data(), fontSet, size, 0, 1.0f, false);
    if (width < 0) {
        return width;
    }
    return static_cast<s32>(run.size() - 2) * spacing + width;
}

STextBlockSize MeasureTextBlock(const char16_t* text, const CFontSet& fontSet, u32 font, float sizeX,
                                float sizeY, s32 spacing, s32 lineSpacing) {
    STextBlockSize block;
    const s32 lines = CountTextLines(text);
    for (s32 line = 0; line < lines; ++line) {
        const s32 width = MeasureTextLine(text, fontSet, font, sizeX, spacing, line);
        if (width > block.width) {
            block.width = width;
        }
    }
    block.height = GetLineHeight(fontSet, font, sizeY, lineSpacing) * lines;
    return block;
}

void GetOutlineOffset(s32* outX, s32* outY, s32 direction, const STextEffectParams& effect) {
    static constexpr s32 kDirections[8][2] = {{-1, 0}, {1, 0},   {0, 1}, {0, -1},
                                              {-1, 1}, {-1, -1}, {1, 1}, {1, -1}};
    if (direction < 0 || direction > 7) {
        *outX = *outY = 0;
        return;
    }
    const double factor = direction < 4 ? 1.0 : 0.7171;
    *outX = RoundAway(kDirections[direction][0] * effect.thickness * factor * effect.scaleX);
    *outY = RoundAway(kDirections[direction][1] * effect.thickness * factor * effect.scaleY);
}

void GetShadowOffset(s32* outX, s32* outY, const STextEffectParams& effect) {
    *outX = RoundAway(static_cast<double>(effect.shadowX) * effect.scaleX);
    *outY = RoundAway(-(static_cast<double>(effect.shadowY) * effect.scaleY));
}

bool IsGlyphKind2(const CFontSet& fontSet) {
    if (fontSet.GetFontCount() == 0) {
        return false;
    }
    S_FONT_GLYPH glyph;
    return fontSet.FindGlyph(0, u'!', &glyph) && (glyph.kindWord >> 28) == 2;
}

} // namespace qhgl::scl
