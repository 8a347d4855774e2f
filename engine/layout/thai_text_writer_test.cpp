// Thai clusters composed into their precomposed glyph codes, single characters mapped, and other text
// passed through.
#include "engine/layout/thai_text_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace qhgl::scl {
namespace {

std::vector<u32> Write(const std::vector<u32>& codes) {
    std::vector<u32> out;
    CThaiTextWriter writer([&](u32 code, s32) {
        out.push_back(code);
        return true;
    });
    for (u32 code : codes) {
        writer.WriteChar(code, -1);
    }
    writer.Flush();
    return out;
}

TEST(ThaiTextWriter, ComposesClustersAndMapsSingles) {
    const struct {
        const char* what;
        std::vector<u32> in;
        std::vector<u32> out;
    } cases[] = {
        {"consonant, upper vowel, tone", {0x0E01, 0x0E34, 0x0E48}, {0xE058 + 8 + 1}},
        {"tone typed before the vowel", {0x0E01, 0x0E48, 0x0E34}, {0xE058 + 8 + 1}},
        {"SARA AM", {0x0E01, 0x0E33}, {0xE058 + 72}},
        {"tone then SARA AM", {0x0E01, 0x0E48, 0x0E33}, {0xE058 + 72 + 1}},
        {"upper diacritic", {0x0E01, 0x0E4C}, {0xE058 + 84}},
        {"a consonant alone", {0x0E02}, {0xE002}},
        {"the next consonant's cluster", {0x0E02, 0x0E31}, {0xE058 + 87}},
        {"a tone sign alone", {0x0E48}, {0xE044}},
        {"two upper vowels", {0x0E01, 0x0E34, 0x0E35}, {0xE058 + 8, 0xE035}},
        {"zero-width space", {0x200B}, {0xE000}},
        {"dropped characters", {0x0E46, 0x0E2F}, {}},
        {"spacing vowel", {0x0E01, 0x0E32}, {0xE001, 0xE032}},
        {"Latin flushes the cluster", {0x0E01, 0x0E34, u'a', u'b'}, {0xE058 + 8, u'a', u'b'}},
        {"Thai digit", {0x0E51}, {0xE04D}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Write(c.in), c.out) << c.what;
    }
    // The highest cluster code: the last consonant with the last sign.
    EXPECT_EQ(Write({0x0E2E, 0x0E4E}), std::vector<u32>{0xEFF9});
}

TEST(ThaiTextWriter, GlyphCodeQueries) {
    EXPECT_TRUE(IsThaiGlyphCode(0xE000));
    EXPECT_TRUE(IsThaiGlyphCode(0xEFFA));
    EXPECT_FALSE(IsThaiGlyphCode(0xEFFB));
    EXPECT_FALSE(IsThaiWordChar(0xE000, true)); // the zero-width space breaks
    EXPECT_TRUE(IsThaiWordChar(0xE061, false));
    EXPECT_FALSE(IsThaiWordChar(u' ', false));
    EXPECT_TRUE(IsThaiDigit(0xE04B));
    EXPECT_FALSE(IsThaiDigit(0xE056));
    EXPECT_TRUE(IsThaiDigit(u'7'));
    EXPECT_EQ(GetThaiCharClass(0x0E46), -1);
    EXPECT_EQ(GetThaiCharClass(0x0E4D), 7);
}

TEST(TextWriter, BaseRuleAndTheThaiWritersTestsThroughTheBase) {
    struct SCase {
        u32 code;
        bool baseWord;
    } cases[] = {{'a', true},    {'Z', true},    {'"', true},    {'.', true},     {'-', false},
                 {'5', false},   {0xC0, true},   {0x17E, true},  {0x17F, false},  {0x410, true},
                 {0x530, false}, {0x2DE0, true}, {0xA69F, true}, {0xA6A0, false}, {0xE061, false}};
    CTextWriter base;
    for (const SCase& c : cases) {
        EXPECT_EQ(base.IsWordChar(c.code), c.baseWord) << std::hex << c.code;
    }
    EXPECT_TRUE(base.IsDigit('0'));
    EXPECT_FALSE(base.IsDigit(0xE04B));
    EXPECT_FALSE(base.WriteChar('a', -1)); // no sink: nothing takes the character

    std::vector<u32> out;
    CThaiTextWriter thai([&](u32 code, s32) {
        out.push_back(code);
        return true;
    });
    CTextWriter& writer = thai;
    EXPECT_TRUE(writer.IsWordChar(0xE061));
    EXPECT_FALSE(writer.IsWordChar(0xE000));
    EXPECT_TRUE(writer.IsWordChar('a'));
    EXPECT_TRUE(writer.IsDigit(0xE04B));
    writer.WriteChar('x', -1);
    writer.Flush();
    EXPECT_EQ(out, std::vector<u32>{'x'});
}

} // namespace
} // namespace qhgl::scl
