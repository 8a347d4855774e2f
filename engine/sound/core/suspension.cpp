// Taking the high level down without destroying the system: the update thread parked at a block boundary,
// every voice ended at once (voices the caller still holds wait in the ended-voice lists), the voices
// nobody holds disposed of, and the mixer thread stopped.
#include "engine/sound/core/lock.h"
#include "engine/sound/core/system.h"

namespace qhgl {

QHSLResult CQHSLSystem::Suspend() {
    QHSLResult result = kQHSLOk;
    {
        plat::CCriticalSectionGuard api(m_apiLock);
        HoldAtBlockBoundary();
        // The update thread parks at its next block boundary; a sleeping one is woken to see the request.
        while (m_updateThread != nullptr && !WaitForBlockBoundary(100)) {
            m_updateEvent.Set();
        }
        result = SuspendHighLevel(true);
        EndBlockBoundary();
    }
    ReportCall(23, {}, result);
    return result;
}

QHSLResult CQHSLSystem::SuspendHighLevel(bool force) {
    QHSLList<CQHSLVoice, &CQHSLVoice::listLinks> dead;
    {
        CQHSLExclusiveHold voices(m_voiceLock);
        const bool stopAll = force || m_suspended.load(std::memory_order_acquire) != 0;
        for (int k = 0; k < 3; ++k) {
            // Ended voices the caller let go of go now.
            for (CQHSLVoice* voice = m_endedVoices[k].Head(); voice != nullptr;) {
                CQHSLVoice* next = voice->listLinks.next;
                if ((voice->stateFlags & kQHSLVoiceHandleKept) == 0) {
                    m_endedVoices[k].Unlink(voice);
                    dead.PushBack(voice);
                }
                voice = next;
            }
            if (!stopAll) {
                continue;
            }
            for (auto* list : {&m_newVoices[k], &m_startedVoices[k]}) {
                for (CQHSLVoice* voice = list->Head(); voice != nullptr;) {
                    CQHSLVoice* next = voice->listLinks.next;
                    // Without force a voice fading out is left to finish its fade.
                    if (!force && (voice->blocks[0].dirty & kQHSLVoiceChangeFadeOut) != 0) {
                        voice = next;
                        continue;
                    }
                    list->Unlink(voice);
                    if (m_monitor != nullptr) {
                        m_monitor->VoiceEnded(voice->Handle(), static_cast<std::uint32_t>(voice->kind), 6);
                    }
                    voice->state = EQHSLVoiceState::Ended;
                    if ((voice->stateFlags & kQHSLVoiceHandleKept) != 0) {
                        LeaveMemberships(*voice);
                        m_endedVoices[k].PushBack(voice);
                    } else {
                        dead.PushBack(voice);
                    }
                    voice = next;
                }
            }
        }
    }
    while (CQHSLVoice* voice = dead.Head()) {
        dead.Unlink(voice);
        FreeVoice(voice);
    }
    SuspendEffectModules(force || m_suspended.load(std::memory_order_acquire) != 0);
    m_suspended.store(1, std::memory_order_release);
    // The mixer thread ends last; without one there is nothing to stop.
    const QHSLResult stopped = StopCommitThread();
    return stopped == kQHSLNoOutput ? kQHSLOk : stopped;
}

} // namespace qhgl
