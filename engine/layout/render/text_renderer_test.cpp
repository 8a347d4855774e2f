// The text renderer: command replay (pen, lines, positions, fonts, colours, rectangles, pictures), the
// passes a style allows, offsets of shadow and edge glyphs, rectangle clipping, glyph caching, and the
// quads and target clears recorded on the device.
#include "engine/layout/render/text_renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfx/device/render_context_test_support.h"
#include "engine/gfx/device/render_target.h"
#include "engine/layout/font.h"
#include "engine/layout/font_set.h"
#include "engine/layout/font_system.h"
#include "engine/layout/layout_manager.h"
#include "engine/layout/render/glyph_writer.h"
#include "testing/core/test_allocator.h"
#include "testing/layout/font_set_writer.h"

namespace qhgl::scl {
namespace {

// A glyph writer that keeps what each Draw was asked to draw.
class CRecordingWriter : public CGlyphWriter {
public:
    struct SDraw {
        s32 x, y;
        u32 anchor;
        s32 clip[4];
        std::vector<SGlyphQuad> quads;
    };
    static CRecordingWriter* Make(IMemoryAllocator* allocator, u32 capacity) {
        auto* writer = new CRecordingWriter(allocator, capacity);
        writer->AddReference();
        return writer;
    }
    void DeleteThis() override { delete this; }
    bool Draw(qhgl::CRenderContext* context, u32 reserved, s32 stage, s32 x, s32 y, float scaleX,
              float scaleY, u32 anchor) override {
        SDraw draw{x, y, anchor, {}, GetQuads()};
        std::memcpy(draw.clip, m_clip, sizeof(draw.clip));
        draws.push_back(draw);
        return context ? CGlyphWriter::Draw(context, reserved, stage, x, y, scaleX, scaleY, anchor) : true;
    }
    std::vector<SDraw> draws;

private:
    CRecordingWriter(IMemoryAllocator* allocator, u32 capacity) : CGlyphWriter(allocator, capacity) {}
};

STextCommand Command(s32 code) {
    STextCommand command;
    command.code = code;
    return command;
}

template <typename T> STextCommand With(STextCommand command, size_t offset, T value) {
    std::memcpy(command.args + offset, &value, sizeof(T));
    return command;
}

STextCommand Glyph(char16_t unit, s32 font = -1) {
    return With(With(Command(E_TEXT_COMMAND_CHAR), 0, static_cast<u16>(unit)), 4, font);
}

STextCommand Rectangle(u32 colour, s16 top, s16 left, s16 bottom, s16 right) {
    return With(
        With(With(With(With(Command(E_TEXT_COMMAND_RECTANGLE), 0, colour), 4, top), 6, left), 8, bottom), 10,
        right);
}

// Records the inline pictures the renderer calls back.
struct SPictureCall {
    u64 userData;
    float x, y;
    u32 value;
};
std::vector<SPictureCall> g_pictureCalls;
void RecordPicture(qhgl::CRenderContext*, u64 userData, float x, float y, const s32*,
                   const S_TEXT_PICTURE_PARAMS* params) {
    g_pictureCalls.push_back({userData, x, y, params->value});
}

class TextRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Font 0: 10 wide, 20-pixel reference cell; font 1: 30-pixel reference cell.
        testing::SFontSpec base;
        base.fallback = testing::MakeGlyph(20, 16, 10);
        base.glyphs[kFontReferenceChar] = testing::MakeGlyph(20, 16, 20);
        testing::SFontSpec tall;
        tall.fallback = testing::MakeGlyph(30, 24, 15);
        tall.glyphs[kFontReferenceChar] = testing::MakeGlyph(30, 24, 30);
        const std::vector<u8> bytes = testing::WriteFontSet({base, tall});
        EFontSetRefusal reason;
        CFontSet* set = CFontSet::Load(bytes.data(), bytes.size(), &reason);
        ASSERT_NE(set, nullptr);
        m_font = CFont::Create(set, 4);
        set->Release();
        m_writer = CRecordingWriter::Make(&m_allocator, 64);
        m_renderer = CTextRenderer::Create(nullptr, m_writer, &m_allocator);
        ASSERT_NE(m_renderer, nullptr);
    }
    void TearDown() override {
        m_renderer->Release();
        m_writer->Release();
        m_font->Release();
        EXPECT_EQ(m_allocator.LiveBlocks(), 0);
    }
    bool Draw(const std::vector<STextCommand>& commands, u32 passes = kTextPassMain, s32 x = 0, s32 y = 0) {
        S_TEXT_COMMAND_LIST list;
        list.commands = commands.data();
        list.count = static_cast<u32>(commands.size());
        list.dataBase = 0x1000;
        const s32 size[2] = {200, 100};
        m_writer->draws.clear();
        return m_renderer->DrawText(passes, m_font, m_style, list, size, x, y, 1.0f, 1.0f, 7, 1.0f, 0, 0.0f);
    }

    test::CTestAllocator m_allocator;
    CFont* m_font = nullptr;
    CRecordingWriter* m_writer = nullptr;
    CTextRenderer* m_renderer = nullptr;
    S_TEXT_STYLE m_style;
};

TEST_F(TextRendererTest, PenFollowsLinesPositionsAndTheSavedStack) {
    m_style.letterSpacing = 2;
    m_style.lineSpacing = 4;
    ASSERT_TRUE(Draw({Command(E_TEXT_COMMAND_LINE_END), Glyph(u'a'), Glyph(u'b'),
                      With(With(Command(E_TEXT_COMMAND_PUSH_POSITION), 8, u8{1}), 9, u8{1}),
                      With(With(With(Command(E_TEXT_COMMAND_SET_POSITION), 0, 100.0f), 8, u8{1}), 10, u8{1}),
                      Glyph(u'c'), Command(E_TEXT_COMMAND_POP_POSITION), Command(60), Glyph(u'd')}));
    const std::vector<SGlyphQuad>& quads = m_writer->draws.back().quads;
    ASSERT_EQ(quads.size(), 4u);
    // Line height 20 + 4; glyphs advance 10 + 2.
    EXPECT_FLOAT_EQ(quads[0].y, 24.0f);
    EXPECT_FLOAT_EQ(quads[1].x, 12.0f);
    EXPECT_FLOAT_EQ(quads[2].x, 124.0f); // relative: pen 24 + 100
    EXPECT_FLOAT_EQ(quads[3].x, 24.0f);  // back at the saved pen; op 60 ignored
    EXPECT_FLOAT_EQ(m_renderer->GetLastPenX(), 36.0f);
}

TEST_F(TextRendererTest, SetPositionAddsTheOriginAndFontChangesKeepTheTallerLine) {
    S_TEXT_COMMAND_LIST list;
    const std::vector<STextCommand> commands = {
        Command(E_TEXT_COMMAND_SET_POSITION),
        Glyph(u'a'),
        With(With(With(With(Command(E_TEXT_COMMAND_SET_POSITION), 0, 5.0f), 4, 6.0f), 8, u8{1}), 9, u8{1}),
        Glyph(u'b', 1),
        Command(E_TEXT_COMMAND_RESTORE_FONT),
        Command(E_TEXT_COMMAND_LINE_END),
        Glyph(u'c')};
    list.commands = commands.data();
    list.count = static_cast<u32>(commands.size());
    const s32 size[2] = {200, 100};
    ASSERT_TRUE(m_renderer->DrawTextInRect(kTextPassMain, m_font, size, 0, 0, 3, 4, m_style, list, 0));
    const std::vector<SGlyphQuad>& quads = m_writer->draws.back().quads;
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_FLOAT_EQ(quads[0].x, 3.0f); // no switch: moved by the origin
    EXPECT_FLOAT_EQ(quads[0].y, 4.0f);
    EXPECT_FLOAT_EQ(quads[1].x, 8.0f); // given: origin + (5, 6)
    EXPECT_FLOAT_EQ(quads[1].y, 10.0f);
    EXPECT_EQ(quads[1].fontIndex, 1);
    // Back to font 0 with a glyph on the line: the line keeps font 1's 30.
    EXPECT_FLOAT_EQ(quads[2].y, 40.0f);
}

TEST_F(TextRendererTest, PassesRunAsTheStyleAllowsWithShadowAndEdgeOffsets) {
    m_style.shadowSwitch = 1;
    m_style.shadowFactorX = 0.5f;
    m_style.shadowFactorY = 0.25f;
    m_style.fontWidth = 4.0f;
    m_style.fontHeight = 4.0f;
    m_style.edgeSwitch = 1;
    m_style.edgeWidth = 0.5f;
    ASSERT_TRUE(Draw({Glyph(u'a')}, kTextPassMain, 10, 10));
    EXPECT_EQ(m_writer->draws.size(), 1u);

    ASSERT_TRUE(Draw({Glyph(u'a')}, kTextPassShadow | kTextPassEdge | kTextPassMain, 10, 10));
    ASSERT_EQ(m_writer->draws.size(), 10u); // shadow, eight edge draws, main
    EXPECT_EQ(m_writer->draws[0].x, 12);    // 0.5 x 4
    EXPECT_EQ(m_writer->draws[0].y, 11);    // y - (-(0.25 x 4))
    EXPECT_EQ(m_writer->draws[1].x, 8);     // edge (-1, 0) x 2
    EXPECT_EQ(m_writer->draws[5].x, 9);     // (-1, 1) x 0.7171 x 2 rounds to 1
    EXPECT_EQ(m_writer->draws[5].y, 9);
    EXPECT_EQ(m_writer->draws[9].x, 10);
    EXPECT_EQ(m_writer->draws[9].anchor, 5u); // left, top

    m_style.edgeSwitch = 0;
    m_style.shadowSwitch = 0;
    ASSERT_TRUE(Draw({Glyph(u'a')}, kTextPassShadow | kTextPassEdge | kTextPassMain));
    EXPECT_EQ(m_writer->draws.size(), 1u);
}

TEST_F(TextRendererTest, SwitchedOffEdgeGlyphsAdvanceButAreTransparent) {
    m_style.edgeSwitch = 1;
    m_style.edgeColour = 0xFF0000FFu;
    ASSERT_TRUE(Draw({With(Command(E_TEXT_COMMAND_EDGE_SWITCH), 0, u8{0}), Glyph(u'a'), Glyph(u'b')},
                     kTextPassEdge | kTextPassMain));
    const std::vector<SGlyphQuad>& edge = m_writer->draws[0].quads;
    ASSERT_EQ(edge.size(), 2u);
    EXPECT_EQ(edge[0].colours[0], 0u);
    EXPECT_FLOAT_EQ(edge[1].x, 10.0f);
    const std::vector<SGlyphQuad>& main = m_writer->draws.back().quads;
    EXPECT_EQ(main[0].colours[0], 0xFFFFFFFFu); // op 19 does nothing in the main pass
}

TEST_F(TextRendererTest, ColoursTakeTheAlphaScaleAndPassGatedCommands) {
    std::vector<STextCommand> commands = {With(Command(E_TEXT_COMMAND_COLOR), 0, 0x80112233u),
                                          Glyph(u'a'),
                                          With(Command(E_TEXT_COMMAND_CORNER_COLOR0 + 2), 0, 0xFF000000u),
                                          Glyph(u'b'),
                                          Command(E_TEXT_COMMAND_RESET_COLOR),
                                          Glyph(u'c')};
    S_TEXT_COMMAND_LIST list{commands.data(), static_cast<u32>(commands.size()), 0, 0};
    const s32 size[2] = {200, 100};
    ASSERT_TRUE(
        m_renderer->DrawText(kTextPassMain, m_font, m_style, list, size, 0, 0, 1.0f, 1.0f, 0, 0.5f, 0, 0.0f));
    const std::vector<SGlyphQuad>& quads = m_writer->draws.back().quads;
    EXPECT_EQ(quads[0].colours[3], 0x40112233u);
    EXPECT_EQ(quads[1].colours[2], 0x7F000000u);
    EXPECT_EQ(quads[1].colours[0], 0x40112233u);
    EXPECT_EQ(quads[2].colours[0], 0x7FFFFFFFu);
}

TEST_F(TextRendererTest, RectanglesAreClippedInXOnlyAndDrawnForThisCallOnly) {
    // Rectangles relative to the pen: one left of the clip, one across its left edge.
    const std::vector<STextCommand> commands = {Rectangle(0xFF00FF00u, -5, -50, 150, -20),
                                                Rectangle(0xFF0000FFu, 0, 90, 110, 130)};
    S_TEXT_COMMAND_LIST list{commands.data(), static_cast<u32>(commands.size()), 0, 0};
    const s32 size[2] = {50, 20};
    for (int call = 0; call < 2; ++call) {
        ASSERT_TRUE(
            m_renderer->DrawTextInRect(kTextPassMain, m_font, size, 100, 100, 0, 0, m_style, list, 0));
        const std::vector<S_TEXT_RECT>& rects = m_renderer->GetRectangles();
        ASSERT_EQ(rects.size(), 2u);
        // The run clip is (100, 100, 150, 120); the rectangles are not offset in this form.
        EXPECT_EQ(rects[0].x0, -50); // left of the clip: untouched, not drawn
        EXPECT_EQ(rects[1].x0, 100); // clamped
        EXPECT_EQ(rects[1].x1, 130);
        EXPECT_EQ(rects[1].y0, 0); // y is not clamped
    }
}

TEST_F(TextRendererTest, InlinePicturesArePlacedInTheMainPassAndCalledBack) {
    g_pictureCalls.clear();
    const u64 callback = reinterpret_cast<uintptr_t>(&RecordPicture);
    STextCommand picture = With(
        With(With(With(Command(E_TEXT_COMMAND_PICTURE), 0, callback), 8, u16{16}), 10, u16{40}), 12, u32{1});
    ASSERT_TRUE(Draw(
        {With(Command(E_TEXT_COMMAND_PICTURE_DATA_IN_LIST), 0, u32{8}), Glyph(u'a'), picture, Glyph(u'b')},
        kTextPassMain, 5, 5));
    ASSERT_EQ(g_pictureCalls.size(), 1u);
    EXPECT_EQ(g_pictureCalls[0].userData, 0x1008u);
    EXPECT_FLOAT_EQ(g_pictureCalls[0].x, 15.0f);
    EXPECT_FLOAT_EQ(g_pictureCalls[0].y, -5.0f); // centred: (40 - 20) / 2 above the line
    EXPECT_EQ(g_pictureCalls[0].value, 7u);
    EXPECT_FLOAT_EQ(m_writer->draws.back().quads[1].x, 26.0f); // advanced by 16
}

TEST_F(TextRendererTest, GlyphCachingNeedsABoundFontAndStopsWhenFull) {
    const std::vector<STextCommand> commands = {Glyph(u'a'),    Glyph(u'b'), Glyph(u'a'),
                                                Glyph(u'c', 1), Glyph(u'd'), Glyph(u'e')};
    EXPECT_FALSE(m_renderer->CacheGlyphs(m_style, commands.data(), 3));
    ASSERT_TRUE(m_renderer->SetFont(m_font));
    EXPECT_FALSE(m_renderer->SetFont(m_font)); // one at a time
    EXPECT_TRUE(m_renderer->CacheGlyphs(m_style, commands.data(), 4));
    EXPECT_EQ(m_font->GetGlyphCount(), 3u);                             // 'a' once; 'c' in font 1
    EXPECT_FALSE(m_renderer->CacheGlyphs(m_style, commands.data(), 6)); // capacity 4
    m_renderer->ReleaseFont();
    EXPECT_EQ(m_font->GetGlyphCount(), 0u);
    EXPECT_FALSE(m_renderer->IsFontBound());

    CTextRenderer* writerless = CTextRenderer::Create(nullptr, nullptr, &m_allocator);
    EXPECT_FALSE(writerless->SetFont(m_font));
    const s32 size[2] = {1, 1};
    EXPECT_FALSE(writerless->DrawText(kTextPassMain, m_font, m_style, {}, size, 0, 0, 1, 1, 0, 1, 0, 0));
    writerless->Release();
}

TEST_F(TextRendererTest, ABegunWriterFailsTheCall) {
    ASSERT_TRUE(m_writer->Begin(m_font, 0));
    EXPECT_FALSE(Draw({Glyph(u'a')}));
    m_writer->End();
    EXPECT_EQ(m_font->GetReferenceCount(), 1); // the call's reference was dropped
}

TEST_F(TextRendererTest, TheManagerKeepsItsFontsAndTheWritersBatchLimit) {
    S_LAYOUT_MANAGER_PARAM param;
    CLayoutManager* manager = CLayoutManager::Create(nullptr, nullptr, &m_allocator, param);
    ASSERT_NE(manager, nullptr);
    CFont* fontA = nullptr;
    CFont* fontB = nullptr;
    CGlyphWriterBase* writer = nullptr;
    EXPECT_FALSE(manager->ResetFonts(m_font, nullptr)); // never set
    EXPECT_EQ(manager->SetFonts(m_font, nullptr, m_writer), m_writer);
    EXPECT_EQ(manager->GetTextBatchLimit(), 64u);
    manager->GetFonts(&fontA, &fontB, &writer);
    EXPECT_EQ(fontA, m_font);
    EXPECT_EQ(fontB, nullptr);
    EXPECT_EQ(writer, static_cast<CGlyphWriterBase*>(m_writer));
    EXPECT_EQ(manager->GetFontSystem()->GetFontSet(), m_font->GetFontSet());
    EXPECT_TRUE(manager->ResetFonts(m_font, m_font));
    manager->GetFonts(nullptr, &fontB, nullptr);
    EXPECT_EQ(fontB, m_font);
    manager->Release();
    EXPECT_EQ(m_font->GetReferenceCount(), 1);

    CTextRenderer* renderer = CreateTextRenderer(nullptr, m_writer, &m_allocator, 3);
    ASSERT_NE(renderer, nullptr);
    renderer->Release();
}

class TextRendererDeviceTest : public test::ContextTest {};

TEST_F(TextRendererDeviceTest, GlyphsReachTheBatchAndTargetsAreClearedAsAsked) {
    test::CTestAllocator allocator;
    testing::SFontSpec base;
    base.fallback = testing::MakeGlyph(20, 16, 10);
    const std::vector<u8> bytes = testing::WriteFontSet({base});
    EFontSetRefusal reason;
    CFontSet* set = CFontSet::Load(bytes.data(), bytes.size(), &reason);
    CFont* font = CFont::Create(set, 16);
    set->Release();
    CGlyphWriter* writer = CGlyphWriter::Create(&allocator, 16);
    CTextRenderer* renderer = CTextRenderer::Create(m_context, writer, &allocator);
    CRenderTarget* target = m_device->CreateRenderTargetTexture(64, 32, 0, 0, 0, false, false);
    ASSERT_NE(target, nullptr);

    const std::vector<STextCommand> commands = {Glyph(u'a'), Glyph(u'b')};
    S_TEXT_COMMAND_LIST list{commands.data(), 2, 0, 0};
    S_TEXT_STYLE style;
    m_context->Begin2D();
    ASSERT_TRUE(renderer->DrawTextToTarget(kTextPassMain, font, target, false, 0, 0, style, list, 0, true,
                                           true, 0xFF000000u));
    EXPECT_FALSE(renderer->IsTargetActive());
    m_context->End2D();
    EXPECT_EQ(Calls("ClearRenderTargetView").size(), 1u);
    EXPECT_FALSE(Calls("DrawIndexed").empty());

    renderer->Release();
    writer->Release();
    font->Release();
    target->Release();
}

} // namespace
} // namespace qhgl::scl
