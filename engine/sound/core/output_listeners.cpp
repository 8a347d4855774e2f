// The system's output listeners: a singly linked list through the listeners' own links, told when the
// output starts and stops.
#include "engine/sound/core/system.h"

namespace qhgl {

bool CQHSLSystem::AddOutputListener(IQHSLOutputListener* listener) {
    if (listener == nullptr) {
        return false;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    plat::CCriticalSectionGuard guard(m_listenerLock);
    IQHSLOutputListener** link = &m_firstListener;
    for (; *link != nullptr; link = &(*link)->nextListener) {
        if (*link == listener) {
            return false;
        }
    }
    listener->nextListener = nullptr;
    *link = listener;
    return true;
}

bool CQHSLSystem::RemoveOutputListener(IQHSLOutputListener* listener) {
    if (listener == nullptr) {
        return false;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    plat::CCriticalSectionGuard guard(m_listenerLock);
    for (IQHSLOutputListener** link = &m_firstListener; *link != nullptr; link = &(*link)->nextListener) {
        if (*link == listener) {
            *link = listener->nextListener;
            listener->nextListener = nullptr;
            return true;
        }
    }
    return false;
}

void CQHSLSystem::NotifyOutputStarted() {
    plat::CCriticalSectionGuard guard(m_listenerLock);
    for (IQHSLOutputListener* listener = m_firstListener; listener != nullptr;
         listener = listener->nextListener) {
        listener->OnOutputStarted();
    }
}

void CQHSLSystem::NotifyOutputStopped() {
    plat::CCriticalSectionGuard guard(m_listenerLock);
    for (IQHSLOutputListener* listener = m_firstListener; listener != nullptr;
         listener = listener->nextListener) {
        listener->OnOutputStopped();
    }
}

} // namespace qhgl
