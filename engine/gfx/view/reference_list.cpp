// Reference-list removals: the entry leaves the array under the list lock; the reference it held is dropped
// after the lock is released, since dropping the last one runs the object's release.
#include "engine/gfx/view/reference_list.h"

#include "engine/core/spin_lock.h"
#include "engine/framework/object.h"

namespace wexo::impl_qhgl {

namespace {

// Takes entry `index` out of the array; the caller holds the lock.
CObject* TakeAt(S_REFERENCE_LIST& list, std::uint32_t index) {
    CObject* object = list.entries[index];
    for (std::uint32_t i = index; i + 1 < list.count; ++i) {
        list.entries[i] = list.entries[i + 1];
    }
    list.entries[list.count - 1] = nullptr;
    --list.count;
    return object;
}

} // namespace

bool RemoveReferenceFromList(S_REFERENCE_LIST& list, CWorkerContext* context, CEngine* engine,
                             CObject* object) {
    CObject* taken = nullptr;
    qhgl::SpinLockAcquireBits(&list.lock, 1);
    for (std::uint32_t i = 0; i < list.count && object != nullptr; ++i) {
        if (list.entries[i] == object) {
            taken = TakeAt(list, i);
            break;
        }
    }
    qhgl::SpinLockReleaseBits(&list.lock, 1);
    if (taken == nullptr) {
        return false;
    }
    taken->ReleaseWeak(context, engine);
    return true;
}

bool RemoveReferenceAt(S_REFERENCE_LIST& list, CWorkerContext* context, CEngine* engine,
                       std::uint32_t index) {
    CObject* taken = nullptr;
    bool removed = false;
    qhgl::SpinLockAcquireBits(&list.lock, 1);
    if (index < list.count) {
        taken = TakeAt(list, index);
        removed = true;
    }
    qhgl::SpinLockReleaseBits(&list.lock, 1);
    if (taken != nullptr) {
        taken->Release(context, engine);
    }
    return removed;
}

} // namespace wexo::impl_qhgl
