// Font sets written by the test writer, their refusals, and the glyph metrics.
#include "engine/layout/font_set.h"

#include <gtest/gtest.h>

#include <cstring>

#include "testing/layout/font_set_writer.h"

namespace qhgl::scl {
namespace {

using testing::MakeGlyph;
using testing::SFontSpec;

struct SLoadedSet {
    CFontSet* set = nullptr;
    EFontSetRefusal reason = EFontSetRefusal::kNone;
    explicit SLoadedSet(const std::vector<u8>& bytes) {
        set = CFontSet::Load(bytes.data(), bytes.size(), &reason);
    }
    ~SLoadedSet() {
        if (set) {
            set->Release();
        }
    }
};

// Two fonts: font 0 with 20-pixel cells (advance 10, 'W' 15), font 1 with 30-pixel cells (advance 30).
std::vector<u8> WriteTwoFonts() {
    SFontSpec small;
    small.fallback = MakeGlyph(20, 16, 10);
    small.glyphs[kFontReferenceChar] = MakeGlyph(20, 16, 20);
    small.glyphs[u'W'] = MakeGlyph(20, 16, 15);
    small.glyphs[u'g'] = MakeGlyph(20, 12, 10);
    SFontSpec large;
    large.fallback = MakeGlyph(30, 24, 30);
    large.glyphs[kFontReferenceChar] = MakeGlyph(30, 24, 30);
    return testing::WriteFontSet({small, large});
}

TEST(FontSet, ReadsEveryFontAndItsGlyphs) {
    SLoadedSet loaded(WriteTwoFonts());
    ASSERT_NE(loaded.set, nullptr) << GetFontSetRefusalText(loaded.reason);
    const CFontSet& set = *loaded.set;
    EXPECT_EQ(set.GetFontCount(), 2u);
    S_FONT_GLYPH glyph{};
    ASSERT_TRUE(set.FindGlyph(0, u'W', &glyph));
    EXPECT_EQ(glyph.advance, 15);
    ASSERT_TRUE(set.FindGlyph(0, u'x', &glyph)); // unmapped: record 0
    EXPECT_EQ(glyph.advance, 10);
    ASSERT_TRUE(set.FindGlyph(1, u'x', &glyph));
    EXPECT_EQ(glyph.cellHeight, 30);
    EXPECT_FALSE(set.FindGlyph(2, u'x', &glyph));
}

TEST(FontSet, RefusesCutAndDamagedFiles) {
    const std::vector<u8> good = WriteTwoFonts();
    const auto withU32 = [&](size_t at, u32 value) {
        std::vector<u8> bytes = good;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    const struct {
        const char* what;
        std::vector<u8> bytes;
        EFontSetRefusal reason;
    } cases[] = {
        {"empty", {}, EFontSetRefusal::kTooShort},
        {"header cut", std::vector<u8>(good.begin(), good.begin() + 31), EFontSetRefusal::kTooShort},
        {"no fonts", withU32(kFontSetCountOffset, 0), EFontSetRefusal::kNoFonts},
        {"count past the data", withU32(kFontSetCountOffset, 0x40000000u), EFontSetRefusal::kOffsetTableCut},
        {"offset past the data", withU32(kFontSetHeaderSize + 4, 0xFFFFFFF0u), EFontSetRefusal::kFontMapCut},
        {"map cut", std::vector<u8>(good.begin(), good.begin() + 40 + kFontGlyphMapSize),
         EFontSetRefusal::kFontMapCut},
        {"odd offset", withU32(kFontSetHeaderSize, 41), EFontSetRefusal::kFontMapMisaligned},
    };
    for (const auto& c : cases) {
        SLoadedSet loaded(c.bytes);
        EXPECT_EQ(loaded.set, nullptr) << c.what;
        EXPECT_EQ(loaded.reason, c.reason) << c.what;
    }

    // A glyph index whose record lies past the data reads as no glyph, never past the bytes.
    std::vector<u8> cut = good;
    const u16 far = 0xFFFF;
    u32 secondFont;
    std::memcpy(&secondFont, good.data() + kFontSetHeaderSize + 4, 4);
    std::memcpy(cut.data() + secondFont + 2 * u'x', &far, 2);
    SLoadedSet loaded(cut);
    ASSERT_NE(loaded.set, nullptr);
    S_FONT_GLYPH glyph{};
    EXPECT_FALSE(loaded.set->FindGlyph(1, u'x', &glyph));
    const char16_t run[] = u"xx";
    const u8 fonts[] = {1, 1};
    EXPECT_EQ(MeasureGlyphRun(run, fonts, *loaded.set, 1.0f, 0, 1.0f, false), 0);
}

TEST(FontSet, GlyphMetrics) {
    SLoadedSet loaded(WriteTwoFonts());
    ASSERT_NE(loaded.set, nullptr);
    const CFontSet& set = *loaded.set;

    const char16_t run[] = u"WaW";
    const u8 mixed[] = {0, 1, 0};
    const u8 past[] = {0, 2, 0};
    EXPECT_EQ(MeasureGlyphRun(run, nullptr, set, 1.0f, 0, 1.0f, false), 40);
    EXPECT_EQ(MeasureGlyphRun(run, nullptr, set, 1.0f, 3, 1.0f, false), 46);
    EXPECT_EQ(MeasureGlyphRun(run, mixed, set, 1.0f, 0, 1.0f, false), 60);
    EXPECT_EQ(MeasureGlyphRun(run, past, set, 1.0f, 0, 1.0f, false), -1);
    // Each advance floor(15 x 0.5 / 2) = 3 (and 2 for the 10), summed 8, times 2 = 16.
    EXPECT_EQ(MeasureGlyphRun(run, nullptr, set, 0.5f, 0, 2.0f, true), 16);
    EXPECT_EQ(MeasureGlyphRun(u"", nullptr, set, 1.0f, 5, 1.0f, false), 0);

    float width = 0.0f, height = 0.0f;
    GetEmBox(set, 1, 0.5f, 2.0f, &width, &height);
    EXPECT_EQ(width, 15.0f);
    EXPECT_EQ(height, 60.0f);
    EXPECT_EQ(GetLineHeight(set, 0, 1.5f, 2), 32);
    EXPECT_EQ(GetCharExtent(set, 0, u'g', 1.0f, 0), 28); // 20 + (20 - 12)
    EXPECT_EQ(GetCharExtent(set, 0, u'W', 0.5f, 1), 13); // (20 + 4) x 0.5 + 1

    EXPECT_EQ(CountTextLines(u"a\r\nb\nc\rd"), 4);
    EXPECT_EQ(CountTextLines(u""), 1);
    const char16_t* text = u"WW\r\nWWW\n\nW";
    EXPECT_EQ(MeasureTextLine(text, set, 0, 1.0f, 2, 0), 32);
    EXPECT_EQ(MeasureTextLine(text, set, 0, 1.0f, 2, 1), 49);
    EXPECT_EQ(MeasureTextLine(text, set, 0, 1.0f, 2, 2), 0);
    EXPECT_EQ(MeasureTextLine(text, set, 0, 1.0f, 2, 9), 0);
    EXPECT_EQ(MeasureTextLine(text, set, 0, 1.0f, 0, -1), 15 * 6 + 10 * 4); // line ends count as glyphs
    const STextBlockSize block = MeasureTextBlock(text, set, 0, 1.0f, 1.0f, 2, 4);
    EXPECT_EQ(block.width, 49);
    EXPECT_EQ(block.height, 24 * 4);
}

TEST(FontSet, OutlineAndShadowOffsetsAndGlyphKind) {
    STextEffectParams effect;
    effect.thickness = 2.0f;
    effect.scaleX = 1.5f;
    effect.shadowX = 3.0f;
    effect.shadowY = 2.0f;
    const struct {
        s32 direction, x, y;
    } cases[] = {{0, -3, 0},  {1, 3, 0}, {2, 0, 2},  {3, 0, -2}, {4, -2, 1},
                 {5, -2, -1}, {6, 2, 1}, {7, 2, -1}, {8, 0, 0}};
    for (const auto& c : cases) {
        s32 x = 99, y = 99;
        GetOutlineOffset(&x, &y, c.direction, effect);
        EXPECT_EQ(x, c.x) << c.direction;
        EXPECT_EQ(y, c.y) << c.direction;
    }
    s32 x = 0, y = 0;
    GetShadowOffset(&x, &y, effect);
    EXPECT_EQ(x, 5); // 4.5 rounds away from zero
    EXPECT_EQ(y, -2);

    SLoadedSet sample(testing::WriteSampleFontSet());
    ASSERT_NE(sample.set, nullptr);
    EXPECT_TRUE(IsGlyphKind2(*sample.set));
    SLoadedSet plain(WriteTwoFonts());
    EXPECT_FALSE(IsGlyphKind2(*plain.set));
}

} // namespace
} // namespace qhgl::scl
