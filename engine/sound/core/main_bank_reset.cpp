// Replacing or re-reading the main bank while the system runs: the update thread held at a block boundary,
// every voice gone, the old main bank released, the new one copied and filed, and the mixer thread started
// again.
#include <memory>

#include "engine/sound/core/lock.h"
#include "engine/sound/core/system.h"

namespace qhgl {

QHSLResult CQHSLSystem::ResetRunningState() {
    QHSLList<CQHSLVoice, &CQHSLVoice::listLinks> dead;
    {
        CQHSLExclusiveHold voices(m_voiceLock);
        for (int k = 0; k < 3; ++k) {
            for (auto* list : {&m_newVoices[k], &m_startedVoices[k], &m_endedVoices[k]}) {
                while (CQHSLVoice* voice = list->Head()) {
                    list->Unlink(voice);
                    if (m_monitor != nullptr && voice->state != EQHSLVoiceState::Ended) {
                        m_monitor->VoiceEnded(voice->Handle(), static_cast<std::uint32_t>(voice->kind), 6);
                    }
                    dead.PushBack(voice);
                }
            }
        }
    }
    // Every voice goes, handles the caller kept included: nothing may run on the old configuration.
    while (CQHSLVoice* voice = dead.Head()) {
        dead.Unlink(voice);
        FreeVoice(voice);
    }
    const QHSLResult stopped = StopCommitThread();
    return stopped == kQHSLNoOutput ? kQHSLOk : stopped;
}

QHSLResult CQHSLSystem::ReleaseMainBank() {
    if (m_mainBank == nullptr) {
        return kQHSLOk;
    }
    {
        plat::CCriticalSectionGuard bankLock(m_mainBank->m_lock);
        if ((m_mainBank->m_flags & CQHSLBank::kFlagRegistered) != 0) {
            if (RemoveBankEntries(m_mainBank) != kQHSLOk) {
                ReleaseEntries(m_mainBank); // a header the walk refuses still leaves no entry behind
            }
        }
        m_mainBank->m_flags = 0;
    }
    DestroyBank(m_mainBank);
    m_mainBank = nullptr;
    return kQHSLOk;
}

QHSLResult CQHSLSystem::ApplyConfigurationBank(const void* image, std::uint32_t length) {
    QHSLResult result = kQHSLOk;
    {
        plat::CCriticalSectionGuard api(m_apiLock);
        HoldAtBlockBoundary();
        while (m_updateThread != nullptr && !WaitForBlockBoundary(100)) {
            m_updateEvent.Set();
        }
        result = ResetRunningState();
        const bool replace = image != nullptr && length != 0;
        if (result == kQHSLOk && replace) {
            ReleaseMainBank();
            result = CopyMainBank(image, length);
        }
        if (result == kQHSLOk && m_mainBank != nullptr) {
            // Filed like any bank (its entries and stamp); a bank filed already counts as done.
            plat::CCriticalSectionGuard bankLock(m_mainBank->m_lock);
            if ((m_mainBank->m_flags & CQHSLBank::kFlagRegistered) == 0) {
                result = ParseBank(m_mainBank);
                if (result == kQHSLOk) {
                    m_mainBank->m_flags |= CQHSLBank::kFlagRegistered;
                }
            }
        }
        if (result == kQHSLOk && m_mainBank != nullptr) {
            result = StartCommitThread();
            if (result == kQHSLOk) {
                m_suspended.store(m_pacing == nullptr ? 1 : 0, std::memory_order_release);
                if (m_pacing != nullptr) {
                    NotifyOutputStarted();
                }
            }
        }
        EndBlockBoundary();
    }
    ReportCall(22, {Word(image), Word(length)}, result);
    return result;
}

} // namespace qhgl
