// Object stacks, scene databases, frame control and random numbers from scripts.
#include "engine/script/hostfunctions/base/object_stack_functions.h"

#include "engine/framework/engine.h"
#include "engine/framework/list_container.h"
#include "engine/framework/type_info.h"
#include "engine/script/hostfunctions/base/base_call.h"
#include "engine/script/hostfunctions/base/task_graph_slots.h"
#include "engine/script/vm/host_call_context.h"

namespace wexo::base {

using namespace internal;

namespace {

// The stack object designated by (array, index) when it has contents and is a "Stack" kind.
CObjectStack* ResolveStack(zop::CHostCallContext* context, const CHostCallArguments& a) {
    int32_t offset = 0, index = 0;
    if (!a.Read(0, &offset) || !a.Read(1, &index)) {
        return nullptr;
    }
    CObject* object = ResolveObject(context, offset, index);
    if (!Exists(object) || !CObjectTypeInfo::IsOrIsDerivedFromStack(object->m_typeInfo, Engine(context))) {
        return nullptr;
    }
    return static_cast<CObjectStack*>(object->m_instance);
}

CObject* ArgumentObject(zop::CHostCallContext* context, const CHostCallArguments& a, uint32_t first) {
    int32_t offset = 0, index = 0;
    if (!a.Read(first, &offset) || !a.Read(first + 1, &index)) {
        return nullptr;
    }
    return ResolveObject(context, offset, index);
}

} // namespace

uint16_t PushObjectToStack(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    CObjectStack* stack = ResolveStack(context, a);
    CObject* object = ArgumentObject(context, a, 2);
    context->PushBoolean(stack != nullptr && object != nullptr && stack->Push(Engine(context), object));
    return 1;
}

uint16_t PopObjectFromStack(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    CObjectStack* stack = ResolveStack(context, a);
    CObject* object = stack != nullptr ? stack->Pop(Worker(context), Engine(context)) : nullptr;
    int32_t offset = 0;
    if (object != nullptr) {
        S_SCRIPT_ARRAY* array = NewObjectArray(context, 1, false);
        if (array != nullptr) {
            SetArrayEntry(array, 0, object);
            offset = OffsetOf(context, array);
        }
    }
    // The result is an array offset (0: nothing popped), pushed as an integer.
    context->PushInteger(offset);
    return 1;
}

uint16_t ReplaceObjectInStack(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    CObjectStack* stack = ResolveStack(context, a);
    CObject* replacement = ArgumentObject(context, a, 2);
    CObject* replaced = ArgumentObject(context, a, 4);
    context->PushBoolean(stack != nullptr && replacement != nullptr && replaced != nullptr &&
                         stack->Replace(Worker(context), Engine(context), replaced, replacement));
    return 1;
}

uint16_t PushSceneDatabase(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    int32_t hash = 0;
    a.Read(0, &hash);
    CEngine* engine = Engine(context);
    context->PushBoolean(
        engine != nullptr &&
        IsSuccess(engine->PushSceneDatabase(Worker(context), static_cast<uint32_t>(hash), false, false)));
    return 1;
}

uint16_t PopSceneDatabase(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    int32_t n = 0;
    a.Read(0, &n);
    CEngine* engine = Engine(context);
    int32_t popped = 0;
    while (engine != nullptr && popped < n && engine->PopSceneDatabase(Worker(context))) {
        ++popped;
    }
    context->PushInteger(popped);
    return 1;
}

uint16_t SyncPushSceneDatabase(zop::CHostCallContext* context) {
    if (!context->DiscardArguments()) {
        return zop::kHostCallFailed;
    }
    CEngine* engine = Engine(context);
    CWorkerContext* worker = Worker(context);
    while (engine != nullptr && !engine->CompletePendingSceneDatabasePush(worker)) {
        HelpOrYieldOnce(worker);
    }
    return 0;
}

uint16_t SetNextTaskGraph(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    CWorkerContext* worker = Worker(context);
    CEngine* engine = Engine(context);
    S_TASK_GRAPH_SLOTS* slots = FindTaskGraphSlots(worker);
    // Without a worker (or an engine whose frame loop keeps no slots) there is nowhere to put the graph.
    if (worker == nullptr || slots == nullptr || engine == nullptr) {
        context->PushBoolean(false);
        return 1;
    }
    int32_t hash = 0;
    a.Read(0, &hash);
    CObjectReference* reference = engine->FindObjectByNameHash(worker, static_cast<uint32_t>(hash));
    if (reference != nullptr) {
        CObject* graph = CObjectReference::Get(reference);
        if (graph != nullptr) {
            graph->AddRef();
        }
        // A graph still waiting in the slot was not taken by the frame loop: its reference would be lost
        // if it were simply overwritten, so it is given back here.
        CObject* replaced = slots->m_next.exchange(graph, std::memory_order_acq_rel);
        if (replaced != nullptr) {
            replaced->Release(worker, engine);
        }
        CObjectReference::Release(reference, worker, engine);
    }
    context->PushBoolean(true);
    return 1;
}

uint16_t CommitToNextRender(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    int32_t hash = 0;
    a.Read(0, &hash);
    CEngine* engine = Engine(context);
    CWorkerContext* worker = Worker(context);
    CObjectReference* reference =
        engine != nullptr ? engine->FindObjectByNameHash(worker, static_cast<uint32_t>(hash)) : nullptr;
    if (reference == nullptr) {
        context->PushBoolean(false);
        return 1;
    }
    engine->CommitToNextRender(worker, CObjectReference::Get(reference));
    CObjectReference::Release(reference, worker, engine);
    context->PushBoolean(true);
    return 1;
}

uint16_t TrySyncOfInitialization(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    int32_t hash = 0;
    a.Read(0, &hash);
    CEngine* engine = Engine(context);
    CWorkerContext* worker = Worker(context);
    CObjectReference* reference = engine != nullptr && hash != 0
                                      ? engine->FindObjectByNameHash(worker, static_cast<uint32_t>(hash))
                                      : nullptr;
    bool built = true;
    if (reference != nullptr) {
        CObject* object = CObjectReference::Get(reference);
        if (object != nullptr) {
            built = IsSuccess(object->Build(worker, engine));
        }
        CObjectReference::Release(reference, worker, engine);
    }
    context->PushBoolean(built);
    return 1;
}

float RandomValue(int32_t seed, int32_t n) {
    // The steps compose into one affine map mod 2^32, taken by squaring so that a large position costs
    // no more than a few dozen multiplications.
    uint32_t steps = n > 1 ? static_cast<uint32_t>(n) : 1u;
    uint32_t stepMultiplier = 69069u, stepIncrement = 1u;
    uint32_t multiplier = 1u, increment = 0u;
    while (steps != 0) {
        if ((steps & 1u) != 0) {
            multiplier *= stepMultiplier;
            increment = increment * stepMultiplier + stepIncrement;
        }
        stepIncrement = stepIncrement * stepMultiplier + stepIncrement;
        stepMultiplier *= stepMultiplier;
        steps >>= 1;
    }
    const uint32_t s = static_cast<uint32_t>(seed) * multiplier + increment;
    return static_cast<float>(static_cast<double>(static_cast<uint16_t>(s >> 16)) / 65535.0);
}

uint16_t RandomF(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    int32_t seed = 0, n = 0;
    a.Read(0, &seed);
    a.Read(1, &n);
    context->PushDecimal(RandomValue(seed, n));
    return 1;
}

} // namespace wexo::base
