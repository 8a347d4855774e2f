// The host's update limited to the objects it names: queued voices, effect modules, exclusive groups,
// occluders and portals, each handled as the full update handles it.
#include "engine/sound/core/lock.h"
#include "engine/sound/core/system.h"

namespace qhgl {

bool CQHSLSystem::CommitModule(CQHSLBusMapInstanceBase* module, QHSLModuleList& dead) {
    if (module->list == EQHSLModuleList::Mixing) {
        module->StageTaskPauses();
        return false;
    }
    if (module->list != EQHSLModuleList::Waiting || module->CurrentState() != 0) {
        return false;
    }
    if (m_suspended.load(std::memory_order_acquire) != 0) {
        module->FinishNow();
    } else {
        module->StartTasksOnce();
    }
    const std::int32_t state = module->CurrentState();
    if (state == 1) {
        module->StageTaskPauses();
    } else if (state == 2) {
        m_modules[0].Unlink(module);
        module->list = EQHSLModuleList::None;
        dead.PushBack(module);
        return true;
    }
    return false;
}

QHSLResult CQHSLSystem::UpdateObjects(std::uint32_t count, const std::uint32_t* ids) {
    plat::CCriticalSectionGuard api(m_apiLock);
    const bool suspended = m_suspended.load(std::memory_order_acquire) != 0;
    QHSLList<CQHSLVoice, &CQHSLVoice::listLinks> ended;
    QHSLModuleList deadModules;
    for (std::uint32_t i = 0; i < count && ids != nullptr; ++i) {
        const std::uint32_t id = ids[i];
        switch (static_cast<EQHSLHandleKind>(id >> 28)) {
        case EQHSLHandleKind::MemoryVoice:
        case EQHSLHandleKind::StreamVoice:
        case EQHSLHandleKind::Code4Voice: {
            CQHSLExclusiveHold voices(m_voiceLock);
            CQHSLVoice* voice = FindCallerVoice(id);
            if (voice == nullptr || voice->state != EQHSLVoiceState::Created) {
                // A started voice's refresh belongs to its tracks (effects half): nothing to commit.
                break;
            }
            // Starting builds the voice's track nodes (effects half, not built): it ends as a voice that
            // could not start, or as one stopped while the system is suspended, and waits for its handle.
            if (m_monitor != nullptr) {
                m_monitor->VoiceEnded(voice->Handle(), static_cast<std::uint32_t>(voice->kind),
                                      suspended ? 3 : 4);
            }
            const int k = VoiceKindIndex(voice->kind);
            m_newVoices[k].Unlink(voice);
            voice->state = EQHSLVoiceState::Ended;
            LeaveMemberships(*voice);
            m_endedVoices[k].PushBack(voice);
            break;
        }
        case EQHSLHandleKind::BusMapInstance: {
            CQHSLExclusiveHold buses(m_busLock);
            if (CQHSLBusMapInstanceBase* module = m_busMapInstanceTree.Find(id)) {
                if (CommitModule(module, deadModules)) {
                    DetachFromOwner(module);
                }
            }
            break;
        }
        case EQHSLHandleKind::CategoryLinkInstance: {
            CQHSLExclusiveHold buses(m_busLock);
            CQHSLCategoryLinkInstance* group = m_categoryLinkInstanceTree.Find(id);
            if (group == nullptr) {
                break;
            }
            for (CQHSLBusMapInstanceBase* member = group->links.Head(); member != nullptr;) {
                CQHSLBusMapInstanceBase* next = QHSLModuleLinkList::Next(member);
                QHSLModuleList finished;
                if (CommitModule(member, finished)) {
                    // A member lives inside the group's block: it stays there, let go, until the group goes.
                    finished.Unlink(member);
                    group->ReleaseLink(member);
                }
                member = next;
            }
            if (!IsCategoryLinkInstanceInUse(group)) {
                ReleaseCategoryLinkInstance(group);
            }
            break;
        }
        case EQHSLHandleKind::Occluder:
        case EQHSLHandleKind::Portal:
            LatchSceneObject(id);
            break;
        default:
            // Emitters latch through the effects half; other kinds and 0 have nothing to commit.
            break;
        }
    }
    if (deadModules.Head() != nullptr) {
        CQHSLExclusiveHold buses(m_busLock);
        while (CQHSLBusMapInstanceBase* module = deadModules.Head()) {
            deadModules.Unlink(module);
            ReleaseBusMapInstance(module);
        }
    }
    ReportCall(39, {Word(count), Word(ids), 0}, kQHSLOk);
    return kQHSLOk;
}

} // namespace qhgl
