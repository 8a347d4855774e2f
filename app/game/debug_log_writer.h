// The game's debug log writer: composes each accepted engine log line in the game's format and hands it,
// with a severity, to one callback.
#pragma once

#include <cstdint>

#include "engine/core/debug_log.h"

namespace wexo::impl_qhgl::internal {

using DebugLogCallback = void (*)(const char* file, int line, int severity, const char* text);

inline constexpr uint32_t kDebugLogWriterInstalledFlags = 0x2003e41;
inline constexpr uint32_t kDebugLogInstalledLevelMask = 0x3e40;

class CWEXODebugLogWriter final : public qhgl::IDebugLogWriter {
public:
    CWEXODebugLogWriter(DebugLogCallback callback, uint32_t flags) : m_callback(callback), m_flags(flags) {}

    void Write(int32_t level, int32_t suppress, const char* file, int32_t line, const char* tag,
               const char* message) override;
    void SetFlags(uint32_t flags) { m_flags = flags; }
    uint32_t GetFlags() const { return m_flags; }

    // Severity of levels 6..19 (0 info, 1 note, 3 warning, 4 error); -1 outside them.
    static int32_t GetSeverity(int32_t level);
    // "wexolog" for 6, then the engine's names up to "err2_f" for 19; null outside them.
    static const char* GetLevelName(int32_t level);

private:
    DebugLogCallback m_callback;
    uint32_t m_flags;
    uint32_t m_lock = 0;
};

} // namespace wexo::impl_qhgl::internal
