// Calls from the engine into scripts: each call runs on a fresh machine with a copy of the program's
// template store, inside a per-call arena, and converts arguments and results by a signature text.
#pragma once

#include "engine/script/host/host_function_signature.h"

#include <cstdarg>
#include <cstdint>

namespace qhgl {
class IMemoryAllocator;
}

namespace zop {
class CHostCallContext;
}

namespace wexo {

class CEngine;
class CObject;
class CScriptCallArenaAllocator;
class CScriptProgram;
struct S_SCRIPT_CALL_ARENA;

class IScriptDebugHook {
public:
    virtual ~IScriptDebugHook() = default;
    virtual void OnCallBegin(CEngine* engine, qhgl::IMemoryAllocator* arena, zop::CHostCallContext* call) = 0;
    virtual void OnCallEnd(CEngine* engine, qhgl::IMemoryAllocator* arena, zop::CHostCallContext* call) = 0;
    virtual bool Poll(CEngine* engine) = 0;
    // True when the hook took the stop over (it must bring the machine to its end or clear its status).
    virtual bool OnStopped(CEngine* engine, qhgl::IMemoryAllocator* arena, zop::CHostCallContext* call) = 0;
};

// The scratch blocks of call-ins up to this size live on the caller's stack.
inline constexpr uint64_t kScriptStackScratchLimit = 0x4000;
inline constexpr uint32_t kScriptLocalsCapacity = 140;
inline constexpr uint32_t kScriptResultSlots = 16;

// Arguments: 'i' int, 'b' int (true when not 0), 'd' double, 'A' const S_SCRIPT_ARRAY_REF*; then one
// pointer per result letter: 'i' int32_t*, 'd' float*, 'b' bool*.
bool InvokeScriptFunction(CScriptProgram* program, void* userData, CEngine* engine,
                          const S_HOST_FUNCTION_SIGNATURE* signature, ...);
// The same with an explicit debug hook (null: none) and an argument list.
bool InvokeScriptFunctionV(CScriptProgram* program, void* userData, CEngine* engine, IScriptDebugHook* hook,
                           const S_HOST_FUNCTION_SIGNATURE* signature, va_list arguments);

zop::CHostCallContext* CreateCallMachine(CScriptProgram* program, CEngine* engine,
                                         CScriptCallArenaAllocator* arena);
bool RunScriptFunction(CScriptProgram* program, void* userData, CEngine* engine, zop::CHostCallContext* call,
                       CScriptCallArenaAllocator* arena, IScriptDebugHook* hook,
                       const S_HOST_FUNCTION_SIGNATURE* signature, uint16_t argumentCount);

// Calls "zop::from_wexohost::UpdateTimelineList" of the "Code" object in the slot; gives the new frame, or
// the frame passed in when nothing ran or the call failed.
int32_t CallScriptUpdateTimelineList(CObject* const* codeSlot, void* userData, CEngine* engine, int32_t frame,
                                     void* records, uint32_t recordCount, bool flag, float* out, float value);

} // namespace wexo
