// The host's update once a frame: the scene step, the start of the voices queued since the last update,
// the release of ended voices nobody holds; and the walk over the live voices in the library's order.
#include "engine/sound/core/lock.h"
#include "engine/sound/core/system.h"

namespace qhgl {

QHSLResult CQHSLSystem::Update() {
    {
        plat::CCriticalSectionGuard api(m_apiLock);
        QHSLList<CQHSLVoice, &CQHSLVoice::listLinks> dead;
        {
            CQHSLExclusiveHold voices(m_voiceLock);
            const bool suspended = m_suspended.load(std::memory_order_acquire) != 0;
            // Kind 4, then memory, then stream voices, as the update orders them.
            for (const int k : {2, 0, 1}) {
                for (CQHSLVoice* voice = m_endedVoices[k].Head(); voice != nullptr;) {
                    CQHSLVoice* next = voice->listLinks.next;
                    if ((voice->stateFlags & kQHSLVoiceHandleKept) == 0) {
                        m_endedVoices[k].Unlink(voice);
                        dead.PushBack(voice);
                    }
                    voice = next;
                }
                for (CQHSLVoice* voice = m_newVoices[k].Head(); voice != nullptr;) {
                    CQHSLVoice* next = voice->listLinks.next;
                    if (voice->state != EQHSLVoiceState::Created) {
                        voice = next;
                        continue;
                    }
                    // A voice starts by building its track nodes, which belong to the effects half (not
                    // built): it has nothing to start, so it ends as a voice that could not start (reason 4);
                    // while suspended it is stopped instead (reason 3).
                    if (m_monitor != nullptr) {
                        m_monitor->VoiceEnded(voice->Handle(), static_cast<std::uint32_t>(voice->kind),
                                              suspended ? 3 : 4);
                    }
                    m_newVoices[k].Unlink(voice);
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
        while (CQHSLVoice* voice = dead.Head()) {
            dead.Unlink(voice);
            FreeVoice(voice);
        }
    }
    // The scene step latches live occluders and portals and destroys the retired ones nothing holds.
    SweepScene();
    PrepareModules();
    CountEngineCall();
    ReportCall(40, {}, kQHSLOk);
    return kQHSLOk;
}

QHSLResult CQHSLSystem::NextInstance(std::uint32_t previous, std::uint32_t* out) {
    if (out == nullptr) {
        return kQHSLBadArgument;
    }
    *out = 0;
    plat::CCriticalSectionGuard api(m_apiLock);
    CQHSLSharedHold voices(m_voiceLock);
    // The order: memory, stream, code-4 voices, each new, started and ended; child voices are passed over.
    const QHSLList<CQHSLVoice, &CQHSLVoice::listLinks>* lists[9] = {
        &m_newVoices[0],   &m_startedVoices[0], &m_endedVoices[0],   &m_newVoices[1],  &m_startedVoices[1],
        &m_endedVoices[1], &m_newVoices[2],     &m_startedVoices[2], &m_endedVoices[2]};
    int list = 0;
    const CQHSLVoice* from = nullptr;
    if (previous != 0) {
        const std::uint32_t prefix = previous >> 28;
        if (prefix < 2 || prefix > 4) {
            return kQHSLNoSubEntry;
        }
        from = FindVoice(previous);
        if (from == nullptr) {
            return kQHSLNoSuchObject;
        }
        for (list = 0; list < 9 && !lists[list]->Contains(from); ++list) {
        }
        if (list == 9) {
            return kQHSLNoSuchObject;
        }
    }
    const CQHSLVoice* voice = from != nullptr ? from->listLinks.next : lists[0]->Head();
    for (;;) {
        while (voice != nullptr && (voice->stateFlags & kQHSLVoiceChild) != 0) {
            voice = voice->listLinks.next;
        }
        if (voice != nullptr) {
            *out = voice->Handle();
            return kQHSLOk;
        }
        if (++list == 9) {
            return kQHSLNoSubEntry;
        }
        voice = lists[list]->Head();
    }
}

} // namespace qhgl
