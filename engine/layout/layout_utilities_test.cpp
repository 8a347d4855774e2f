// Layout utilities: quad clipping and fading, tagged strings, colours and blend codes.
#include "engine/layout/layout_utilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/layout/allocator_holder.h"
#include "testing/core/test_allocator.h"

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

TEST(LayoutUtilities, AxesRotateAndBoxesProjectToPixels) {
    const S_QUATERNION identity{0.0f, 0.0f, 0.0f, 1.0f};
    S_VECTOR4 up;
    S_VECTOR4 forward;
    UpVectorOf(&up, &identity);
    ForwardVectorOf(&forward, &identity);
    EXPECT_FLOAT_EQ(up.y, 1.0f);
    EXPECT_FLOAT_EQ(forward.z, 1.0f);
    // A quarter turn about z takes up to -x.
    const float half = std::sqrt(0.5f);
    const S_QUATERNION quarter{0.0f, 0.0f, half, half};
    UpVectorOf(&up, &quarter);
    EXPECT_NEAR(up.x, -1.0f, 1e-6f);
    EXPECT_NEAR(up.y, 0.0f, 1e-6f);

    // Identity world and a projection of 100 units to the half screen: a 100 x 50 box right of and below
    // the origin covers (400, 300) to (800, 450) of an 800 x 600 screen.
    S_MATRIX world{};
    S_MATRIX projection{};
    for (int i = 0; i < 4; ++i) {
        (&world.r[i].x)[i] = 1.0f;
    }
    projection.r[0].x = 0.01f;
    projection.r[1].y = 0.01f;
    projection.r[2].z = 1.0f;
    projection.r[3].w = 1.0f;
    s32 rect[4];
    S_VECTOR2 corners[4];
    ASSERT_TRUE(ProjectPaneBox(rect, corners, 100, 50, 0x00, 800, 600, world, projection));
    EXPECT_EQ(rect[0], 400);
    EXPECT_EQ(rect[1], 300);
    EXPECT_EQ(rect[2], 800);
    EXPECT_EQ(rect[3], 450);
    EXPECT_FLOAT_EQ(corners[3].x, 1.0f);
    ASSERT_TRUE(ProjectPaneBox(rect, nullptr, 100, 50, 0x11, 800, 600, world, projection));
    EXPECT_EQ(rect[0], 200);
    EXPECT_EQ(rect[1], 225);
    S_MATRIX flat{};
    EXPECT_FALSE(ProjectPaneBox(rect, corners, 100, 50, 0x00, 800, 600, world, flat));
}

TEST(LayoutUtilities, StringsFillGrowableArraysAndFixedOnesOnlyWhenTheyFit) {
    test::CTestAllocator allocator;
    CLayoutHeap* heap = CAllocatorHolder::Create(&allocator, &allocator);
    {
        CGpArray<char> narrow;
        narrow.BindAllocator(heap);
        AssignString(&narrow, "hello", 0, false);
        EXPECT_STREQ(narrow.At(0), "hello");
        EXPECT_EQ(narrow.GetCount(), 6u);
        AssignString(&narrow, "hi", 0, true); // the growable buffer reused as fixed storage
        EXPECT_STREQ(narrow.At(0), "hi");
        AssignString(&narrow, "much longer than before", 0, true); // no room: unchanged
        EXPECT_STREQ(narrow.At(0), "hi");

        char block[4];
        CGpArray<char> fixed;
        fixed.BindExternal(heap, block, sizeof block);
        AssignString(&fixed, "abcdef", 3, true);
        EXPECT_STREQ(fixed.At(0), "abc");
        AssignString(&fixed, "abcd", 0, true); // 4 characters and the terminator do not fit in 4
        EXPECT_STREQ(fixed.At(0), "abc");
        EXPECT_EQ(fixed.GetStorageState(), kGpStorageExternal);
        fixed.Release();

        CGpArray<char16_t> wide;
        wide.BindAllocator(heap);
        AssignString(&wide, u"abcdef", 3);
        EXPECT_EQ(std::u16string(wide.At(0)), u"abc");
        AssignString(&wide, nullptr, 0);
        EXPECT_EQ(wide.GetCount(), 1u);

        // The text code's arrays follow the same rule, a borrowed buffer being their fixed storage.
        char borrowed[4];
        CArray<char> text;
        text.SetHeap(heap);
        ASSERT_TRUE(text.Attach(borrowed, sizeof borrowed));
        AssignString(&text, "abc", 0, true);
        EXPECT_STREQ(text.At(0), "abc");
        AssignString(&text, "abcd", 0, true);
        EXPECT_STREQ(text.At(0), "abc");
        CArray<char16_t> wideText;
        wideText.SetHeap(heap);
        AssignString(&wideText, u"xyz", 2);
        EXPECT_EQ(std::u16string(wideText.At(0)), u"xy");
    }
    heap->Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST(LayoutUtilities, OutlineTableAndLightFalloffs) {
    EXPECT_EQ(LookupOutlineTableWord(0), 4u);
    EXPECT_EQ(LookupOutlineTableWord(1), 0u);
    float factor = 0.0f;
    const u32 diagonal = LookupOutlineTableWord(9);
    std::memcpy(&factor, &diagonal, 4);
    EXPECT_FLOAT_EQ(factor, 0.7171f);
    EXPECT_EQ(LookupOutlineTableWord(10), 0u);

    SLayoutLightFalloff light;
    SetDistanceFalloff(&light, 10.0f, 0.25f);
    EXPECT_FLOAT_EQ(1.0f / (1.0f + light.quadratic * 100.0f), 0.25f);
    SetDistanceFalloff(&light, 0.0f, 0.25f); // no range: no division by zero
    EXPECT_EQ(light.quadratic, 0.0f);
    SetConeFalloff(&light, 1.0f, 0.5f);
    // offset - scale cos(a / 2): 0 at the outer angle, 1 at the inner one.
    EXPECT_NEAR(light.coneOffset - light.coneScale * std::cos(0.25f), 0.0f, 1e-5f);
    EXPECT_NEAR(light.coneOffset - light.coneScale * std::cos(0.5f), 1.0f, 1e-5f);
}

} // namespace
} // namespace qhgl::scl
