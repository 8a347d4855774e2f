// Building text command records for the posting object.
#include "engine/layout/text_command.h"

#include <cstring>

namespace qhgl::scl {

namespace {
template <class T> void Put(u8* args, size_t offset, T value) {
    std::memcpy(args + offset, &value, sizeof(T));
}
} // namespace

void CTextCommandSink::Post(s32 code, const void* args, size_t size) {
    STextCommand command;
    command.code = code;
    if (args && size) {
        std::memcpy(command.args, args, size < sizeof(command.args) ? size : sizeof(command.args));
    }
    PostRaw(command);
}

void CTextCommandSink::PostRaw(const STextCommand& command) {
    if (m_commands) {
        m_commands->push_back(command);
    }
}

void CTextCommandSink::PutGlyph(char16_t ch, s32 font) {
    u8 args[16] = {};
    Put<u16>(args, 0, ch);
    Put<s32>(args, 4, font);
    Post(E_TEXT_COMMAND_CHAR, args, sizeof(args));
}

void CTextCommandSink::NewLine() {
    Post(E_TEXT_COMMAND_LINE_END);
}

void CTextCommandSink::Advance(u16 width) {
    const u32 value = width;
    Post(E_TEXT_COMMAND_SPACE, &value, sizeof(value));
}

void CTextCommandSink::SetPosition(float x, float y, bool xGiven, bool yGiven, bool xRelative) {
    u8 args[16] = {};
    Put<float>(args, 0, x);
    Put<float>(args, 4, y);
    args[8] = xGiven;
    args[9] = yGiven;
    args[10] = xRelative;
    Post(E_TEXT_COMMAND_SET_POSITION, args, sizeof(args));
}

void CTextCommandSink::PushPosition(float x, float y, bool usePenX, bool usePenY) {
    u8 args[16] = {};
    Put<float>(args, 0, x);
    Put<float>(args, 4, y);
    args[8] = usePenX;
    args[9] = usePenY;
    Post(E_TEXT_COMMAND_PUSH_POSITION, args, sizeof(args));
}

void CTextCommandSink::PopPosition() {
    Post(E_TEXT_COMMAND_POP_POSITION);
}

void CTextCommandSink::SetColor(u32 colour) {
    Post(E_TEXT_COMMAND_COLOR, &colour, sizeof(colour));
}

void CTextCommandSink::SetCornerColor(u32 corner, u32 colour) {
    if (corner < 4) {
        Post(E_TEXT_COMMAND_CORNER_COLOR0 + static_cast<s32>(corner), &colour, sizeof(colour));
    }
}

void CTextCommandSink::ResetColor() {
    Post(E_TEXT_COMMAND_RESET_COLOR);
}

void CTextCommandSink::SetPictureData(u64 value) {
    Post(E_TEXT_COMMAND_PICTURE_DATA, &value, sizeof(value));
}

void CTextCommandSink::PutPicture(u64 callback, u16 advance, u16 height, u32 alignment) {
    u8 args[16] = {};
    Put<u64>(args, 0, callback);
    Put<u16>(args, 8, advance);
    Put<u16>(args, 10, height);
    Put<u32>(args, 12, alignment);
    Post(E_TEXT_COMMAND_PICTURE, args, sizeof(args));
}

void CTextCommandSink::SetEdgeColor(u32 colour) {
    Post(E_TEXT_COMMAND_EDGE_COLOR, &colour, sizeof(colour));
}

void CTextCommandSink::SetShadowColor(u32 colour) {
    Post(E_TEXT_COMMAND_SHADOW_COLOR, &colour, sizeof(colour));
}

void CTextCommandSink::ResetShadowColor() {
    Post(E_TEXT_COMMAND_RESET_SHADOW_COLOR);
}

void CTextCommandSink::ResetEdgeColor() {
    Post(E_TEXT_COMMAND_RESET_EDGE_COLOR);
}

void CTextCommandSink::SetEdge(bool on) {
    const u32 value = on ? 1u : 0u;
    Post(E_TEXT_COMMAND_EDGE_SWITCH, &value, sizeof(value));
}

void CTextCommandSink::SetShadow(bool on) {
    const u32 value = on ? 1u : 0u;
    Post(E_TEXT_COMMAND_SHADOW_SWITCH, &value, sizeof(value));
}

void CTextCommandSink::SetFontIndex(u8 index) {
    const u32 value = index;
    Post(E_TEXT_COMMAND_FONT, &value, sizeof(value));
}

void CTextCommandSink::ResetFontIndex() {
    Post(E_TEXT_COMMAND_RESTORE_FONT);
}

void CTextCommandSink::SetFontSize(float width, float height) {
    u8 args[8] = {};
    Put<float>(args, 0, width);
    Put<float>(args, 4, height);
    Post(E_TEXT_COMMAND_FONT_SIZE, args, sizeof(args));
}

void CTextCommandSink::SetScale(float x, float y) {
    u8 args[8] = {};
    Put<float>(args, 0, x);
    Put<float>(args, 4, y);
    Post(E_TEXT_COMMAND_SCALE, args, sizeof(args));
}

void CTextCommandSink::SetAlternateFont(u16 index) {
    const u32 value = index;
    Post(E_TEXT_COMMAND_ALTERNATE_FONT, &value, sizeof(value));
}

} // namespace qhgl::scl
