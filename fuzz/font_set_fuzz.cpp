// Fuzz target: font-set files read, then every font's glyphs looked up and measured over a run of code
// units spread over the whole map; nothing may read past the bytes.
#include <cstdint>

#include "engine/layout/font_set.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qhgl::scl;
    EFontSetRefusal reason = EFontSetRefusal::kNone;
    CFontSet* set = CFontSet::Load(data, size, &reason);
    if (!set) {
        return 0;
    }
    char16_t run[65];
    for (int i = 0; i < 64; ++i) {
        run[i] = static_cast<char16_t>(1 + i * 1021);
    }
    run[64] = 0;
    const qhgl::u32 fonts = set->GetFontCount() < 8 ? set->GetFontCount() : 8;
    for (qhgl::u32 font = 0; font < fonts; ++font) {
        S_FONT_GLYPH glyph{};
        for (const char16_t ch : run) {
            (void)set->FindGlyph(font, ch, &glyph);
        }
        (void)MeasureTextBlock(run, *set, font, 1.0f, 1.0f, 1, 0);
        (void)GetCharExtent(*set, font, kFontReferenceChar, 1.0f, 0);
    }
    (void)IsGlyphKind2(*set);
    set->Release();
    return 0;
}
