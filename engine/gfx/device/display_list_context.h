// A render context that records display lists: the list buffer, the ring of submitted lists, fences,
// owner-thread operations, and the dispatcher thread that replays lists on a replay context.
#pragma once

#include "engine/gfx/device/render_context.h"

#include <atomic>
#include <cstdarg>
#include <memory>
#include <vector>

namespace plat {
class CThread;
class CSemaphore;
} // namespace plat

namespace qhgl {

inline constexpr u32 kSignalPending = 0xAAAAAAAAu;
inline constexpr u32 kSignalDone = 0xBBBBBBBBu;
inline constexpr u64 kCompletionFailed = ~0ull;

enum E_OWNER_OP : u32 {
    E_OWNER_EXECUTE_LIST = 0,
    E_OWNER_END_FENCE = 1,
    E_OWNER_END_TIMESTAMP = 2,
    E_OWNER_BEGIN_EVENT = 3,
    E_OWNER_END_EVENT = 4,
    E_OWNER_BEGIN_QUERY = 5,
    E_OWNER_END_STATISTICS = 6,
};

struct S_RING_ENTRY {
    const u32* start;
    const u32* end;
    CRenderContext* replayContext;
    std::atomic<u64>* completion;
};

struct S_OWNER_OP {
    u32 kind;
    std::atomic<u64> payload;
};

struct S_FENCE_POOL {
    d3d::ID3D11Query** queries;
    u64* signals;
    u32 used;
};

class CDisplayListContext : public CRenderContext {
public:
    CDisplayListContext();
    ~CDisplayListContext() override;

    bool InitContext(const S_CONTEXT_PARAMS& params, IMemoryAllocator* allocator, CLockObject* lock,
                     S_RENDER_TARGET_SET* stackEntries) override;
    bool InitDisplayLists(const S_DISPLAY_LIST_PARAMS& params, CGraphicsDevice* device,
                          u32 frameSlotCount) override;
    void ShutdownDisplayLists() override;
    bool ResizeConstantBufferShadow(u32 stage, u32 slot, u32 oldSize, u32 newSize) override;

    // ---- Recording ----
    // Room for a command of `words` words at the write position. The reserve kept after every
    // submission normally guarantees it; a burst larger than the reserve submits and restarts the
    // buffer first, and a command larger than the whole buffer is dropped (reported) into scratch.
    u32* Reserve(u32 words) {
        if (words > u64(m_bufferEnd - m_writePosition))
            return ReserveSlow(words);
        u32* at = m_writePosition;
        m_writePosition += words;
        return at;
    }
    void WriteCommand(u32 opcode, u32 argument, const u32* words, u32 count);
    // `words` words of caller data carried inside the list, which replay steps over; the data lives until
    // the list is replayed. Null for 0 words or more than one command can span (65535).
    u32* ReserveInlineData(u32 words);
    // Lowers the automatic-submission counter after a heavy command; submits every interval.
    void CountHeavyCommand();
    void SubmitDisplayList(bool sync) { Submit(sync, false); }
    void BeginList(u32 index);
    u64 PlaceSignal();
    bool IsSignalReached(u64 handle) const;
    bool EnsureSignalSubmitted(u64 handle);
    void WaitForSignal(u64 handle);
    u64 IssueFence();
    bool IsFenceReached(u64 handle);
    bool PollFence(u64 handle, bool flush);
    void WaitForFence(u64 handle);
    void ExecuteOwnerOps(u32 upTo, bool endOfFrame, u64* outWaitTicks);
    void BeginProfileEventText(u32 colour, const char* text);
    void BeginProfileEventF(u32 colour, const char* format, ...);
    void EndProfileEventRecord();
    void EnableProfileEvents(bool on);
    void BeginStatisticsQuery(u32 index);
    void EndStatisticsQuery(u32 index);
    void RecordTimestamp(u32 index);

    bool IsDeferredMode() const { return !m_displayListParams.replayOnImmediateContext; }
    CRenderContext* ReplayContext() const { return m_replayContext; }
    u32 OwnerOpCount() const { return m_ownerOpCount; }
    u32 RingProduced() const { return m_ringProduced.load(std::memory_order_acquire); }
    u32 RingConsumed() const { return m_ringConsumed.load(std::memory_order_acquire); }
    const u32* ListBuffer() const { return m_listBuffer; }
    const u32* WritePosition() const { return m_writePosition; }
    const u32* ListStart() const { return m_listStart; }
    plat::CThread* DispatcherThread() const { return m_dispatcherThread.get(); }

    // Per-frame counters.
    u32 m_submitsThisFrame = 0, m_wrapsThisFrame = 0, m_ringFullWaitsThisFrame = 0, m_emptySyncSubmits = 0;
    u32 m_submitsLastFrame = 0, m_wrapsLastFrame = 0, m_ringFullWaitsLastFrame = 0,
        m_emptySyncSubmitsLastFrame = 0;
    u64 m_ownerWaitTicks = 0;
    u32 m_listBytesLastFrame = 0, m_listBytesMaximum = 0;

protected:
    static u32 DispatcherMain(void* argument);
    void Submit(bool sync, bool forceRestart);
    // True when no dispatcher thread runs: waits on it then end and report instead of spinning.
    bool DispatcherLost() const;
    u32* ReserveSlow(u32 words);
    u32 QueueOwnerOp(u32 kind, u64 payload);
    // A query command goes into the list, or in deferred mode, after the list is submitted, to the owner.
    void RecordQueryCommand(u32 opcode, u32 parameter, u32 ownerOp, d3d::ID3D11Query* query);
    void ReplayList(CRenderContext* context, const u32* start, const u32* end);

    S_DISPLAY_LIST_PARAMS m_listParams{};
    S_CONTEXT_PARAMS m_savedContextParams{};
    CGraphicsDevice* m_device = nullptr;
    u32 m_frameSlotCount = 0;

    u32* m_listBuffer = nullptr;
    u32* m_bufferEnd = nullptr;
    u32* m_listStart = nullptr;
    u32* m_writePosition = nullptr;
    u32* m_lastSyncPoint = nullptr;
    s32 m_autoSubmitCounter = -1;

    S_RING_ENTRY* m_ring = nullptr;
    std::atomic<u32> m_ringProduced{0};
    std::atomic<u32> m_ringConsumed{0};
    std::atomic<u32> m_ringReplayed{0}; // entries whose replay has finished

    S_OWNER_OP* m_ownerOps = nullptr;
    u32 m_ownerOpCount = 0;
    u32 m_ownerOpsDone = 0;

    S_FENCE_POOL* m_fencePools = nullptr;
    void* m_fenceBlock = nullptr;
    u32 m_bufferGeneration = 0;
    // One state byte per query index of the current frame slot: bit 0 begun, bit 1 ended.
    std::vector<u8> m_timestampStates;
    std::vector<u8> m_statisticsStates;
    std::vector<u32> m_overflowScratch; // receives commands that cannot fit in the whole buffer

    std::unique_ptr<plat::CThread> m_dispatcherThread;
    std::unique_ptr<plat::CSemaphore> m_dispatcherSemaphore;
    CRenderContext* m_replayContext = nullptr;
};

} // namespace qhgl
