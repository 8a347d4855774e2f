// UTF-8 decoding and encoding with malformed input handled byte by byte, and the conversion of game texts
// into pane texts.
#include "game/screens/pane_text_engine.h"
#include "engine/layout/text_box_pane.h"

#include <cstring>

#include "engine/layout/pane.h"
#include "engine/layout/pane_kinds.h"

namespace {

CPaneTextEngine* g_engine = nullptr;

void AppendUtf16(char32_t c, std::u16string* out) {
    if (c >= 0x10000) {
        c -= 0x10000;
        out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out->push_back(static_cast<char16_t>(c));
    }
}

// Reads "~r,g,b,a~" at text (which points at the first '~'); the length consumed, 0 when it is not one.
size_t MatchColourTag(const char* text) {
    size_t i = 1;
    for (int value = 0; value < 4; ++value) {
        int digits = 0;
        int number = 0;
        while (text[i] >= '0' && text[i] <= '9' && digits < 3) {
            number = number * 10 + (text[i] - '0');
            ++digits;
            ++i;
        }
        if (digits == 0 || number > 255) {
            return 0;
        }
        if (text[i] != (value == 3 ? '~' : ',')) {
            return 0;
        }
        ++i;
    }
    return i;
}

} // namespace

char32_t DecodeNextChar(const char** cursor) {
    const auto* p = reinterpret_cast<const unsigned char*>(*cursor);
    const unsigned char lead = p[0];
    if (lead == 0) {
        return 0;
    }
    if (lead < 0x80) {
        *cursor += 1;
        return lead;
    }
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        *cursor += 1;
        return kReplacementChar;
    }
    for (int i = 1; i < length; ++i) {
        // A zero byte is not a continuation byte, so the walk never passes the terminator.
        if ((p[i] & 0xC0) != 0x80) {
            *cursor += 1;
            return kReplacementChar;
        }
        value = (value << 6) | (p[i] & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        *cursor += 1;
        return kReplacementChar;
    }
    *cursor += length;
    return value;
}

uint32_t EncodeUtf8(char32_t c, std::string* out) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        c = kReplacementChar;
    }
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
        return 1;
    }
    if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        return 2;
    }
    if (c < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        return 3;
    }
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    return 4;
}

uint32_t CountValidChars(const char* text) {
    uint32_t count = 0;
    while (text && DecodeNextChar(&text) != 0) {
        ++count;
    }
    return count;
}

void RemoveLastChar(std::string* text) {
    if (!text || text->empty()) {
        return;
    }
    // Find where the last character starts by decoding from the front.
    const char* begin = text->c_str();
    const char* cursor = begin;
    const char* last = begin;
    while (*cursor) {
        last = cursor;
        DecodeNextChar(&cursor);
    }
    text->resize(static_cast<size_t>(last - begin));
}

bool HasFormatDirective(const char* text) {
    for (; text && *text; ++text) {
        if (*text == '%' && text[1] && std::strchr("%diuxXfsc", text[1])) {
            return true;
        }
    }
    return false;
}

std::u16string CPaneTextEngine::ConvertPaneText(const char* text) const {
    std::u16string out;
    if (!text) {
        return out;
    }
    const char* cursor = text;
    while (*cursor) {
        if (*cursor == '~') {
            if (const size_t length = MatchColourTag(cursor)) {
                out += u"^10";
                out.append(cursor, cursor + length); // ASCII only
                cursor += length;
                continue;
            }
        }
        if (*cursor == '\x1B' && cursor[1] == 'A' && (cursor[2] == '1' || cursor[2] == '0')) {
            out += cursor[2] == '1' ? u"^11" : u"^12";
            cursor += 3;
            continue;
        }
        if (*cursor == '{' && cursor[1] >= '0' && cursor[1] <= '9' && cursor[2] == '}') {
            const size_t index = static_cast<size_t>(cursor[1] - '0');
            if (index < m_customNames.size()) {
                out += ConvertPaneText(m_customNames[index].c_str());
                cursor += 3;
                continue;
            }
        }
        AppendUtf16(DecodeNextChar(&cursor), &out);
    }
    return out;
}

uint32_t CPaneTextEngine::SetPaneText(const char* text, qhgl::scl::CPane* pane) const {
    auto* textBox = dynamic_cast<qhgl::scl::CTextBoxPane*>(pane);
    if (!textBox) {
        return 0;
    }
    const std::u16string converted = ConvertPaneText(text);
    textBox->SetText(converted.c_str(), static_cast<uint32_t>(converted.size()));
    return static_cast<uint32_t>(converted.size());
}

bool CPaneTextEngine::IsSilentText(const char* text) const {
    const std::u16string converted = ConvertPaneText(text);
    for (size_t i = 0; i < converted.size(); ++i) {
        const char16_t c = converted[i];
        if (c == u' ' || c == u'\u3000' || c == u'\r' || c == u'\n') {
            continue;
        }
        if (converted.compare(i, 4, u"^10~") == 0) {
            // The colour tag: "^10~r,g,b,a~".
            const size_t close = converted.find(u'~', i + 4);
            i = close == std::u16string::npos ? converted.size() : close;
            continue;
        }
        if (converted.compare(i, 3, u"^11") == 0 || converted.compare(i, 3, u"^12") == 0) {
            i += 2;
            continue;
        }
        return false;
    }
    return true;
}

CPaneTextEngine* CreatePaneTextEngine() {
    if (!g_engine) {
        g_engine = new CPaneTextEngine();
    }
    return g_engine;
}

void DestroyPaneTextEngine() {
    delete g_engine;
    g_engine = nullptr;
}

CPaneTextEngine* GetPaneTextEngine() {
    return g_engine;
}
