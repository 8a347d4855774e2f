// Reference counting of engine objects.
#include "engine/core/resource.h"

#include "engine/core/global_lock.h"

namespace qhgl {

s32 CResource::Release() {
    const s32 count = --m_referenceCount;
    if (count == 0) {
        DeleteThis();
    }
    return count;
}

s32 AddReferenceUnderGlobalLock(CResource* object) {
    if (!object) {
        return 0;
    }
    CEngineGlobalLockGuard guard;
    return object->AddReference();
}

s32 ReleaseEngineObjectRef(CResource* object) {
    if (!object) {
        return 0;
    }
    s32 count;
    {
        CEngineGlobalLockGuard guard;
        count = object->GetReferenceCount() - 1;
        object->SetReferenceCount(count);
    }
    if (count == 0) {
        object->DeleteThis();
    }
    return count;
}

s32 CLockedResource::GetLockedReferenceCount() {
    CEngineGlobalLockGuard guard;
    return m_referenceCount;
}

} // namespace qhgl
