// Line breaking of the text formatter on tables of strings: overflow, the line-start and line-end
// prohibitions, swallowed characters, no-break spaces, hanging punctuation, digit runs and words with
// hyphenation points; and the placement of the lines.
#include "engine/layout/text_formatter.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/layout/font_set.h"
#include "testing/layout/font_set_writer.h"

namespace qhgl::scl {
namespace {

using testing::MakeGlyph;

// ASCII 10 wide, kana and CJK punctuation 20 wide; cells 20 high.
class TextFormatter : public ::testing::Test {
protected:
    void SetUp() override {
        testing::SFontSpec font;
        font.fallback = MakeGlyph(20, 16, 10);
        for (char16_t ch : std::u16string(u"あいうえお「」。、")) {
            font.glyphs[ch] = MakeGlyph(20, 16, 20);
        }
        const std::vector<u8> bytes = testing::WriteFontSet({font});
        EFontSetRefusal reason;
        m_set = CFontSet::Load(bytes.data(), bytes.size(), &reason);
        ASSERT_NE(m_set, nullptr);
    }
    void TearDown() override { m_set->Release(); }

    struct SResult {
        bool ok = false;
        std::vector<std::u16string> lines;
        s32 wrapKind = 0;
    };
    // Feeds the text: ' ' as a space of 10, '|' as a hyphenation point, '\n' as a forced line end.
    SResult Run(const std::u16string& text, s32 boxWidth, u32 rules, s32 wrapMode = 0) {
        CTextFormatter formatter(m_set);
        STextStyle style;
        style.wrapMode = wrapMode;
        style.breakFlags = rules;
        EXPECT_TRUE(formatter.Begin(style));
        formatter.SetCharClassLists(u"。、」ー", u"、", u"「", u"。、");
        formatter.SetLineBox(boxWidth, 200);
        SResult result;
        result.ok = true;
        for (char16_t ch : text) {
            bool ok = true;
            if (ch == u' ') {
                ok = formatter.AddSpace(10);
            } else if (ch == u'|') {
                ok = formatter.AddHyphenPoint();
            } else if (ch == u'\n') {
                ok = formatter.NewLine(true);
            } else {
                ok = formatter.AddChar(ch);
            }
            if (!ok) {
                result.ok = false;
                return result;
            }
        }
        formatter.End();
        result.wrapKind = formatter.GetWrapKind();
        result.lines.emplace_back();
        for (const STextCommand& command : formatter.Commands()) {
            if (command.code == E_TEXT_COMMAND_LINE_END) {
                result.lines.emplace_back();
            } else if (command.code == E_TEXT_COMMAND_CHAR) {
                u16 unit;
                std::memcpy(&unit, command.args, 2);
                result.lines.back().push_back(static_cast<char16_t>(unit));
            } else if (command.code == E_TEXT_COMMAND_SPACE) {
                result.lines.back().push_back(u' ');
            }
        }
        EXPECT_EQ(result.lines.size(), formatter.Lines().size());
        return result;
    }

    CFontSet* m_set = nullptr;
};

TEST_F(TextFormatter, BreaksLinesUnderTheRules) {
    constexpr u32 kStart = E_TEXT_BREAK_NO_LINE_START;
    constexpr u32 kEnd = E_TEXT_BREAK_NO_LINE_END;
    const struct {
        const char* what;
        std::u16string text;
        s32 box;
        u32 rules;
        std::vector<std::u16string> lines;
        s32 wrapKind;
    } cases[] = {
        {"plain overflow", u"abcdefgh", 50, 0, {u"abcde", u"fgh"}, E_TEXT_WRAP_OVERFLOW},
        {"fits", u"abc", 50, 0, {u"abc"}, E_TEXT_WRAP_NONE},
        {"forced line ends", u"ab\ncd", 50, 0, {u"ab", u"cd"}, E_TEXT_WRAP_NONE},
        {"no rule: a closing mark starts a line",
         u"あいう。え",
         60,
         0,
         {u"あいう", u"。え"},
         E_TEXT_WRAP_OVERFLOW},
        {"no line start: the mark takes a character down",
         u"あいう。え",
         60,
         kStart,
         {u"あい", u"う。え"},
         E_TEXT_WRAP_MOVED_LINE_START},
        {"two marks take one character down",
         u"あいう。」",
         60,
         kStart,
         {u"あい", u"う。」"},
         E_TEXT_WRAP_MOVED_LINE_START},
        {"swallowed at a line start", u"あいう、え", 60, kStart, {u"あいう", u"え"}, E_TEXT_WRAP_SWALLOWED},
        {"no line end: the opening bracket goes down",
         u"あい「う",
         60,
         kEnd,
         {u"あい", u"「う"},
         E_TEXT_WRAP_LINE_END_REFUSED},
        {"a no-break space neither ends nor starts a line",
         u"abcd\u00A0ef",
         50,
         0,
         {u"abc", u"d\u00A0ef"},
         E_TEXT_WRAP_MOVED_LINE_START},
        {"hanging: a mark may use the reserved width",
         u"あいう。",
         80,
         E_TEXT_BREAK_HANGING,
         {u"あいう。"},
         E_TEXT_WRAP_NONE},
        {"digit runs move whole",
         u"ab 12345",
         50,
         E_TEXT_BREAK_KEEP_DIGITS,
         {u"ab ", u"12345"},
         E_TEXT_WRAP_DIGIT_RUN},
        {"digit runs without the rule break", u"ab 12345", 50, 0, {u"ab 12", u"345"}, E_TEXT_WRAP_OVERFLOW},
        {"words break at their hyphenation point",
         u"x hyph|enation",
         70,
         E_TEXT_BREAK_KEEP_WORDS,
         {u"x hyph-", u"enation"},
         E_TEXT_WRAP_LETTER_RUN},
        {"words move whole",
         u"ab cdef",
         50,
         E_TEXT_BREAK_KEEP_WORDS,
         {u"ab ", u"cdef"},
         E_TEXT_WRAP_LETTER_RUN},
    };
    for (const auto& c : cases) {
        const SResult result = Run(c.text, c.box, c.rules);
        ASSERT_TRUE(result.ok) << c.what;
        EXPECT_EQ(result.lines, c.lines) << c.what;
        EXPECT_EQ(result.wrapKind, c.wrapKind) << c.what;
    }
}

TEST_F(TextFormatter, FailsWhereNoLegalBreakExists) {
    EXPECT_FALSE(Run(u"abcdefghij", 70, E_TEXT_BREAK_KEEP_WORDS).ok); // a word longer than the line
    EXPECT_FALSE(Run(u"あ", 10, 0).ok);                               // wider than the box alone
    EXPECT_FALSE(Run(u"「「「う", 60, E_TEXT_BREAK_NO_LINE_END).ok);  // the line can end nowhere
    const SResult unwrapped = Run(u"abcdefgh", 50, E_TEXT_BREAK_NO_LINE_START, 2);
    ASSERT_TRUE(unwrapped.ok);
    EXPECT_EQ(unwrapped.lines, std::vector<std::u16string>{u"abcdefgh"});
}

TEST_F(TextFormatter, PlacesLinesByAlignment) {
    CTextFormatter formatter(m_set);
    STextStyle style;
    style.align = 0x11;        // centred both ways
    style.fixedLineHeight = 1; // every line 20 high
    ASSERT_TRUE(formatter.Begin(style));
    formatter.SetLineBox(100, 45);
    for (char16_t ch : std::u16string(u"abcd")) {
        formatter.AddChar(ch);
    }
    formatter.NewLine(true);
    formatter.AddChar(u'a');
    formatter.End();
    const auto& lines = formatter.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(formatter.GetDefaultLineHeight(), 20);
    EXPECT_EQ(lines[0].width, 40);
    EXPECT_EQ(lines[0].x, 30);
    EXPECT_EQ(lines[1].x, 45);
    EXPECT_EQ(lines[0].y, 2); // (45 - 40) / 2 truncated
    EXPECT_EQ(lines[1].y, 22);

    style.align = 0x00;
    style.blockAlign = 3; // right-aligned to the widest line
    ASSERT_TRUE(formatter.Begin(style));
    formatter.SetLineBox(100, 45);
    for (char16_t ch : std::u16string(u"abcd")) {
        formatter.AddChar(ch);
    }
    formatter.NewLine(true);
    formatter.AddChar(u'a');
    formatter.End();
    EXPECT_EQ(formatter.Lines()[0].x, 0);
    EXPECT_EQ(formatter.Lines()[1].x, 30);
}

} // namespace
} // namespace qhgl::scl
