// The update thread: its loop with the block boundary, the pass (admission of started voices, the load
// check over the blocks rendered, the host's callback with the frames captured) and the host's update
// callback installation.
#include <algorithm>
#include <memory>
#include <thread>

#include "engine/sound/core/system.h"
#include "engine/sound/core/thread.h"

namespace qhgl {

QHSLResult CQHSLSystem::StartUpdateThread() {
    plat::CCriticalSectionGuard api(m_apiLock);
    if (m_updateThread != nullptr) {
        return kQHSLAlreadyDone;
    }
    m_quit.store(0, std::memory_order_release);
    auto thread = std::make_unique<CQHSLThread>();
    const QHSLResult result = thread->Create(
        &CQHSLSystem::UpdateThreadMain, this, kQHSLThreadSuspended | CQHSLThread::UpdateThreadFlags(),
        m_updateThreadPriority, m_updateThreadStackSize, u"QHSL2HLUpdate");
    if (result != kQHSLOk) {
        return result;
    }
    m_updateThread = std::move(thread);
    return m_updateThread->Resume();
}

QHSLResult CQHSLSystem::StopUpdateThread() {
    std::unique_ptr<CQHSLThread> thread;
    {
        plat::CCriticalSectionGuard api(m_apiLock);
        thread = std::move(m_updateThread);
    }
    if (thread == nullptr) {
        return kQHSLNoOutput;
    }
    m_quit.store(1, std::memory_order_release);
    m_endBlock.Set(); // a thread held at the boundary goes on to see the quit byte
    m_updateEvent.Set();
    std::int32_t exitCode = 0;
    thread->Join(&exitCode);
    return exitCode;
}

void CQHSLSystem::SignalUpdate(std::uint32_t blocks) {
    m_passBlocks.fetch_add(blocks, std::memory_order_acq_rel);
    m_callbackBlocks.fetch_add(blocks, std::memory_order_acq_rel);
    m_updateEvent.Set();
}

void CQHSLSystem::HoldAtBlockBoundary() {
    m_endBlock.Reset();
    m_beginBlock.Reset();
    m_blocking.store(1, std::memory_order_release);
    m_updateEvent.Set();
}

bool CQHSLSystem::WaitForBlockBoundary(std::uint32_t milliseconds) {
    return m_beginBlock.Wait(milliseconds) == plat::kWaitObject0;
}

void CQHSLSystem::EndBlockBoundary() {
    m_blocking.store(0, std::memory_order_release);
    m_endBlock.Set();
    // A hold that follows at once resets the end event: the thread must be off the boundary before that,
    // or it would miss this release and stay parked.
    while (m_parked.load(std::memory_order_acquire) != 0) {
        std::this_thread::yield();
    }
}

void CQHSLSystem::SetPassStartHook(void (*hook)(void*, IQHSLMonitor*), void* context) {
    // Under the hook's own lock, which a running hook holds: its owner may go once this returns.
    plat::CCriticalSectionGuard running(m_passHookLock);
    m_passStartHook = hook;
    m_passStartContext = context;
}

void CQHSLSystem::CountEngineCall() {
    plat::CCriticalSectionGuard state(m_renderStateLock);
    ++m_engineCalls;
}

CQHSLSystem::QHSLLoadVerdict CQHSLSystem::LastLoadVerdict() const {
    plat::CCriticalSectionGuard state(m_renderStateLock);
    return m_loadVerdict;
}

QHSLResult CQHSLSystem::SetEventCallback(QHSLEventCallback function, std::uint64_t user) {
    plat::CCriticalSectionGuard api(m_apiLock);
    m_callbackLock.Enter();
    if (m_callback != nullptr) {
        m_callback = nullptr;
        m_callbackUser = 0;
        // A call of the old function may be running: wait for the end of the pass, never holding the lock.
        while (m_updateThread != nullptr) {
            m_callbackDone.Reset();
            m_callbackLock.Leave();
            const std::uint32_t waited = m_callbackDone.Wait(100);
            m_callbackLock.Enter();
            if (waited != plat::kWaitTimeout) {
                break;
            }
            m_updateEvent.Set();
        }
    }
    if (function != nullptr) {
        m_callback = function;
        m_callbackUser = user;
    }
    m_callbackLock.Leave();
    return kQHSLOk;
}

std::int32_t CQHSLSystem::UpdateThreadMain(void* context) {
    auto* system = static_cast<CQHSLSystem*>(context);
    for (;;) {
        if (system->m_blocking.load(std::memory_order_acquire) != 0) {
            system->m_parked.store(1, std::memory_order_release);
            system->m_beginBlock.Set();
            system->m_endBlock.Wait(plat::kInfinite);
            system->m_parked.store(0, std::memory_order_release);
        }
        system->m_updateEvent.Wait(plat::kInfinite);
        if (system->m_quit.load(std::memory_order_acquire) != 0) {
            return 0;
        }
        system->RunPass();
    }
}

void CQHSLSystem::RunPass() {
    // Hand-over to the host's monitor and the callback captured for the end of the pass.
    QHSLEventCallback callback;
    std::uint64_t user;
    std::uint32_t frames;
    {
        plat::CCriticalSectionGuard guard(m_callbackLock);
        frames = m_callbackBlocks.exchange(0, std::memory_order_acq_rel) * m_framesPerBlock;
        callback = m_callback;
        user = m_callbackUser;
    }
    {
        plat::CCriticalSectionGuard running(m_passHookLock);
        if (m_passStartHook != nullptr) {
            m_passStartHook(m_passStartContext, m_monitor);
        }
    }
    // Admission: voices the host started (state 1) join their kind's started list as playing.
    m_voiceLock.AcquireExclusive();
    for (int kind = 0; kind < 3; ++kind) {
        for (CQHSLVoice* voice = m_newVoices[kind].Head(); voice != nullptr;) {
            CQHSLVoice* next = QHSLList<CQHSLVoice, &CQHSLVoice::listLinks>::Next(voice);
            if (voice->state == EQHSLVoiceState::Started) {
                m_newVoices[kind].Unlink(voice);
                voice->state = EQHSLVoiceState::Playing;
                m_startedVoices[kind].PushBack(voice);
            }
            voice = next;
        }
    }
    m_voiceLock.ReleaseExclusive();
    // Effect modules whose tasks started join mixing; the mixing ones apply their staged pauses.
    AdmitModules();
    const std::uint32_t blocks = m_passBlocks.exchange(0, std::memory_order_acq_rel);
    if (blocks != 0) {
        m_updateBlocks.fetch_add(blocks, std::memory_order_acq_rel);
        m_updateFrames += blocks * m_framesPerBlock;
        ++m_updatePasses;
        LoadCheck(blocks);
        StepModules(blocks * m_framesPerBlock);
    }
    if (callback != nullptr) {
        callback(this, user, frames);
    }
    m_callbackDone.Set();
}

void CQHSLSystem::LoadCheck(std::uint32_t blocks) {
    plat::CCriticalSectionGuard state(m_renderStateLock);
    m_callAccumulator += m_engineCalls;
    m_engineCalls = 0;
    if (m_loadPeriod != m_lastPeriod) {
        // A new period: the histories start again.
        std::fill(std::begin(m_callHistory), std::end(m_callHistory), 0);
        std::fill(std::begin(m_blockHistory), std::end(m_blockHistory), 0);
        m_lastPeriod = m_loadPeriod;
    }
    if (!(m_loadPeriod > 0.0f)) {
        m_loadVerdict = {0, 0, 0};
        m_callAccumulator = 0;
        m_blockAccumulator = 0;
        return;
    }
    m_blockAccumulator += blocks;
    if (m_callAccumulator == 0) {
        return;
    }
    std::copy_backward(std::begin(m_callHistory), std::end(m_callHistory) - 1, std::end(m_callHistory));
    std::copy_backward(std::begin(m_blockHistory), std::end(m_blockHistory) - 1, std::end(m_blockHistory));
    m_callHistory[0] = static_cast<std::uint16_t>(m_callAccumulator);
    m_blockHistory[0] = static_cast<std::uint16_t>(m_blockAccumulator);
    m_callAccumulator = 0;
    m_blockAccumulator = 0;
    std::uint32_t calls = 0;
    std::uint32_t rendered = 0;
    for (int i = 0; i < 32 && m_callHistory[i] != 0; ++i) {
        calls += m_callHistory[i];
        rendered += m_blockHistory[i];
    }
    const std::uint32_t outputRate = m_outputSampleRate.load(std::memory_order_acquire);
    const std::uint32_t rate = outputRate != 0 ? outputRate : 48000;
    const auto expected = static_cast<std::uint32_t>(
        static_cast<float>(rate * calls) / (static_cast<float>(m_framesPerBlock) * m_loadPeriod) + 2.0f);
    m_loadVerdict = {rendered > expected ? 1u : 0u, m_loadA, m_loadB};
}

} // namespace qhgl
