// Script errors raised by host functions: a formatted message kept in the call arena, status 3.
#include "engine/script/host/script_error.h"

#include "engine/script/host/script_call_arena.h"
#include "engine/script/vm/host_call_context.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace wexo {

void RaiseScriptError(S_SCRIPT_CALL_ARENA* callRecord, zop::CHostCallContext* context, const char* file,
                      int32_t line, const char* message, const char* format, ...) {
    char buffer[kScriptErrorBufferSize];
    int written = std::snprintf(buffer, sizeof(buffer), "%s(%d) : %s\r\n", file != nullptr ? file : "",
                                static_cast<int>(line), message != nullptr ? message : "");
    size_t length = written < 0 ? 0 : static_cast<size_t>(written);
    if (length >= sizeof(buffer)) {
        length = sizeof(buffer) - 1;
    }
    if (format != nullptr && length < sizeof(buffer) - 1) {
        va_list arguments;
        va_start(arguments, format);
        const int more = std::vsnprintf(buffer + length, sizeof(buffer) - length, format, arguments);
        va_end(arguments);
        if (more > 0) {
            length += static_cast<size_t>(more);
        }
        if (length >= sizeof(buffer)) {
            length = sizeof(buffer) - 1;
        }
    }
    buffer[length] = '\0';
    if (callRecord != nullptr && callRecord->m_allocator != nullptr) {
        char* copy = static_cast<char*>(callRecord->m_allocator->AllocateAligned(length + 1, 16, nullptr));
        if (copy != nullptr) {
            std::memcpy(copy, buffer, length + 1);
            callRecord->m_message = copy;
        }
    }
    if (context != nullptr) {
        context->RaiseError();
    }
}

} // namespace wexo
