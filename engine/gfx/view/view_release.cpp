// Release of a view's render state, the end-of-frame reset of a view frame and object-chain processing.
#include "engine/gfx/view/view_release.h"

#include <new>

#include "engine/core/allocator.h"
#include "engine/core/resource.h"
#include "engine/core/spin_lock.h"
#include "engine/framework/engine.h"
#include "engine/framework/renderer_interface.h"
#include "engine/framework/task_scheduler.h"
#include "engine/gfx/view/entry_chunk.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_kind_support.h"
#include "platform/kernel/clock.h"

namespace wexo::impl_qhgl {

namespace {

std::atomic<bool> g_parallelChains{false};

// Job records are 88 bytes, each followed by the handler's per-item scratch; up to this many bytes of jobs
// live on the stack.
constexpr std::uint64_t kChainJobRecordBytes = 88;
constexpr std::uint64_t kChainJobStackBytes = 16384;
constexpr qhgl::AllocationTag kChainJobTag{12393};

struct S_CHAIN_BATCH {
    IObjectChainHandler* handler;
    CEngine* engine;
    std::uintptr_t user;
    std::atomic<std::uint32_t> processed{0};
};

class CChainJob final : public CTask {
public:
    CChainJob(S_CHAIN_BATCH* batch, void* object, std::uint8_t* scratch)
        : m_batch(batch), m_object(object), m_scratch(scratch) {}
    void Execute(CWorkerContext* context) override {
        m_batch->handler->ProcessObject(context, m_batch->engine, m_object, m_batch->user, m_scratch);
        m_batch->processed.fetch_add(1, std::memory_order_acq_rel);
    }

private:
    S_CHAIN_BATCH* m_batch;
    void* m_object;
    std::uint8_t* m_scratch;
};
static_assert(sizeof(CChainJob) <= kChainJobRecordBytes);

// The task the jobs of one chunk hang from; only its counter is used.
class CChainWaiter final : public CTask {
public:
    void Execute(CWorkerContext*) override {}
};

void* ChunkObject(std::uint8_t* chunk, std::uint32_t index) {
    void* object;
    std::memcpy(&object, GetChunkEntry(chunk, kPointerChunk, index), sizeof(object));
    return object;
}

void SetChunkLink(std::uint8_t* chunk, std::uint8_t* link) {
    std::memcpy(chunk + kPointerChunk.entryBytes * kPointerChunk.capacity, &link, sizeof(link));
}

// One job per object on the scheduler's workers; false when the job block cannot be had (the caller then
// processes the chunk itself).
bool ProcessChunkInParallel(std::uint8_t* chunk, std::uint32_t count, CTaskScheduler* scheduler,
                            CWorkerContext* context, CEngine* engine, std::uintptr_t user,
                            IObjectChainHandler* handler) {
    const std::uint64_t scratch =
        (std::uint64_t{handler->GetItemScratchSize(engine, count, user)} + 15u) & ~15u;
    const std::uint64_t stride = ((kChainJobRecordBytes + 15u) & ~std::uint64_t{15}) + scratch;
    const std::uint64_t total = stride * count;
    alignas(16) std::uint8_t stackBlock[kChainJobStackBytes];
    std::uint8_t* block = stackBlock;
    if (total > kChainJobStackBytes) {
        block = static_cast<std::uint8_t*>(engine->GetObjectAllocator()->Allocate(total, &kChainJobTag));
        if (block == nullptr) {
            return false;
        }
    }
    S_CHAIN_BATCH batch{handler, engine, user};
    CChainWaiter waiter;
    waiter.m_pendingChildren.store(count + 1, std::memory_order_release);
    CChainJob* jobs[kPointerChunk.capacity];
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t* record = block + stride * i;
        jobs[i] = new (record)
            CChainJob(&batch, ChunkObject(chunk, i), scratch != 0 ? record + stride - scratch : nullptr);
        jobs[i]->m_parent = &waiter;
        jobs[i]->m_depth = waiter.m_depth + 1;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        scheduler->PushReadyTask(jobs[i]);
    }
    CWorkerContext local;
    local.m_scheduler = scheduler;
    local.m_engine = engine;
    scheduler->WaitForChildTasks(context != nullptr ? context : &local, &waiter);
    for (std::uint32_t i = 0; i < count; ++i) {
        jobs[i]->~CChainJob();
    }
    if (block != stackBlock) {
        engine->GetObjectAllocator()->Free(block);
    }
    return batch.processed.load(std::memory_order_acquire) == count;
}

void ProcessChunk(std::uint8_t* chunk, CWorkerContext* context, CEngine* engine, std::uintptr_t user,
                  IObjectChainHandler* handler) {
    std::uint32_t count = GetChunkCount(chunk, kPointerChunk);
    if (count > kPointerChunk.capacity) {
        count = kPointerChunk.capacity;
    }
    CTaskScheduler* scheduler = context != nullptr && context->m_scheduler != nullptr ? context->m_scheduler
                                : engine != nullptr ? engine->GetTaskScheduler()
                                                    : nullptr;
    if (IsParallelChainProcessing() && engine != nullptr && scheduler != nullptr &&
        scheduler->GetWorkerCount() >= 2 && count >= 2 &&
        ProcessChunkInParallel(chunk, count, scheduler, context, engine, user, handler)) {
        count = 0;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        handler->ProcessObject(context, engine, ChunkObject(chunk, i), user, nullptr);
    }
    SetChunkCount(chunk, kPointerChunk, 0);
}

} // namespace

void* S_RENDER_BLOCK_POOL::Allocate(CEngine* engine, std::uint64_t bytes) {
    auto* block = static_cast<S_RENDER_POOL_BLOCK*>(
        engine->GetObjectAllocator()->Allocate(sizeof(S_RENDER_POOL_BLOCK) + bytes, &kViewAllocationTag));
    if (block == nullptr) {
        return nullptr;
    }
    qhgl::SpinLockAcquireBits(&lock, 1);
    *block = S_RENDER_POOL_BLOCK{head, bytes};
    head = block;
    ++count;
    qhgl::SpinLockReleaseBits(&lock, 1);
    return block + 1;
}

void S_RENDER_BLOCK_POOL::Clear(CEngine* engine) {
    qhgl::SpinLockAcquireBits(&lock, 1);
    S_RENDER_POOL_BLOCK* block = head;
    head = nullptr;
    count = 0;
    qhgl::SpinLockReleaseBits(&lock, 1);
    while (block != nullptr) {
        S_RENDER_POOL_BLOCK* next = block->next;
        engine->GetObjectAllocator()->Free(block);
        block = next;
    }
}

void ReleaseViewRenderState(CViewRenderState& state, CWorkerContext* context, CEngine* engine) {
    if (state.m_busy.load(std::memory_order_acquire) != 0) {
        if ((state.m_busy.fetch_or(kViewRenderCancelledBit, std::memory_order_acq_rel) &
             kViewRenderCancelledBit) == 0) {
            state.Cancel();
        }
        if ((state.m_busy.fetch_or(kViewRenderDetachedBit, std::memory_order_acq_rel) &
             kViewRenderDetachedBit) == 0) {
            state.Detach();
        }
    }
    // The pending work clears the word when it finishes; meanwhile this thread pushes the renderer's work
    // out and helps the scheduler rather than blocking a worker.
    while (state.m_busy.load(std::memory_order_acquire) != 0) {
        IRenderer* renderer = engine != nullptr ? engine->GetRenderer() : nullptr;
        if (renderer != nullptr && !engine->IsShuttingDown() && renderer->HasPendingWork()) {
            renderer->FlushPendingWork();
        }
        if (context == nullptr || context->m_scheduler == nullptr ||
            !context->m_scheduler->RunOneTask(context)) {
            plat::YieldThread();
        }
    }
    state.ReleaseResources(engine);
    for (S_VIEW_FRAME_RANGE& range : state.m_frameRanges) {
        range.begin.store(0, std::memory_order_release);
        range.end.store(0, std::memory_order_release);
    }
    for (qhgl::CResource*& object : state.m_gpuObjects) {
        if (object != nullptr) {
            object->Release();
            object = nullptr;
        }
    }
    for (S_VIEW_RENDER_LIST& list : state.m_lists) {
        list = S_VIEW_RENDER_LIST{};
    }
    for (std::uint32_t list : {VIEW_LIST_POINT_LIGHTS, VIEW_LIST_SPOT_LIGHTS, VIEW_LIST_DECALS0,
                               VIEW_LIST_DECALS1, VIEW_LIST_DISTANCE_FIELDS}) {
        state.m_lists[list] =
            S_VIEW_RENDER_LIST{0, kDefaultClusterCellSize, kDefaultClusterCellSize, kDefaultClusterSlices};
    }
    for (auto& pair : state.m_framePools) {
        pair[0].Clear(engine);
        pair[1].Clear(engine);
    }
    state.m_sharedPool.Clear(engine);
    state.m_nodes.Clear(engine);
    state.m_headNodes.Clear(engine);
    for (std::uint32_t& counter : state.m_counters) {
        counter = 0;
    }
}

void ResetFrameContext(CViewFrame& frame) {
    // The item count is the counter, or while items were still being appended its complement, never more
    // than the table holds.
    if (frame.m_drawItems != nullptr) {
        std::uint32_t count = frame.m_drawItemCounter >= 0
                                  ? static_cast<std::uint32_t>(frame.m_drawItemCounter)
                                  : ~static_cast<std::uint32_t>(frame.m_drawItemCounter);
        if (count > frame.m_drawItemCapacity) {
            count = frame.m_drawItemCapacity;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            frame.m_drawItems[i] = nullptr;
        }
    }
    frame.m_drawItems = nullptr;
    frame.m_drawItemCapacity = 0;
    frame.m_drawItemCounter = 0;
    for (EffectRenderLevelGroup& group : frame.m_effectGroups) {
        group = EffectRenderLevelGroup{};
    }
    frame.m_lightCountWord.store(-1, std::memory_order_release);
    frame.m_mainGroupLight = nullptr;
    frame.m_firstGroupLight = nullptr;
    frame.m_groupLights[0] = frame.m_groupLights[1] = nullptr;
    frame.m_lightIndexBlock = nullptr;
    frame.m_lightIndexCursorCount = 0;
    frame.m_shadowNodes = nullptr;
    frame.m_reflectiveShadowNodes = nullptr;
    frame.m_effectStats = nullptr;
    frame.m_natureStaticRecord = nullptr;
    frame.m_oceanRecord = nullptr;
    frame.m_oceanData = nullptr;
}

std::uint64_t GetObjectChainJobSize(IObjectChainHandler* handler, CEngine* engine, std::uint32_t count,
                                    std::uintptr_t user) {
    if (handler == nullptr) {
        return 0;
    }
    return std::uint64_t{handler->GetItemScratchSize(engine, count, user)} * 256u +
           std::uint64_t{handler->GetFixedScratchSize(engine, count, user)} * 40u;
}

void SetParallelChainProcessing(bool on) {
    g_parallelChains.store(on, std::memory_order_release);
}

bool IsParallelChainProcessing() {
    return g_parallelChains.load(std::memory_order_acquire);
}

void ProcessObjectChain(std::uint8_t* newest, CWorkerContext* context, CEngine* engine, std::uintptr_t user,
                        IObjectChainHandler* handler) {
    if (newest == nullptr || handler == nullptr) {
        return;
    }
    // The chain is turned around in place (its links are dropped anyway) so that the oldest chunk goes first
    // without recursion: a long chain must not cost a stack frame, and a job block, per chunk.
    std::uint8_t* oldest = nullptr;
    for (std::uint8_t* chunk = newest; chunk != nullptr;) {
        std::uint8_t* older = GetChunkLink(chunk, kPointerChunk);
        SetChunkLink(chunk, oldest);
        oldest = chunk;
        chunk = older;
    }
    for (std::uint8_t* chunk = oldest; chunk != nullptr;) {
        std::uint8_t* next = GetChunkLink(chunk, kPointerChunk);
        SetChunkLink(chunk, nullptr);
        ProcessChunk(chunk, context, engine, user, handler);
        chunk = next;
    }
}

} // namespace wexo::impl_qhgl
