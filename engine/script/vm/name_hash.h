// The 32-bit name hash of script symbols.
#pragma once

#include <cstdint>

namespace zop {

// h = h XOR (c + 0x9E3779B9 + (h << 6) + (h >> 2)), characters taken as signed bytes.
inline uint32_t HashNameStep(uint32_t hash, char c) {
    uint32_t value = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    return hash ^ (value + 0x9E3779B9u + (hash << 6) + (hash >> 2));
}

uint32_t HashName(const char* text);
uint32_t HashName(const char* text, uint64_t length);

} // namespace zop
