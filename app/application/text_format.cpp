// One formatting engine over an output state; the shared state and the format buffer both use it.
#include "app/application/text_format.h"

#include <cstring>

namespace {

struct S_OUTPUT {
    char** cursor;
    int32_t limit;
    int32_t* count;

    void Put(char byte) const {
        if (limit == 0 || *count < limit - 1) {
            **cursor = byte;
            ++*cursor;
            ++*count;
        }
    }
    void PutRepeated(char byte, int32_t times) const {
        for (int32_t i = 0; i < times; ++i) {
            Put(byte);
        }
    }
    void PutWide(const char* utf8, int32_t times) const {
        for (int32_t i = 0; i < times; ++i) {
            Put(utf8[0]);
            Put(utf8[1]);
            Put(utf8[2]);
        }
    }
};

constexpr uint32_t kLeft = 0x01;
constexpr uint32_t kPlus = 0x02;
constexpr uint32_t kZero = 0x04;
constexpr uint32_t kBlank = 0x08;
constexpr uint32_t kPrefix = 0x10;
constexpr uint32_t kHexLetter = 0x20;
constexpr uint32_t kNegative = 0x40;
constexpr uint32_t kCentre = 0x80;

constexpr char kFullMinus[] = "\xE2\x88\x92"; // U+2212
constexpr char kFullSpace[] = "\xE3\x80\x80"; // U+3000
constexpr char kFullPlus[] = "\xEF\xBC\x8B";  // U+FF0B

void FullDigit(uint32_t digit, char out[3]) {
    // U+FF10 + d: EF BC 90 + d
    out[0] = '\xEF';
    out[1] = '\xBC';
    out[2] = static_cast<char>(0x90 + digit);
}

// Lays out prefix, zeros, digits and padding; units are bytes, or full-width characters when wide.
int32_t EmitNumber(const S_OUTPUT& out, uint32_t flags, int32_t width, int32_t precision, const char* prefix,
                   int32_t prefixUnits, const char* digits, int32_t digitCount, bool wide) {
    const int32_t zeros = precision > digitCount ? precision - digitCount : 0;
    int32_t padding = width - (precision > digitCount ? precision : digitCount) - prefixUnits;
    if (padding < 0) {
        padding = 0;
    }
    auto putPrefix = [&] {
        if (wide) {
            if (prefixUnits > 0) {
                out.PutWide(prefix, 1);
            }
        } else {
            for (int32_t i = 0; i < prefixUnits; ++i) {
                out.Put(prefix[i]);
            }
        }
    };
    auto putZeros = [&](int32_t n) {
        if (wide) {
            char zero[3];
            FullDigit(0, zero);
            out.PutWide(zero, n);
        } else {
            out.PutRepeated('0', n);
        }
    };
    auto putBlanks = [&](int32_t n) { wide ? out.PutWide(kFullSpace, n) : out.PutRepeated(' ', n); };
    auto putDigits = [&] {
        for (int32_t i = 0; i < digitCount; ++i) {
            if (wide) {
                char d[3];
                FullDigit(static_cast<uint32_t>(digits[i] - '0'), d);
                out.PutWide(d, 1);
            } else {
                out.Put(digits[i]);
            }
        }
    };
    if ((flags & kLeft) != 0) {
        putPrefix();
        putZeros(zeros);
        putDigits();
        putBlanks(padding);
    } else if ((flags & kZero) != 0) {
        putPrefix();
        putZeros(padding);
        putZeros(zeros);
        putDigits();
    } else {
        const int32_t before = (flags & kCentre) != 0 ? padding / 2 : padding;
        putBlanks(before);
        putPrefix();
        putZeros(zeros);
        putDigits();
        putBlanks(padding - before);
    }
    const int32_t unitBytes = wide ? 3 : 1;
    return (prefixUnits + zeros + digitCount + padding) * unitBytes;
}

int32_t FormatInto(const S_OUTPUT& out, const char* format, va_list args) {
    int32_t produced = 0;
    if (format == nullptr) {
        **out.cursor = 0;
        return 0;
    }
    for (const char* p = format; *p != 0;) {
        if (*p != '%') {
            out.Put(*p++);
            ++produced;
            continue;
        }
        ++p;
        if (*p == '%') {
            out.Put('%');
            ++produced;
            ++p;
            continue;
        }
        uint32_t flags = 0;
        for (;; ++p) {
            if (*p == '-') {
                flags |= kLeft;
            } else if (*p == '+') {
                flags |= kPlus;
            } else if (*p == '0') {
                flags |= kZero;
            } else if (*p == ' ') {
                flags |= kBlank;
            } else if (*p == '#') {
                flags |= kPrefix;
            } else if (*p == '=') {
                flags |= kCentre;
            } else {
                break;
            }
        }
        if ((flags & (kLeft | kCentre)) != 0) {
            flags &= ~kZero;
        }
        if ((flags & kPlus) != 0) {
            flags &= ~kBlank;
        }
        int32_t width = 0;
        if (*p == '*') {
            width = va_arg(args, int);
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') {
                width = width * 10 + (*p++ - '0');
            }
        }
        int32_t precision = 0;
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                precision = va_arg(args, int);
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') {
                    precision = precision * 10 + (*p++ - '0');
                }
            }
        }
        if (*p == 'F' || *p == 'N' || *p == 'l') {
            ++p;
        }
        const char letter = *p;
        if (letter == 0) {
            break;
        }
        ++p;
        switch (letter) {
        case 'c':
            out.Put(static_cast<char>(va_arg(args, int) & 0xFF));
            ++produced;
            break;
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X':
        case 'w': {
            int32_t value = va_arg(args, int);
            uint32_t magnitude = static_cast<uint32_t>(value);
            if ((letter == 'd' || letter == 'i') && value < 0) {
                magnitude = 0u - magnitude;
                flags |= kNegative;
            }
            const uint32_t base = letter == 'o' ? 8 : (letter == 'x' || letter == 'X' ? 16 : 10);
            if (letter == 'X') {
                flags |= kHexLetter;
            }
            char prefix[4] = {};
            int32_t prefixUnits = 0;
            const bool wide = letter == 'w';
            if ((flags & kNegative) != 0) {
                prefix[0] = '-';
                prefixUnits = 1;
            } else if ((flags & kPrefix) != 0 && (base == 8 || base == 16)) {
                prefix[0] = '0';
                prefixUnits = 1;
                if (base == 16) {
                    prefix[1] = (flags & kHexLetter) != 0 ? 'X' : 'x';
                    prefixUnits = 2;
                }
            } else if (base == 10 && (flags & kBlank) != 0) {
                prefix[0] = ' ';
                prefixUnits = 1;
            } else if (base == 10 && (flags & kPlus) != 0) {
                prefix[0] = '+';
                prefixUnits = 1;
            }
            if (wide && prefixUnits > 0) {
                std::memcpy(prefix,
                            prefix[0] == '-' ? kFullMinus : (prefix[0] == ' ' ? kFullSpace : kFullPlus), 3);
            }
            char digits[16];
            char reversed[16];
            int32_t count = 0;
            do {
                const uint32_t digit = magnitude % base;
                reversed[count++] = static_cast<char>(
                    digit < 10 ? '0' + digit : ((flags & kHexLetter) != 0 ? 'A' : 'a') + (digit - 10));
                magnitude /= base;
            } while (magnitude != 0);
            for (int32_t i = 0; i < count; ++i) {
                digits[i] = reversed[count - 1 - i];
            }
            produced += EmitNumber(out, flags, width, precision, prefix, prefixUnits, digits, count, wide);
            break;
        }
        case 's': {
            const char* text = va_arg(args, const char*);
            if (text == nullptr) {
                text = "";
            }
            int32_t length = static_cast<int32_t>(std::strlen(text));
            if (precision != 0 && precision < length) {
                length = precision;
            }
            const int32_t padding = width > length ? width - length : 0;
            if ((flags & kLeft) != 0) {
                for (int32_t i = 0; i < length; ++i) {
                    out.Put(text[i]);
                }
                out.PutRepeated(' ', padding);
            } else {
                const int32_t before = (flags & kCentre) != 0 ? padding / 2 : padding;
                out.PutRepeated((flags & kZero) != 0 ? '0' : ' ', before);
                for (int32_t i = 0; i < length; ++i) {
                    out.Put(text[i]);
                }
                out.PutRepeated(' ', padding - before);
            }
            produced += length + padding;
            break;
        }
        default:
            // An unknown letter is consumed and produces nothing.
            break;
        }
    }
    **out.cursor = 0;
    return produced;
}

char* g_cursor = nullptr;
int32_t g_limit = 0;
int32_t g_count = 0;

} // namespace

int32_t FormatToGlobal(const char* format, va_list args) {
    return FormatInto(S_OUTPUT{&g_cursor, g_limit, &g_count}, format, args);
}

int32_t FormatTextNV(char* destination, int32_t limit, const char* format, va_list args) {
    if (destination == nullptr) {
        return 0;
    }
    g_cursor = destination;
    g_limit = limit;
    g_count = 0;
    FormatToGlobal(format, args);
    return g_count;
}

int32_t FormatTextN(char* destination, int32_t limit, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t count = FormatTextNV(destination, limit, format, args);
    va_end(args);
    return count;
}

int32_t FormatTextV(char* destination, const char* format, va_list args) {
    return FormatTextNV(destination, 0, format, args);
}

int32_t FormatBuffer::FormatV(FormatBuffer* buffer, char* destination, int32_t limit, const char* format,
                              va_list args) {
    if (buffer == nullptr || destination == nullptr) {
        return 0;
    }
    buffer->cursor = destination;
    buffer->limit = limit;
    buffer->written = 0;
    FormatInto(S_OUTPUT{&buffer->cursor, buffer->limit, &buffer->written}, format, args);
    return buffer->written;
}

int32_t FormatBuffer::Format(FormatBuffer* buffer, char* destination, int32_t limit, const char* format,
                             ...) {
    va_list args;
    va_start(args, format);
    const int32_t count = FormatV(buffer, destination, limit, format, args);
    va_end(args);
    return count;
}
