// Deferred release of device objects: any thread queues a counted object; the render thread drains the
// queue once per frame and releases each object two drains later, after the GPU passed the fence of the
// frame that last used it.
#pragma once

#include <atomic>
#include <cstdint>

namespace qhgl {
class CResource;
class IMemoryAllocator;
} // namespace qhgl

namespace wexo::impl_qhgl {

class IRenderDevice;

struct SDeferredReleaseNode {
    qhgl::CResource* object;
    SDeferredReleaseNode* next;
};

struct SDeferredReleaseBatch {
    std::uint64_t fence = 0;
    SDeferredReleaseNode* head = nullptr;
};

struct SDeferredReleaseList {
    std::atomic<SDeferredReleaseNode*> head{nullptr};
    qhgl::IMemoryAllocator* nodeAllocator = nullptr;
    SDeferredReleaseBatch older; // closed two drains ago
    SDeferredReleaseBatch newer; // closed by the last drain
};

// Queues `object` (one reference handed over) for release; lock-free, callable from any thread. When no
// node can be allocated the object stays unqueued (and keeps its reference): answers false then.
bool QueueDeferredRelease(SDeferredReleaseList* list, qhgl::CResource* object);

// One drain on the render thread: the batch closed two drains ago is released after its fence, the pending
// objects become the newest batch behind a new fence. With nothing to release the device's cached bindings
// are reset instead. Answers the number of objects released.
std::uint32_t DrainDeferredReleases(SDeferredReleaseList* list, IRenderDevice* device);

// Teardown: three drains, so that everything queued so far is released behind its fence. Objects queued by
// the releases themselves are released too.
void FlushDeferredReleases(SDeferredReleaseList* list, IRenderDevice* device);

} // namespace wexo::impl_qhgl
