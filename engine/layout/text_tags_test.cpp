// Caret tags: the walk over tagged text, malformed tags, the custom-tag callback, and the tag pass's pen
// moves, background rectangles and ruby text.
#include "engine/layout/text_tags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/layout/font_set.h"
#include "engine/layout/font_system.h"
#include "testing/layout/font_set_writer.h"

namespace qhgl::scl {
namespace {

float FloatAt(const STextCommand& command, size_t offset) {
    float value = 0.0f;
    std::memcpy(&value, command.args + offset, 4);
    return value;
}

template <typename T> T ValueAt(const STextCommand& command, size_t offset) {
    T value{};
    std::memcpy(&value, command.args + offset, sizeof(T));
    return value;
}

class TextTags : public ::testing::Test {
protected:
    void SetUp() override {
        // Font 0: every glyph 10 wide in a 20-pixel cell; font 1: 4 wide in an 8-pixel cell.
        testing::SFontSpec base;
        base.fallback = testing::MakeGlyph(20, 20, 10);
        base.glyphs[kFontReferenceChar] = testing::MakeGlyph(20, 20, 20);
        testing::SFontSpec small;
        small.fallback = testing::MakeGlyph(8, 8, 4);
        small.glyphs[kFontReferenceChar] = testing::MakeGlyph(8, 8, 8);
        const std::vector<u8> bytes = testing::WriteFontSet({base, small});
        EFontSetRefusal reason;
        CFontSet* set = CFontSet::Load(bytes.data(), bytes.size(), &reason);
        ASSERT_NE(set, nullptr);
        m_system.Initialize(set);
        set->Release();
        m_style.tagsEnabled = 1;
    }

    std::vector<STextCommand> Layout(const char16_t* text, s32 width = 100) {
        std::vector<STextCommand> sink;
        EXPECT_TRUE(m_system.LayoutString(&sink, text, m_style, {width, 100}));
        return sink;
    }

    // The characters drawn, in order.
    static std::u16string Chars(const std::vector<STextCommand>& commands) {
        std::u16string chars;
        for (const STextCommand& command : commands) {
            if (command.code == E_TEXT_COMMAND_CHAR) {
                chars.push_back(ValueAt<char16_t>(command, 0));
            }
        }
        return chars;
    }

    static std::vector<s32> Codes(const std::vector<STextCommand>& commands) {
        std::vector<s32> codes;
        for (const STextCommand& command : commands) {
            codes.push_back(command.code);
        }
        return codes;
    }

    CFontSystem m_system;
    STextStyle m_style;
};

TEST(TextTagNames, FindsTheSixNamesExactly) {
    EXPECT_EQ(FindTagName(u"USER"), 0);
    EXPECT_EQ(FindTagName(u"CENTER"), 2);
    EXPECT_EQ(FindTagName(u"RUBY"), 5);
    EXPECT_EQ(FindTagName(u"CENTERX"), -1);
    EXPECT_EQ(FindTagName(u"CENT"), -1);
    EXPECT_EQ(FindTagName(u"left"), -1);
    EXPECT_EQ(FindTagName(nullptr), -1);
}

TEST_F(TextTags, CaretsAndMalformedTagsPerTagSetting) {
    struct SCase {
        const char16_t* text;
        u8 tags;
        const char16_t* drawn;
    };
    const SCase cases[] = {
        {u"A^^B", 1, u"A^B"},
        {u"A^^B", 0, u"A^B"},
        {u"A^B", 0, u"A^B"},
        {u"a^G1b", 1, u"a1b"},      // a bad first digit is examined and dropped with the caret
        {u"a^1gb", 1, u"ab"},       // lower-case is no hex digit
        {u"a^1", 1, u"a"},          // cut short by the end
        {u"a^12~xy", 1, u"a"},      // no closing tilde: the rest of the text is the argument
        {u"a^FE~NOPE~b", 1, u"ab"}, // unknown name
        {u"a^FF~USER~b^FE~USER~c", 1, u"abc"},
        {u"a\rb\r", 1, u"a"}, // CR takes the unit after it
        {u"a\r\nb", 1, u"ab"},
    };
    for (const SCase& c : cases) {
        m_style.tagsEnabled = c.tags;
        std::vector<STextCommand> sink;
        ASSERT_TRUE(m_system.LayoutString(&sink, c.text, m_style, {200, 200}));
        EXPECT_EQ(Chars(sink), std::u16string(c.drawn));
    }
}

TEST_F(TextTags, OverlongArgumentsAreRefusedAndTheWalkGoesOn) {
    std::u16string text = u"a^12~";
    text.append(257, u'x');
    text += u"~b";
    EXPECT_EQ(Chars(Layout(text.c_str(), 10000)), u"ab");

    // Past 512 units without a tilde the tag is given up and the rest is text.
    std::u16string runaway = u"^12~";
    runaway.append(512, u'x');
    runaway += u"yz";
    EXPECT_EQ(Chars(Layout(runaway.c_str(), 10000)), u"yz");
}

TEST_F(TextTags, CenterAndRightMoveThePenOverTheirCharacters) {
    const std::vector<STextCommand> centred = Layout(u"^FE~CENTER~Title^FF~CENTER~");
    // Line pen, save pen, pen to (100 - 50) / 2, open, five characters, restore, close.
    EXPECT_EQ(Codes(centred), (std::vector<s32>{3, 4, 3, 30, 0, 0, 0, 0, 0, 5, 31}));
    EXPECT_EQ(centred[1].args[8], 1);
    EXPECT_EQ(centred[1].args[9], 1);
    EXPECT_EQ(FloatAt(centred[2], 0), 25.0f);
    EXPECT_EQ(centred[2].args[8], 1);
    EXPECT_EQ(centred[2].args[9], 0);
    EXPECT_EQ(centred[2].args[10], 0);

    const std::vector<STextCommand> right =
        Layout(u"^FE~RIGHT~a^FE~BGCOLOR,255,0,0,255~b^FF~BGCOLOR~^FF~RIGHT~");
    EXPECT_EQ(Codes(right), (std::vector<s32>{3, 4, 3, 30, 0, 25, 30, 0, 31, 5, 31}));
    EXPECT_EQ(FloatAt(right[2], 0), 80.0f); // both characters right-aligned
    EXPECT_EQ(ValueAt<u32>(right[5], 0), 0xFF0000FFu);
    EXPECT_EQ(ValueAt<u16>(right[5], 8), 20);  // the line height of the character's font
    EXPECT_EQ(ValueAt<u16>(right[5], 10), 10); // only the second character
}

TEST_F(TextTags, BackgroundColourValuesOutOfRangeOrShortGiveZero) {
    for (const char16_t* text : {u"^FE~BGCOLOR,256,0,0,0~a^FF~BGCOLOR~", u"^FE~BGCOLOR,1,2,3~a^FF~BGCOLOR~",
                                 u"^FE~BGCOLOR,1,x,3,4~a^FF~BGCOLOR~"}) {
        const std::vector<STextCommand> sink = Layout(text);
        ASSERT_EQ(sink[1].code, E_TEXT_COMMAND_RECTANGLE);
        EXPECT_EQ(ValueAt<u32>(sink[1], 0), 0u);
    }
    const std::vector<STextCommand> extra = Layout(u"^FE~BGCOLOR,1,2,3,4,999~a^FF~BGCOLOR~");
    EXPECT_EQ(ValueAt<u32>(extra[1], 0), 0x04030201u);
}

TEST_F(TextTags, RubySpreadsNarrowTextOverItsBase) {
    m_system.SetCustomTagCallback(nullptr, nullptr);
    m_style.rubyFont = 1;
    m_style.rubyScaleX = 1.0f;
    // Base "abcd" is 40 wide; ruby "xy" in font 1 is 8 wide: two gaps of 32 / 3 before the characters.
    const std::vector<STextCommand> sink = Layout(u"^FE~RUBY~abcd^FF~RUBY,xy~");
    EXPECT_EQ(Codes(sink), (std::vector<s32>{3, 4, 3, 26, 3, 0, 3, 0, 27, 5, 30, 0, 0, 0, 0, 31}));
    EXPECT_EQ(FloatAt(sink[2], 4), -8.0f); // up by the ruby font's line height
    EXPECT_EQ(sink[2].args[10], 1);
    EXPECT_FLOAT_EQ(FloatAt(sink[4], 0), 32.0f / 3.0f);
    EXPECT_EQ(ValueAt<char16_t>(sink[5], 0), u'x');
    EXPECT_EQ(ValueAt<s32>(sink[5], 4), 1);

    // Wider than its base: one move by half the (negative) difference; an empty ruby adds nothing.
    const std::vector<STextCommand> wide = Layout(u"^FE~RUBY~a^FF~RUBY,xyzw~");
    EXPECT_EQ(FloatAt(wide[4], 0), -3.0f);
    EXPECT_EQ(Codes(Layout(u"^FE~RUBY~a^FF~RUBY~")), (std::vector<s32>{3, 30, 0, 31}));
}

TEST_F(TextTags, RubyTakesTheNearestScaleAndFontCommandsBeforeIt) {
    m_system.SetCustomTagCallback(
        [](CTextFormatter* formatter, u32 code, const char16_t*, void*, const STextTagPart&,
           const STextTagPart&) {
            return code == 0x20 ? formatter->SetRubyScale(2.0f, 2.0f) && formatter->SetRubyFont(0) : false;
        },
        nullptr);
    m_style.rubyFont = 1;
    // Font 0 at scale 2: "x" is 20 wide over the 10-wide base: one move by -5.
    const std::vector<STextCommand> sink = Layout(u"^20^FE~RUBY~a^FF~RUBY,x~");
    // Line pen, ruby scale, ruby font, save, up, ruby start, move, ...
    ASSERT_GT(sink.size(), 7u);
    EXPECT_EQ(sink[6].code, 3);
    EXPECT_EQ(FloatAt(sink[6], 0), -5.0f);
    EXPECT_EQ(ValueAt<s32>(sink[7], 4), 0);
}

TEST_F(TextTags, CustomTagsReachTheCallbackAndTheWalkGoesOn) {
    struct SSeen {
        u32 code = 0;
        std::u16string raw, name, value;
        int calls = 0;
    } seen;
    m_system.SetCustomTagCallback(
        [](CTextFormatter*, u32 code, const char16_t* raw, void* user, const STextTagPart& name,
           const STextTagPart& value) {
            SSeen* s = static_cast<SSeen*>(user);
            s->code = code;
            s->raw = raw;
            s->name = std::u16string(name.buffer, name.length);
            s->value = std::u16string(value.buffer, value.length);
            ++s->calls;
            return false;
        },
        &seen);
    EXPECT_EQ(Chars(Layout(u"a^12~icon,3,4~b")), u"ab");
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.code, 0x12u);
    EXPECT_EQ(seen.raw, u"icon,3,4");
    EXPECT_EQ(seen.name, u"icon");
    EXPECT_EQ(seen.value, u"3,4");
}

TEST_F(TextTags, UnpairedOrCrossedTagsLeaveTheCommandsWithoutInsertions) {
    for (const char16_t* text : {u"a^FF~LEFT~b", u"^FE~LEFT~^FE~RIGHT~a^FF~LEFT~^FF~RIGHT~"}) {
        for (const STextCommand& command : Layout(text)) {
            EXPECT_NE(command.code, E_TEXT_COMMAND_PUSH_POSITION);
            EXPECT_NE(command.code, E_TEXT_COMMAND_POP_POSITION);
        }
    }
}

} // namespace
} // namespace qhgl::scl
