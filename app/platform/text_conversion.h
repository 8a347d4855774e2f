// Conversions between the game's Shift-JIS, UTF-8 and UTF-16 texts. Results: 0 success, 1 a missing
// argument or empty input, 2 the output does not fit (or the Shift-JIS conversion failed).
#pragma once

#include <cstddef>
#include <cstdint>

// Shift-JIS (JIS flavour for a few symbols) to UTF-16: the count written including the terminating zero,
// or -1 when an argument is missing or the text and its terminator do not fit.
int32_t ShiftJisToUtf16(char16_t* output, int32_t capacity, const char* text);
// Count written (terminator included) through capacity; result codes above.
int32_t ShiftJisToUtf16Safe(const char* text, const uint32_t* length, char16_t* output, uint32_t* capacity);
// Converts exactly *length code units; the output is terminated only when they include a terminator. On
// success the byte count goes through capacity.
int32_t Utf16ToUtf8(const char16_t* text, const uint32_t* length, char* output, uint32_t* capacity);
// Converts *length bytes; the code-unit count goes through capacity.
int32_t Utf8ToUtf16(const char* text, const uint32_t* length, char16_t* output, uint32_t* capacity);
// Through a UTF-16 buffer of 1,024 code units; writes the terminator and counts it.
int32_t ShiftJisToUtf8(const char* text, const uint32_t* length, char* output, uint32_t* capacity);

// Entries kept for callers that must do nothing: they write nothing and return 0.
int32_t Utf8ToUtf16Stub(const char* text, const uint32_t* length, char16_t* output, uint32_t* capacity);
int32_t Utf16ToUtf8Stub(const char16_t* text, const uint32_t* length, char* output, uint32_t* capacity);
int32_t ConvertStub();

// The UTF-16 unit of one Shift-JIS code (single byte below 0x100, else lead x 256 + trail).
char16_t ShiftJisCodeToUtf16(uint16_t code);
// Number of pairs of the code table (single-byte katakana and every double-byte code of the code page,
// without the three vendor ranges).
size_t GetShiftJisTableSize();
