// The pane text engine: game texts are UTF-8; panes show UTF-16. It converts (with the colour tags of the
// game texts turned into the layout library's custom tags), decodes and counts characters without ever
// reading past a text's end, and sets converted text on text panes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qhgl::scl {
class CPane;
}

// The code point a malformed UTF-8 sequence decodes to (one per bad byte).
inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the character at *cursor and advances past it. At the terminating zero it returns 0 and does not
// advance. A malformed or cut sequence (overlong forms, surrogates, values past U+10FFFF, a missing
// continuation byte) gives the replacement character and advances by one byte.
char32_t DecodeNextChar(const char** cursor);
// Appends the UTF-8 form of a code point (the replacement character for surrogates and values past
// U+10FFFF); returns the number of bytes appended.
uint32_t EncodeUtf8(char32_t codePoint, std::string* out);
// Characters of the text, counting each malformed byte as one.
uint32_t CountValidChars(const char* text);
// Removes the last character (a whole multi-byte sequence when it is well formed, else one byte).
void RemoveLastChar(std::string* text);
// "%" followed by a conversion letter (d i u x X f s c) or "%%".
bool HasFormatDirective(const char* text);

class CPaneTextEngine {
public:
    // Names substituted for "{0}" to "{9}" in converted texts (the save's custom names).
    void SetCustomNames(std::vector<std::string> names) { m_customNames = std::move(names); }

    // UTF-8 to UTF-16: "~r,g,b,a~" (four values 0 to 255) becomes the custom colour tag "^10~r,g,b,a~", ESC
    // 'A' '1' and ESC 'A' '0' the custom tags "^11" and "^12", "{n}" the custom name n (left as it is when
    // there is none); supplementary characters become surrogate pairs.
    std::u16string ConvertPaneText(const char* text) const;
    uint32_t GetConvertedTextLength(const char* text) const {
        return static_cast<uint32_t>(ConvertPaneText(text).size());
    }
    // Converts and sets the text on a text-box pane; the converted length, 0 for another pane kind.
    uint32_t SetPaneText(const char* text, qhgl::scl::CPane* pane) const;
    // Only spaces (also U+3000), line breaks and tags: nothing would show.
    bool IsSilentText(const char* text) const;

private:
    std::vector<std::string> m_customNames;
};

// The engine of the process; null before creation and after destruction.
CPaneTextEngine* CreatePaneTextEngine();
void DestroyPaneTextEngine();
CPaneTextEngine* GetPaneTextEngine();
