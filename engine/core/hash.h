// The two string hashes shared by the engine: the name hash (types, objects, resources, properties are
// registered and compared by it) and the feature hash of shader feature modules and their keys.
#pragma once

#include <string_view>

#include "engine/core/types.h"

namespace qhgl {

// h = sum of c[i] * 31^(i+1) modulo 2^32, each byte read as a signed character (bytes of 0x80 and
// above count negative). The empty name hashes to 0.
constexpr u32 ComputeNameHash(std::string_view name) {
    u32 hash = 0;
    u32 power = 1;
    for (char c : name) {
        power *= 31u;
        hash += static_cast<u32>(static_cast<s32>(static_cast<s8>(c))) * power;
    }
    return hash;
}

// h = h * 27 + c over signed characters, from 0, modulo 2^32.
constexpr u32 ComputeFeatureHash(std::string_view name) {
    u32 hash = 0;
    for (char c : name) {
        hash = hash * 27u + static_cast<u32>(static_cast<s32>(static_cast<s8>(c)));
    }
    return hash;
}

// Forms for NUL-terminated names; a null name hashes to 0.
constexpr u32 ComputeNameHash(const char* name) {
    return name ? ComputeNameHash(std::string_view(name)) : 0u;
}
constexpr u32 ComputeFeatureHash(const char* name) {
    return name ? ComputeFeatureHash(std::string_view(name)) : 0u;
}

static_assert(ComputeNameHash("TypeInfo") == 0xEAA73D68u);
static_assert(ComputeFeatureHash("abc") == 0x11EF2u);

} // namespace qhgl
