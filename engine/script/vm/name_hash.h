// The 32-bit name hash of script symbols: exports, imports, debug names and host functions are found by
// it. It is the only definition of the step; everything that hashes a script name calls it.
#pragma once

#include <cstdint>

namespace zop {

// One character: h = h XOR (c + golden-ratio constant + (h << 6) + (h >> 2)), the character taken as a
// signed byte (bytes of 0x80 and above count negative).
constexpr uint32_t HashNameStep(uint32_t hash, char c) {
    const uint32_t value = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    return hash ^ (value + 0x9E3779B9u + (hash << 6) + (hash >> 2));
}

// A terminated text; null hashes to 0 like the empty text.
constexpr uint32_t HashName(const char* text) {
    uint32_t hash = 0;
    if (text != nullptr) {
        for (; *text != '\0'; ++text) {
            hash = HashNameStep(hash, *text);
        }
    }
    return hash;
}

// The first `length` bytes of a text (names inside images are not terminated).
constexpr uint32_t HashName(const char* text, uint64_t length) {
    uint32_t hash = 0;
    for (uint64_t i = 0; i < length; ++i) {
        hash = HashNameStep(hash, text[i]);
    }
    return hash;
}

static_assert(HashName("wexo::math::AbsF") == 0x54363D50u);
static_assert(HashName("") == 0u && HashName(nullptr) == 0u);

} // namespace zop
