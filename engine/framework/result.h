// The framework's result word and allocation tag.
#pragma once

#include <cstdint>

#include "engine/core/allocator.h"
#include "engine/core/hash.h"
#include "engine/core/types.h"

namespace wexo {

// 64-bit result word: the low byte is 1 on success and 0 on failure; the bits above carry an index, a state
// or a value where an operation says so. Callers mostly read the low byte.
using ResultWord = std::uint64_t;

constexpr ResultWord MakeResult(bool success, std::uint64_t upper = 0) {
    return (upper << 8) | (success ? 1u : 0u);
}
constexpr bool IsSuccess(ResultWord result) {
    return (result & 0xFFu) == 1u;
}
constexpr std::uint64_t GetResultValue(ResultWord result) {
    return result >> 8;
}

// Every framework allocation carries this tag.
constexpr std::uint32_t kFrameworkAllocationTag = qhgl::kTagFramework;
static_assert(kFrameworkAllocationTag == 0x3069);
inline constexpr qhgl::AllocationTag kFrameworkTag{kFrameworkAllocationTag};

// Type hash of a kind: the name hash of its path.
constexpr std::uint32_t TypeHash(const char* path) {
    return qhgl::ComputeNameHash(path);
}

constexpr std::uint32_t kTypeInfoRootHash = 0xEAA73D68u;   // "TypeInfo"
constexpr std::uint32_t kObjectCategoryHash = 0x6EDDB107u; // "TypeInfo::Object"
static_assert(TypeHash("TypeInfo::Object") == kObjectCategoryHash);

} // namespace wexo
