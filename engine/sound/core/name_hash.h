// The library's name hash: h = sum of c[i] x 31^(i+1) modulo 2^32 over the name's bytes read as signed
// characters. Banks, codec identifiers and sound names are compared by it.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/hash.h"

namespace qhgl {

// The engine's name hash under the library's own names.
constexpr std::uint32_t QHSLHashNameN(const char* bytes, std::uint32_t length) {
    return ComputeNameHash(std::string_view(bytes, length));
}

constexpr std::uint32_t QHSLHashName(const char* text) {
    return ComputeNameHash(std::string_view(text));
}

static_assert(QHSLHashName("abc") == 0x002E7C5Eu);
static_assert(QHSLHashName("TypeInfo") == 0xEAA73D68u);
static_assert(QHSLHashName("\xe9") == 0xFFFFFD37u);
static_assert(QHSLHashName("WAV") == 2627188u && QHSLHashName("xWMA") == 62410099u &&
              QHSLHashName("AAC") == 2060477u);

} // namespace qhgl
