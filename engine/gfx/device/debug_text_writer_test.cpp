// The debug text writer: cursor wrapping, printable range, origins and the recorded glyph rectangles.
#include "engine/gfx/device/debug_text_writer.h"

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/device/texture_set.h"
#include "testing/gfx/device_test.h"

#include <cstring>
#include <string>

namespace qhgl::test {
namespace {

float AsFloat(u32 w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

class DebugTextWriterTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
    }
    void TearDown() override {
        if (m_device)
            m_device->ReleaseDeviceObjects();
        DeviceTest::TearDown();
    }
    // The StretchRect commands written since `from`.
    std::vector<std::vector<u32>> Rects(const u32* from) const {
        std::vector<std::vector<u32>> out;
        const u32* end = m_device->WritePosition();
        for (const u32* p = from; p < end;) {
            const u32 size = GetCommandSize(p, end);
            if (!size)
                break;
            if (TokenOpcode(*p) == dl::StretchRect)
                out.emplace_back(p + 1, p + size);
            p += size;
        }
        return out;
    }
};

// The edit line: the cursor after the fourth character of a 4-column row is drawn at column 0 of the next
// row, as a bar in insert mode and as a block on the untextured 2D shader (restored after) in overwrite mode.
TEST_F(DebugTextWriterTest, EditLineDrawsTheCursorWhereTheNextCharacterGoes) {
    CDebugTextWriter writer;
    writer.InitWithFont16x8(m_device, 10, 20, 4, 16, nullptr, 0);
    char text[8] = "abcdef";
    writer.SetEditBuffer(text, 8, 4, 6);
    const u32* from = m_device->WritePosition();
    writer.DrawEditLine();
    std::vector<std::vector<u32>> lines;
    for (const u32* p = from; p < m_device->WritePosition();) {
        const u32 size = GetCommandSize(p, m_device->WritePosition());
        ASSERT_NE(size, 0u);
        if (TokenOpcode(*p) == dl::Draw2DLine)
            lines.emplace_back(p + 1, p + size);
        p += size;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(AsFloat(lines[0][0]), 10.0f);
    EXPECT_EQ(AsFloat(lines[0][1]), 20.0f + 16);
    EXPECT_EQ(AsFloat(lines[0][3]), 20.0f + 32);
    EXPECT_EQ(Rects(from).size(), 6u);
    writer.Home();
    writer.SetOverwrite(true);
    const s32 format = m_device->m_pixelFormat2D;
    from = m_device->WritePosition();
    writer.DrawEditLine();
    EXPECT_EQ(Rects(from).size(), 7u); // the block and the six characters
    EXPECT_EQ(m_device->m_pixelFormat2D, format);
}

// The integer-corner forms record what the float forms record.
TEST_F(DebugTextWriterTest, IntegerCornerQuadsAndTrianglesRecordTheirFloatForms) {
    const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    const s32 corners[8] = {1, 2, 30, 2, 30, 40, 1, 40};
    const float floats[8] = {1, 2, 30, 2, 30, 40, 1, 40};
    auto record = [this](auto&& draw) {
        const u32* from = m_device->WritePosition();
        draw();
        return std::vector<u32>(from, m_device->WritePosition());
    };
    EXPECT_EQ(record([&] { m_device->Draw2DQuad(corners, uvs, 0xFF00FF00u, 0.5f); }),
              record([&] { m_device->Draw2DQuad(floats, uvs, 0xFF00FF00u, 0.5f); }));
    const u32 colours[4] = {1, 2, 3, 4};
    EXPECT_EQ(record([&] { m_device->Draw2DTriangleEx(corners, uvs, colours, 0.5f); }),
              record([&] { m_device->Draw2DTriangleEx(floats, uvs, colours, 0.5f); }));
}

TEST_F(DebugTextWriterTest, CellsWrapAndSkipUnprintableCharacters) {
    CDebugTextWriter writer;
    writer.InitWithFont16x8(m_device, 10, 20, 4, 16, nullptr, 0);
    const u32* from = m_device->WritePosition();
    writer.Print("ABCDEFGHIJ");
    EXPECT_EQ(writer.Row(), 2);
    EXPECT_EQ(writer.Column(), 2);
    auto rects = Rects(from);
    ASSERT_EQ(rects.size(), 10u);
    // 'F' (0x46) is the sixth: row 1, column 1; glyph column 6, row 4 of the atlas.
    EXPECT_EQ(AsFloat(rects[5][0]), 10.0f + 8);
    EXPECT_EQ(AsFloat(rects[5][1]), 20.0f + 16);
    EXPECT_EQ(AsFloat(rects[5][2]), 10.0f + 16);
    EXPECT_EQ(AsFloat(rects[5][3]), 20.0f + 32);
    EXPECT_EQ(AsFloat(rects[5][4]), 6 * 0.0625f);
    EXPECT_EQ(AsFloat(rects[5][5]), 4 * 0.125f);
    EXPECT_EQ(rects[5][8], 0xFFFFFFFFu);
    // A character outside the range leaves an empty cell; a newline draws nothing.
    writer.Home();
    writer.SetColors(0xFF00FF00u, 0xFFFF0000u);
    from = m_device->WritePosition();
    writer.PushCharRange(33, 126);
    writer.Print("a b\n\x7F");
    writer.PopCharRange();
    rects = Rects(from);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(AsFloat(rects[1][0]), 10.0f + 2 * 8);
    EXPECT_EQ(writer.Row(), 1);
    EXPECT_EQ(writer.Column(), 1);
    from = m_device->WritePosition();
    writer.PutChar('\x7F'); // back in the full range: drawn in the other colour
    rects = Rects(from);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0][8], 0xFFFF0000u);
}

TEST_F(DebugTextWriterTest, OriginsAndRangesPushOneLevel) {
    CDebugTextWriter writer;
    writer.Init(0, 0, 80, 10);
    writer.Print("xy");
    EXPECT_TRUE(writer.PushOrigin(100, 200));
    EXPECT_EQ(writer.Column(), 0);
    writer.Print("z");
    EXPECT_FALSE(writer.PushOrigin(5, 5));
    EXPECT_TRUE(writer.PopOrigin());
    EXPECT_EQ(writer.Column(), 2); // the first saved cursor, not lost by the refused push
    EXPECT_FALSE(writer.PopOrigin());
    EXPECT_TRUE(writer.PushCharRange(40, 50));
    EXPECT_FALSE(writer.PushCharRange(0, 1));
    EXPECT_TRUE(writer.PopCharRange());
    EXPECT_FALSE(writer.PopCharRange());
    writer.Printf("%d-%s", 42, "ok");
    EXPECT_EQ(writer.Column(), 7);
    writer.PrintLine("!");
    EXPECT_EQ(writer.Row(), 1);
    EXPECT_EQ(writer.Column(), 0);
    std::string longText(2000, 'q');
    writer.Printf("%s", longText.c_str()); // cut to the buffer
    EXPECT_EQ(writer.Row() * 80 + writer.Column(), 80 + 1023);
}

TEST_F(DebugTextWriterTest, FontIsBoundBeforeDrawing) {
    CTextureSet* font = m_device->CreateTextureSetWithStorage(1, 1, 0);
    ASSERT_NE(font, nullptr);
    font->BindRecords();
    CTexture* texture = m_device->CreateEmptyTexture2D(128, 128, 1, 1, 0);
    ASSERT_NE(texture, nullptr);
    CTexture::CopyRecord(&texture->m_record, font->Entry(0));
    CDebugTextWriter writer;
    writer.InitWithFont(m_device, 0, 0, 10, 128, 128, 8, 16, font, 0);
    const u32* from = m_device->WritePosition();
    writer.DrawBlockAt(30, 40);
    const u32* end = m_device->WritePosition();
    ASSERT_LT(from, end);
    EXPECT_EQ(TokenOpcode(*from), u32(dl::SetTextureAndSampler));
    EXPECT_EQ(ReadPointer<void>(from + 3), texture->m_record.View());
    const auto rects = Rects(from);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(AsFloat(rects[0][0]), 30.0f);
    EXPECT_EQ(AsFloat(rects[0][4]), 15 * 0.0625f); // 127: column 15, row 7
    EXPECT_EQ(AsFloat(rects[0][5]), 7 * 0.125f);
    // An index outside the set binds nothing.
    writer.InitWithFont(m_device, 0, 0, 10, 128, 128, 8, 16, font, 3);
    from = m_device->WritePosition();
    writer.Print("a");
    EXPECT_EQ(TokenOpcode(*from), u32(dl::StretchRect));
    m_device->ReleaseDeviceObjects();
    font->Entry(0)->resource = nullptr; // the copied record borrowed the texture's objects
    font->Entry(0)->linearView = font->Entry(0)->srgbView = nullptr;
    font->Release();
    texture->Release();
}

} // namespace
} // namespace qhgl::test

namespace qhgl::test {
namespace {

// The statistics text: the header alone at level 0, five frame lines more at level 1, and the text state
// restored afterwards so that the scene's state is recorded as it was.
TEST_F(DebugTextWriterTest, StatisticsTextByLevelWithStateRestored) {
    CDebugTextWriter writer;
    writer.InitWithFont16x8(m_device, 0, 0, 200, 16, nullptr, 0);
    m_device->SetStatisticsOutput(&writer, 0);
    m_device->m_alphaTestEnable = 0;
    m_device->m_scissorEnable = 1;
    const u32* from = m_device->WritePosition();
    m_device->PrintPlatformInfo();
    EXPECT_EQ(writer.Row(), 1);
    EXPECT_EQ(m_device->m_alphaTestEnable, 0);
    EXPECT_EQ(m_device->m_scissorEnable, 1);
    // The scissor switch is turned off for the text and on again after it.
    u32 scissorCommands = 0;
    for (const u32* p = from; p < m_device->WritePosition();) {
        const u32 size = GetCommandSize(p, m_device->WritePosition());
        ASSERT_NE(size, 0u);
        scissorCommands += TokenOpcode(*p) == dl::SetScissorEnable;
        p += size;
    }
    EXPECT_EQ(scissorCommands, 2u);
    writer.Home();
    m_device->SetStatisticsOutput(&writer, 1);
    m_device->PrintPlatformInfo();
    EXPECT_EQ(writer.Row(), 6);
    writer.Home();
    m_device->SetStatisticsOutput(&writer, 2);
    m_device->PrintPlatformInfo();
    EXPECT_EQ(writer.Row(), 6 + 1 + 2 + 1 + 5 + 7 + 1 + 5);
    m_device->SetStatisticsOutput(nullptr, 2);
    from = m_device->WritePosition();
    m_device->PrintPlatformInfo();
    EXPECT_EQ(m_device->WritePosition(), from);
}

} // namespace
} // namespace qhgl::test

namespace qhgl::test {
namespace {

struct S_LINES {
    std::vector<std::string> lines;
    static void Take(const char* line, s32 length, void* self) {
        static_cast<S_LINES*>(self)->lines.emplace_back(line, size_t(length));
    }
};

S_DEBUG_INPUT_EVENT Char(char c) {
    return {0, c};
}
S_DEBUG_INPUT_EVENT Key(u8 usage) {
    return {u16(0x8000 | usage), 0};
}

TEST(DebugTextEditor, TypedLinesWithBackspaceAndCallback) {
    char buffer[16] = {};
    CDebugTextWriter writer;
    writer.SetEditBuffer(buffer, 16, 0, 0);
    S_LINES lines;
    writer.SetLineMode(1, &lines, &S_LINES::Take);
    const S_DEBUG_INPUT_EVENT events[] = {Char('a'), Char('b'), Char(8), Char('c'), Char('\n'), Char('x')};
    const S_DEBUG_INPUT_STATE input{0, 6, events};
    writer.ProcessEditInput(&input);
    const char* text = nullptr;
    s32 length = 0;
    writer.GetEditText(&text, &length);
    EXPECT_EQ(std::string(text, size_t(length)), "ac\nx");
    EXPECT_EQ(writer.EditCursor(), 4);
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_EQ(lines.lines[0], "ac");
}

TEST(DebugTextEditor, CursorKeysInsertDeleteAndOverwriteStayInTheBuffer) {
    char buffer[6];
    std::memcpy(buffer, "hello", 5);
    CDebugTextWriter writer;
    writer.SetEditBuffer(buffer, 6, 9, 5); // the cursor is clamped to the length
    EXPECT_EQ(writer.EditCursor(), 5);
    // Delete forward removes the character under the cursor; the next batch inserts at the cursor.
    const S_DEBUG_INPUT_EVENT edit[] = {Key(0x50), Key(0x50), Key(0x4C), Key(0x29)};
    S_DEBUG_INPUT_STATE input{0, 4, edit};
    writer.ProcessEditInput(&input);
    const char* text = nullptr;
    s32 length = 0;
    writer.GetEditText(&text, &length);
    EXPECT_EQ(std::string(text, size_t(length)), "helo");
    EXPECT_EQ(writer.EditCursor(), 3);
    const S_DEBUG_INPUT_EVENT insert[] = {Char('L')};
    input = {0, 1, insert};
    writer.ProcessEditInput(&input);
    writer.GetEditText(&text, &length);
    EXPECT_EQ(std::string(text, size_t(length)), "helLo");
    // Overwriting past the end never writes beyond the capacity.
    writer.SetEditBuffer(buffer, 6, 4, 5);
    const S_DEBUG_INPUT_EVENT over[] = {Char('x'), Char('y'), Char('z')};
    input = {1u << 5, 3, over};
    writer.ProcessEditInput(&input);
    writer.GetEditText(&text, &length);
    EXPECT_EQ(std::string(text, size_t(length)), "helLxy");
    EXPECT_EQ(writer.EditCursor(), 6);
    // A full buffer in append mode takes nothing.
    writer.SetEditBuffer(buffer, 6, 6, 6);
    const S_DEBUG_INPUT_EVENT more[] = {Char('q')};
    input = {0, 1, more};
    const std::string before(buffer, 6);
    writer.ProcessEditInput(&input);
    writer.GetEditText(&text, &length);
    EXPECT_EQ(length, 6);
    EXPECT_EQ(std::string(text, 6), before);
}

} // namespace
} // namespace qhgl::test
