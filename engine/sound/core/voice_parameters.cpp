// The voice parameter operations: a playing voice's level, pan, filters, indexed levels, mix entry,
// emitter, 3D attributes, user value, named parameters, section and play-time limit, for one voice by
// handle or for every voice a selection mask picks. They record values in the voice's parameter block;
// the voice's update applies them.
#include <cmath>
#include <iterator>

#include "engine/sound/core/heap.h"
#include "engine/sound/core/scene_attributes.h"
#include "engine/sound/core/system.h"
#include "engine/sound/core/voice_records.h"

namespace qhgl {

using namespace detail;

bool QHSLVoiceSelected(std::uint32_t voiceMask, std::uint32_t mode, std::uint32_t mask) {
    switch (mode) {
    case 0:
        return (mask & voiceMask) != 0;
    case 1:
        return (mask & voiceMask) == mask;
    case 2:
        return (mask & ~voiceMask) != 0;
    case 3:
        return (mask & ~voiceMask) == mask;
    case 4:
        return voiceMask == mask;
    case 5:
        return voiceMask != mask;
    default:
        return false;
    }
}

CQHSLVoice* CQHSLSystem::FindCallerVoice(std::uint32_t handle) const {
    CQHSLVoice* voice = FindVoice(handle);
    if (voice == nullptr || (voice->stateFlags & kQHSLVoiceHandleKept) == 0 ||
        (voice->stateFlags & kQHSLVoiceChild) != 0) {
        return nullptr;
    }
    return voice;
}

template <class Change> QHSLResult CQHSLSystem::ChangeVoice(std::uint32_t handle, Change&& change) {
    plat::CCriticalSectionGuard api(m_apiLock);
    CQHSLVoice* voice = FindCallerVoice(handle);
    if (voice == nullptr) {
        return kQHSLNoSuchObject;
    }
    return change(*voice);
}

template <class Visit>
QHSLResult CQHSLSystem::ForSelectedVoices(std::uint32_t mode, std::uint32_t mask, std::uint32_t kinds,
                                          Visit&& visit) {
    // The new-voice and started lists of memory, stream and code-4 voices, in that order; kinds bit i
    // selects kind index i.
    for (int k = 0; k < 3; ++k) {
        if ((kinds & (1u << k)) == 0) {
            continue;
        }
        for (auto* list : {&m_newVoices[k], &m_startedVoices[k]}) {
            for (CQHSLVoice* voice = list->Head(); voice != nullptr; voice = voice->listLinks.next) {
                if ((voice->stateFlags & kQHSLVoiceChild) != 0 ||
                    !QHSLVoiceSelected(voice->selectionMask, mode, mask)) {
                    continue;
                }
                if (const QHSLResult result = visit(*voice); result != kQHSLOk) {
                    return result;
                }
            }
        }
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::SetVoiceLevel(std::uint32_t handle, float level, float time) {
    QHSLResult result = handle == 0                        ? kQHSLNoSuchObject
                        : !IsLevel(level) || !IsTime(time) ? kQHSLBadArgument
                                                           : 0;
    if (result == kQHSLOk) {
        result = ChangeVoice(handle, [&](CQHSLVoice& v) {
            Record(&v.blocks[0].level, &v.blocks[0].levelTime, level, time, &v.blocks[0].dirty,
                   kQHSLVoiceChangeLevel);
            return kQHSLOk;
        });
    }
    ReportCall(75, {Word(handle), Bits(level), Bits(time)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetVoiceIndexedLevel(std::uint32_t handle, std::uint32_t index, float level,
                                             float time) {
    QHSLResult result = handle == 0                                      ? kQHSLNoSuchObject
                        : index >= 8 || !IsLevel(level) || !IsTime(time) ? kQHSLBadArgument
                                                                         : kQHSLOk;
    const std::uint32_t prefix = handle >> 28;
    if (result == kQHSLOk && prefix >= 2 && prefix <= 4) {
        plat::CCriticalSectionGuard api(m_apiLock);
        m_voiceLock.AcquireShared();
        CQHSLVoice* voice = FindCallerVoice(handle);
        if (voice == nullptr) {
            result = kQHSLNoSuchObject;
        } else if (IsStreamOrCode4(*voice)) {
            RecordIndexed(voice->indexedLevels, index, level, time);
        }
        m_voiceLock.ReleaseShared();
    }
    ReportCall(76, {Word(handle), Word(index), Bits(level), Bits(time)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetVoiceIndexedLevels(std::uint32_t handle, std::uint32_t count,
                                              const std::uint32_t* indices, const float* levels,
                                              const float* times) {
    QHSLResult result = handle == 0                                          ? kQHSLNoSuchObject
                        : !CheckIndexedLevels(count, indices, levels, times) ? kQHSLBadArgument
                                                                             : kQHSLOk;
    const std::uint32_t prefix = handle >> 28;
    if (result == kQHSLOk && prefix == 2) {
        plat::CCriticalSectionGuard api(m_apiLock);
        m_voiceLock.AcquireShared();
        result = FindCallerVoice(handle) != nullptr ? kQHSLOk : kQHSLNoSuchObject;
        m_voiceLock.ReleaseShared();
    } else if (result == kQHSLOk && (prefix == 3 || prefix == 4)) {
        result = ChangeVoice(handle, [&](CQHSLVoice& v) {
            RecordIndexedLevels(v, count, indices, levels, times);
            return kQHSLOk;
        });
    }
    ReportCall(77, {Word(handle), Word(count), Word(indices), Word(levels), Word(times)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetVoicePan(std::uint32_t handle, float pan, float time) {
    QHSLResult result = handle == 0                                       ? kQHSLNoSuchObject
                        : !(pan >= -1.0f && pan <= 1.0f) || !IsTime(time) ? kQHSLBadArgument
                                                                          : kQHSLOk;
    if (result == kQHSLOk) {
        result = ChangeVoice(handle, [&](CQHSLVoice& v) {
            Record(&v.blocks[0].pan, &v.blocks[0].panTime, pan, time, &v.blocks[0].dirty,
                   kQHSLVoiceChangePan);
            return kQHSLOk;
        });
    }
    ReportCall(78, {Word(handle), Bits(pan), Bits(time)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetVoiceLowPass(std::uint32_t handle, float frequency, float time) {
    QHSLResult result = handle == 0                                ? kQHSLNoSuchObject
                        : !IsFrequency(frequency) || !IsTime(time) ? kQHSLBadArgument
                                                                   : kQHSLOk;
    if (result == kQHSLOk) {
        result = ChangeVoice(handle, [&](CQHSLVoice& v) {
            Record(&v.blocks[0].lowPass, &v.blocks[0].lowPassTime, frequency, time, &v.blocks[0].dirty,
                   kQHSLVoiceChangeLowPass);
            return kQHSLOk;
        });
    }
    ReportCall(79, {Word(handle), Bits(frequency), Bits(time)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetVoiceHighPass(std::uint32_t handle, float frequency, float time) {
    QHSLResult result = handle == 0                                ? kQHSLNoSuchObject
                        : !IsFrequency(frequency) || !IsTime(time) ? kQHSLBadArgument
                                                                   : kQHSLOk;
    if (result == kQHSLOk) {
        result = ChangeVoice(handle, [&](CQHSLVoice& v) {
            Record(&v.blocks[0].highPass, &v.blocks[0].highPassTime, frequency, time, &v.blocks[0].dirty,
                   kQHSLVoiceChangeHighPass);
            return kQHSLOk;
        });
    }
    ReportCall(80, {Word(handle), Bits(time), Bits(frequency)},
               result); // the time first, as this entry reads
    return result;
}

void CQHSLSystem::ReplaceMixEntry(CQHSLVoice& voice, QHSLMixEntry* entry, QHSLMixEntry** released) {
    QHSLVoiceParamBlock& block = voice.blocks[0];
    if (block.mixEntry == entry) {
        return;
    }
    if (entry != nullptr) {
        entry->refCount.fetch_add(1, std::memory_order_acq_rel);
    }
    QHSLMixEntry* old = block.mixEntry;
    block.mixEntry = entry;
    block.dirty |= kQHSLVoiceChangeMixEntry;
    if (old != nullptr && old->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        *released = old;
    }
}

QHSLResult CQHSLSystem::SetVoiceMixEntry(std::uint32_t handle, std::uint32_t id) {
    QHSLResult result = handle == 0 ? kQHSLNoSuchObject : kQHSLOk;
    if (result == kQHSLOk) {
        result = ChangeVoice(handle, [&](CQHSLVoice& v) {
            QHSLMixEntry* released = nullptr;
            if (id == 0) {
                ReplaceMixEntry(v, nullptr, &released);
            } else {
                m_entryLock.AcquireShared();
                QHSLMixEntry* entry = FindAliased(m_mixTree, EQHSLAliasKind::Mix, id);
                if (entry != nullptr) {
                    ReplaceMixEntry(v, entry, &released);
                }
                m_entryLock.ReleaseShared();
                if (entry == nullptr) {
                    return kQHSLBadArgument;
                }
            }
            if (released != nullptr) {
                m_entryLock.AcquireExclusive();
                m_mixTree.DetachNode(released);
                m_entryLock.ReleaseExclusive();
                ReleaseMixEntry(released);
            }
            return kQHSLOk;
        });
    }
    ReportCall(81, {Word(handle), Word(id)}, result);
    return result;
}

CQHSLEmitter* CQHSLSystem::ReplaceEmitter(CQHSLVoice& voice, CQHSLEmitter* emitter) {
    QHSLVoiceParamBlock& block = voice.blocks[0];
    if (block.emitter == emitter) {
        return nullptr;
    }
    plat::CCriticalSectionGuard status(m_statusLock);
    if (emitter != nullptr) {
        emitter->refCount.fetch_add(1, std::memory_order_acq_rel);
    }
    CQHSLEmitter* old = block.emitter;
    block.emitter = emitter;
    block.dirty |= kQHSLVoiceChangeEmitter;
    return old != nullptr && old->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1 ? old : nullptr;
}

QHSLResult CQHSLSystem::SetVoiceEmitter(std::uint32_t handle, std::uint32_t emitterHandle) {
    QHSLResult result = handle == 0 ? kQHSLNoSuchObject : kQHSLOk;
    if (result == kQHSLOk) {
        result = ChangeVoice(handle, [&](CQHSLVoice& v) {
            m_objectLock.AcquireExclusive();
            CQHSLEmitter* emitter = emitterHandle != 0 ? m_emitterTree.Find(emitterHandle) : nullptr;
            QHSLResult changed = kQHSLOk;
            if (emitterHandle != 0 && (emitter == nullptr || !emitter->scene.ready)) {
                changed = kQHSLNoSuchObject;
            } else if (CQHSLEmitter* old = ReplaceEmitter(v, emitter)) {
                m_emitterTree.Remove(old);
                DestroyEmitter(old);
            }
            m_objectLock.ReleaseExclusive();
            return changed;
        });
    }
    ReportCall(82, {Word(handle), Word(emitterHandle)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetVoiceEmitter3D(std::uint32_t handle, std::uint32_t flags,
                                          const QHSL3DAttributes* a) {
    QHSLResult result = a == nullptr || !Check3D(flags, *a) ? kQHSLBadArgument
                        : handle == 0                       ? kQHSLNoSuchObject
                                                            : kQHSLOk;
    if (result == kQHSLOk) {
        result = ChangeVoice(handle, [&](CQHSLVoice& v) {
            if (v.blocks[0].emitter == nullptr) {
                return kQHSLNoMapping;
            }
            QHSLApply3DAttributes(&v.blocks[0].emitter->scene, flags, *a);
            return kQHSLOk;
        });
    }
    ReportCall(83, {Word(handle), Word(flags), Word(a)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetVoiceUserValue(std::uint32_t handle, std::uint64_t value) {
    QHSLResult result = handle == 0 ? kQHSLNoSuchObject : kQHSLOk;
    if (result == kQHSLOk) {
        result = ChangeVoice(handle, [&](CQHSLVoice& v) {
            if (v.blocks[0].userValue != value) {
                v.blocks[0].userValue = value;
                v.blocks[0].dirty |= kQHSLVoiceChangeUserValue;
            }
            return kQHSLOk;
        });
    }
    ReportCall(84, {Word(handle), value}, result);
    return result;
}

QHSLResult CQHSLSystem::SetVoiceParameter(std::uint32_t handle, std::uint32_t hash, float value) {
    QHSLResult result = handle == 0 ? kQHSLNoSuchObject : std::isnan(value) ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        // The tracks' named parameters belong to the effects half, which is not built: the voice is found
        // and nothing is set.
        result = ChangeVoice(handle, [&](CQHSLVoice&) { return kQHSLOk; });
    }
    ReportCall(85, {Word(handle), Word(hash), Bits(value)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetVoiceSection(std::uint32_t handle, std::uint32_t section, std::uint32_t next) {
    QHSLResult result = handle == 0 ? kQHSLNoSuchObject : section == 0 ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk && (handle >> 28) == 4) {
        result = ChangeVoice(handle, [&](CQHSLVoice& v) {
            RecordSection(v.section, section, next);
            return kQHSLOk;
        });
    }
    ReportCall(86, {Word(handle), Word(section), Word(next)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetVoicePlayLimit(std::uint32_t handle, float seconds, std::uint8_t force) {
    QHSLResult result = handle == 0 ? kQHSLNoSuchObject : !IsTime(seconds) ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        result = ChangeVoice(handle, [&](CQHSLVoice& v) {
            RecordPlayLimit(v.blocks[0], seconds, force);
            return kQHSLOk;
        });
    }
    ReportCall(87, {Word(handle), Bits(seconds), Word(force)}, result);
    return result;
}

// --- by selection mask ------------------------------------------------------------------------------

namespace {
constexpr std::uint32_t kAllKinds = 0x7;
constexpr std::uint32_t kStreamAndCode4 = 0x6;
constexpr std::uint32_t kCode4 = 0x4;
} // namespace

template <class Visit>
QHSLResult CQHSLSystem::ChangeSelected(std::uint32_t mode, std::uint32_t mask, std::uint32_t kinds,
                                       Visit&& visit) {
    plat::CCriticalSectionGuard api(m_apiLock);
    m_voiceLock.AcquireShared();
    const QHSLResult result = ForSelectedVoices(mode, mask, kinds, visit);
    m_voiceLock.ReleaseShared();
    return result;
}

QHSLResult CQHSLSystem::SetVoiceLevelByMask(std::uint32_t mode, std::uint32_t mask, float level, float time) {
    QHSLResult result = !IsLevel(level) || !IsTime(time) ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        result = ChangeSelected(mode, mask, kAllKinds, [&](CQHSLVoice& v) {
            Record(&v.blocks[0].level, &v.blocks[0].levelTime, level, time, &v.blocks[0].dirty,
                   kQHSLVoiceChangeLevel);
            return kQHSLOk;
        });
    }
    ReportCall(96, {Word(mode), Word(mask), Bits(level), Bits(time)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetVoiceIndexedLevelByMask(std::uint32_t mode, std::uint32_t mask,
                                                   std::uint32_t index, float level, float time) {
    QHSLResult result = index >= 8 || !IsLevel(level) || !IsTime(time) ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        result = ChangeSelected(mode, mask, kStreamAndCode4, [&](CQHSLVoice& v) {
            RecordIndexed(v.indexedLevels, index, level, time);
            return kQHSLOk;
        });
    }
    ReportCall(97, {Word(mode), Word(mask), Word(index), Bits(level), Bits(time)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetVoiceIndexedLevelsByMask(std::uint32_t mode, std::uint32_t mask,
                                                    std::uint32_t count, const std::uint32_t* indices,
                                                    const float* levels, const float* times) {
    QHSLResult result = !CheckIndexedLevels(count, indices, levels, times) ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        result = ChangeSelected(mode, mask, kStreamAndCode4, [&](CQHSLVoice& v) {
            RecordIndexedLevels(v, count, indices, levels, times);
            return kQHSLOk;
        });
    }
    ReportCall(98, {Word(mode), Word(mask), Word(count), Word(indices), Word(levels), Word(times)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetVoicePanByMask(std::uint32_t mode, std::uint32_t mask, float pan, float time) {
    QHSLResult result = !(pan >= -1.0f && pan <= 1.0f) || !IsTime(time) ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        result = ChangeSelected(mode, mask, kAllKinds, [&](CQHSLVoice& v) {
            Record(&v.blocks[0].pan, &v.blocks[0].panTime, pan, time, &v.blocks[0].dirty,
                   kQHSLVoiceChangePan);
            return kQHSLOk;
        });
    }
    ReportCall(99, {Word(mode), Word(mask), Bits(pan), Bits(time)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetVoiceLowPassByMask(std::uint32_t mode, std::uint32_t mask, float frequency,
                                              float time) {
    QHSLResult result = !IsFrequency(frequency) || !IsTime(time) ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        result = ChangeSelected(mode, mask, kAllKinds, [&](CQHSLVoice& v) {
            Record(&v.blocks[0].lowPass, &v.blocks[0].lowPassTime, frequency, time, &v.blocks[0].dirty,
                   kQHSLVoiceChangeLowPass);
            return kQHSLOk;
        });
    }
    ReportCall(100, {Word(mode), Word(mask), Bits(frequency), Bits(time)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetVoiceHighPassByMask(std::uint32_t mode, std::uint32_t mask, float frequency,
                                               float time) {
    QHSLResult result = !IsFrequency(frequency) || !IsTime(time) ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        result = ChangeSelected(mode, mask, kAllKinds, [&](CQHSLVoice& v) {
            Record(&v.blocks[0].highPass, &v.blocks[0].highPassTime, frequency, time, &v.blocks[0].dirty,
                   kQHSLVoiceChangeHighPass);
            return kQHSLOk;
        });
    }
    ReportCall(101, {Word(mode), Word(mask), Bits(frequency), Bits(time)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetVoiceMixEntryByMask(std::uint32_t mode, std::uint32_t mask, std::uint32_t id) {
    QHSLResult result = kQHSLOk;
    {
        // The entry lock before the voice lock, as voice creation takes them.
        plat::CCriticalSectionGuard api(m_apiLock);
        m_entryLock.AcquireExclusive();
        QHSLMixEntry* entry = id != 0 ? FindAliased(m_mixTree, EQHSLAliasKind::Mix, id) : nullptr;
        m_voiceLock.AcquireShared();
        result = ForSelectedVoices(mode, mask, kAllKinds, [&](CQHSLVoice& v) {
            if (id != 0 && entry == nullptr) {
                return kQHSLBadArgument;
            }
            QHSLMixEntry* released = nullptr;
            ReplaceMixEntry(v, entry, &released);
            if (released != nullptr) {
                m_mixTree.DetachNode(released);
                ReleaseMixEntry(released); // out of the tree: nothing else reaches it
            }
            return kQHSLOk;
        });
        m_voiceLock.ReleaseShared();
        m_entryLock.ReleaseExclusive();
    }
    ReportCall(102, {Word(mode), Word(mask), Word(id)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetVoiceEmitterByMask(std::uint32_t mode, std::uint32_t mask,
                                              std::uint32_t emitterHandle) {
    QHSLEmitterList released;
    QHSLResult result = kQHSLOk;
    {
        plat::CCriticalSectionGuard api(m_apiLock);
        m_voiceLock.AcquireShared();
        CQHSLEmitter* emitter = emitterHandle != 0 ? m_emitterTree.Find(emitterHandle) : nullptr;
        if (emitterHandle != 0 && (emitter == nullptr || !emitter->scene.ready)) {
            result = kQHSLNoSuchObject;
        } else {
            ForSelectedVoices(mode, mask, kAllKinds, [&](CQHSLVoice& v) {
                if (CQHSLEmitter* old = ReplaceEmitter(v, emitter)) {
                    released.PushBack(old);
                }
                return kQHSLOk;
            });
        }
        m_voiceLock.ReleaseShared();
        while (CQHSLEmitter* old = released.Head()) {
            released.Unlink(old);
            m_objectLock.AcquireExclusive();
            m_emitterTree.Remove(old);
            m_objectLock.ReleaseExclusive();
            DestroyEmitter(old);
        }
    }
    ReportCall(103, {Word(mode), Word(mask), Word(emitterHandle)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetVoiceEmitter3DByMask(std::uint32_t mode, std::uint32_t mask, std::uint32_t flags,
                                                const QHSL3DAttributes* a) {
    QHSLResult result = a == nullptr || !Check3D(flags, *a) ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        result = ChangeSelected(mode, mask, kAllKinds, [&](CQHSLVoice& v) {
            if (v.blocks[0].emitter != nullptr) {
                QHSLApply3DAttributes(&v.blocks[0].emitter->scene, flags, *a);
            }
            return kQHSLOk;
        });
    }
    ReportCall(104, {Word(mode), Word(mask), Word(flags), Word(a)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetVoiceUserValueByMask(std::uint32_t mode, std::uint32_t mask, std::uint64_t value) {
    const QHSLResult result = ChangeSelected(mode, mask, kAllKinds, [&](CQHSLVoice& v) {
        if (v.blocks[0].userValue != value) {
            v.blocks[0].userValue = value;
            v.blocks[0].dirty |= kQHSLVoiceChangeUserValue;
        }
        return kQHSLOk;
    });
    ReportCall(105, {Word(mode), Word(mask), value}, result);
    return result;
}

QHSLResult CQHSLSystem::SetVoiceParameterByMask(std::uint32_t mode, std::uint32_t mask, std::uint32_t hash,
                                                float value) {
    QHSLResult result = std::isnan(value) ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        result = ChangeSelected(mode, mask, kAllKinds, [](CQHSLVoice&) { return kQHSLOk; });
    }
    ReportCall(106, {Word(mode), Word(mask), Word(hash), Bits(value)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetVoiceSectionByMask(std::uint32_t mode, std::uint32_t mask, std::uint32_t section,
                                              std::uint32_t next) {
    QHSLResult result = section == 0 ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        result = ChangeSelected(mode, mask, kCode4, [&](CQHSLVoice& v) {
            RecordSection(v.section, section, next);
            return kQHSLOk;
        });
    }
    ReportCall(107, {Word(mode), Word(mask), Word(section), Word(next)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetVoicePlayLimitByMask(std::uint32_t mode, std::uint32_t mask, float seconds,
                                                std::uint8_t force) {
    QHSLResult result = !IsTime(seconds) ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        result = ChangeSelected(mode, mask, kAllKinds, [&](CQHSLVoice& v) {
            RecordPlayLimit(v.blocks[0], seconds, force);
            return kQHSLOk;
        });
    }
    ReportCall(108, {Word(mode), Word(mask), Bits(seconds), Word(force)}, result);
    return result;
}

} // namespace qhgl
