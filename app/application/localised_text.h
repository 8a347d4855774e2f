// Game text to the display's UTF-8 by language (Shift-JIS with its user-defined characters mapped, or
// western text whose high bytes are kana codes), thin UTF-8/UTF-16 wrappers, and the dictionary order of
// names written in full-width katakana.
#pragma once

#include <cstdint>

// Results of the converters: 0 converted; otherwise the destination keeps its earlier bytes and is
// terminated at size - 1.
int32_t ConvertTextForDisplay(const char* source, char* destination, uint32_t size, uint32_t padWidth);
int32_t ConvertShiftJisText(const char* source, char* destination, uint32_t size, uint32_t padWidth);
int32_t ConvertShiftJisTextPlain(const char* source, char* destination, uint32_t size, uint32_t padWidth);
int32_t ConvertKanaCodeText(const char* source, char* destination, uint32_t size, uint32_t padWidth);

int32_t ConvertUtf8ToUtf16(const char* source, uint32_t length, char16_t* destination, uint32_t* capacity);
int32_t ConvertUtf16ToUtf8(const char16_t* source, uint32_t length, char* destination, uint32_t* capacity);

// -1, 0 or 1 in dictionary order (voicing decides only between otherwise equal names, digits compare
// after the letters).
int32_t CompareKanaNames(const char* a, const char* b);
