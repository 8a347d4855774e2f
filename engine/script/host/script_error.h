// Script errors raised by host functions: a formatted message kept in the call arena, status 3.
#pragma once

#include <cstdint>

namespace zop {
class CHostCallContext;
}

namespace wexo {

struct S_SCRIPT_CALL_ARENA;

inline constexpr uint32_t kScriptErrorBufferSize = 5120;

void RaiseScriptError(S_SCRIPT_CALL_ARENA* callRecord, zop::CHostCallContext* context, const char* file,
                      int32_t line, const char* message, const char* format, ...)
    __attribute__((format(printf, 6, 7)));

} // namespace wexo
