// Conversions between multi-byte code pages and UTF-16 with the rules callers of the system conversion
// rely on: a size query when no output is given, 0 as the failure result, replacement of bad input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Code-page numbers as the system names them.
inline constexpr uint32_t kCodePageAnsi = 0; // the process's fixed ANSI page: 1252
inline constexpr uint32_t kCodePageShiftJis = 932;
inline constexpr uint32_t kCodePageKorean = 949;
inline constexpr uint32_t kCodePageBig5 = 950;
inline constexpr uint32_t kCodePageWestern = 1252;
inline constexpr uint32_t kCodePageUtf8 = 65001;

// Flag of MultiByteToWideChar: fail (0) on an invalid sequence instead of replacing it.
inline constexpr uint32_t kMbErrInvalidChars = 0x8;

// Last failure of the conversions on this thread, as the system's error numbers.
enum class E_TEXT_ERROR : uint32_t {
    OK = 0,
    INSUFFICIENT_BUFFER = 122,
    INVALID_FLAGS = 1004,
    INVALID_PARAMETER = 87,
    NO_UNICODE_TRANSLATION = 1113,
};
E_TEXT_ERROR GetLastTextError();

// Converts sourceLength bytes (-1: up to and including the terminating zero) of code page codePage to
// UTF-16. With capacity 0 returns the number of code units needed; else writes at most capacity units and
// returns the count written, or 0 (INSUFFICIENT_BUFFER) when they do not fit. Invalid sequences become
// U+FFFD unless kMbErrInvalidChars is given (then 0, NO_UNICODE_TRANSLATION). Unknown code pages and null
// sources give 0 (INVALID_PARAMETER).
int MultiByteToWideChar(uint32_t codePage, uint32_t flags, const char* source, int sourceLength,
                        char16_t* output, int capacity);

// Converts sourceLength UTF-16 code units (-1: up to and including the terminating zero) to code page
// codePage, with the same size-query and failure rules. Characters the page lacks become '?'; unpaired
// surrogates become U+FFFD in UTF-8 and '?' elsewhere.
int WideCharToMultiByte(uint32_t codePage, uint32_t flags, const char16_t* source, int sourceLength,
                        char* output, int capacity);

// Whole-string forms for callers that own their storage; invalid input is replaced as above.
std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);

} // namespace plat
