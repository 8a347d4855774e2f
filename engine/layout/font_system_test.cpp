// The font system: measuring and laying out text under its rules, and fitting text into a box.
#include "engine/layout/font_system.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/layout/font_set.h"
#include "testing/layout/font_set_writer.h"

namespace qhgl::scl {
namespace {

class FontSystem : public ::testing::Test {
protected:
    void SetUp() override {
        testing::SFontSpec font;
        font.fallback = testing::MakeGlyph(20, 20, 10); // 10 wide, no descent below the baseline
        font.glyphs[kFontReferenceChar] = testing::MakeGlyph(20, 20, 20);
        font.glyphs[u'\u3002'] = testing::MakeGlyph(20, 20, 20);
        const std::vector<u8> bytes = testing::WriteFontSet({font});
        EFontSetRefusal reason;
        CFontSet* set = CFontSet::Load(bytes.data(), bytes.size(), &reason);
        ASSERT_NE(set, nullptr);
        m_system.Initialize(set);
        set->Release();
    }
    CFontSystem m_system;
};

TEST_F(FontSystem, NothingBeforeInitialization) {
    CFontSystem fresh;
    STextMeasure measure;
    EXPECT_FALSE(fresh.MeasureString(&measure, u"abc", STextStyle{}, {100, 100}));
}

TEST_F(FontSystem, MeasuresWrappedTextAndLaysOutPenCommandsPerLine) {
    STextMeasure measure;
    STextStyle style;
    style.originX = 5.0f;
    ASSERT_TRUE(m_system.MeasureString(&measure, u"abcdefgh\r\nij", style, {50, 100}));
    EXPECT_EQ(measure.lines, 3);
    EXPECT_EQ(measure.width, 50);
    EXPECT_EQ(measure.height, 60);

    std::vector<STextCommand> sink;
    ASSERT_TRUE(m_system.LayoutString(&sink, u"abcdefgh\nij", style, {50, 100}));
    // Three pen commands and ten characters, no line ends.
    ASSERT_EQ(sink.size(), 13u);
    EXPECT_EQ(sink[0].code, 3);
    float x = 0.0f, y = 0.0f;
    std::memcpy(&x, sink[0].args, 4);
    EXPECT_EQ(x, 5.0f);
    EXPECT_EQ(sink[6].code, 3);
    std::memcpy(&y, sink[6].args + 4, 4);
    EXPECT_EQ(y, 20.0f);
    EXPECT_EQ(m_system.GetLastWrapKind(), E_TEXT_WRAP_OVERFLOW);
    EXPECT_TRUE(m_system.LayoutString(&sink, nullptr, style, {50, 100}));
}

TEST_F(FontSystem, DefaultRulesApplyOnlyToWrappingStyles) {
    m_system.SetCharClassLists(u"\u3002", u"", u"", u"");
    m_system.SetDefaultRules(E_TEXT_BREAK_NO_LINE_START);
    STextStyle style;
    STextMeasure measure;
    ASSERT_TRUE(m_system.MeasureString(&measure, u"abcd\u3002", style, {50, 100}));
    EXPECT_EQ(m_system.GetLastWrapKind(), E_TEXT_WRAP_MOVED_LINE_START);
    style.wrapMode = 2;
    ASSERT_TRUE(m_system.MeasureString(&measure, u"abcd\u3002", style, {50, 100}));
    EXPECT_EQ(measure.lines, 1);
    EXPECT_EQ(measure.width, 60);
}

TEST_F(FontSystem, FitSqueezesOnlyTextWiderThanTheBox) {
    STextStyle style;
    style.wrapMode = 2;
    style.charSpacing = 10;
    STextStyle used;
    std::vector<STextCommand> sink;
    ASSERT_TRUE(m_system.LayoutStringFit(&sink, &used, u"abcd", style, {100, 40}, false));
    EXPECT_EQ(used.scaleX, 1.0f); // 70 wide: fits
    ASSERT_TRUE(m_system.LayoutStringFit(&sink, &used, u"abcdefghij", style, {100, 40}, true));
    const float factor = 100.0f / 190.0f * 0.98f;
    EXPECT_FLOAT_EQ(used.scaleX, factor);
    EXPECT_EQ(used.charSpacing, static_cast<s16>(10 * factor));
    EXPECT_EQ(used.scaleY, 1.0f); // height kept
    ASSERT_TRUE(m_system.LayoutStringFit(&sink, &used, u"abcdefghij", style, {100, 40}, false));
    EXPECT_FLOAT_EQ(used.scaleY, factor);
}

} // namespace
} // namespace qhgl::scl
