// Writes font-set files for tests and sample data: per font, the glyphs of chosen code units; every other
// code unit maps to glyph record 0.
#pragma once

#include <map>
#include <vector>

#include "engine/layout/font_set.h"

namespace qhgl::scl::testing {

struct SFontSpec {
    // Glyph record 0 (what unmapped code units use) comes first; then one record per mapped code unit.
    S_FONT_GLYPH fallback{};
    std::map<char16_t, S_FONT_GLYPH> glyphs;
};

std::vector<u8> WriteFontSet(const std::vector<SFontSpec>& fonts);

// A glyph with a square cell, a baseline and an advance.
S_FONT_GLYPH MakeGlyph(u8 cell, s8 baseline, s8 advance, u32 kind = 0);

// One font of 24-pixel cells: advance 24 for U+3042 and the CJK punctuation, 12 for ASCII.
std::vector<u8> WriteSampleFontSet();

} // namespace qhgl::scl::testing
