// Shared pieces of the object host functions.
#include "engine/script/hostfunctions/base/base_call.h"

#include "engine/framework/task_scheduler.h"
#include "engine/script/vm/host_call_context.h"
#include "platform/kernel/clock.h"

#include <cstring>

namespace wexo::base::internal {

S_SCRIPT_CALL_ARENA* Arena(zop::CHostCallContext* context) {
    return static_cast<S_SCRIPT_CALL_ARENA*>(context->GetCallRecord());
}

CEngine* Engine(zop::CHostCallContext* context) {
    S_SCRIPT_CALL_ARENA* arena = Arena(context);
    return arena != nullptr ? arena->m_engine : nullptr;
}

CWorkerContext* Worker(zop::CHostCallContext* context) {
    S_SCRIPT_CALL_ARENA* arena = Arena(context);
    return arena != nullptr ? static_cast<CWorkerContext*>(arena->m_userData) : nullptr;
}

S_SCRIPT_ARRAY* NewObjectArray(zop::CHostCallContext* context, uint32_t n, bool zero) {
    S_SCRIPT_CALL_ARENA* arena = Arena(context);
    if (arena == nullptr || n > kScriptArrayCountMask) {
        return nullptr;
    }
    return MakeScriptArray(arena, S_SCRIPT_ARRAY_REF{nullptr, MakeScriptArrayType(SCRIPT_ARRAY_RECORD8, n)},
                           zero);
}

int32_t OffsetOf(zop::CHostCallContext* context, const S_SCRIPT_ARRAY* array) {
    return static_cast<int32_t>(GetScriptArrayOffset(Arena(context), array));
}

CObject* FindObject(CEngine* engine, CWorkerContext* worker, uint32_t nameHash) {
    if (engine == nullptr) {
        return nullptr;
    }
    CObjectReference* reference = engine->FindObjectByNameHash(worker, nameHash);
    if (reference == nullptr) {
        return nullptr;
    }
    CObject* object = CObjectReference::Get(reference);
    CObjectReference::Release(reference, worker, engine);
    return object;
}

void HelpOrYieldOnce(CWorkerContext* worker) {
    if (worker != nullptr && worker->m_scheduler != nullptr) {
        const uint8_t keepGoing = 1;
        worker->m_scheduler->ExecutePendingOrYield(worker, &keepGoing, 0);
    } else {
        plat::YieldThread();
    }
}

} // namespace wexo::base::internal
