// Line composition of the game's debug log writer.
#include "app/game/debug_log_writer.h"

#include <cstdio>

#include "engine/core/spin_lock.h"
#include "platform/kernel/clock.h"

namespace wexo::impl_qhgl::internal {

namespace {

constexpr const char* kLevelNames[14] = {"wexolog", "log",    "info_r", "war1_r", "war2_r",
                                         "war3_r",  "err1_r", "err2_r", "info_f", "war1_f",
                                         "war2_f",  "war3_f", "err1_f", "err2_f"};
constexpr int32_t kSeverities[14] = {1, 0, 1, 3, 3, 3, 4, 4, 0, 3, 3, 3, 4, 4};

// Appends a formatted piece into what is left of the buffer; the line is cut, never overrun.
template <class... Args>
void Append(char* buffer, size_t capacity, size_t& used, const char* format, Args... args) {
    if (used + 1 >= capacity) {
        return;
    }
    const int written = std::snprintf(buffer + used, capacity - used, format, args...);
    if (written > 0) {
        used += static_cast<size_t>(written) < capacity - used ? static_cast<size_t>(written)
                                                               : capacity - used - 1;
    }
}

} // namespace

int32_t CWEXODebugLogWriter::GetSeverity(int32_t level) {
    return level >= 6 && level <= 19 ? kSeverities[level - 6] : -1;
}

const char* CWEXODebugLogWriter::GetLevelName(int32_t level) {
    return level >= 6 && level <= 19 ? kLevelNames[level - 6] : nullptr;
}

void CWEXODebugLogWriter::Write(int32_t level, int32_t suppress, const char* file, int32_t line,
                                const char* tag, const char* message) {
    // A level without a name is refused rather than read past the name table.
    const char* name = GetLevelName(level);
    if ((m_flags & (1u << (static_cast<uint32_t>(level) & 31))) == 0 || suppress != 0 || name == nullptr) {
        return;
    }
    qhgl::SpinLockAcquire(&m_lock);
    char text[1024];
    text[0] = '\0';
    size_t used = 0;
    if ((m_flags & 1u) != 0) {
        Append(text, sizeof(text), used, "%s(%d):", file != nullptr ? file : "", line);
    }
    if ((m_flags & 2u) != 0) {
        Append(text, sizeof(text), used, "(TID:%d):", 0);
    }
    if ((m_flags & 4u) != 0) {
        Append(text, sizeof(text), used, "(%s)", tag != nullptr ? tag : "");
    }
    Append(text, sizeof(text), used, " - %s - %s", name, message != nullptr ? message : "");
    const int32_t severity = GetSeverity(level);
    if (m_callback != nullptr) {
        m_callback(file, line, severity, text);
    }
    qhgl::AtomicTakeFlag(&m_lock);
    if (severity == 4) {
        plat::Sleep(1);
    }
}

} // namespace wexo::impl_qhgl::internal
