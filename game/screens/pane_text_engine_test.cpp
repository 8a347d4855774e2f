// UTF-8 decoding of well-formed and malformed texts, the conversion of game texts into pane texts, and
// setting them on text panes.
#include "engine/layout/text_box_pane.h"
#include "game/screens/pane_text_engine.h"

#include <gtest/gtest.h>

#include "engine/layout/pane_kinds.h"

namespace {

TEST(PaneText, DecodesWellFormedAndMalformedUtf8WithoutPassingTheEnd) {
    const struct {
        const char* what;
        const char* text;
        std::vector<char32_t> chars;
    } cases[] = {
        {"ascii", "ab", {U'a', U'b'}},
        {"two to four bytes", "\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80", {0xE9, 0x3042, 0x1F600}},
        {"cut at the end", "a\xE3\x81", {U'a', kReplacementChar, kReplacementChar}},
        {"overlong", "\xC0\xAF", {kReplacementChar, kReplacementChar}},
        {"surrogate", "\xED\xA0\x80", {kReplacementChar, kReplacementChar, kReplacementChar}},
        {"past U+10FFFF",
         "\xF4\x90\x80\x80",
         {kReplacementChar, kReplacementChar, kReplacementChar, kReplacementChar}},
        {"stray continuation", "\x80z", {kReplacementChar, U'z'}},
        {"invalid lead", "\xFFz", {kReplacementChar, U'z'}},
    };
    for (const auto& c : cases) {
        std::vector<char32_t> decoded;
        const char* cursor = c.text;
        for (char32_t ch; (ch = DecodeNextChar(&cursor)) != 0;) {
            decoded.push_back(ch);
        }
        EXPECT_EQ(decoded, c.chars) << c.what;
        EXPECT_EQ(*cursor, '\0') << c.what;
        EXPECT_EQ(CountValidChars(c.text), c.chars.size()) << c.what;
    }
    const char* end = "";
    EXPECT_EQ(DecodeNextChar(&end), 0u);
}

TEST(PaneText, EncodesAndRemovesWholeCharacters) {
    std::string text;
    EXPECT_EQ(EncodeUtf8(U'a', &text), 1u);
    EXPECT_EQ(EncodeUtf8(0x3042, &text), 3u);
    EXPECT_EQ(EncodeUtf8(0x1F600, &text), 4u);
    EXPECT_EQ(EncodeUtf8(0xD800, &text), 3u); // a surrogate is written as the replacement character
    EXPECT_EQ(text, "a\xE3\x81\x82\xF0\x9F\x98\x80\xEF\xBF\xBD");
    RemoveLastChar(&text);
    RemoveLastChar(&text);
    EXPECT_EQ(text, "a\xE3\x81\x82");
    text += "\x81";
    RemoveLastChar(&text); // a stray byte goes alone
    EXPECT_EQ(text, "a\xE3\x81\x82");
    text.clear();
    RemoveLastChar(&text);
    EXPECT_TRUE(text.empty());
}

TEST(PaneText, ConvertsTagsNamesAndFormatDirectives) {
    CPaneTextEngine engine;
    engine.SetCustomNames({"Ren", "\xE3\x81\x82"});
    EXPECT_EQ(engine.ConvertPaneText("~255,0,0,255~Hi\x1B"
                                     "A1!\x1B"
                                     "A0"),
              u"^10~255,0,0,255~Hi^11!^12");
    EXPECT_EQ(engine.ConvertPaneText("~256,0,0,255~"), u"~256,0,0,255~"); // not a colour tag
    EXPECT_EQ(engine.ConvertPaneText("~1,2,3~"), u"~1,2,3~");
    EXPECT_EQ(engine.ConvertPaneText("{0} and {1} and {5}"), u"Ren and \u3042 and {5}");
    EXPECT_EQ(engine.ConvertPaneText("\xF0\x9F\x98\x80"), u"\U0001F600");
    EXPECT_EQ(engine.GetConvertedTextLength("\xF0\x9F\x98\x80"), 2u);
    EXPECT_EQ(engine.ConvertPaneText(nullptr), u"");

    EXPECT_TRUE(engine.IsSilentText(" \xE3\x80\x80\r\n~1,2,3,4~\x1B"
                                    "A1"));
    EXPECT_FALSE(engine.IsSilentText(" a "));
    EXPECT_TRUE(HasFormatDirective("%d items"));
    EXPECT_TRUE(HasFormatDirective("100%%"));
    EXPECT_FALSE(HasFormatDirective("100% sure"));
}

TEST(PaneText, SetsConvertedTextOnTextPanesOnly) {
    CPaneTextEngine engine;
    qhgl::scl::CTextBoxPane text("text", nullptr, false, false);
    EXPECT_EQ(engine.SetPaneText("a\xE3\x81\x82", &text), 2u);
    EXPECT_EQ(text.GetText(), u"a\u3042");
    qhgl::scl::CNullPane null("null", nullptr);
    EXPECT_EQ(engine.SetPaneText("abc", &null), 0u);
    EXPECT_EQ(engine.SetPaneText("abc", nullptr), 0u);

    EXPECT_EQ(GetPaneTextEngine(), nullptr);
    EXPECT_NE(CreatePaneTextEngine(), nullptr);
    EXPECT_EQ(CreatePaneTextEngine(), GetPaneTextEngine());
    DestroyPaneTextEngine();
    EXPECT_EQ(GetPaneTextEngine(), nullptr);
}

} // namespace
