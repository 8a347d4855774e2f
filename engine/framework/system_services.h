// Former names of the services the framework takes from the engine core, kept for callers outside the
// framework that still spell them this way. Aliases only.
#pragma once

#include "engine/core/allocator.h"
#include "engine/core/engine_heap.h"
#include "engine/core/io/file_system.h"
#include "platform/kernel/clock.h"

namespace wexo::sys {

using IMemoryAllocator = qhgl::IMemoryAllocator;
using S_ALLOCATION_TAG = qhgl::AllocationTag;
using CHeapAllocator = qhgl::CEngineHeap;
using CFileSystem = qhgl::CFileSystem;
using S_FILE_INFO = qhgl::S_FILE_INFO;
using plat::YieldThread;

} // namespace wexo::sys
