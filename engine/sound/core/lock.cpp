// The critical-section lock object over the library's synchronisation wrappers.
#include "engine/sound/core/lock.h"

#include "engine/sound/core/sync.h"

namespace qhgl {

CQHSLCriticalSectionLock::CQHSLCriticalSectionLock() {
    QHSLInitCriticalSection(&m_section, 0);
}

CQHSLCriticalSectionLock::~CQHSLCriticalSectionLock() {
    QHSLDeleteCriticalSection(&m_section);
}

void CQHSLCriticalSectionLock::Lock() {
    QHSLEnterCriticalSection(&m_section);
}

void CQHSLCriticalSectionLock::Unlock() {
    QHSLLeaveCriticalSection(&m_section);
}

} // namespace qhgl
