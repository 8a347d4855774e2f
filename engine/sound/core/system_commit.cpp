// The output's pass hooks and the mixer thread they pace, also block by block at the host's request;
// main-heap blocks with their reports; emitter release.
#include <memory>

#include "engine/sound/core/heap.h"
#include "engine/sound/core/render_pacing.h"
#include "engine/sound/core/sync.h"
#include "engine/sound/core/system.h"
#include "engine/sound/core/thread.h"

namespace qhgl {

void CQHSLSystem::RequestCommit(void* context, std::uint32_t) {
    auto* system = static_cast<CQHSLSystem*>(context);
    system->m_commitRequests.fetch_add(1, std::memory_order_acq_rel);
    if (system->m_commitEvent != nullptr) {
        system->m_commitEvent->Set();
    }
}

void CQHSLSystem::CountPass(void* context) {
    auto* system = static_cast<CQHSLSystem*>(context);
    if (system->m_outputRunning.load(std::memory_order_acquire) != 0) {
        system->m_passCount.fetch_add(1, std::memory_order_acq_rel);
    }
}

std::int32_t CQHSLSystem::CommitThreadMain(void* context) {
    auto* system = static_cast<CQHSLSystem*>(context);
    for (;;) {
        system->m_commitEvent->Wait(plat::kInfinite);
        if (system->m_commitStop.load(std::memory_order_acquire) != 0) {
            return 0;
        }
        if (system->m_manualRender.load(std::memory_order_acquire) != 0) {
            // Rendering by hand: one block per wake, as many as the host asked for.
            if (system->RenderManualBlock()) {
                system->m_commitEvent->Set();
            }
            continue;
        }
        // The requests counted since the last step: the output's step runs over them.
        const std::uint32_t blocks = system->m_commitRequests.exchange(0, std::memory_order_acq_rel);
        if (blocks != 0) {
            plat::CCriticalSectionGuard guard(system->m_stepHookLock);
            if (system->m_stepHook != nullptr) {
                system->m_stepHook(system->m_stepContext, blocks);
            }
        }
        system->m_stepBlocks.fetch_add(blocks, std::memory_order_acq_rel);
        // After each step the update thread runs its pass over the blocks.
        system->SignalUpdate(blocks);
    }
}

bool CQHSLSystem::RenderManualBlock() {
    {
        plat::CCriticalSectionGuard guard(m_stepHookLock);
        if (m_manualDone.load(std::memory_order_acquire) - m_manualTarget.load(std::memory_order_acquire) >=
            0) {
            return false; // nothing asked for
        }
        if (m_pacing == nullptr || m_pacing->RenderBlockByHand() != kQHSLOk) {
            return false; // the waiter sees the output gone or lost
        }
        // The block's pass hook counted a request like a paced one; this step is that request.
        m_commitRequests.exchange(0, std::memory_order_acq_rel);
        if (m_stepHook != nullptr) {
            m_stepHook(m_stepContext, 1);
        }
    }
    m_stepBlocks.fetch_add(1, std::memory_order_acq_rel);
    SignalUpdate(1);
    if (m_manualDone.fetch_add(1, std::memory_order_acq_rel) + 1 -
            m_manualTarget.load(std::memory_order_acquire) >=
        0) {
        m_syncRender.Set();
        return false;
    }
    return true;
}

void CQHSLSystem::SetRenderPacing(IQHSLRenderPacing* pacing) {
    plat::CCriticalSectionGuard api(m_apiLock);
    {
        plat::CCriticalSectionGuard guard(m_stepHookLock);
        m_pacing = pacing;
    }
    if (pacing == nullptr && m_manualRender.exchange(0, std::memory_order_acq_rel) != 0) {
        m_syncRender.Set(); // a waiter learns that rendering by hand ended
    }
}

QHSLResult CQHSLSystem::BeginManualRender() {
    plat::CCriticalSectionGuard api(m_apiLock);
    if (m_pacing == nullptr) {
        return kQHSLNoOutput;
    }
    if (m_manualRender.load(std::memory_order_acquire) != 0) {
        return kQHSLAlreadyStepped;
    }
    if (const QHSLResult result = m_pacing->HaltPacing(); result != kQHSLOk) {
        return result;
    }
    m_manualTarget.exchange(0, std::memory_order_acq_rel);
    m_manualDone.exchange(0, std::memory_order_acq_rel);
    m_manualRender.store(1, std::memory_order_release);
    return kQHSLOk;
}

QHSLResult CQHSLSystem::EndManualRender() {
    plat::CCriticalSectionGuard api(m_apiLock);
    if (m_pacing == nullptr) {
        return kQHSLNoOutput;
    }
    if (m_manualRender.exchange(0, std::memory_order_acq_rel) != 0) {
        {
            // A block being rendered by hand finishes first.
            plat::CCriticalSectionGuard guard(m_stepHookLock);
            m_pacing->ResumePacing();
        }
        m_syncRender.Set();
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::GetPlayedFrames(std::uint64_t* out) {
    plat::CCriticalSectionGuard api(m_apiLock);
    if (m_outputRunning.load(std::memory_order_acquire) == 0) {
        return kQHSLNotStepped;
    }
    if (out != nullptr) {
        *out = static_cast<std::uint64_t>(m_passCount.load(std::memory_order_acquire)) * m_framesPerBlock;
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::AddManualRenderBlocks(std::uint32_t count) {
    {
        plat::CCriticalSectionGuard api(m_apiLock);
        if (m_pacing == nullptr) {
            return kQHSLNoOutput;
        }
        if (m_manualRender.load(std::memory_order_acquire) == 0) {
            return kQHSLNotStepped;
        }
        if (m_manualDone.load(std::memory_order_acquire) - m_manualTarget.load(std::memory_order_acquire) <
            0) {
            return kQHSLWrongState; // the previous request is still being rendered
        }
        if (count == 0) {
            return kQHSLOk;
        }
        if (m_commitEvent == nullptr) {
            return kQHSLNoOutput; // no mixer thread to render the blocks
        }
        m_syncRender.Reset();
        m_manualTarget.fetch_add(static_cast<std::int32_t>(count), std::memory_order_acq_rel);
        m_commitEvent->Set();
    }
    for (;;) {
        if (m_syncRender.Wait(100) == plat::kWaitObject0) {
            plat::CCriticalSectionGuard api(m_apiLock);
            return m_manualRender.load(std::memory_order_acquire) != 0 ? kQHSLOk : kQHSLNotStepped;
        }
        plat::CCriticalSectionGuard api(m_apiLock);
        if (m_pacing == nullptr || m_pacing->IsOutputLost()) {
            return kQHSLNotStarted;
        }
    }
}

void CQHSLSystem::SetStepHook(void (*hook)(void*, std::uint32_t), void* context) {
    plat::CCriticalSectionGuard guard(m_stepHookLock);
    m_stepHook = hook;
    m_stepContext = context;
}

QHSLResult CQHSLSystem::StartCommitThread() {
    plat::CCriticalSectionGuard api(m_apiLock);
    if (m_commitThread != nullptr) {
        return kQHSLAlreadyDone;
    }
    m_commitStop.store(0, std::memory_order_release);
    m_commitEvent = std::make_unique<plat::CEvent>(false, false); // auto reset: one wake per signal burst
    auto thread = std::make_unique<CQHSLThread>();
    const QHSLResult result = thread->Create(&CQHSLSystem::CommitThreadMain, this, 0, 0, 0, u"QHSL2HLCommit");
    if (result != kQHSLOk) {
        m_commitEvent.reset();
        return result;
    }
    m_commitThread = std::move(thread);
    return kQHSLOk;
}

QHSLResult CQHSLSystem::StopCommitThread() {
    std::unique_ptr<CQHSLThread> thread;
    {
        plat::CCriticalSectionGuard api(m_apiLock);
        thread = std::move(m_commitThread);
    }
    if (thread == nullptr) {
        return kQHSLNoOutput;
    }
    m_commitStop.store(1, std::memory_order_release);
    m_commitEvent->Set();
    std::int32_t exitCode = 0;
    thread->Join(&exitCode);
    m_commitEvent.reset();
    return exitCode;
}

namespace {

// Tags of the four heaps: used bytes, free bytes, used blocks, free blocks, failed allocations.
constexpr std::uint32_t kMainTags[5] = {0x856770cc, 0x3dece27d, 0x98e74b7e, 0x516cbd2f, 0xc9e039e2};
constexpr std::uint32_t kObjectTags[5] = {0x262b94b6, 0xdeb10667, 0x39ab6f68, 0xf230e119, 0x6aa45dcc};
constexpr std::uint32_t kBankTags[5] = {0x32e9b41f, 0xeb6f25d0, 0x46698ed1, 0xfeef0082, 0x77627d35};
constexpr std::uint32_t kOverrideTags[5] = {0x2379bbe8, 0xdbff2d99, 0x36f9969a, 0xef7f084b, 0x67f284fe};

void ReportHeap(IQHSLMonitor* monitor, IQHSLHeap* heap, const std::uint32_t* tags, bool obtained) {
    QHSLHeapStats stats{};
    if (monitor == nullptr || heap->GetStats(&stats) != kQHSLOk) {
        return;
    }
    if (obtained) {
        const QHSLValuePair pairs[4] = {{tags[0], stats.usedBytes},
                                        {tags[1], stats.freeBytes},
                                        {tags[2], stats.usedCount},
                                        {tags[3], stats.freeCount}};
        monitor->ReportValues(4, pairs);
    } else {
        const QHSLValuePair pair = {tags[4], stats.failedAllocations};
        monitor->ReportValues(1, &pair);
    }
}

} // namespace

const std::uint32_t* CQHSLSystem::TagsOf(IQHSLHeap* heap) const {
    if (heap == m_mainHeap) {
        return kMainTags;
    }
    if (heap == m_heaps.objectHeap) {
        return kObjectTags;
    }
    return heap == m_heaps.bankHeap ? kBankTags : kOverrideTags;
}

void* CQHSLSystem::AllocateFrom(IQHSLHeap* heap, std::uint32_t size) {
    QHSLResult result = kQHSLOk;
    void* block = heap != nullptr ? heap->Allocate(size, 8, true, &result) : nullptr;
    if (heap != nullptr) {
        ReportHeap(m_monitor, heap, TagsOf(heap), block != nullptr);
    }
    return block;
}

QHSLResult CQHSLSystem::FreeTo(IQHSLHeap* heap, void* pointer) {
    const QHSLResult result = heap->Free(pointer);
    if (result == kQHSLOk) {
        ReportHeap(m_monitor, heap, TagsOf(heap), true);
    }
    return result;
}

void CQHSLSystem::ReportHeapUse(IQHSLHeap* heap) const {
    ReportHeap(m_monitor, heap, TagsOf(heap), true);
}

void* CQHSLSystem::AllocateMainBlock(std::uint32_t size, std::uint32_t alignment, bool fromBottom) {
    QHSLResult result = kQHSLOk;
    void* block = m_mainHeap->Allocate(size, alignment, fromBottom, &result);
    ReportHeap(m_monitor, m_mainHeap, kMainTags, block != nullptr);
    return block;
}

QHSLResult CQHSLSystem::FreeMainBlock(void* pointer) {
    return FreeTo(m_mainHeap, pointer);
}

void CQHSLSystem::DestroyEmitter(CQHSLEmitter* emitter) {
    if (m_monitor != nullptr) {
        m_monitor->EmitterReleased(emitter->id);
    }
    std::destroy_at(emitter);
    FreeObjectMemory(emitter);
}

} // namespace qhgl
