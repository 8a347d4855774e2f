// Shared pieces of the object host functions: the call record's engine and worker, new object arrays,
// object lookup by name and the wait that helps the caller's worker.
#pragma once

#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/property.h"
#include "engine/script/host/host_call_arguments.h"
#include "engine/script/host/object_arguments.h"
#include "engine/script/host/script_call_arena.h"
#include "engine/script/vm/cell.h"

#include <cstdint>

namespace wexo::base::internal {

S_SCRIPT_CALL_ARENA* Arena(zop::CHostCallContext* context);
CEngine* Engine(zop::CHostCallContext* context);
// The caller's worker context (the call record's user data), or null.
CWorkerContext* Worker(zop::CHostCallContext* context);

// An object exists for scripts when it has contents (a parameter block).
inline bool Exists(const CObject* object) {
    return object != nullptr && object->m_instance != nullptr;
}

// A new object array of n entries in the arena (cleared when asked); null when n does not fit 24 bits or
// the arena is full.
S_SCRIPT_ARRAY* NewObjectArray(zop::CHostCallContext* context, uint32_t n, bool zero);
// The offset a script holds for an array.
int32_t OffsetOf(zop::CHostCallContext* context, const S_SCRIPT_ARRAY* array);

// The object named by `nameHash` (the lookup's reference already released), or null.
CObject* FindObject(CEngine* engine, CWorkerContext* worker, uint32_t nameHash);

// One wait step: run ready tasks of the worker, or yield the thread without one.
void HelpOrYieldOnce(CWorkerContext* worker);

} // namespace wexo::base::internal
