// Counted text views shared by the script layer (names and strings are referenced in place).
#pragma once

#include <cstdint>

namespace zop {

struct S_STRING_VIEW {
    const char* m_text = nullptr;
    uint64_t m_length = 0;

    static S_STRING_VIEW Make(const char* text, uint64_t length) { return S_STRING_VIEW{text, length}; }
    static S_STRING_VIEW FromRange(const char* begin, const char* end) {
        return S_STRING_VIEW{begin, static_cast<uint64_t>(end - begin)};
    }
    static S_STRING_VIEW FromCString(const char* text);

    void Clear() { *this = S_STRING_VIEW{}; }
    bool IsEmpty() const { return m_length == 0; }
    const char* End() const { return m_text + m_length; }
    char At(uint64_t position) const { return m_text[position]; }

    bool Equals(const S_STRING_VIEW& other) const;
    // True when the NUL-terminated text has the same bytes and ends exactly where the view does.
    bool EqualsCString(const char* text) const;
    // Byte-wise order; a proper prefix is the lesser.
    bool Less(const S_STRING_VIEW& other) const;
    bool Greater(const S_STRING_VIEW& other) const { return other.Less(*this); }

    // Forward search gives m_length when nothing is found; backward search gives UINT64_MAX.
    uint64_t Find(char c, uint64_t from = 0) const;
    uint64_t FindLast(char c, uint64_t from) const;
    uint64_t Find(const S_STRING_VIEW& needle, uint64_t from = 0) const;
    bool EndsWith(const S_STRING_VIEW& suffix) const;
};

inline bool operator==(const S_STRING_VIEW& a, const S_STRING_VIEW& b) {
    return a.Equals(b);
}
inline bool operator!=(const S_STRING_VIEW& a, const S_STRING_VIEW& b) {
    return !a.Equals(b);
}

// Three-way byte comparison over the common length, the longer text greater on a common prefix.
int CompareNames(const char* a, uint64_t aLength, const char* b, uint64_t bLength);

} // namespace zop
