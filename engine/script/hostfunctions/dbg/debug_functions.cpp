// Debug and timeline host functions.
#include "engine/script/hostfunctions/dbg/debug_functions.h"

#include "engine/framework/engine.h"
#include "engine/script/host/host_call_arguments.h"
#include "engine/script/host/host_function_registration.h"
#include "engine/script/host/invoke_script_function.h"
#include "engine/script/host/script_call_arena.h"
#include "engine/script/vm/host_call_context.h"

#include <cstring>

namespace wexo {

namespace {

S_SCRIPT_CALL_ARENA* Arena(zop::CHostCallContext* context) {
    return static_cast<S_SCRIPT_CALL_ARENA*>(context->GetCallRecord());
}

// A failed host call must still take its arguments off the stack.
uint16_t Fail(zop::CHostCallContext* context) {
    context->DiscardArguments();
    return zop::kHostCallFailed;
}

} // namespace

namespace dbg {

uint16_t Trace(zop::CHostCallContext* context) {
    // The values are taken off the stack and go nowhere; more than the call record's slots hold fails the
    // call instead of overflowing them.
    CHostCallArguments arguments(context);
    return arguments.Fetch() ? 0 : arguments.Failed();
}

const S_HOST_FUNCTION_ENTRY* GetDebugHostFunctions(size_t* count) {
    static const S_HOST_FUNCTION_ENTRY kEntries[] = {
        QH_HOST_FUNCTION_ENTRY(dbg, Trace, "ibs*_"),
        QH_HOST_FUNCTION_ENTRY(timeline, ClipTimelineList, "iiii*_i"),
        QH_HOST_FUNCTION_ENTRY(timeline, IsNeedDrawCollision, "_b"),
    };
    return HostFunctionList(kEntries, count);
}

} // namespace dbg

namespace timeline {

uint16_t ClipTimelineList(zop::CHostCallContext* context) {
    constexpr uint32_t kSlots = 6;
    const uint32_t n = context->GetArgumentCount();
    if (n > kSlots) {
        return Fail(context);
    }
    zop::S_VALUE slots[kSlots] = {};
    if (!context->FetchArguments(slots)) {
        return Fail(context);
    }
    // Arguments of the wrong type keep their defaults.
    int32_t frame = 0, scriptHash = 0, listOffset = 0, targetHash = 0;
    bool flag = false;
    float value = 0.0f;
    slots[0].ReadInteger(&frame);
    slots[1].ReadInteger(&scriptHash);
    slots[2].ReadInteger(&listOffset);
    slots[3].ReadInteger(&targetHash);
    if (n > 4) {
        slots[4].ReadBoolean(&flag);
    }
    if (n > 5) {
        slots[5].ReadDecimal(&value);
    }

    S_SCRIPT_CALL_ARENA* arena = Arena(context);
    const S_SCRIPT_ARRAY* list = ResolveScriptArray(arena, listOffset);
    // The record is read only from an array that holds all its fields.
    if (list == nullptr || list->m_data == nullptr || GetScriptArrayCapacity(list, 8) < kTimelineListFields) {
        context->PushInteger(frame);
        return 1;
    }
    CEngine* engine = arena->m_engine;
    auto* worker = static_cast<CWorkerContext*>(arena->m_userData);
    float out = static_cast<float>(frame);
    int32_t result = frame;
    CObjectReference* scriptReference =
        engine != nullptr ? engine->FindObjectByNameHash(worker, static_cast<uint32_t>(scriptHash)) : nullptr;
    CObject* script = CObjectReference::Get(scriptReference);
    // Only a "Script" object's contents are the slot of its "Code" object.
    if (script != nullptr && script->m_instance != nullptr &&
        IsOrIsKindOf(script->m_typeInfo, engine, kScriptKindHash)) {
        uint64_t record[kTimelineListFields];
        std::memcpy(record, list->m_data, sizeof(record));
        record[kTimelineListTargetField] = 0;
        CObjectReference* targetReference =
            engine->FindObjectByNameHash(worker, static_cast<uint32_t>(targetHash));
        if (targetReference != nullptr) {
            CObject* target = CObjectReference::Get(targetReference);
            std::memcpy(&record[kTimelineListTargetField], &target, sizeof(target));
        }
        result = CallScriptUpdateTimelineList(static_cast<CObject* const*>(script->m_instance), worker,
                                              engine, frame, record, kTimelineListFields, flag, &out, value);
        if (targetReference != nullptr) {
            CObjectReference::Release(targetReference, worker, engine);
        }
    }
    if (scriptReference != nullptr) {
        CObjectReference::Release(scriptReference, worker, engine);
    }
    context->PushInteger(result);
    return 1;
}

uint16_t IsNeedDrawCollision(zop::CHostCallContext* context) {
    if (!context->DiscardArguments()) {
        return zop::kHostCallFailed;
    }
    context->PushBoolean(false);
    return 1;
}

} // namespace timeline

} // namespace wexo
