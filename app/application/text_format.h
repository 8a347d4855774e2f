// The game's printf-style formatter: flags '-', '+', '0', ' ', '#' and '=' (centre), width and precision
// (also from '*'), conversions c d i u o x X s and w (a decimal in full-width UTF-8 characters). One
// process-wide output state for the shared entry points, and a format buffer holding its own state.
#pragma once

#include <cstdarg>
#include <cstdint>

// Formats into the shared output state; returns the bytes the conversions produced, stored or not.
int32_t FormatToGlobal(const char* format, va_list args);
// Sets the shared state (destination, limit: 0 none, else at most limit - 1 bytes and the terminator),
// formats and returns the count of bytes stored. Main thread only.
int32_t FormatTextN(char* destination, int32_t limit, const char* format, ...);
int32_t FormatTextNV(char* destination, int32_t limit, const char* format, va_list args);
int32_t FormatTextV(char* destination, const char* format, va_list args);

struct FormatBuffer {
    char text[1024] = {};
    char* cursor = nullptr;
    int32_t limit = 0;
    int32_t written = 0;

    static int32_t FormatV(FormatBuffer* buffer, char* destination, int32_t limit, const char* format,
                           va_list args);
    static int32_t Format(FormatBuffer* buffer, char* destination, int32_t limit, const char* format, ...);
};
