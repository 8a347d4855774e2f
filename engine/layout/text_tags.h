// Caret tags in pane text: the names of the paired layout tags, the name lookup, the parts an argument
// splits into and the callback that hears the tags the font system does not resolve itself.
#pragma once

#include "engine/core/types.h"

namespace qhgl::scl {

class CTextFormatter;

enum ETextTagName : s32 {
    E_TEXT_TAG_USER = 0,
    E_TEXT_TAG_LEFT = 1,
    E_TEXT_TAG_CENTER = 2,
    E_TEXT_TAG_RIGHT = 3,
    E_TEXT_TAG_BGCOLOR = 4,
    E_TEXT_TAG_RUBY = 5,
};

inline constexpr u8 kTextTagOpenCode = 0xFE;
inline constexpr u8 kTextTagCloseCode = 0xFF;
// Code units an argument may hold between its tildes, and that its name and value parts may each hold.
inline constexpr u32 kTextTagArgumentCapacity = 256;
// Past this many code units without a closing tilde the tag is given up.
inline constexpr u32 kTextTagArgumentScanLimit = 512;

// A zero-terminated part of a tag argument.
struct STextTagPart {
    u32 length = 0;
    u32 capacity = kTextTagArgumentCapacity;
    char16_t buffer[kTextTagArgumentCapacity + 1] = {};
};

// Hears a tag whose code is neither the open nor the close code: the formatter to feed, the code, the raw
// argument (zero-terminated, empty without one), the user value, and the argument split at its first comma.
using TextCustomTagCallback = bool (*)(CTextFormatter* formatter, u32 code, const char16_t* argument,
                                       void* user, const STextTagPart& name, const STextTagPart& value);

// 0 to 5 for "USER", "LEFT", "CENTER", "RIGHT", "BGCOLOR", "RUBY"; -1 for any other name or null.
s32 FindTagName(const char16_t* name);

} // namespace qhgl::scl
