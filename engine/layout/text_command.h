// The 20-byte text command in which all text of the layout library travels from its writers to the text
// renderer, the command numbers, and the posting object writers append commands through.
#pragma once

#include <vector>

#include "engine/core/types.h"

namespace qhgl::scl {

// A command number at offset 0 and 16 bytes of arguments whose layout the number decides; bytes a
// command does not use are zero.
struct STextCommand {
    s32 code = 0;
    u8 args[16] = {};
};
static_assert(sizeof(STextCommand) == 20);
using S_TEXT_COMMAND = STextCommand;

enum ETextCommandCode : s32 {
    E_TEXT_COMMAND_CHAR = 0,
    E_TEXT_COMMAND_LINE_END = 1,
    E_TEXT_COMMAND_SPACE = 2,
    E_TEXT_COMMAND_SET_POSITION = 3,
    E_TEXT_COMMAND_PUSH_POSITION = 4,
    E_TEXT_COMMAND_POP_POSITION = 5,
    E_TEXT_COMMAND_COLOR = 6,
    E_TEXT_COMMAND_CORNER_COLOR0 = 7,
    E_TEXT_COMMAND_RESET_COLOR = 11,
    E_TEXT_COMMAND_PICTURE_DATA = 12,
    E_TEXT_COMMAND_PICTURE_DATA_IN_LIST = 13,
    E_TEXT_COMMAND_PICTURE = 14,
    E_TEXT_COMMAND_EDGE_COLOR = 15,
    E_TEXT_COMMAND_SHADOW_COLOR = 16,
    E_TEXT_COMMAND_RESET_SHADOW_COLOR = 17,
    E_TEXT_COMMAND_RESET_EDGE_COLOR = 18,
    E_TEXT_COMMAND_EDGE_SWITCH = 19,
    E_TEXT_COMMAND_SHADOW_SWITCH = 20,
    E_TEXT_COMMAND_FONT = 21,
    E_TEXT_COMMAND_RESTORE_FONT = 22,
    E_TEXT_COMMAND_RESUME = 23,
    E_TEXT_COMMAND_FONT_SIZE = 24,
    E_TEXT_COMMAND_RECTANGLE = 25,
    E_TEXT_COMMAND_SCALED_ON = 26,
    E_TEXT_COMMAND_SCALED_OFF = 27,
    E_TEXT_COMMAND_SCALE = 28,
    E_TEXT_COMMAND_ALTERNATE_FONT = 29,
    E_TEXT_COMMAND_OPEN_TAG = 30,
    E_TEXT_COMMAND_CLOSE_TAG = 31,
    E_TEXT_COMMAND_HYPHEN_POINT = 32,
};

// Appends commands to a writer's command array (and points into its data array); does nothing while the
// command array is null.
class CTextCommandSink {
public:
    CTextCommandSink(std::vector<STextCommand>* commands, std::vector<u8>* data)
        : m_commands(commands), m_data(data) {}

    void PutGlyph(char16_t ch, s32 font);
    void NewLine();
    void Advance(u16 width);
    void SetPosition(float x, float y, bool xGiven, bool yGiven, bool xRelative);
    void PushPosition(float x, float y, bool usePenX, bool usePenY);
    void PopPosition();
    void SetColor(u32 colour);
    // Corner 0 to 3; others do nothing.
    void SetCornerColor(u32 corner, u32 colour);
    void SetCornerColor0(u32 colour) { SetCornerColor(0, colour); }
    void SetCornerColor1(u32 colour) { SetCornerColor(1, colour); }
    void SetCornerColor2(u32 colour) { SetCornerColor(2, colour); }
    void SetCornerColor3(u32 colour) { SetCornerColor(3, colour); }
    void ResetColor();
    void SetPictureData(u64 value);
    void PutPicture(u64 callback, u16 advance, u16 height, u32 alignment);
    void SetEdgeColor(u32 colour);
    void SetShadowColor(u32 colour);
    void ResetShadowColor();
    void ResetEdgeColor();
    void SetEdge(bool on);
    void SetShadow(bool on);
    void SetFontIndex(u8 index);
    void ResetFontIndex();
    void SetFontSize(float width, float height);
    void SetScale(float x, float y);
    void SetAlternateFont(u16 index);
    void PostRaw(const STextCommand& command);

    std::vector<STextCommand>* Commands() const { return m_commands; }
    std::vector<u8>* Data() const { return m_data; }

private:
    void Post(s32 code, const void* args = nullptr, size_t size = 0);

    std::vector<STextCommand>* m_commands;
    std::vector<u8>* m_data;
};

} // namespace qhgl::scl
