// The posting object: each operation appends one record with its arguments where the renderer reads them
// and every other byte zero; nothing without a command array.
#include "engine/layout/text_command.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qhgl::scl {
namespace {

template <class T> T At(const STextCommand& command, size_t recordOffset) {
    T value;
    std::memcpy(&value, reinterpret_cast<const u8*>(&command) + recordOffset, sizeof(T));
    return value;
}

TEST(TextCommandSink, PostsRecordsWhereTheRendererReadsThem) {
    std::vector<STextCommand> commands;
    std::vector<u8> data;
    CTextCommandSink sink(&commands, &data);
    sink.PutGlyph(u'\u3042', -1);
    sink.SetPosition(1.5f, -2.0f, true, false, true);
    sink.PutPicture(0x1122334455667788ull, 24, 30, 2);
    sink.SetCornerColor(2, 0xFF00FF00u);
    sink.SetCornerColor(4, 0xFFFFFFFFu); // no such corner
    sink.SetFontSize(20.0f, 22.0f);
    sink.NewLine();
    ASSERT_EQ(commands.size(), 6u);

    EXPECT_EQ(commands[0].code, E_TEXT_COMMAND_CHAR);
    EXPECT_EQ(At<u16>(commands[0], 4), 0x3042);
    EXPECT_EQ(At<s32>(commands[0], 8), -1);
    EXPECT_EQ(At<u32>(commands[0], 12), 0u);

    EXPECT_EQ(commands[1].code, E_TEXT_COMMAND_SET_POSITION);
    EXPECT_EQ(At<float>(commands[1], 4), 1.5f);
    EXPECT_EQ(At<float>(commands[1], 8), -2.0f);
    EXPECT_EQ(At<u8>(commands[1], 12), 1);
    EXPECT_EQ(At<u8>(commands[1], 13), 0);
    EXPECT_EQ(At<u8>(commands[1], 14), 1);
    EXPECT_EQ(At<u8>(commands[1], 15), 0);

    EXPECT_EQ(commands[2].code, E_TEXT_COMMAND_PICTURE);
    EXPECT_EQ(At<u64>(commands[2], 4), 0x1122334455667788ull);
    EXPECT_EQ(At<u16>(commands[2], 12), 24);
    EXPECT_EQ(At<u16>(commands[2], 14), 30);
    EXPECT_EQ(At<u32>(commands[2], 16), 2u);

    EXPECT_EQ(commands[3].code, E_TEXT_COMMAND_CORNER_COLOR0 + 2);
    EXPECT_EQ(At<u32>(commands[3], 4), 0xFF00FF00u);
    EXPECT_EQ(commands[4].code, E_TEXT_COMMAND_FONT_SIZE);
    EXPECT_EQ(At<float>(commands[4], 8), 22.0f);
    EXPECT_EQ(commands[5].code, E_TEXT_COMMAND_LINE_END);
    const STextCommand empty{};
    EXPECT_EQ(std::memcmp(commands[5].args, empty.args, sizeof(empty.args)), 0);

    CTextCommandSink detached(nullptr, nullptr);
    detached.PutGlyph(u'a', 0);
    detached.NewLine();
}

} // namespace
} // namespace qhgl::scl
