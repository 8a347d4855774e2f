// Font-set files: header with the font count at byte 28 and the font offsets from byte 32, then per font
// the 65,536-entry glyph map and the glyph records.
#include "testing/layout/font_set_writer.h"

#include <cstring>

namespace qhgl::scl::testing {

namespace {
void PutU32(std::vector<u8>& bytes, size_t at, u32 value) {
    std::memcpy(bytes.data() + at, &value, 4);
}
} // namespace

S_FONT_GLYPH MakeGlyph(u8 cell, s8 baseline, s8 advance, u32 kind) {
    S_FONT_GLYPH glyph{};
    glyph.cellWidth = cell;
    glyph.cellHeight = cell;
    glyph.baseline = baseline;
    glyph.advance = advance;
    glyph.kindWord = kind << 28;
    return glyph;
}

std::vector<u8> WriteFontSet(const std::vector<SFontSpec>& fonts) {
    std::vector<u8> bytes(kFontSetHeaderSize + 4 * fonts.size(), 0);
    PutU32(bytes, kFontSetCountOffset, static_cast<u32>(fonts.size()));
    for (size_t f = 0; f < fonts.size(); ++f) {
        if (bytes.size() % 2) {
            bytes.push_back(0);
        }
        const size_t base = bytes.size();
        PutU32(bytes, kFontSetHeaderSize + 4 * f, static_cast<u32>(base));
        bytes.resize(base + kFontGlyphMapSize + sizeof(S_FONT_GLYPH) * (1 + fonts[f].glyphs.size()), 0);
        u8* records = bytes.data() + base + kFontGlyphMapSize;
        std::memcpy(records, &fonts[f].fallback, sizeof(S_FONT_GLYPH));
        u16 index = 1;
        for (const auto& [ch, glyph] : fonts[f].glyphs) {
            std::memcpy(bytes.data() + base + 2 * static_cast<size_t>(ch), &index, 2);
            std::memcpy(records + sizeof(S_FONT_GLYPH) * index, &glyph, sizeof(S_FONT_GLYPH));
            ++index;
        }
    }
    return bytes;
}

std::vector<u8> WriteSampleFontSet() {
    SFontSpec font;
    font.fallback = MakeGlyph(24, 20, 12);
    font.glyphs[kFontReferenceChar] = MakeGlyph(24, 20, 24);
    for (char16_t ch : {u'\u3001', u'\u3002', u'\u300C', u'\u300D', u'\u30FC', u'\u3063'}) {
        font.glyphs[ch] = MakeGlyph(24, 20, 24);
    }
    font.glyphs[u'!'] = MakeGlyph(24, 20, 8, 2);
    return WriteFontSet({font});
}

} // namespace qhgl::scl::testing
