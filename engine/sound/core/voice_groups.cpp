// Voice groups: their creation and destruction, the voice operations applied to every member (levels, pan,
// filters, mix entry, emitter, 3D attributes, user value, named parameter, section, play limit), the stop
// and the fade requests of a group, and a voice's leaving its memberships.
#include <cmath>
#include <memory>
#include <new>

#include "engine/sound/core/lock.h"
#include "engine/sound/core/system.h"
#include "engine/sound/core/voice_records.h"

namespace qhgl {

using namespace detail;

void CQHSLSystem::LeaveBankAndVoiceGroup(CQHSLVoice& voice) {
    if (voice.entryLink.owner != nullptr) {
        QHSLUnlinkMember(voice.entryLink.owner, &voice.entryLink);
    }
    if (voice.groupLink.owner != nullptr) {
        QHSLUnlinkMember(voice.groupLink.owner, &voice.groupLink);
    }
    voice.groupEntry = nullptr;
}

QHSLResult CQHSLSystem::CreateVoiceGroup(std::uint32_t value, std::uint32_t entryId, std::uint32_t* out) {
    plat::CCriticalSectionGuard api(m_apiLock);
    void* block = AllocateObjectMemory(sizeof(CQHSLVoiceGroup));
    if (block == nullptr) {
        return kQHSLOutOfMemory;
    }
    auto* group = new (block) CQHSLVoiceGroup;
    group->id = MakeHandle(m_voiceGroupTree, group, EQHSLHandleKind::VoiceGroup);
    group->boundEntryId = entryId;
    group->value = value;
    m_voiceGroupTree.Insert(group);
    *out = group->id;
    return kQHSLOk;
}

QHSLResult CQHSLSystem::CreatePlaySet(std::uint32_t value, std::uint32_t* out) {
    const QHSLResult result = out == nullptr ? kQHSLBadArgument : CreateVoiceGroup(value, 0, out);
    ReportCall(120, {Word(value), 0}, result);
    return result;
}

QHSLResult CQHSLSystem::CreatePlaySetForEntry(std::uint32_t entryId, std::uint32_t* out) {
    const QHSLResult result =
        out == nullptr || entryId == 0 ? kQHSLBadArgument : CreateVoiceGroup(0, entryId, out);
    ReportCall(121, {Word(entryId), 0}, result);
    return result;
}

QHSLResult CQHSLSystem::DestroyPlaySet(std::uint32_t handle) {
    QHSLResult result = kQHSLNoSuchObject;
    if (handle != 0) {
        plat::CCriticalSectionGuard api(m_apiLock);
        if (CQHSLVoiceGroup* group = m_voiceGroupTree.Find(handle)) {
            m_voiceGroupTree.Remove(group);
            // Every own member stops at once and so lets go of the group; the voices end in a later pass.
            CQHSLSharedHold voices(m_voiceLock);
            while (QHSLMemberLink* link = group->members.first) {
                auto* voice = static_cast<CQHSLVoice*>(link->item);
                StopOne(*voice, 1, 0.0f, true);
                QHSLUnlinkMember(&group->members, link); // in case the stop left it linked
            }
            std::destroy_at(group);
            FreeObjectMemory(group);
            result = kQHSLOk;
        }
    }
    ReportCall(122, {Word(handle)}, result);
    return result;
}

QHSLResult CQHSLSystem::GroupMembers(std::uint32_t handle, QHSLMemberList** members) const {
    CQHSLVoiceGroup* group = m_voiceGroupTree.Find(handle);
    if (group == nullptr) {
        return kQHSLNoSuchObject;
    }
    if (group->boundEntryId == 0) {
        *members = &group->members;
        return kQHSLOk;
    }
    plat::CCriticalSectionGuard groupLock(m_groupLock);
    QHSLGroupEntry* entry = FindAliased(m_groupEntryTree, EQHSLAliasKind::Group, group->boundEntryId);
    if (entry == nullptr) {
        return kQHSLNoSuchCategory;
    }
    *members = &entry->members;
    return kQHSLOk;
}

template <class Visit> QHSLResult CQHSLSystem::ForGroupMembers(std::uint32_t handle, Visit&& visit) {
    plat::CCriticalSectionGuard api(m_apiLock);
    QHSLMemberList* members = nullptr;
    if (const QHSLResult result = GroupMembers(handle, &members); result != kQHSLOk) {
        return result;
    }
    // The next link is taken first: an immediate stop unlinks the member it reaches.
    for (QHSLMemberLink* link = members->first; link != nullptr;) {
        QHSLMemberLink* next = link->next;
        if (const QHSLResult result = visit(*static_cast<CQHSLVoice*>(link->item)); result != kQHSLOk) {
            return result;
        }
        link = next;
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::SetGroupLevel(std::uint32_t handle, float level, float time) {
    QHSLResult result = handle == 0                        ? kQHSLNoSuchObject
                        : !IsLevel(level) || !IsTime(time) ? kQHSLBadArgument
                                                           : kQHSLOk;
    if (result == kQHSLOk) {
        result = ForGroupMembers(handle, [&](CQHSLVoice& v) {
            Record(&v.blocks[0].level, &v.blocks[0].levelTime, level, time, &v.blocks[0].dirty,
                   kQHSLVoiceChangeLevel);
            return kQHSLOk;
        });
    }
    ReportCall(123, {Word(handle), Bits(level), Bits(time)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetGroupIndexedLevel(std::uint32_t handle, std::uint32_t index, float level,
                                             float time) {
    QHSLResult result = handle == 0                                      ? kQHSLNoSuchObject
                        : index >= 8 || !IsLevel(level) || !IsTime(time) ? kQHSLBadArgument
                                                                         : kQHSLOk;
    if (result == kQHSLOk) {
        result = ForGroupMembers(handle, [&](CQHSLVoice& v) {
            if (IsStreamOrCode4(v)) {
                RecordIndexed(v.indexedLevels, index, level, time);
            }
            return kQHSLOk;
        });
    }
    ReportCall(124, {Word(handle), Word(index), Bits(level), Bits(time)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetGroupIndexedLevels(std::uint32_t handle, std::uint32_t count,
                                              const std::uint32_t* indices, const float* levels,
                                              const float* times) {
    QHSLResult result = handle == 0                                          ? kQHSLNoSuchObject
                        : !CheckIndexedLevels(count, indices, levels, times) ? kQHSLBadArgument
                                                                             : kQHSLOk;
    if (result == kQHSLOk) {
        result = ForGroupMembers(handle, [&](CQHSLVoice& v) {
            if (IsStreamOrCode4(v)) {
                RecordIndexedLevels(v, count, indices, levels, times);
            }
            return kQHSLOk;
        });
    }
    ReportCall(125, {Word(handle), Word(count), Word(indices), Word(levels), Word(times)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetGroupPan(std::uint32_t handle, float pan, float time) {
    QHSLResult result = handle == 0                    ? kQHSLNoSuchObject
                        : !IsPan(pan) || !IsTime(time) ? kQHSLBadArgument
                                                       : kQHSLOk;
    if (result == kQHSLOk) {
        result = ForGroupMembers(handle, [&](CQHSLVoice& v) {
            Record(&v.blocks[0].pan, &v.blocks[0].panTime, pan, time, &v.blocks[0].dirty,
                   kQHSLVoiceChangePan);
            return kQHSLOk;
        });
    }
    ReportCall(126, {Word(handle), Bits(pan), Bits(time)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetGroupLowPass(std::uint32_t handle, float frequency, float time) {
    QHSLResult result = handle == 0                                ? kQHSLNoSuchObject
                        : !IsFrequency(frequency) || !IsTime(time) ? kQHSLBadArgument
                                                                   : kQHSLOk;
    if (result == kQHSLOk) {
        result = ForGroupMembers(handle, [&](CQHSLVoice& v) {
            Record(&v.blocks[0].lowPass, &v.blocks[0].lowPassTime, frequency, time, &v.blocks[0].dirty,
                   kQHSLVoiceChangeLowPass);
            return kQHSLOk;
        });
    }
    ReportCall(127, {Word(handle), Bits(frequency), Bits(time)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetGroupHighPass(std::uint32_t handle, float frequency, float time) {
    QHSLResult result = handle == 0                                ? kQHSLNoSuchObject
                        : !IsFrequency(frequency) || !IsTime(time) ? kQHSLBadArgument
                                                                   : kQHSLOk;
    if (result == kQHSLOk) {
        result = ForGroupMembers(handle, [&](CQHSLVoice& v) {
            Record(&v.blocks[0].highPass, &v.blocks[0].highPassTime, frequency, time, &v.blocks[0].dirty,
                   kQHSLVoiceChangeHighPass);
            return kQHSLOk;
        });
    }
    ReportCall(128, {Word(handle), Bits(frequency), Bits(time)}, result);
    return result;
}

QHSLResult CQHSLSystem::AttachMixEntryToGroup(std::uint32_t handle, std::uint32_t id) {
    QHSLResult result = handle == 0 ? kQHSLNoSuchObject : kQHSLOk;
    if (result == kQHSLOk) {
        plat::CCriticalSectionGuard api(m_apiLock);
        QHSLMemberList* members = nullptr;
        result = GroupMembers(handle, &members);
        if (result == kQHSLOk) {
            CQHSLExclusiveHold entries(m_entryLock);
            QHSLMixEntry* entry = id != 0 ? FindAliased(m_mixTree, EQHSLAliasKind::Mix, id) : nullptr;
            if (id != 0 && entry == nullptr) {
                result = kQHSLBadArgument;
            } else {
                for (QHSLMemberLink* link = members->first; link != nullptr; link = link->next) {
                    QHSLMixEntry* released = nullptr;
                    ReplaceMixEntry(*static_cast<CQHSLVoice*>(link->item), entry, &released);
                    if (released != nullptr) {
                        // No one else holds it: out of the tree, nothing reaches it any more.
                        m_mixTree.DetachNode(released);
                        ReleaseMixEntry(released);
                    }
                }
            }
        }
    }
    ReportCall(129, {Word(handle), Word(id)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetGroupEmitter(std::uint32_t handle, std::uint32_t emitterHandle) {
    QHSLResult result = handle == 0 ? kQHSLNoSuchObject : kQHSLOk;
    if (result == kQHSLOk) {
        plat::CCriticalSectionGuard api(m_apiLock);
        QHSLMemberList* members = nullptr;
        result = GroupMembers(handle, &members);
        QHSLEmitterList released;
        if (result == kQHSLOk) {
            CQHSLSharedHold voices(m_voiceLock);
            CQHSLEmitter* emitter = emitterHandle != 0 ? m_emitterTree.Find(emitterHandle) : nullptr;
            if (emitterHandle != 0 && (emitter == nullptr || !emitter->scene.ready)) {
                result = kQHSLNoSuchObject;
            } else {
                for (QHSLMemberLink* link = members->first; link != nullptr; link = link->next) {
                    CQHSLEmitter* old = ReplaceEmitter(*static_cast<CQHSLVoice*>(link->item), emitter);
                    if (old != nullptr && old->listLinks.prev == nullptr && old->listLinks.next == nullptr &&
                        released.Head() != old) {
                        released.PushBack(old);
                    }
                }
            }
        }
        while (CQHSLEmitter* old = released.Head()) {
            released.Unlink(old);
            {
                CQHSLExclusiveHold objects(m_objectLock);
                m_emitterTree.Remove(old);
            }
            DestroyEmitter(old);
        }
    }
    ReportCall(130, {Word(handle), Word(emitterHandle)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetGroupEmitter3D(std::uint32_t handle, std::uint32_t flags,
                                          const QHSL3DAttributes* a) {
    // This one checks its values before the handle.
    QHSLResult result = a == nullptr || !Check3D(flags, *a) ? kQHSLBadArgument
                        : handle == 0                       ? kQHSLNoSuchObject
                                                            : kQHSLOk;
    if (result == kQHSLOk) {
        result = ForGroupMembers(handle, [&](CQHSLVoice& v) {
            if (v.blocks[0].emitter != nullptr) {
                QHSLApply3DAttributes(&v.blocks[0].emitter->scene, flags, *a);
            }
            return kQHSLOk;
        });
    }
    ReportCall(131, {Word(handle), Word(flags), Word(a)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetGroupUserValue(std::uint32_t handle, std::uint64_t value) {
    QHSLResult result = handle == 0 ? kQHSLNoSuchObject : kQHSLOk;
    if (result == kQHSLOk) {
        result = ForGroupMembers(handle, [&](CQHSLVoice& v) {
            RecordUserValue(v.blocks[0], value);
            return kQHSLOk;
        });
    }
    ReportCall(132, {Word(handle), value}, result);
    return result;
}

QHSLResult CQHSLSystem::SetGroupParameter(std::uint32_t handle, std::uint32_t hash, float value) {
    QHSLResult result = handle == 0 ? kQHSLNoSuchObject : std::isnan(value) ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        // A track's named parameter is the effects half's operation, not built: the members are found and
        // nothing is set, as for one voice.
        plat::CCriticalSectionGuard api(m_apiLock);
        QHSLMemberList* members = nullptr;
        result = GroupMembers(handle, &members);
    }
    ReportCall(133, {Word(handle), Word(hash), Bits(value)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetGroupSection(std::uint32_t handle, std::uint32_t section, std::uint32_t next) {
    QHSLResult result = handle == 0 ? kQHSLNoSuchObject : section == 0 ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        result = ForGroupMembers(handle, [&](CQHSLVoice& v) {
            if (v.kind == EQHSLVoiceKind::Code4) {
                RecordSection(v.section, section, next);
            }
            return kQHSLOk;
        });
    }
    ReportCall(134, {Word(handle), Word(section), Word(next)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetGroupPlayLimit(std::uint32_t handle, float seconds, std::uint8_t force) {
    QHSLResult result = handle == 0 ? kQHSLNoSuchObject : !IsTime(seconds) ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        result = ForGroupMembers(handle, [&](CQHSLVoice& v) {
            RecordPlayLimit(v.blocks[0], seconds, force);
            return kQHSLOk;
        });
    }
    ReportCall(135, {Word(handle), Bits(seconds), Word(force)}, result);
    return result;
}

QHSLResult CQHSLSystem::StopVoiceGroup(std::uint32_t handle, std::uint32_t mode, float time) {
    bool immediate = false;
    QHSLResult result = CheckStop(mode, time, &immediate) ? kQHSLOk : kQHSLBadArgument;
    if (result == kQHSLOk) {
        // Membership alone decides: neither the kept-handle nor the child rule applies here.
        result = ForGroupMembers(handle, [&](CQHSLVoice& v) {
            StopOne(v, mode, time, immediate);
            return kQHSLOk;
        });
    }
    ReportCall(136, {Word(handle), Word(mode), Bits(time)}, result);
    return result;
}

QHSLResult CQHSLSystem::FadeVoiceGroup(std::uint32_t handle, float time, bool out) {
    QHSLResult result = handle == 0 ? kQHSLNoSuchObject : !IsTime(time) ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        result = ForGroupMembers(handle, [&](CQHSLVoice& v) {
            (out ? RequestFadeOut : RequestFadeIn)(v.blocks[0], time);
            return kQHSLOk;
        });
    }
    ReportCall(out ? 137 : 138, {Word(handle), Bits(time)}, result);
    return result;
}

QHSLResult CQHSLSystem::FadeOutVoiceGroup(std::uint32_t handle, float time) {
    return FadeVoiceGroup(handle, time, true);
}

QHSLResult CQHSLSystem::FadeInVoiceGroup(std::uint32_t handle, float time) {
    return FadeVoiceGroup(handle, time, false);
}

} // namespace qhgl
