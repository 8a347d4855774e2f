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
#include "engine/core/io/file_system.h"

namespace wexo::sys {

// ---------------------------------------------------------------------------------------------------------
// Allocation: the engine core's interface and heap.

using IMemoryAllocator = qhgl::IMemoryAllocator;
using S_ALLOCATION_TAG = qhgl::AllocationTag;
using CHeapAllocator = qhgl::CEngineHeap;

// ---------------------------------------------------------------------------------------------------------
// File system: the engine core's.

using CFileSystem = qhgl::CFileSystem;
using S_FILE_INFO = qhgl::S_FILE_INFO;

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
