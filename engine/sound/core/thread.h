// The library's thread record: a thread created suspended with a priority, an ASCII name for debuggers
// and one entry function whose result becomes the exit code; and the holder that owners of one worker
// thread embed.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/sound/core/result.h"

namespace plat {
class CThread;
}

namespace qhgl {

using QHSLThreadEntry = std::int32_t (*)(void* argument);

// Flag bit 0 of Create: leave the thread suspended until Resume.
inline constexpr std::uint32_t kQHSLThreadSuspended = 1u << 0;
inline constexpr std::int32_t kQHSLThreadMinStack = 0x4000;

class CQHSLThread {
public:
    CQHSLThread();
    // A thread still held is joined (its owner must have told it to stop).
    ~CQHSLThread();
    CQHSLThread(const CQHSLThread&) = delete;
    CQHSLThread& operator=(const CQHSLThread&) = delete;

    // Priority one of -15, -2, -1, 0, 1, 2, 15 and a stack of 0 (default) or at least 16 KiB, else -1;
    // -16 while a thread is held; -5 when the platform cannot start one. The name keeps at most 31
    // characters, each outside 0x20-0x7e stored as "_"; without a name "QHSL2_Noname".
    QHSLResult Create(QHSLThreadEntry entry, void* argument, std::uint32_t flags, std::int32_t priority,
                      std::int32_t stackSize, const char16_t* name);
    bool IsRunning() const { return m_thread != nullptr; }
    QHSLResult Resume();
    // Waits without limit, releases the thread and reports its exit code; -27 without a thread.
    QHSLResult Join(std::int32_t* exitCode);
    const char* Name() const { return m_name; }
    std::int32_t ExitCode() const { return m_exitCode; }

    // Extra creation flags of the update and commit threads.
    static std::uint32_t UpdateThreadFlags() { return 0; }
    static std::uint32_t CommitThreadFlags() { return 0; }

private:
    static std::uint32_t Trampoline(void* record);

    std::unique_ptr<plat::CThread> m_thread;
    std::uint32_t m_threadId = 0;
    QHSLThreadEntry m_entry = nullptr;
    void* m_argument = nullptr;
    std::int32_t m_exitCode = 0;
    char m_name[32] = {};
};

QHSLResult QHSLSleep(std::uint32_t milliseconds);

// A thread record with a stack size fixed at initialisation, for classes that own one worker thread.
class CQHSLThreadHolder {
public:
    explicit CQHSLThreadHolder(std::int32_t stackSize) : m_stackSize(stackSize) {}
    QHSLResult Create(QHSLThreadEntry entry, void* argument, std::uint32_t flags, std::int32_t priority,
                      const char16_t* name) {
        return m_thread.Create(entry, argument, flags, priority, m_stackSize, name);
    }
    bool IsRunning() const { return m_thread.IsRunning(); }
    QHSLResult Resume() { return m_thread.Resume(); }
    QHSLResult Join(std::int32_t* exitCode) { return m_thread.Join(exitCode); }
    // Join with the exit code ignored; the thread must have been told to stop.
    void Release() { m_thread.Join(nullptr); }

private:
    CQHSLThread m_thread;
    std::int32_t m_stackSize;
};

} // namespace qhgl
