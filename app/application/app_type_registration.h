// The application's one ordered pass of type registrations.
#pragma once

#include <cstdint>

namespace wexo {
class CEngine;
using ResultWord = std::uint64_t;
} // namespace wexo

class CZevraApplication;

// The three option kinds of the pass: model data flags, post-effect apply value, screen-layout value.
struct S_TYPE_REGISTRATION_OPTIONS {
    uint32_t flags = 1;
    int32_t applyValue = -1;
    int32_t layoutValue = 0;
};

inline constexpr uint32_t kDebugLogWriterTypeHash = 0x70567B58;
inline constexpr uint32_t kDebugLogWriterParentHash = 0x5C63986B;

// Runs the steps of the pass in their fixed order, each only when every one before it succeeded; a
// library's block of entries is one step. Kinds whose subsystem is not part of the program are not in the
// pass.
wexo::ResultWord RegisterApplicationTypes(wexo::CEngine* engine, CZevraApplication* application,
                                          const S_TYPE_REGISTRATION_OPTIONS* options);
// Number of steps the pass holds (a library's block counts as one).
uint32_t GetApplicationRegistrarCount();
