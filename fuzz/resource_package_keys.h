// The resource keys and the raw-bytes kind that the package seeds define and the package target builds.
#pragma once

#include <cstdint>

#include "engine/framework/result.h"

namespace qhgl::test {

inline constexpr std::uint32_t kFuzzFirstKey = 0x1000;
inline constexpr std::uint32_t kFuzzEndKey = 0x1010;
inline constexpr std::uint32_t kFuzzBlobHash = wexo::TypeHash("TypeInfo::Resource::Test::Blob");

} // namespace qhgl::test
