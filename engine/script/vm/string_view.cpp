// Counted text views shared by the script layer.
#include "engine/script/vm/string_view.h"

#include <cstring>

namespace zop {

S_STRING_VIEW S_STRING_VIEW::FromCString(const char* text) {
    return text == nullptr ? S_STRING_VIEW{} : S_STRING_VIEW{text, std::strlen(text)};
}

bool S_STRING_VIEW::Equals(const S_STRING_VIEW& other) const {
    return m_length == other.m_length && (m_length == 0 || std::memcmp(m_text, other.m_text, m_length) == 0);
}

bool S_STRING_VIEW::EqualsCString(const char* text) const {
    if (text == nullptr) {
        return false;
    }
    for (uint64_t i = 0; i < m_length; ++i) {
        if (text[i] == '\0' || text[i] != m_text[i]) {
            return false;
        }
    }
    return text[m_length] == '\0';
}

int CompareNames(const char* a, uint64_t aLength, const char* b, uint64_t bLength) {
    uint64_t common = aLength < bLength ? aLength : bLength;
    for (uint64_t i = 0; i < common; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    if (aLength == bLength) {
        return 0;
    }
    return aLength < bLength ? -1 : 1;
}

bool S_STRING_VIEW::Less(const S_STRING_VIEW& other) const {
    return CompareNames(m_text, m_length, other.m_text, other.m_length) < 0;
}

uint64_t S_STRING_VIEW::Find(char c, uint64_t from) const {
    for (uint64_t i = from; i < m_length; ++i) {
        if (m_text[i] == c) {
            return i;
        }
    }
    return m_length;
}

uint64_t S_STRING_VIEW::FindLast(char c, uint64_t from) const {
    if (m_length == 0) {
        return UINT64_MAX;
    }
    uint64_t i = from < m_length ? from : m_length - 1;
    for (;; --i) {
        if (m_text[i] == c) {
            return i;
        }
        if (i == 0) {
            return UINT64_MAX;
        }
    }
}

uint64_t S_STRING_VIEW::Find(const S_STRING_VIEW& needle, uint64_t from) const {
    if (needle.m_length > m_length) {
        return m_length;
    }
    for (uint64_t i = from; i + needle.m_length <= m_length; ++i) {
        if (needle.m_length == 0 || std::memcmp(m_text + i, needle.m_text, needle.m_length) == 0) {
            return i;
        }
    }
    return m_length;
}

bool S_STRING_VIEW::EndsWith(const S_STRING_VIEW& suffix) const {
    return suffix.m_length <= m_length &&
           (suffix.m_length == 0 ||
            std::memcmp(End() - suffix.m_length, suffix.m_text, suffix.m_length) == 0);
}

} // namespace zop
