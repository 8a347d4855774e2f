// The host-function frame under the names the scene functions' contracts use, over the script machine's
// own types: the value slot, the call handle, the running call's data and the array records. The machine's
// types keep their names (every script subsystem uses them); these are thin views with no state of their
// own.
#pragma once

#include <cstdint>

#include "engine/script/host/script_call_arena.h"
#include "engine/script/vm/cell.h"
#include "engine/script/vm/host_call_context.h"

namespace wexo::impl_qhgl::script {

// The running script call's data a body reads (its argument arena with the engine and the user data).
using ScriptCallData = S_SCRIPT_CALL_ARENA;
// An array passed into a script: elements, and the count word (bits 0-23 count, 24-30 kind, 31 a flag).
using ScriptArrayRecord = S_SCRIPT_ARRAY_REF;

// One 16-byte value slot: a kind and its payload. The readers answer true and write the value when the
// slot holds that kind; otherwise they answer false and leave the output as it was.
struct ScriptValue : zop::S_VALUE {
    static bool GetInteger(const zop::S_VALUE& slot, std::int32_t* out) { return slot.ReadInteger(out); }
    static bool GetDecimal(const zop::S_VALUE& slot, float* out) { return slot.ReadDecimal(out); }
    static bool GetBoolean(const zop::S_VALUE& slot, bool* out) { return slot.ReadBoolean(out); }
    static bool GetString(const zop::S_VALUE& slot, const char** out) { return slot.ReadStringText(out); }
    // The slot's reference: the address of the script variable it names.
    static bool GetReference(const zop::S_VALUE& slot, std::uint32_t* out) {
        if (!slot.IsHandle()) {
            return false;
        }
        *out = slot.m_address;
        return true;
    }
};
static_assert(sizeof(ScriptValue) == 16);

// What a body receives: the call's allocator and the machine's call state.
class HostFunctionCall {
public:
    explicit HostFunctionCall(zop::CHostCallContext* context) : m_context(context) {}

    std::uint32_t GetArgumentCount() const { return m_context->GetArgumentCount(); }
    ScriptCallData* GetCallData() const { return static_cast<ScriptCallData*>(m_context->GetCallRecord()); }
    // Pops every value of the call into consecutive slots in argument order; false when the stack holds
    // fewer values than the count or a value cannot be converted.
    bool PopArguments(zop::S_VALUE* slots) { return m_context->FetchArguments(slots); }
    bool DropArguments() { return m_context->DiscardArguments(); }
    bool PushInteger(std::int32_t value) { return m_context->PushInteger(value); }
    bool PushDecimal(float value) { return m_context->PushDecimal(value); }
    bool PushBoolean(bool value) { return m_context->PushBoolean(value); }
    zop::CHostCallContext* GetContext() const { return m_context; }

private:
    zop::CHostCallContext* m_context;
};

// A reference to an array a script holds, for the writers that fill it.
using ScriptArrayRef = S_SCRIPT_ARRAY_REF;

} // namespace wexo::impl_qhgl::script
