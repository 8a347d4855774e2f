// Debug log entry point, default writer and printf to the debugger output.
#include "engine/core/debug_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "platform/kernel/debug_output.h"

namespace qhgl {
namespace {

std::atomic<IDebugLogWriter*> g_writer{nullptr};
std::atomic<u32> g_levelMask{0};
std::atomic<DebugLogHook> g_hook{nullptr};

constexpr const char* kLevelNames[] = {"log",    "info_r", "war1_r", "war2_r", "war3_r", "err1_r", "err2_r",
                                       "info_f", "war1_f", "war2_f", "war3_f", "err1_f", "err2_f"};
constexpr s32 kFirstNamedLevel = E_DEBUG_LOG_LEVEL_LOG;
constexpr s32 kLastNamedLevel = E_DEBUG_LOG_LEVEL_ERR2_F;

} // namespace

void SetDebugLogWriter(IDebugLogWriter* writer) {
    g_writer.store(writer, std::memory_order_release);
}
IDebugLogWriter* GetDebugLogWriter() {
    return g_writer.load(std::memory_order_acquire);
}
void SetDebugLogLevelMask(u32 mask) {
    g_levelMask.store(mask, std::memory_order_relaxed);
}
u32 GetDebugLogLevelMask() {
    return g_levelMask.load(std::memory_order_relaxed);
}
void SetDebugLogHook(DebugLogHook hook) {
    g_hook.store(hook, std::memory_order_release);
}
DebugLogHook GetDebugLogHook() {
    return g_hook.load(std::memory_order_acquire);
}

const char* GetDebugLogLevelName(s32 level) {
    if (level < kFirstNamedLevel || level > kLastNamedLevel) {
        return "";
    }
    return kLevelNames[level - kFirstNamedLevel];
}

void DebugLog(s32 level, s32 suppress, const char* file, s32 line, const char* tag, const char* format, ...) {
    const u32 bit = 1u << (static_cast<u32>(level) & 31u);
    if ((GetDebugLogLevelMask() & bit) == 0 || suppress != 0) {
        return;
    }
    char message[kDebugLogMessageCapacity];
    message[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof(message), format, args);
        va_end(args);
    }
    const DebugLogHook hook = GetDebugLogHook();
    if (hook) {
        hook(0);
    }
    if (IDebugLogWriter* writer = GetDebugLogWriter()) {
        writer->Write(level, 0, file, line, tag, message);
    } else {
        DefaultDebugLogWrite(level, file, line, tag, message);
    }
    if (hook) {
        hook(1);
    }
}

void DefaultDebugLogWrite(s32 level, const char* file, s32 line, const char* tag, const char* message) {
    const u32 mask = GetDebugLogLevelMask();
    char part[kDebugLogMessageCapacity];
    if (mask & kDebugLogMaskSourcePosition) {
        std::snprintf(part, sizeof(part), "%s(%d):", file ? file : "", line);
        plat::WriteDebugOutput(part);
    }
    if (mask & kDebugLogMaskThreadId) {
        // The thread id is deliberately printed as 0: the prefix only marks where a thread id would go.
        std::snprintf(part, sizeof(part), "(TID:0x%llx):", 0ull);
        plat::WriteDebugOutput(part);
    }
    if (mask & kDebugLogMaskTag) {
        std::snprintf(part, sizeof(part), "(%s)", tag ? tag : "");
        plat::WriteDebugOutput(part);
    }
    std::snprintf(part, sizeof(part), " - %s - ", GetDebugLogLevelName(level));
    plat::WriteDebugOutput(part);
    plat::WriteDebugOutput(message ? message : "");
}

void DebugPrintf(const char* format, ...) {
    if (!format) {
        return;
    }
    char message[kDebugLogMessageCapacity];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    plat::WriteDebugOutput(message);
}

} // namespace qhgl
