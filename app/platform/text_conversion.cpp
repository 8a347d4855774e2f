// Shift-JIS table built once from the system's code page 932 conversion, and the UTF-8/UTF-16 entries.
#include "app/platform/text_conversion.h"

#include <algorithm>
#include <vector>

#include "platform/text/code_page.h"

namespace {

struct S_SJIS_PAIR {
    uint16_t code;
    char16_t unit;
};

constexpr char16_t kBlackSquare = 0x25A0;
constexpr uint32_t kUtf16BufferUnits = 1024;

bool IsLeadByte(uint8_t byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool IsExcludedCode(uint16_t code) {
    return (code >= 0xED40 && code <= 0xEEFC) || (code >= 0xF040 && code <= 0xF9FC) ||
           (code >= 0xFA40 && code <= 0xFA5B);
}

// Built on first use from the code page: every code that converts strictly to one UTF-16 unit.
const std::vector<S_SJIS_PAIR>& Table() {
    static const std::vector<S_SJIS_PAIR> table = [] {
        std::vector<S_SJIS_PAIR> pairs;
        char16_t unit[2];
        for (uint32_t byte = 0xA1; byte <= 0xDF; ++byte) {
            const char text[1] = {static_cast<char>(byte)};
            if (plat::MultiByteToWideChar(plat::kCodePageShiftJis, plat::kMbErrInvalidChars, text, 1, unit,
                                          2) == 1) {
                pairs.push_back({static_cast<uint16_t>(byte), unit[0]});
            }
        }
        for (uint32_t lead = 0x81; lead <= 0xFC; ++lead) {
            if (!IsLeadByte(static_cast<uint8_t>(lead))) {
                continue;
            }
            for (uint32_t trail = 0x40; trail <= 0xFC; ++trail) {
                const uint16_t code = static_cast<uint16_t>(lead << 8 | trail);
                if (trail == 0x7F || IsExcludedCode(code)) {
                    continue;
                }
                const char text[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                if (plat::MultiByteToWideChar(plat::kCodePageShiftJis, plat::kMbErrInvalidChars, text, 2,
                                              unit, 2) == 1) {
                    pairs.push_back({code, unit[0]});
                }
            }
        }
        return pairs;
    }();
    return table;
}

} // namespace

size_t GetShiftJisTableSize() {
    return Table().size();
}

char16_t ShiftJisCodeToUtf16(uint16_t code) {
    switch (code) {
    case 0x5C:
        return 0x00A5;
    case 0x7E:
        return 0x203E;
    case 0x815F:
        return 0x005C;
    case 0x8160:
        return 0x301C;
    case 0x8161:
        return 0x2016;
    case 0x817C:
        return 0x2212;
    case 0x8191:
        return 0x00A2;
    case 0x8192:
        return 0x00A3;
    case 0x81CA:
        return 0x00AC;
    default:
        break;
    }
    if (code < 0x80) {
        return code;
    }
    const std::vector<S_SJIS_PAIR>& table = Table();
    const auto it = std::lower_bound(table.begin(), table.end(), code,
                                     [](const S_SJIS_PAIR& pair, uint16_t key) { return pair.code < key; });
    return it != table.end() && it->code == code ? it->unit : kBlackSquare;
}

int32_t ShiftJisToUtf16(char16_t* output, int32_t capacity, const char* text) {
    if (output == nullptr || text == nullptr || capacity <= 0) {
        return -1;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    int32_t count = 0;
    while (count < capacity && *bytes != 0) {
        uint16_t code = *bytes++;
        if (IsLeadByte(static_cast<uint8_t>(code))) {
            if (*bytes == 0) {
                break; // the terminator is never a trail byte
            }
            code = static_cast<uint16_t>(code << 8 | *bytes++);
        }
        output[count++] = ShiftJisCodeToUtf16(code);
    }
    if (count >= capacity) {
        return -1;
    }
    output[count] = 0;
    return count + 1;
}

int32_t ShiftJisToUtf16Safe(const char* text, const uint32_t* length, char16_t* output, uint32_t* capacity) {
    if (text == nullptr || length == nullptr || output == nullptr || capacity == nullptr || *length == 0) {
        return 1;
    }
    const int32_t written =
        ShiftJisToUtf16(output, static_cast<int32_t>(std::min<uint32_t>(*capacity, INT32_MAX)), text);
    if (written < 0) {
        return 2;
    }
    *capacity = static_cast<uint32_t>(written);
    return 0;
}

int32_t Utf16ToUtf8(const char16_t* text, const uint32_t* length, char* output, uint32_t* capacity) {
    if (text == nullptr || length == nullptr || output == nullptr || capacity == nullptr || *length == 0) {
        return 1;
    }
    const int units = static_cast<int>(std::min<uint32_t>(*length, INT32_MAX));
    const int needed = plat::WideCharToMultiByte(plat::kCodePageUtf8, 0, text, units, nullptr, 0);
    if (needed <= 0 || static_cast<uint32_t>(needed) > *capacity) {
        return 2;
    }
    const int written = plat::WideCharToMultiByte(plat::kCodePageUtf8, 0, text, units, output, needed);
    *capacity = static_cast<uint32_t>(written);
    return 0;
}

int32_t Utf8ToUtf16(const char* text, const uint32_t* length, char16_t* output, uint32_t* capacity) {
    if (text == nullptr || length == nullptr || output == nullptr || capacity == nullptr || *capacity == 0) {
        return 1;
    }
    if (*length == 0) {
        *capacity = 0;
        return 0;
    }
    const int bytes = static_cast<int>(std::min<uint32_t>(*length, INT32_MAX));
    const int needed = plat::MultiByteToWideChar(plat::kCodePageUtf8, 0, text, bytes, nullptr, 0);
    if (needed <= 0 || static_cast<uint32_t>(needed) > *capacity) {
        return 2;
    }
    const int written = plat::MultiByteToWideChar(plat::kCodePageUtf8, 0, text, bytes, output, needed);
    *capacity = static_cast<uint32_t>(written);
    return 0;
}

int32_t ShiftJisToUtf8(const char* text, const uint32_t* length, char* output, uint32_t* capacity) {
    if (text == nullptr || length == nullptr || *length == 0) {
        return 1;
    }
    char16_t wide[kUtf16BufferUnits];
    const int32_t units = ShiftJisToUtf16(wide, kUtf16BufferUnits, text);
    if (units < 0) {
        return 2;
    }
    // A text of nothing but its terminator converted nothing.
    if (output == nullptr || capacity == nullptr || units <= 1) {
        return 1;
    }
    const int needed = plat::WideCharToMultiByte(plat::kCodePageUtf8, 0, wide, units, nullptr, 0);
    if (needed <= 0 || static_cast<uint32_t>(needed) > *capacity) {
        return 2;
    }
    const int written = plat::WideCharToMultiByte(plat::kCodePageUtf8, 0, wide, units, output, needed);
    *capacity = static_cast<uint32_t>(written);
    return 0;
}

int32_t Utf8ToUtf16Stub(const char*, const uint32_t*, char16_t*, uint32_t*) {
    return 0;
}
int32_t Utf16ToUtf8Stub(const char16_t*, const uint32_t*, char*, uint32_t*) {
    return 0;
}
int32_t ConvertStub() {
    return 0;
}
