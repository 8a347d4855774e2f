// Layout utilities: quad clipping and fading, tagged strings, colours and blend codes.
#include "engine/layout/layout_utilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qhgl::scl {
namespace {

TEST(LayoutUtilities, ClipQuadMovesOutsideEdgesAndTheirUv) {
    S_VECTOR2 p[4] = {{-50, 0}, {50, 0}, {-50, 20}, {50, 20}};
    S_VECTOR2 uv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    ASSERT_TRUE(ClipQuad(p, uv, SClipRect{0, -10, 100, 10}));
    EXPECT_FLOAT_EQ(p[0].x, 0.0f);
    EXPECT_FLOAT_EQ(p[2].x, 0.0f);
    EXPECT_FLOAT_EQ(uv[0].x, 0.5f);
    EXPECT_FLOAT_EQ(uv[2].x, 0.5f);
    EXPECT_FLOAT_EQ(p[2].y, 10.0f);
    EXPECT_FLOAT_EQ(uv[3].y, 0.5f);
    EXPECT_FLOAT_EQ(p[1].x, 50.0f); // inside: kept

    S_VECTOR2 q[4] = {{200, 0}, {300, 0}, {200, 10}, {300, 10}};
    S_VECTOR2 quv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    EXPECT_FALSE(ClipQuad(q, quv, SClipRect{0, 0, 100, 100}));
    EXPECT_FLOAT_EQ(q[0].x, 200.0f);
}

TEST(LayoutUtilities, FadeQuadEdgesScalesAlphaTowardsTheEdges) {
    const S_VECTOR2 p[4] = {{5, 50}, {95, 50}, {0, 60}, {100, 60}};
    u8 colors[4][4] = {{0, 0, 0, 200}, {0, 0, 0, 200}, {0, 0, 0, 200}, {0, 0, 0, 200}};
    u8 untouched[4][4];
    std::memcpy(untouched, colors, sizeof(colors));
    FadeQuadEdges(p, SClipRect{0, 0, 100, 100}, 0, 0, 0, 0, untouched);
    EXPECT_EQ(untouched[0][3], 200);
    FadeQuadEdges(p, SClipRect{0, 0, 100, 100}, 10, 0, 10, 0, colors);
    EXPECT_EQ(colors[0][3], 100); // halfway into the left fade
    EXPECT_EQ(colors[1][3], 100);
    EXPECT_EQ(colors[2][3], 0); // on the clip edge
    EXPECT_EQ(colors[3][3], 0);
}

TEST(LayoutUtilities, TaggedTextsCountAndCopyTheirVisibleUnits) {
    const struct {
        const char16_t* text;
        s32 line;
        bool raw;
        u32 count;
    } cases[] = {
        {u"abc", -1, false, 3},        {u"a^^b", -1, false, 3},
        {u"a^c1b", -1, false, 2},      {u"a^c1~arg~b", -1, false, 2},
        {u"a^c1b", -1, true, 5},       {u"one\r\ntwo!", 1, false, 4},
        {u"one\r\ntwo!", 0, false, 3}, {u"one\ntwo", 2, false, 0},
        {u"a^", -1, false, 1},        // a tag cut by the end of the text
        {u"a^c1~open", -1, false, 1}, // an argument without its closing tilde
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CountTaggedChars(c.text, c.line, c.raw), c.count) << std::u16string(c.text).size();
    }
    char16_t out[32];
    ASSERT_TRUE(CopyWithoutTags(out, u"x^^y^c1~z~w", sizeof(out)));
    EXPECT_EQ(std::u16string(out), u"x^yw");
    ASSERT_TRUE(CopyWithoutLineBreaks(out, u"a\r\nb\nc", sizeof(out)));
    EXPECT_EQ(std::u16string(out), u"abc");
    EXPECT_FALSE(CopyWithoutLineBreaks(out, u"abc", 7)); // needs 8 bytes
}

TEST(LayoutUtilities, ColoursAndBlendCodes) {
    EXPECT_EQ(SetColorByte(0x11223344u, 1, 0x1AB), 0x1122AB44u);
    EXPECT_EQ(SetColorByte(0x11223344u, 4, 0), 0x11223344u);
    S_VECTOR4 f;
    ColorToFloat4(&f, 0xFF0000FFu);
    EXPECT_FLOAT_EQ(f.x, 1.0f);
    EXPECT_FLOAT_EQ(f.y, 0.0f);
    EXPECT_FLOAT_EQ(f.w, 1.0f);
    EXPECT_EQ(GammaEncodeColor(0x80FF0000u), 0x80FF0000u); // 0 and 1 stay, alpha kept
    for (s32 code : {0, 1, 2, 16, 17, 18, 32, 33, 34}) {
        EXPECT_EQ(BlendIndexToCode(BlendCodeToIndex(code)), code);
    }
    EXPECT_EQ(BlendCodeToIndex(99), 0);
    EXPECT_EQ(BlendIndexToCode(9), 17);
    S_VECTOR2 c[4];
    EXPECT_EQ(GetDefaultQuadUv(&c[0], &c[1], &c[2], &c[3]), 0);
    EXPECT_EQ(IsIdentityUv(c[0], c[1], c[2], c[3]), 2);
    c[3].x = 0.5f;
    EXPECT_EQ(IsIdentityUv(c[0], c[1], c[2], c[3]), 3);
}

} // namespace
} // namespace qhgl::scl
