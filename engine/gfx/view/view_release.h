// The clean-up of the view machinery: the release of a view's render-side state, the end-of-frame reset of a
// view frame, and the processing of an object-pointer chain through a handler, spread over the task
// scheduler's workers when that pays.
#pragma once

#include <atomic>
#include <cstdint>

namespace qhgl {
class CResource;
}
namespace wexo {
class CEngine;
class CWorkerContext;
} // namespace wexo

namespace wexo::impl_qhgl {

class CViewFrame;

// Busy-word bits of a view's render state: the cancel step ran, the detach step ran.
inline constexpr std::uint32_t kViewRenderCancelledBit = 1u << 1;
inline constexpr std::uint32_t kViewRenderDetachedBit = 1u << 2;

// One block of a render-state pool or node list (engine allocator memory, the header first).
struct S_RENDER_POOL_BLOCK {
    S_RENDER_POOL_BLOCK* next;
    std::uint64_t bytes;
};

// A locked chain of blocks.
struct S_RENDER_BLOCK_POOL {
    std::uint32_t lock = 0;
    S_RENDER_POOL_BLOCK* head = nullptr;
    std::uint32_t count = 0;

    // A block of `bytes` usable bytes after the header, pushed on the chain; null when out of memory.
    void* Allocate(CEngine* engine, std::uint64_t bytes);
    // Returns every block to the allocator.
    void Clear(CEngine* engine);
};

// A render list of the view: items and their count, with the cluster size of the grid lists.
struct S_VIEW_RENDER_LIST {
    std::uint32_t count = 0;
    std::uint32_t cellWidth = 0;
    std::uint32_t cellHeight = 0;
    std::uint32_t slices = 0;
};

enum E_VIEW_RENDER_LIST : std::uint32_t {
    VIEW_LIST_POINT_LIGHTS,
    VIEW_LIST_SPOT_LIGHTS,
    VIEW_LIST_DECALS0,
    VIEW_LIST_DECALS1,
    VIEW_LIST_AMBIENT_SPECULAR_MAPS,
    VIEW_LIST_OCEAN_RIPPLES,
    VIEW_LIST_DISTANCE_FIELDS,
    VIEW_LIST_LIGHTS,
    VIEW_LIST_EFFECTS,
    kViewRenderListCount
};

// The per-frame range of a view: begin and end words.
struct S_VIEW_FRAME_RANGE {
    std::atomic<std::uint32_t> begin{0};
    std::atomic<std::uint32_t> end{0};
};

// The render side of a view: the busy word, non-zero while render work of the view is pending, and what the
// renderer fills for it frame by frame. The renderer's view kind overrides the three steps.
class CViewRenderState {
public:
    virtual ~CViewRenderState() = default;
    // Stops the pending render work from starting more (runs at most once per release).
    virtual void Cancel() {}
    // Detaches the view from the render work still running (runs at most once per release).
    virtual void Detach() {}
    // Releases the view's render-side resources once no work is pending.
    virtual void ReleaseResources(CEngine* /*engine*/) {}

    std::atomic<std::uint32_t> m_busy{0};
    S_VIEW_FRAME_RANGE m_frameRanges[5];
    qhgl::CResource* m_gpuObjects[4] = {};
    S_VIEW_RENDER_LIST m_lists[kViewRenderListCount];
    // The four per-frame pool pairs and the shared pool, the node list and its head list.
    S_RENDER_BLOCK_POOL m_framePools[4][2];
    S_RENDER_BLOCK_POOL m_sharedPool;
    S_RENDER_BLOCK_POOL m_nodes;
    S_RENDER_BLOCK_POOL m_headNodes;
    std::uint32_t m_counters[4] = {};
};

// The cluster size the grid lists go back to.
inline constexpr std::uint32_t kDefaultClusterCellSize = 64;
inline constexpr std::uint32_t kDefaultClusterSlices = 16;

// Waits until no render work of the view is pending (running the cancel and detach steps once, flushing the
// renderer's pending work unless the engine is shutting down, and helping the scheduler when a worker
// context is given), then releases the view's resources, ranges, GPU objects, lists and pools.
void ReleaseViewRenderState(CViewRenderState& state, CWorkerContext* context, CEngine* engine);

// Clears what a view frame gathered this frame: its draw items, effect chains, light count and the records
// the passes filled, so nothing of it survives into the frame's next use.
void ResetFrameContext(CViewFrame& frame);

// Processes the objects of an object-pointer chain. `ProcessObject` frees the object or draws it;
// `scratch` is the job's scratch of the per-item size when the object is processed on a worker, null when
// it is processed on the calling thread.
class IObjectChainHandler {
public:
    virtual void ProcessObject(CWorkerContext* context, CEngine* engine, void* object, std::uintptr_t user,
                               void* scratch) = 0;
    virtual std::uint32_t GetItemScratchSize(CEngine* /*engine*/, std::uint32_t /*count*/,
                                             std::uintptr_t /*user*/) {
        return 0;
    }
    virtual std::uint32_t GetFixedScratchSize(CEngine* /*engine*/, std::uint32_t /*count*/,
                                              std::uintptr_t /*user*/) {
        return 0;
    }

protected:
    ~IObjectChainHandler() = default;
};

// The per-item scratch size times 256 plus the fixed size times 40.
std::uint64_t GetObjectChainJobSize(IObjectChainHandler* handler, CEngine* engine, std::uint32_t count,
                                    std::uintptr_t user);

// Whether chunks of two objects or more go to the scheduler's workers (off by default).
void SetParallelChainProcessing(bool on);
bool IsParallelChainProcessing();

// Hands every object of the chain whose newest chunk is `newest` to the handler, the oldest chunk first,
// detaching the chunks and zeroing their counts. The scheduler is the context's, else the engine's.
void ProcessObjectChain(std::uint8_t* newest, CWorkerContext* context, CEngine* engine, std::uintptr_t user,
                        IObjectChainHandler* handler);

} // namespace wexo::impl_qhgl
