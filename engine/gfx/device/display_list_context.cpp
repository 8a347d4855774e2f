// Display-list recording, submission, fences and owner-thread operations, and the dispatcher thread
// that replays submitted lists on the replay context.
#include "engine/gfx/device/display_list_context.h"

#include "engine/core/clock.h"
#include "engine/core/lock_object.h"
#include "engine/gfx/device/device_memory.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/semaphore.h"
#include "platform/kernel/thread.h"

#include <cstdio>
#include <cstring>

namespace qhgl {
namespace {

using namespace plat::d3d11;

constexpr s32 kDispatcherPriorities[7] = {-15, -2, -1, 0, 1, 2, 15};
constexpr u64 kFenceHandleBit = 1ull << 31;

u32 LoadWord(const u32* word) {
    return std::atomic_ref<u32>(*const_cast<u32*>(word)).load(std::memory_order_acquire);
}

} // namespace

CDisplayListContext::CDisplayListContext() = default;

CDisplayListContext::~CDisplayListContext() {
    CDisplayListContext::ShutdownDisplayLists();
}

bool CDisplayListContext::InitContext(const S_CONTEXT_PARAMS& params, IMemoryAllocator* allocator,
                                      CLockObject* lock, S_RENDER_TARGET_SET* stackEntries) {
    if (!CRenderContext::InitContext(params, allocator, lock, stackEntries))
        return false;
    m_savedContextParams = params;
    return true;
}

bool CDisplayListContext::ResizeConstantBufferShadow(u32 stage, u32 slot, u32 oldSize, u32 newSize) {
    // The recorder never draws; the copies that matter live in the replay context.
    return m_replayContext ? m_replayContext->ResizeConstantBufferShadow(stage, slot, oldSize, newSize)
                           : true;
}

bool CDisplayListContext::InitDisplayLists(const S_DISPLAY_LIST_PARAMS& params, CGraphicsDevice* device,
                                           u32 frameSlotCount) {
    S_DISPLAY_LIST_PARAMS base = params;
    base.batch2DVertices = 0;
    if (!CRenderContext::InitDisplayLists(base, device, frameSlotCount))
        return false;
    m_listParams = params;
    m_device = device;
    m_frameSlotCount = frameSlotCount;
    IMemoryAllocator* allocator = m_contextAllocator;
    if (!allocator || params.ringEntries == 0 || params.listBufferBytes < params.listReserveBytes + 64 ||
        params.ownerOperationsPerSlot == 0)
        return false;
    const AllocationTag tag(kTagDeviceObject);
    m_listBuffer = static_cast<u32*>(allocator->AllocateAligned(params.listBufferBytes & ~3u, 16, &tag));
    m_ring = static_cast<S_RING_ENTRY*>(
        allocator->AllocateCleared(u64(params.ringEntries) * sizeof(S_RING_ENTRY), &tag));
    void* ops = allocator->AllocateAligned(u64(params.ownerOperationsPerSlot) * sizeof(S_OWNER_OP), 16, &tag);
    if (!m_listBuffer || !m_ring || !ops) {
        allocator->Free(ops);
        return false;
    }
    m_ownerOps = static_cast<S_OWNER_OP*>(ops);
    for (u32 i = 0; i < params.ownerOperationsPerSlot; ++i)
        new (&m_ownerOps[i]) S_OWNER_OP{0, {0}};
    m_bufferEnd = m_listBuffer + params.listBufferBytes / 4;
    // Recording is safe from here on, even when a later step of the set-up fails.
    m_listStart = m_writePosition = m_lastSyncPoint = m_listBuffer;

    if (params.fencesPerSlot) {
        const bool immediate = params.replayOnImmediateContext != 0;
        const u64 perSlot =
            u64(params.fencesPerSlot) * (sizeof(ID3D11Query*) + (immediate ? sizeof(u64) : 0));
        const u64 bytes = u64(frameSlotCount) * (sizeof(S_FENCE_POOL) + perSlot);
        m_fenceBlock = allocator->AllocateAlignedCleared(bytes, 8, &tag);
        if (!m_fenceBlock)
            return false;
        m_fencePools = static_cast<S_FENCE_POOL*>(m_fenceBlock);
        u8* cursor = static_cast<u8*>(m_fenceBlock) + u64(frameSlotCount) * sizeof(S_FENCE_POOL);
        for (u32 slot = 0; slot < frameSlotCount; ++slot) {
            m_fencePools[slot].queries = reinterpret_cast<ID3D11Query**>(cursor);
            cursor += params.fencesPerSlot * sizeof(ID3D11Query*);
            if (immediate) {
                m_fencePools[slot].signals = reinterpret_cast<u64*>(cursor);
                cursor += params.fencesPerSlot * sizeof(u64);
            }
        }
        D3D11_QUERY_DESC qd;
        qd.Query = D3D11_QUERY_EVENT;
        for (u32 slot = 0; slot < frameSlotCount; ++slot) {
            for (u32 i = 0; i < params.fencesPerSlot; ++i) {
                const HRESULT hr = device->D3DDevice()->CreateQuery(&qd, &m_fencePools[slot].queries[i]);
                if (FAILED(hr)) {
                    device->ReportError(hr);
                    return false;
                }
                SetDebugObjectNameF(m_fencePools[slot].queries[i], "DLFence[%d][%d]", int(slot), int(i));
            }
        }
    }

    m_dispatcherSemaphore = std::make_unique<plat::CSemaphore>(0, 1024);
    plat::S_THREAD_START start;
    start.entry = &CDisplayListContext::DispatcherMain;
    start.argument = this;
    start.stackSize = params.dispatcherStackBytes;
    start.name = "SynergisticDispatcherTask";
    start.suspended = true;
    m_dispatcherThread = plat::CThread::Create(start);
    if (!m_dispatcherThread)
        return false;
    const s32 index = params.dispatcherPriorityIndex;
    m_dispatcherThread->SetPriority(kDispatcherPriorities[index >= 0 && index < 7 ? index : 3]);
    m_dispatcherThread->Resume();

    S_DISPLAY_LIST_PARAMS replayParams = params;
    replayParams.timestampQueriesPerSlot = 0;
    replayParams.statisticsQueriesPerSlot = 0;
    m_replayContext = device->CreateReplayContext(m_savedContextParams, replayParams, true);
    if (!m_replayContext)
        return false;
    if (params.replayOnImmediateContext) {
        m_d3dContext->AddRef();
        SafeRelease(m_replayContext->m_d3dContext);
        m_replayContext->m_d3dContext = m_d3dContext;
        m_replayContext->m_isImmediateContext = 1;
    }
    m_listBytesLastFrame = m_listBytesMaximum = 0;
    BeginList(0);
    return true;
}

void CDisplayListContext::ShutdownDisplayLists() {
    if (m_dispatcherThread) {
        // The extra count finds the ring empty after every queued list was replayed and ends the loop.
        m_dispatcherSemaphore->Release(1);
        m_dispatcherThread->Join();
        m_dispatcherThread.reset();
    }
    m_dispatcherSemaphore.reset();
    if (m_replayContext) {
        ReleaseEngineObjectRef(m_replayContext);
        m_replayContext = nullptr;
    }
    IMemoryAllocator* allocator = m_contextAllocator;
    if (m_ownerOps) {
        for (u32 i = 0; i < m_ownerOpCount && i < m_listParams.ownerOperationsPerSlot; ++i) {
            const u64 payload = m_ownerOps[i].payload.load(std::memory_order_acquire);
            if (m_ownerOps[i].kind == E_OWNER_EXECUTE_LIST && payload && payload != kCompletionFailed)
                reinterpret_cast<ID3D11CommandList*>(static_cast<uintptr_t>(payload))->Release();
        }
        allocator->Free(m_ownerOps);
        m_ownerOps = nullptr;
    }
    if (m_listBuffer) {
        allocator->Free(m_listBuffer);
        m_listBuffer = nullptr;
    }
    if (m_ring) {
        allocator->Free(m_ring);
        m_ring = nullptr;
    }
    m_bufferEnd = m_listStart = m_writePosition = m_lastSyncPoint = nullptr;
    m_autoSubmitCounter = -1;
    m_ringProduced.store(0);
    m_ringConsumed.store(0);
    m_ringReplayed.store(0);
    m_ownerOpCount = m_ownerOpsDone = 0;
    m_timestampStates.assign(m_timestampsPerSlot, 0);
    m_statisticsStates.assign(m_statisticsPerSlot, 0);
    if (m_fencePools) {
        for (u32 slot = 0; slot < m_frameSlotCount; ++slot)
            for (u32 i = 0; i < m_listParams.fencesPerSlot; ++i)
                SafeRelease(m_fencePools[slot].queries[i]);
        allocator->Free(m_fenceBlock);
        m_fenceBlock = nullptr;
        m_fencePools = nullptr;
    }
    m_listParams = S_DISPLAY_LIST_PARAMS{};
    CRenderContext::ShutdownDisplayLists();
}

u32 CDisplayListContext::DispatcherMain(void* argument) {
    auto* self = static_cast<CDisplayListContext*>(argument);
    plat::SetCurrentThreadName("SynergisticDispatcherTask");
    for (;;) {
        self->m_dispatcherSemaphore->Wait(plat::kInfinite);
        const u32 consumed = self->m_ringConsumed.load(std::memory_order_relaxed);
        if (consumed == self->m_ringProduced.load(std::memory_order_acquire))
            break; // the shut-down request
        const S_RING_ENTRY entry = self->m_ring[consumed % self->m_listParams.ringEntries];
        self->m_ringConsumed.store(consumed + 1, std::memory_order_release);
        self->ReplayList(entry.replayContext, entry.start, entry.end);
        self->m_ringReplayed.fetch_add(1, std::memory_order_release);
        if (entry.completion) {
            CRenderContext* replay = entry.replayContext;
            replay->Flush2DBatch();
            u64 payload = kCompletionFailed;
            if (!replay->m_isImmediateContext) {
                ID3D11CommandList* list = nullptr;
                const HRESULT hr = replay->m_d3dContext->FinishCommandList(0, &list);
                if (SUCCEEDED(hr) && list)
                    payload = u64(reinterpret_cast<uintptr_t>(list));
                else if (self->m_device)
                    self->m_device->ReportError(hr);
            }
            entry.completion->store(payload, std::memory_order_release);
        }
    }
    return 0;
}

void CDisplayListContext::ReplayList(CRenderContext* context, const u32* start, const u32* end) {
    const u32* stopped = nullptr;
    if (ReplayDisplayList(context, start, end, &stopped))
        return;
    // A malformed list is cut at the bad command and reported. The signals recorded behind the cut
    // are released, so that an owner thread waiting for them does not wait forever.
    if (m_device)
        m_device->ReportError(E_INVALIDARG);
    for (const u32* p = stopped + 1; p + 1 < end; ++p)
        if (*p == MakeToken(dl::FenceSignal, 0) && LoadWord(p + 1) == kSignalPending)
            std::atomic_ref<u32>(*const_cast<u32*>(p + 1)).store(kSignalDone, std::memory_order_release);
}

void CDisplayListContext::WriteCommand(u32 opcode, u32 argument, const u32* words, u32 count) {
    u32* at = Reserve(1 + count);
    at[0] = MakeToken(opcode, argument);
    if (count)
        std::memcpy(at + 1, words, count * 4);
}

u32* CDisplayListContext::ReserveInlineData(u32 words) {
    if (words == 0 || words > 0xFFFF)
        return nullptr;
    u32* at = Reserve(1 + words);
    at[0] = MakeToken(dl::Skip, words);
    return at + 1;
}

void CDisplayListContext::CountHeavyCommand() {
    if (m_autoSubmitCounter-- == 1)
        SubmitDisplayList(false);
}

u32 CDisplayListContext::QueueOwnerOp(u32 kind, u64 payload) {
    // The recorders rely on the per-frame capacity; beyond it the last entry is reused so nothing is
    // written outside the array.
    u32 index = m_ownerOpCount;
    if (index >= m_listParams.ownerOperationsPerSlot)
        index = m_listParams.ownerOperationsPerSlot - 1;
    else
        ++m_ownerOpCount;
    m_ownerOps[index].kind = kind;
    m_ownerOps[index].payload.store(payload, std::memory_order_relaxed);
    return index;
}

u32* CDisplayListContext::ReserveSlow(u32 words) {
    const u64 whole = u64(m_bufferEnd - m_listBuffer);
    if (m_listBuffer && words + u64(m_listParams.listReserveBytes / 4) <= whole) {
        // Hand what was recorded to the dispatcher and start over at the buffer start.
        Submit(false, true);
        if (words <= u64(m_bufferEnd - m_writePosition)) {
            u32* at = m_writePosition;
            m_writePosition += words;
            return at;
        }
    }
    if (m_device)
        m_device->ReportError(E_OUTOFMEMORY);
    m_overflowScratch.assign(words, 0);
    return m_overflowScratch.data();
}

void CDisplayListContext::Submit(bool sync, bool forceRestart) {
    if (!m_listBuffer)
        return;
    if (!forceRestart) {
        if (m_writePosition == m_listStart && (!sync || m_lastSyncPoint == m_listStart))
            return;
        if (sync && m_lastSyncPoint == m_listStart && m_writePosition == m_listStart + 1 &&
            TokenOpcode(*m_listStart) == dl::ReapplyState)
            return;
    }
    if (DispatcherLost()) {
        // Nobody would replay the list: drop it rather than wait forever.
        if (m_device)
            m_device->ReportError(E_FAIL);
        m_listStart = m_writePosition;
        return;
    }
    while (m_ringProduced.load(std::memory_order_relaxed) - m_ringConsumed.load(std::memory_order_acquire) >=
           m_listParams.ringEntries) {
        ++m_ringFullWaitsThisFrame;
        if (DispatcherLost())
            return;
        plat::Sleep(0);
    }
    if (m_listStart == m_lastSyncPoint)
        ++m_emptySyncSubmits;
    u64 wrapSignal = 0;
    const bool wrap = forceRestart || u64(m_bufferEnd - m_writePosition) * 4 < m_listParams.listReserveBytes;
    if (wrap) {
        // The signal word tells when the dispatcher has replayed everything in the buffer. Without room
        // for it the count of replayed entries tells the same.
        if (m_bufferEnd - m_writePosition >= 2) {
            u32* at = m_writePosition;
            m_writePosition += 2;
            at[0] = MakeToken(dl::FenceSignal, 0);
            at[1] = kSignalPending;
            wrapSignal = (u64(at + 1 - m_listBuffer) & 0x0FFFFFFFu) | u64(m_bufferGeneration & 15) << 28;
        }
        sync = true;
    }
    const u32 produced = m_ringProduced.load(std::memory_order_relaxed);
    S_RING_ENTRY& entry = m_ring[produced % m_listParams.ringEntries];
    entry.start = m_listStart;
    entry.end = m_writePosition;
    entry.replayContext = m_replayContext;
    entry.completion = nullptr;
    if (sync) // the dispatcher stores the command list (all ones in immediate mode) in this payload
        entry.completion = &m_ownerOps[QueueOwnerOp(E_OWNER_EXECUTE_LIST, 0)].payload;
    m_ringProduced.store(produced + 1, std::memory_order_release);
    m_dispatcherSemaphore->Release(1);
    const u32 bytes = u32((m_writePosition - m_listStart) * 4);
    m_listBytesLastFrame += bytes;
    m_listStart = m_writePosition;
    if (wrap) {
        if (wrapSignal) {
            WaitForSignal(wrapSignal);
        } else {
            while (m_ringReplayed.load(std::memory_order_acquire) != produced + 1 && !DispatcherLost())
                plat::Sleep(0);
        }
        ++m_wrapsThisFrame;
        m_listStart = m_writePosition = m_listBuffer;
    }
    if (sync) {
        m_lastSyncPoint = m_listStart;
        u32* at = Reserve(1);
        at[0] = MakeToken(dl::ReapplyState, 0);
    }
    ++m_submitsThisFrame;
    m_autoSubmitCounter = s32(m_listParams.autoSubmitInterval);
}

void CDisplayListContext::BeginList(u32) {
    if (!m_listBuffer)
        return;
    m_listStart = m_writePosition = m_lastSyncPoint = m_listBuffer;
    m_bufferEnd = m_listBuffer + m_listParams.listBufferBytes / 4;
    m_autoSubmitCounter = s32(m_listParams.autoSubmitInterval);
    if (CRenderContext* r = m_replayContext) {
        // Bring the replay context to the render state recorded so far.
        r->SetFillMode(m_fillMode);
        r->SetCullMode(m_cullMode);
        r->SetScissorEnable(m_scissorEnable);
        r->SetMultisampleEnable(m_multisampleEnable);
        r->SetDepthBiasEnable(m_depthBiasEnable);
        r->SetDepthBias(m_slopeScaledDepthBias, m_depthBias);
        for (u32 i = 0; i < 8; ++i) {
            r->SetColorWriteMask(i, m_colorWriteRGB[i] & 1, m_colorWriteRGB[i] & 2, m_colorWriteRGB[i] & 4,
                                 m_colorWriteAlpha[i]);
            r->SetBlendEnable(i, m_blendEnable[i]);
            r->SetBlendMode(i, i == 0 ? m_blendMode[0] & 0x7FFFFFFFu : m_blendMode[i]);
        }
        r->SetDepthTestEnable(m_depthTestEnable);
        r->SetDepthWriteEnable(m_depthWriteEnable);
        r->SetDepthFunc(m_depthFunc);
        r->SetStencilEnable(m_stencilEnable);
        r->SetStencilFunc(m_stencilFunc, m_stencilRef, m_stencilReadMask);
        r->SetStencilOps(m_stencilFailOp, m_stencilDepthFailOp, m_stencilPassOp);
        r->SetStencilWriteMask(m_stencilWriteMask);
        r->SetAlphaTestEnable(m_alphaTestEnable);
        r->SetAlphaTestFunc(m_alphaTestFunc, m_alphaTestRef);
        r->Set2DVertexFormat(m_pixelFormat2D, m_customPixelShader2D);
        r->SetClipPlaneMask(m_clipPlaneMask);
        for (u32 i = 0; i < 8; ++i)
            r->SetClipPlane(i, m_clipPlanes[i]);
        r->m_currentFrameSlot =
            m_device && m_frameSlotCount ? (m_device->m_frameQuerySlot + 1) % m_frameSlotCount : 0;
    }
    m_ownerOpCount = m_ownerOpsDone = 0;
    m_timestampStates.assign(m_timestampsPerSlot, 0);
    m_statisticsStates.assign(m_statisticsPerSlot, 0);
    if (m_fencePools)
        for (u32 slot = 0; slot < m_frameSlotCount; ++slot)
            if (slot == m_currentFrameSlot)
                m_fencePools[slot].used = 0;
    ++m_bufferGeneration;
}

u64 CDisplayListContext::PlaceSignal() {
    u32* at = Reserve(2);
    at[0] = MakeToken(dl::FenceSignal, 0);
    at[1] = kSignalPending;
    const u64 index = u64(at + 1 - m_listBuffer);
    return (index & 0x0FFFFFFFu) | u64(m_bufferGeneration & 15) << 28;
}

bool CDisplayListContext::IsSignalReached(u64 handle) const {
    if (handle == 0 || !m_listBuffer)
        return true;
    if (((handle >> 28) & 15) != (m_bufferGeneration & 15))
        return true;
    const u64 index = handle & 0x0FFFFFFFu;
    if (m_listBuffer + index >= m_bufferEnd)
        return true;
    return LoadWord(m_listBuffer + index) != kSignalPending;
}

bool CDisplayListContext::EnsureSignalSubmitted(u64 handle) {
    if (IsSignalReached(handle))
        return true;
    if (m_listBuffer + (handle & 0x0FFFFFFFu) >= m_listStart)
        SubmitDisplayList(false);
    return IsSignalReached(handle);
}

void CDisplayListContext::WaitForSignal(u64 handle) {
    EnsureSignalSubmitted(handle);
    while (!IsSignalReached(handle)) {
        if (DispatcherLost()) {
            if (m_device)
                m_device->ReportError(E_FAIL);
            return;
        }
        plat::Sleep(0);
    }
}

bool CDisplayListContext::DispatcherLost() const {
    return !m_dispatcherThread || m_dispatcherThread->HasEnded();
}

u64 CDisplayListContext::IssueFence() {
    if (!m_fencePools)
        return 0; // without pools every fence is reached at once
    const u32 slot = m_currentFrameSlot % (m_frameSlotCount ? m_frameSlotCount : 1);
    S_FENCE_POOL& pool = m_fencePools[slot];
    const u32 index = pool.used++;
    if (index >= m_listParams.fencesPerSlot)
        return 0;
    ID3D11Query* query = pool.queries[index];
    u32 opIndex = 0;
    if (!IsDeferredMode()) {
        u32* at = Reserve(3);
        at[0] = MakeToken(dl::EndQuery, 0);
        WritePointer(at + 1, query);
        pool.signals[index] = PlaceSignal();
    } else {
        SubmitDisplayList(true);
        opIndex = QueueOwnerOp(E_OWNER_END_FENCE, u64(reinterpret_cast<uintptr_t>(query)));
    }
    return u64(slot & 0xFF) | u64(index & 0xFF) << 8 | u64(opIndex & 0x7FFF) << 16 | kFenceHandleBit;
}

bool CDisplayListContext::IsFenceReached(u64 handle) {
    if (handle == 0 || !m_fencePools)
        return true;
    const u32 slot = u32(handle & 0xFF);
    const u32 index = u32((handle >> 8) & 0xFF);
    const u32 opIndex = u32((handle >> 16) & 0x7FFF);
    if (slot != m_currentFrameSlot % (m_frameSlotCount ? m_frameSlotCount : 1) ||
        index >= m_listParams.fencesPerSlot)
        return true;
    ID3D11Query* query = m_fencePools[slot].queries[index];
    if (!IsDeferredMode()) {
        if (!IsSignalReached(m_fencePools[slot].signals[index]))
            return false;
    } else if (opIndex >= m_ownerOpsDone && opIndex < m_ownerOpCount &&
               m_ownerOps[opIndex].kind == E_OWNER_END_FENCE &&
               m_ownerOps[opIndex].payload.load(std::memory_order_relaxed) ==
                   u64(reinterpret_cast<uintptr_t>(query))) {
        return false;
    }
    BOOL result = 0;
    if (m_contextLock)
        m_contextLock->Enter();
    const HRESULT hr = m_d3dContext->GetData(query, &result, sizeof result, D3D11_ASYNC_GETDATA_DONOTFLUSH);
    if (m_contextLock)
        m_contextLock->Leave();
    if (hr == S_FALSE)
        return false;
    if (hr == S_OK && result)
        return true;
    if (FAILED(hr) && m_device)
        m_device->ReportError(hr);
    return true;
}

bool CDisplayListContext::PollFence(u64 handle, bool flush) {
    if (IsFenceReached(handle))
        return true;
    const u32 slot = u32(handle & 0xFF);
    const u32 index = u32((handle >> 8) & 0xFF);
    const u32 opIndex = u32((handle >> 16) & 0x7FFF);
    if (!IsDeferredMode()) {
        EnsureSignalSubmitted(m_fencePools[slot].signals[index]);
    } else if (opIndex >= m_ownerOpsDone && opIndex < m_ownerOpCount) {
        ExecuteOwnerOps(opIndex + 1, false, nullptr);
        if (flush) {
            if (m_contextLock)
                m_contextLock->Enter();
            m_d3dContext->Flush();
            if (m_contextLock)
                m_contextLock->Leave();
        }
    }
    return false;
}

void CDisplayListContext::WaitForFence(u64 handle) {
    if (PollFence(handle, true))
        return;
    while (!IsFenceReached(handle))
        plat::Sleep(0);
}

// GPU frame timing around the owner operations belongs to the frame-timing readout, not built here.
void CDisplayListContext::ExecuteOwnerOps(u32 upTo, bool /*endOfFrame*/, u64* outWaitTicks) {
    u64 waited = 0;
    upTo = upTo < m_ownerOpCount ? upTo : m_ownerOpCount;
    if (m_ownerOpsDone < upTo) {
        if (m_contextLock)
            m_contextLock->Enter();
        for (u32 i = m_ownerOpsDone; i < upTo; ++i) {
            S_OWNER_OP& op = m_ownerOps[i];
            const u64 payload = op.payload.load(std::memory_order_relaxed);
            switch (op.kind) {
            case E_OWNER_EXECUTE_LIST: {
                const s64 before = GetSystemClockCount();
                u64 list;
                while ((list = op.payload.load(std::memory_order_acquire)) == 0) {
                    if (DispatcherLost()) {
                        if (m_device)
                            m_device->ReportError(E_FAIL);
                        list = kCompletionFailed;
                        break;
                    }
                    plat::Sleep(0);
                }
                waited += u64(GetSystemClockCount() - before);
                if (list != kCompletionFailed) {
                    auto* commandList = reinterpret_cast<ID3D11CommandList*>(static_cast<uintptr_t>(list));
                    m_d3dContext->ExecuteCommandList(commandList, 0);
                    commandList->Release();
                }
                op.payload.store(0, std::memory_order_relaxed);
                break;
            }
            case E_OWNER_END_FENCE:
            case E_OWNER_END_TIMESTAMP:
            case E_OWNER_END_STATISTICS:
                m_d3dContext->End(reinterpret_cast<ID3D11Query*>(static_cast<uintptr_t>(payload)));
                break;
            case E_OWNER_BEGIN_QUERY:
                m_d3dContext->Begin(reinterpret_cast<ID3D11Query*>(static_cast<uintptr_t>(payload)));
                break;
            case E_OWNER_BEGIN_EVENT: {
                const u32* words = reinterpret_cast<const u32*>(static_cast<uintptr_t>(payload));
                BeginProfileEvent(words[0], reinterpret_cast<const char*>(words + 1));
                break;
            }
            case E_OWNER_END_EVENT:
                EndProfileEvent();
                break;
            default:
                break;
            }
        }
        m_ownerOpsDone = upTo;
        if (m_contextLock)
            m_contextLock->Leave();
    }
    m_ownerWaitTicks += waited;
    if (outWaitTicks)
        *outWaitTicks = waited;
}

void CDisplayListContext::BeginProfileEventText(u32 colour, const char* text) {
    if (!m_profileEventsEnabled || !text)
        return;
    const u32 length = u32(std::strlen(text));
    const u32 n = (length + 4) / 4;
    if (m_listParams.profileEventsOnOwnerThread) {
        u32* at = Reserve(2 + n);
        at[0] = MakeToken(dl::Skip, n + 1);
        at[1] = colour;
        at[1 + n] = 0;
        std::memcpy(at + 2, text, length + 1);
        SubmitDisplayList(true);
        QueueOwnerOp(E_OWNER_BEGIN_EVENT, u64(reinterpret_cast<uintptr_t>(at + 1)));
    } else {
        u32* at = Reserve(2 + n);
        at[0] = MakeToken(dl::BeginProfileEvent, n);
        at[1] = colour;
        at[1 + n] = 0;
        std::memcpy(at + 2, text, length + 1);
    }
}

void CDisplayListContext::BeginProfileEventF(u32 colour, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    BeginProfileEventText(colour, text);
}

void CDisplayListContext::EndProfileEventRecord() {
    if (!m_profileEventsEnabled)
        return;
    if (m_listParams.profileEventsOnOwnerThread) {
        SubmitDisplayList(true);
        QueueOwnerOp(E_OWNER_END_EVENT, 0);
    } else {
        WriteCommand(dl::EndProfileEvent, 0, nullptr, 0);
    }
}

void CDisplayListContext::EnableProfileEvents(bool on) {
    SetProfileEventsEnable(on);
    WriteCommand(dl::SetProfileEventsEnable, on ? 1 : 0, nullptr, 0);
    m_profileEventsEnabled = on;
}

namespace {

// Query tables of the current frame slot are the base context's timestamp pool.
d3d::ID3D11Query* SlotQuery(const std::vector<d3d::ID3D11Query*>& pool, u32 perSlot, u32 slot, u32 index) {
    const size_t at = size_t(slot) * perSlot + index;
    return index < perSlot && at < pool.size() ? pool[at] : nullptr;
}

} // namespace

void CDisplayListContext::RecordQueryCommand(u32 opcode, u32 parameter, u32 ownerOp, ID3D11Query* query) {
    if (!IsDeferredMode()) {
        u32* at = Reserve(3);
        at[0] = MakeToken(opcode, parameter);
        WritePointer(at + 1, query);
    } else {
        SubmitDisplayList(true);
        QueueOwnerOp(ownerOp, u64(reinterpret_cast<uintptr_t>(query)));
    }
}

void CDisplayListContext::BeginStatisticsQuery(u32 index) {
    ID3D11Query* query = SlotQuery(m_statisticsPool, m_statisticsPerSlot, m_currentFrameSlot, index);
    if (!query || index >= m_statisticsStates.size() || (m_statisticsStates[index] & E_STATISTICS_BEGUN))
        return;
    RecordQueryCommand(dl::BeginOrEndQuery, 0, E_OWNER_BEGIN_QUERY, query);
    m_statisticsStates[index] |= E_STATISTICS_BEGUN;
}

void CDisplayListContext::EndStatisticsQuery(u32 index) {
    ID3D11Query* query = SlotQuery(m_statisticsPool, m_statisticsPerSlot, m_currentFrameSlot, index);
    if (!query || index >= m_statisticsStates.size() ||
        (m_statisticsStates[index] & E_STATISTICS_COMPLETE) != E_STATISTICS_BEGUN)
        return;
    RecordQueryCommand(dl::BeginOrEndQuery, 0x8000, E_OWNER_END_STATISTICS, query);
    m_statisticsStates[index] |= E_STATISTICS_ENDED;
}

void CDisplayListContext::RecordTimestamp(u32 index) {
    ID3D11Query* query = SlotQuery(m_timestampPool, m_timestampsPerSlot, m_currentFrameSlot, index);
    if (!query || index >= m_timestampStates.size() || m_timestampStates[index] != 0)
        return;
    RecordQueryCommand(dl::EndFrameQuery, 0, E_OWNER_END_TIMESTAMP, query);
    m_timestampStates[index] = 1;
}

} // namespace qhgl
