// The library's name hash: h = sum of c[i] x 31^(i+1) modulo 2^32 over the name's bytes read as signed
// characters. Banks, codec identifiers and sound names are compared by it.
#pragma once

#include <cstdint>

namespace qhgl {

constexpr std::uint32_t QHSLHashNameN(const char* bytes, std::uint32_t length) {
    std::uint32_t h = 0;
    std::uint32_t p = 1;
    for (std::uint32_t i = 0; i < length; ++i) {
        p *= 31u;
        h += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(bytes[i]))) * p;
    }
    return h;
}

constexpr std::uint32_t QHSLHashName(const char* text) {
    std::uint32_t length = 0;
    while (text[length] != 0) {
        ++length;
    }
    return QHSLHashNameN(text, length);
}

static_assert(QHSLHashName("abc") == 0x002E7C5Eu);
static_assert(QHSLHashName("TypeInfo") == 0xEAA73D68u);
static_assert(QHSLHashName("\xe9") == 0xFFFFFD37u);
static_assert(QHSLHashName("WAV") == 2627188u && QHSLHashName("xWMA") == 62410099u &&
              QHSLHashName("AAC") == 2060477u);

} // namespace qhgl
