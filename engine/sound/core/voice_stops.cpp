// The voice stop operations (one voice, a sound's voices, a bank's voices, every voice and the voices a
// selection mask picks receive a stop command merged into the one pending; an immediate stop also takes the
// voice out of its memberships at once), the fade requests and the release of handles.
#include "engine/sound/core/system.h"
#include "engine/sound/core/voice_records.h"

namespace qhgl {

using namespace detail;

void QHSLMergeStopCommand(QHSLVoiceParamBlock& block, std::uint32_t mode, float time) {
    if ((block.dirty & kQHSLVoiceChangeStop) == 0) {
        block.stopMode = mode;
        block.stopFade = time;
        block.dirty |= kQHSLVoiceChangeStop;
        return;
    }
    const std::uint32_t pending = block.stopMode;
    if (pending == 1 || mode == 0) {
        return; // an immediate end stays; a plain release adds nothing to a pending stop
    }
    if (mode == 1) {
        block.stopMode = 1;
        block.stopFade = 0.0f;
        return;
    }
    if (mode == 6) {
        if (pending == 0 || (pending >= 2 && pending <= 5)) {
            block.stopMode = pending == 0 ? 6 : pending + 5;
        }
        return;
    }
    if (time < block.stopFade) {
        block.stopMode = mode;
        block.stopFade = time;
    }
}

void CQHSLSystem::StopOne(CQHSLVoice& voice, std::uint32_t mode, float time, bool immediate) {
    QHSLMergeStopCommand(voice.blocks[0], mode, time);
    if (immediate) {
        // Group operations, limits and trackers no longer count a voice that is ending.
        LeaveMemberships(voice);
    }
}

template <class Reach>
QHSLResult CQHSLSystem::StopReached(std::uint32_t mode, float time, bool immediate, Reach&& reach) {
    m_voiceLock.AcquireShared();
    for (int k = 0; k < 3; ++k) {
        for (auto* list : {&m_newVoices[k], &m_startedVoices[k]}) {
            for (CQHSLVoice* voice = list->Head(); voice != nullptr; voice = voice->listLinks.next) {
                if ((voice->stateFlags & kQHSLVoiceChild) == 0 && reach(*voice)) {
                    StopOne(*voice, mode, time, immediate);
                }
            }
        }
    }
    m_voiceLock.ReleaseShared();
    return kQHSLOk;
}

QHSLResult CQHSLSystem::StopVoice(std::uint32_t handle, std::uint32_t mode, float time) {
    bool immediate = false;
    QHSLResult result = handle == 0                          ? kQHSLNoSuchObject
                        : !CheckStop(mode, time, &immediate) ? kQHSLBadArgument
                                                             : kQHSLOk;
    if (result == kQHSLOk) {
        plat::CCriticalSectionGuard api(m_apiLock);
        CQHSLVoice* voice = FindCallerVoice(handle);
        if (voice == nullptr) {
            result = kQHSLNoSuchObject;
        } else {
            StopOne(*voice, mode, time, immediate);
        }
    }
    ReportCall(90, {Word(handle), Word(mode), Bits(time)}, result);
    return result;
}

QHSLResult CQHSLSystem::StopVoicesBySound(std::uint32_t soundId, std::uint32_t mode, float time) {
    bool immediate = false;
    QHSLResult result = CheckStop(mode, time, &immediate) ? kQHSLOk : kQHSLBadArgument;
    if (result == kQHSLOk) {
        plat::CCriticalSectionGuard api(m_apiLock);
        result = StopReached(mode, time, immediate, [&](const CQHSLVoice& v) {
            const bool detached = (v.stateFlags & kQHSLVoiceDetached) != 0 || v.sound == nullptr;
            return (detached ? 0u : v.sound->id) == soundId;
        });
    }
    ReportCall(91, {Word(soundId), Word(mode), Bits(time)}, result);
    return result;
}

QHSLResult CQHSLSystem::StopVoicesByBank(CQHSLBank* bank, std::uint32_t mode, float time) {
    bool immediate = false;
    QHSLResult result = bank == nullptr || !CheckStop(mode, time, &immediate) ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        plat::CCriticalSectionGuard api(m_apiLock);
        if (!IsListed(bank)) {
            result = kQHSLBadArgument;
        } else {
            plat::CCriticalSectionGuard bankLock(bank->m_lock);
            if ((bank->m_flags & CQHSLBank::kFlagRegistered) == 0) {
                result = kQHSLNotRegistered;
            } else {
                result = StopReached(mode, time, immediate, [&](const CQHSLVoice& v) {
                    return (v.stateFlags & kQHSLVoiceDetached) == 0 && v.sound != nullptr &&
                           v.sound->bank == bank;
                });
            }
        }
    }
    ReportCall(92, {Word(bank), Word(mode), Bits(time)}, result);
    return result;
}

QHSLResult CQHSLSystem::StopAllVoices(std::uint32_t mode, float time) {
    bool immediate = false;
    QHSLResult result = CheckStop(mode, time, &immediate) ? kQHSLOk : kQHSLBadArgument;
    if (result == kQHSLOk) {
        plat::CCriticalSectionGuard api(m_apiLock);
        result = StopReached(mode, time, immediate, [](const CQHSLVoice&) { return true; });
    }
    ReportCall(93, {Word(mode), Bits(time)}, result);
    return result;
}

QHSLResult CQHSLSystem::StopVoicesByMask(std::uint32_t selectionMode, std::uint32_t selectionMask,
                                         std::uint32_t mode, float time) {
    bool immediate = false;
    QHSLResult result = CheckStop(mode, time, &immediate) ? kQHSLOk : kQHSLBadArgument;
    if (result == kQHSLOk) {
        plat::CCriticalSectionGuard api(m_apiLock);
        result = StopReached(mode, time, immediate, [&](const CQHSLVoice& v) {
            return QHSLVoiceSelected(v.selectionMask, selectionMode, selectionMask);
        });
    }
    ReportCall(109, {Word(selectionMode), Word(selectionMask), Word(mode), Bits(time)}, result);
    return result;
}

} // namespace qhgl

namespace qhgl {

QHSLResult CQHSLSystem::FadeVoice(std::uint32_t handle, float time, bool out) {
    QHSLResult result = handle == 0 ? kQHSLNoSuchObject : !(time >= 0.0f) ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        plat::CCriticalSectionGuard api(m_apiLock);
        CQHSLVoice* voice = FindCallerVoice(handle);
        if (voice == nullptr) {
            result = kQHSLNoSuchObject;
        } else {
            (out ? RequestFadeOut : RequestFadeIn)(voice->blocks[0], time);
        }
    }
    ReportCall(out ? 94 : 95, {Word(handle), Bits(time)}, result);
    return result;
}

QHSLResult CQHSLSystem::FadeOutVoice(std::uint32_t handle, float time) {
    return FadeVoice(handle, time, true);
}

QHSLResult CQHSLSystem::FadeInVoice(std::uint32_t handle, float time) {
    return FadeVoice(handle, time, false);
}

QHSLResult CQHSLSystem::FadeVoicesByMask(std::uint32_t mode, std::uint32_t mask, float time, bool out) {
    QHSLResult result = !(time >= 0.0f) ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        plat::CCriticalSectionGuard api(m_apiLock);
        m_voiceLock.AcquireShared();
        for (int k = 0; k < 3; ++k) {
            for (auto* list : {&m_newVoices[k], &m_startedVoices[k]}) {
                for (CQHSLVoice* voice = list->Head(); voice != nullptr; voice = voice->listLinks.next) {
                    if ((voice->stateFlags & kQHSLVoiceChild) == 0 &&
                        QHSLVoiceSelected(voice->selectionMask, mode, mask)) {
                        (out ? RequestFadeOut : RequestFadeIn)(voice->blocks[0], time);
                    }
                }
            }
        }
        m_voiceLock.ReleaseShared();
    }
    ReportCall(out ? 110 : 111, {Word(mode), Word(mask), Bits(time)}, result);
    return result;
}

QHSLResult CQHSLSystem::FadeOutVoicesByMask(std::uint32_t mode, std::uint32_t mask, float time) {
    return FadeVoicesByMask(mode, mask, time, true);
}

QHSLResult CQHSLSystem::FadeInVoicesByMask(std::uint32_t mode, std::uint32_t mask, float time) {
    return FadeVoicesByMask(mode, mask, time, false);
}

QHSLResult CQHSLSystem::ReleaseVoice(std::uint32_t handle, std::uint8_t stop) {
    QHSLResult result = kQHSLNoSuchObject;
    const std::uint32_t prefix = handle >> 28;
    if (handle != 0 && prefix >= 2 && prefix <= 4) {
        plat::CCriticalSectionGuard api(m_apiLock);
        CQHSLVoice* ended = nullptr;
        m_voiceLock.AcquireShared();
        CQHSLVoice* voice = FindCallerVoice(handle);
        if (voice != nullptr) {
            voice->stateFlags &= ~kQHSLVoiceHandleKept;
            if (m_endedVoices[VoiceKindIndex(voice->kind)].Contains(voice)) {
                ended = voice; // nothing keeps it any more
            } else if (stop != 0) {
                StopOne(*voice, 1, 0.0f, true);
            }
            result = kQHSLOk;
        }
        m_voiceLock.ReleaseShared();
        if (ended != nullptr) {
            FreeVoice(ended);
        }
    }
    ReportCall(88, {Word(handle), Word(stop)}, result);
    return result;
}

QHSLResult CQHSLSystem::ReleaseAllVoices() {
    {
        plat::CCriticalSectionGuard api(m_apiLock);
        QHSLList<CQHSLVoice, &CQHSLVoice::listLinks> ended;
        m_voiceLock.AcquireExclusive();
        for (int k = 0; k < 3; ++k) {
            for (auto* list : {&m_newVoices[k], &m_startedVoices[k]}) {
                for (CQHSLVoice* voice = list->Head(); voice != nullptr; voice = voice->listLinks.next) {
                    if ((voice->stateFlags & kQHSLVoiceChild) == 0) {
                        voice->stateFlags &= ~kQHSLVoiceHandleKept;
                    }
                }
            }
            while (CQHSLVoice* voice = m_endedVoices[k].Head()) {
                m_endedVoices[k].Unlink(voice);
                voice->stateFlags &= ~kQHSLVoiceHandleKept;
                ended.PushBack(voice);
            }
        }
        m_voiceLock.ReleaseExclusive();
        while (CQHSLVoice* voice = ended.Head()) {
            ended.Unlink(voice);
            FreeVoice(voice);
        }
    }
    ReportCall(89, {}, kQHSLOk);
    return kQHSLOk;
}

} // namespace qhgl
