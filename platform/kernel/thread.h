// Threads that start suspended, with a stack size, a priority level, an optional name and a 32-bit exit
// code; the thread object is signalled when the thread has ended. Also the calling thread's id and name
// and the processor count.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/kernel/wait_object.h"

namespace plat {

using ThreadEntry = uint32_t (*)(void* argument);

// Exit code reported while the thread still runs.
inline constexpr uint32_t kStillActive = 259;
// Result of Resume/Suspend on failure.
inline constexpr uint32_t kSuspendFailed = 0xFFFFFFFFu;

// Priority levels 0 (idle) .. 6 (time-critical) and the priority values they stand for.
inline constexpr int32_t kPriorityLevelCount = 7;
inline constexpr int32_t kPriorityLevelNormal = 3;
inline constexpr int32_t kPriorityValues[kPriorityLevelCount] = {-15, -2, -1, 0, 1, 2, 15};
// Priority value of a level; levels outside 0..6 are clamped.
int32_t PriorityValueFromLevel(int32_t level);
// Level of a priority value, or -1 when the value is none of the seven.
int32_t PriorityLevelFromValue(int32_t value);

// Longest name the operating system keeps for a thread (bytes, without the terminator); longer names
// are cut for the system and kept whole in the thread record.
inline constexpr uint32_t kMaxOsThreadNameLength = 15;

struct S_THREAD_START {
    ThreadEntry entry = nullptr;
    void* argument = nullptr;
    // Bytes; 0 = the default. Rounded up to the page size and to the platform minimum.
    uint32_t stackSize = 0;
    // 0..6; applied best effort, never a reason to fail.
    int32_t priorityLevel = kPriorityLevelNormal;
    // UTF-8, copied; null or empty = unnamed.
    const char* name = nullptr;
    // A suspended thread runs its entry only after Resume brings the suspend count to 0.
    bool suspended = true;
    // Processors the thread may run on (bit n = processor n); 0 = any. Best effort.
    uint64_t affinityMask = 0;
};

class CThread final : public CWaitObject {
public:
    // Null when the entry is null or the system cannot start a thread.
    static std::unique_ptr<CThread> Create(const S_THREAD_START& start);
    static std::unique_ptr<CThread> Create(ThreadEntry entry, void* argument, uint32_t stackSize,
                                           bool suspended);

    // A thread that never ran is released without running its entry; a started one is joined, except when
    // the thread destroys its own object: it then finishes on its own.
    ~CThread() override;

    // Lowers the suspend count; at 0 the thread runs. Returns the count before the call, kSuspendFailed
    // after the thread ended.
    uint32_t Resume();
    // Raises the suspend count and returns the count before the call. The thread itself stops at once;
    // another thread stops at its next wait on a kernel object (cooperative suspension).
    uint32_t Suspend();
    uint32_t GetSuspendCount() const;

    // Waits without limit and returns the exit code.
    uint32_t Join();
    // Waits up to timeoutMs; true with the exit code once the thread has ended.
    bool Join(uint32_t timeoutMs, uint32_t* exitCode);
    // kStillActive while the thread runs (or has not started).
    uint32_t GetExitCode() const;
    bool HasEnded() const;

    uint32_t GetId() const { return m_id; }

    // Level 0..6; false for other levels. The value is kept even if the system refuses it.
    bool SetPriorityLevel(int32_t level);
    // One of the seven priority values; false otherwise.
    bool SetPriority(int32_t value);
    int32_t GetPriorityLevel() const;
    int32_t GetPriority() const;

    // Full name as given; the system gets the first kMaxOsThreadNameLength bytes (cut on a UTF-8
    // character boundary).
    void SetName(std::string_view name);
    void SetName(std::u16string_view name);
    std::string GetName() const;
    // The name the system holds for the thread (empty when it cannot be read).
    std::string GetOsName() const;

    uint32_t GetStackSize() const { return m_stackSize; }
    bool SetAffinityMask(uint64_t mask);

    struct S_STATE; // shared with the running thread

private:
    CThread() noexcept = default;
    static void* Main(void* parameter);
    void MarkEnded(uint32_t exitCode);

protected:
    bool IsSignaledLocked() const override;
    void TakeLocked() override;

private:
    std::shared_ptr<S_STATE> m_state;
    uint32_t m_id = 0;
    uint32_t m_stackSize = 0;
    bool m_joinable = false;
};

// Id of the calling thread (never 0).
uint32_t CurrentThreadId();
// The thread object of the calling thread, or null for threads not started through CThread.
CThread* CurrentThread();
// Names the calling thread (full name kept, system name cut to 15 bytes).
void SetCurrentThreadName(std::string_view name);
std::string CurrentThreadName();
// Processors available to the process (at least 1).
uint32_t ProcessorCount();

// Cuts a name to at most maxBytes bytes without splitting a UTF-8 character.
std::string CutUtf8(std::string_view text, uint32_t maxBytes);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

} // namespace plat
