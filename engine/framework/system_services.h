// Former names of the services the framework takes from the engine core, kept for callers outside the
// framework that still spell them this way. Aliases only.
#pragma once

#include "engine/core/allocator.h"
#include "engine/core/engine_heap.h"
#include "engine/core/io/file_system.h"
#include "engine/core/system.h"
#include "platform/kernel/clock.h"

namespace wexo::sys {

using IMemoryAllocator = qhgl::IMemoryAllocator;
using S_ALLOCATION_TAG = qhgl::AllocationTag;
using CHeapAllocator = qhgl::CEngineHeap;

// Started when made, for holders that keep one by value; holds the system object meanwhile, since the
// framework's threads are engine threads.
class CFileSystem final : public qhgl::CFileSystem {
public:
    CFileSystem() : m_system(qhgl::AcquireSystem(nullptr, nullptr)) { Initialize(); }
    ~CFileSystem()
    {
        Shutdown();
        if (m_system != nullptr) {
            m_system->Release();
        }
    }

private:
    qhgl::CSystem* m_system;
};

using plat::YieldThread;

} // namespace wexo::sys
