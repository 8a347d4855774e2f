// Calls from the engine into scripts on fresh machines inside per-call arenas.
#include "engine/script/host/invoke_script_function.h"

#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/script/host/script_call_arena.h"
#include "engine/script/host/script_module_holder.h"
#include "engine/script/host/script_program.h"
#include "engine/script/vm/host_call_context.h"
#include "engine/script/vm/module.h"
#include "engine/script/vm/script_memory.h"
#include "engine/script/vm/variable_store.h"

#include <cstring>
#include <new>

namespace wexo {

namespace {

constexpr uint64_t kArenaHeaderSize = (sizeof(S_SCRIPT_CALL_ARENA) + 15) / 16 * 16;

// The one '_' of a signature; null when there is none or more than one.
const char* FindSeparator(const char* signature) {
    if (signature == nullptr) {
        return nullptr;
    }
    const char* separator = std::strchr(signature, '_');
    if (separator == nullptr || std::strchr(separator + 1, '_') != nullptr) {
        return nullptr;
    }
    return separator;
}

} // namespace

zop::CHostCallContext* CreateCallMachine(CScriptProgram* program, CEngine* /*engine*/,
                                         CScriptCallArenaAllocator* arena) {
    zop::S_HOST_CALL_CONTEXT_DESC desc;
    desc.m_allocator = arena;
    desc.m_machine.m_ownerValue =
        program->m_environment != nullptr ? program->m_environment->m_ownerValue : 0;
    desc.m_machine.m_operandCapacity = program->m_s0;
    desc.m_machine.m_blockCapacity = program->m_s1;
    desc.m_machine.m_anchorCapacity = program->m_s4;
    desc.m_machine.m_returnCapacity = program->m_s2;
    desc.m_machine.m_loopCapacity = program->m_s5;
    desc.m_machine.m_localsCapacity = kScriptLocalsCapacity;
    zop::CHostCallContext* call = zop::CHostCallContext::Create(desc);
    if (call == nullptr) {
        return nullptr;
    }
    zop::CVariableStore* store = nullptr;
    S_SCRIPT_STORE_REQUEST request;
    request.m_allocator = arena;
    request.m_extraVariables = static_cast<uint16_t>(program->m_s3 * 256u);
    if (!CloneScriptStore(&program->m_template, &store, request)) {
        call->Destroy();
        return nullptr;
    }
    arena->SetStore(store);
    call->AttachDebugInfo(program->m_debugInfo);
    if (!call->SetProgram(zop::S_PROGRAM_BINDING{program->m_module->m_module, store})) {
        call->Destroy();
        return nullptr;
    }
    return call;
}

bool RunScriptFunction(CScriptProgram* program, void* userData, CEngine* engine, zop::CHostCallContext* call,
                       CScriptCallArenaAllocator* arena, IScriptDebugHook* hook,
                       const S_HOST_FUNCTION_SIGNATURE* signature, uint16_t argumentCount) {
    zop::S_CALL_TARGET target{};
    if (!CScriptModuleHolder::FindVariable(program->m_module, &target, signature->m_name,
                                           signature->m_nameHash) ||
        !call->BeginCall(target, argumentCount)) {
        return false;
    }
    S_SCRIPT_CALL_ARENA* header = arena->GetHeader();
    header->m_userData = userData;
    call->SetCallRecord(header);
    bool result = call->Run();
    while (!call->IsAtEnd()) {
        if (!call->HasStatus() && result) {
            break;
        }
        uint32_t status = 0;
        call->GetStatus(&status);
        if (status == 1 || hook == nullptr || !hook->OnStopped(engine, arena, call)) {
            break;
        }
    }
    header->m_userData = nullptr;
    call->SetCallRecord(nullptr);
    return result;
}

bool InvokeScriptFunctionV(CScriptProgram* program, void* userData, CEngine* engine, IScriptDebugHook* hook,
                           const S_HOST_FUNCTION_SIGNATURE* signature, va_list arguments) {
    const char* separator = signature != nullptr ? FindSeparator(signature->m_signature) : nullptr;
    if (program == nullptr || separator == nullptr || program->m_module == nullptr ||
        program->m_template == nullptr) {
        return false;
    }
    // Scratch block: on this stack up to 16 KiB, else from the engine's scratch allocator.
    const uint64_t size = (static_cast<uint64_t>(program->m_s3) + program->m_s6) * 2048u;
    alignas(16) uint8_t stackBlock[kScriptStackScratchLimit];
    uint8_t* block = stackBlock;
    qhgl::IMemoryAllocator* scratch = nullptr;
    if (size > kScriptStackScratchLimit) {
        scratch = engine != nullptr ? engine->GetSecondAllocator() : nullptr;
        block = scratch != nullptr ? static_cast<uint8_t*>(scratch->Allocate(size, &kFrameworkTag)) : nullptr;
        if (block == nullptr) {
            return false;
        }
    }
    if (size <= kArenaHeaderSize) {
        if (scratch != nullptr) {
            scratch->Free(block);
        }
        return false;
    }
    auto* header = reinterpret_cast<S_SCRIPT_CALL_ARENA*>(block);
    std::memset(static_cast<void*>(header), 0, sizeof(S_SCRIPT_CALL_ARENA));
    header->m_message = "";
    auto* arena = new (block + kArenaHeaderSize)
        CScriptCallArenaAllocator(engine, size - kArenaHeaderSize, header, program->m_s0);

    bool success = false;
    zop::CHostCallContext* call = CreateCallMachine(program, engine, arena);
    if (call != nullptr) {
        if (hook != nullptr) {
            hook->OnCallBegin(engine, arena, call);
        }
        bool pushed = true;
        uint16_t argumentCount = 0;
        for (const char* letter = signature->m_signature; letter < separator; ++letter) {
            ++argumentCount;
            switch (*letter) {
            case 'i':
                pushed = call->PushInteger(va_arg(arguments, int)) && pushed;
                break;
            case 'b':
                pushed = call->PushBoolean(va_arg(arguments, int) != 0) && pushed;
                break;
            case 'd':
                pushed = call->PushDecimal(static_cast<float>(va_arg(arguments, double))) && pushed;
                break;
            case 'A': {
                const auto* reference = va_arg(arguments, const S_SCRIPT_ARRAY_REF*);
                S_SCRIPT_ARRAY* array =
                    reference != nullptr ? MakeScriptArray(header, *reference, true) : nullptr;
                // An argument that cannot be placed fails the call before the script runs.
                pushed = array != nullptr &&
                         call->PushInteger(static_cast<int32_t>(GetScriptArrayOffset(header, array))) &&
                         pushed;
                break;
            }
            default:
                break;
            }
        }
        const bool ran = pushed && RunScriptFunction(program, userData, engine, call, arena, hook, signature,
                                                     argumentCount);
        if (ran || pushed) {
            const uint16_t n = call->GetResultCount();
            zop::S_VALUE slots[kScriptResultSlots] = {};
            // More results than slots fail the call instead of overflowing them.
            const bool fetched = n <= kScriptResultSlots && call->FetchResults(slots);
            uint32_t read = 0;
            for (const char* letter = separator + 1; *letter != '\0'; ++letter) {
                if (*letter != 'b' && *letter != 'd' && *letter != 'i') {
                    continue;
                }
                void* out = va_arg(arguments, void*);
                if (fetched && read < n) {
                    if (*letter == 'b') {
                        uint8_t value = 0;
                        if (slots[read].ReadBoolean(&value)) {
                            *static_cast<bool*>(out) = value != 0;
                        }
                    } else if (*letter == 'd') {
                        slots[read].ReadDecimal(static_cast<float*>(out));
                    } else {
                        slots[read].ReadInteger(static_cast<int32_t*>(out));
                    }
                }
                ++read;
            }
            success = ran && fetched && read == n && !call->HasStatus();
        }
        if (hook != nullptr) {
            hook->OnCallEnd(engine, arena, call);
        }
        // The machine's memory lives in the arena; its teardown only runs destructors.
        call->Destroy();
    }
    arena->~CScriptCallArenaAllocator();
    if (scratch != nullptr) {
        scratch->Free(block);
    }
    return success;
}

bool InvokeScriptFunction(CScriptProgram* program, void* userData, CEngine* engine,
                          const S_HOST_FUNCTION_SIGNATURE* signature, ...) {
    va_list arguments;
    va_start(arguments, signature);
    // The engine holds no debug hook here; a debugger attaches through InvokeScriptFunctionV.
    const bool result = InvokeScriptFunctionV(program, userData, engine, nullptr, signature, arguments);
    va_end(arguments);
    return result;
}

bool CScriptProgram::UpdateBehavior(void* userData, CEngine* engine, CObject* behavior, float value,
                                    const S_SCRIPT_ARRAY_REF* extra) {
    if (behavior == nullptr) {
        return false;
    }
    CObject* element = behavior;
    const S_SCRIPT_ARRAY_REF self{&element, MakeScriptArrayType(SCRIPT_ARRAY_RECORD8, 1)};
    if (extra == nullptr) {
        static const S_HOST_FUNCTION_SIGNATURE kAd =
            MakeHostFunctionSignature("zop::from_wexohost::UpdateBehaviorAd", "Ad_");
        return InvokeScriptFunction(this, userData, engine, &kAd, &self, static_cast<double>(value));
    }
    static const S_HOST_FUNCTION_SIGNATURE kAAd =
        MakeHostFunctionSignature("zop::from_wexohost::UpdateBehaviorAAd", "AAd_");
    return InvokeScriptFunction(this, userData, engine, &kAAd, &self, extra, static_cast<double>(value));
}

int32_t CallScriptUpdateTimelineList(CObject* const* codeSlot, void* userData, CEngine* engine, int32_t frame,
                                     void* records, uint32_t recordCount, bool flag, float* out,
                                     float value) {
    CObject* code = codeSlot != nullptr ? *codeSlot : nullptr;
    auto* program = code != nullptr ? static_cast<CScriptProgram*>(code->m_instance) : nullptr;
    if (frame < 0 || program == nullptr) {
        return frame;
    }
    static const S_HOST_FUNCTION_SIGNATURE kSignature =
        MakeHostFunctionSignature("zop::from_wexohost::UpdateTimelineList", "iAbd_id");
    const S_SCRIPT_ARRAY_REF array{records, MakeScriptArrayType(SCRIPT_ARRAY_RECORD8, recordCount)};
    int32_t newFrame = frame;
    float result = 0.0f;
    if (!InvokeScriptFunction(program, userData, engine, &kSignature, static_cast<int>(frame), &array,
                              static_cast<int>(flag), static_cast<double>(value), &newFrame, &result)) {
        return frame;
    }
    if (out != nullptr) {
        *out = result;
    }
    return newFrame;
}

} // namespace wexo
