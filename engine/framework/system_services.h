// Services the framework needs from below it: name hash, allocators, input streams, a file system with
// sub-file ranges, auto-reset events, thread naming and yields. Kept in namespace wexo::sys so that they can
// be replaced by the engine core's own services without touching the framework's callers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/allocator.h"
#include "engine/core/engine_heap.h"

namespace wexo::sys {

// ---------------------------------------------------------------------------------------------------------
// Allocation: the engine core's interface and heap.

using IMemoryAllocator = qhgl::IMemoryAllocator;
using S_ALLOCATION_TAG = qhgl::AllocationTag;
using CHeapAllocator = qhgl::CEngineHeap;

// ---------------------------------------------------------------------------------------------------------
// File system: handles are non-zero 64-bit values; a sub-file handle covers a byte range of an open file and
// keeps its own position. Thread safe.

struct S_FILE_INFO {
    std::string path;
    std::uint64_t size = 0;
};

class CFileSystem {
public:
    CFileSystem() = default;
    ~CFileSystem();
    CFileSystem(const CFileSystem&) = delete;
    CFileSystem& operator=(const CFileSystem&) = delete;

    std::uint64_t OpenFile(const char* path, std::uint32_t flags, std::uint32_t fileClass);
    std::uint64_t OpenFileRange(std::uint64_t handle, std::uint64_t offset, std::uint64_t size, std::uint32_t flags,
                                std::uint32_t fileClass);
    void CloseFile(std::uint64_t handle);
    bool GetFileInfo(std::uint64_t handle, S_FILE_INFO* info);
    std::uint32_t GetFileClass(std::uint64_t handle);
    // Reads at the handle's position and advances it; 0 on error.
    std::uint64_t Read(std::uint64_t handle, void* buffer, std::uint64_t count);
    // Moves the position forward (never past the end); returns the distance moved.
    std::uint64_t Skip(std::uint64_t handle, std::uint64_t count);
    bool Seek(std::uint64_t handle, std::uint64_t position);
    std::uint64_t GetPosition(std::uint64_t handle);

    std::uint32_t GetOpenHandleCount();
    std::uint64_t GetReadCallCount() const { return m_readCalls.load(std::memory_order_relaxed); }

private:
    struct S_FILE;
    S_FILE* Find(std::uint64_t handle);
    std::mutex m_mutex;
    std::vector<S_FILE*> m_files;
    std::atomic<std::uint64_t> m_readCalls{0};
};

// ---------------------------------------------------------------------------------------------------------
// Threads

class CAutoResetEvent {
public:
    void Signal();
    void Wait();
    // False on time-out.
    bool WaitFor(std::uint32_t milliseconds);

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_signalled = false;
};

void YieldThread();
void SleepMilliseconds(std::uint32_t milliseconds);
// Linux keeps 15 characters of a thread name.
void SetCurrentThreadName(const char* name);
// Best effort: maps the engine's priority levels 0..6 (-15, -2, -1, 0, 1, 2, 15); ignored without rights.
int MapPriorityLevel(std::uint32_t level);
std::uint32_t GetProcessorCount();

} // namespace wexo::sys
