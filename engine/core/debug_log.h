// The engine's debug log: level-gated entry point, replaceable writer object, default writer that prints
// one part at a time to the debugger output, and a plain printf to the same output.
#pragma once

#include "engine/core/types.h"

namespace qhgl {

// Levels understood by the default writer (names "log" to "err2_f").
enum E_DEBUG_LOG_LEVEL : s32 {
    E_DEBUG_LOG_LEVEL_LOG = 7,
    E_DEBUG_LOG_LEVEL_INFO_R = 8,
    E_DEBUG_LOG_LEVEL_WAR1_R = 9,
    E_DEBUG_LOG_LEVEL_WAR2_R = 10,
    E_DEBUG_LOG_LEVEL_WAR3_R = 11,
    E_DEBUG_LOG_LEVEL_ERR1_R = 12,
    E_DEBUG_LOG_LEVEL_ERR2_R = 13,
    E_DEBUG_LOG_LEVEL_INFO_F = 14,
    E_DEBUG_LOG_LEVEL_WAR1_F = 15,
    E_DEBUG_LOG_LEVEL_WAR2_F = 16,
    E_DEBUG_LOG_LEVEL_WAR3_F = 17,
    E_DEBUG_LOG_LEVEL_ERR1_F = 18,
    E_DEBUG_LOG_LEVEL_ERR2_F = 19,
};

// Bits of the global level mask below the level bits: they choose the prefixes of the default writer.
inline constexpr u32 kDebugLogMaskSourcePosition = 1u << 0;
inline constexpr u32 kDebugLogMaskThreadId = 1u << 1;
inline constexpr u32 kDebugLogMaskTag = 1u << 2;

// Messages are formatted into a buffer of this many bytes (longer ones are cut).
inline constexpr u32 kDebugLogMessageCapacity = 1024;

class IDebugLogWriter {
public:
    virtual ~IDebugLogWriter() = default;
    // Called with suppress 0 for every message that passed the level mask.
    virtual void Write(s32 level, s32 suppress, const char* file, s32 line, const char* tag,
                       const char* message) = 0;
};

// Called with 0 before a message is written and 1 after it.
using DebugLogHook = void (*)(s32 phase);

void SetDebugLogWriter(IDebugLogWriter* writer);
IDebugLogWriter* GetDebugLogWriter();
void SetDebugLogLevelMask(u32 mask);
u32 GetDebugLogLevelMask();
void SetDebugLogHook(DebugLogHook hook);
DebugLogHook GetDebugLogHook();

// Name of a level for the default writer, or "" outside 7 to 19.
const char* GetDebugLogLevelName(s32 level);

// Returns at once when bit (level mod 32) of the level mask is clear or suppress is not 0.
void DebugLog(s32 level, s32 suppress, const char* file, s32 line, const char* tag, const char* format, ...)
    __attribute__((format(printf, 6, 7)));

// The writer used when none is installed: prints "%s(%d):", "(TID:0x%llx):" (with 0) and "(%s)" as the
// mask bits 0 to 2 ask, then " - <level name> - " and the message, each part as its own output call.
void DefaultDebugLogWrite(s32 level, const char* file, s32 line, const char* tag, const char* message);

// printf into a 1024-byte buffer, written to the debugger output.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace qhgl
