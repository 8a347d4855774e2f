// The system operations that place listeners, emitters, occluders and portals.
#include "engine/sound/core/system.h"

namespace qhgl {

QHSLResult CQHSLSystem::SetListenerAttributes(std::uint32_t index, std::uint32_t flags,
                                              const QHSLListenerAttributes* a) {
    QHSLResult result = kQHSLOk;
    if (a == nullptr || !QHSLCheckListenerAttributes(flags, *a)) {
        result = kQHSLBadArgument;
    } else {
        plat::CCriticalSectionGuard api(m_apiLock);
        if (index >= m_listenerCount) {
            result = kQHSLListenerIndex;
        } else {
            QHSLApplyListenerAttributes(&m_listeners[index], flags, *a);
        }
    }
    ReportCall(41, {Word(index), Word(flags), Word(a)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetEmitterAttributes(std::uint32_t handle, std::uint32_t flags,
                                             const QHSL3DAttributes* a) {
    QHSLResult result = kQHSLOk;
    if (a == nullptr || !QHSLCheck3DAttributes(flags, *a)) {
        result = kQHSLBadArgument;
    } else {
        plat::CCriticalSectionGuard api(m_apiLock);
        m_objectLock.AcquireShared();
        CQHSLEmitter* emitter = handle != 0 ? m_emitterTree.Find(handle) : nullptr;
        if (emitter == nullptr || !emitter->scene.ready) {
            result = kQHSLNoSuchObject;
        } else {
            QHSLApply3DAttributes(&emitter->scene, flags, *a);
        }
        m_objectLock.ReleaseShared();
    }
    ReportCall(54, {Word(handle), Word(flags), Word(a)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetOccluderAttributes(std::uint32_t handle, std::uint32_t flags,
                                              const QHSLOccluderAttributes* a) {
    QHSLResult result = kQHSLOk;
    if (a == nullptr || !QHSLCheckOccluderAttributes(flags, *a)) {
        result = kQHSLBadArgument;
    } else {
        plat::CCriticalSectionGuard api(m_apiLock);
        QHSLOccluder* occluder = handle != 0 ? m_occluderTree.Find(handle) : nullptr;
        if (occluder == nullptr || occluder->shape == nullptr) {
            result = kQHSLNoSuchObject;
        } else {
            QHSLApplyOccluderAttributes(occluder, flags, *a);
        }
    }
    ReportCall(61, {Word(handle), Word(flags), Word(a)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetPortalAttributes(std::uint32_t handle, std::uint32_t flags,
                                            const QHSLPortalAttributes* a) {
    QHSLResult result = kQHSLOk;
    if (a == nullptr || !QHSLCheckPortalAttributes(flags, *a)) {
        result = kQHSLBadArgument;
    } else {
        plat::CCriticalSectionGuard api(m_apiLock);
        QHSLPortal* portal = handle != 0 ? m_portalTree.Find(handle) : nullptr;
        if (portal == nullptr || portal->shape == nullptr) {
            result = kQHSLNoSuchObject;
        } else {
            QHSLApplyPortalAttributes(portal, flags, *a);
        }
    }
    ReportCall(66, {Word(handle), Word(flags), Word(a)}, result);
    return result;
}

} // namespace qhgl
