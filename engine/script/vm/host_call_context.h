// The argument of every host function and the engine's owning handle on a machine.
#pragma once

#include "engine/script/vm/cell.h"
#include "engine/script/vm/virtual_machine.h"

#include <utility>

namespace qhgl {
class IMemoryAllocator;
}

namespace zop {

class CModule;
class CVariableStore;
struct S_DEBUG_INFO_HOLDER;

// What a context needs to make its machine; the allocator is the context's own.
struct S_MACHINE_REQUEST {
    const S_MACHINE_DESC* m_machine = nullptr;
};

struct S_HOST_CALL_CONTEXT_DESC {
    qhgl::IMemoryAllocator* m_allocator = nullptr;
    S_MACHINE_DESC m_machine;
};

// A module and a store to give a context's machine.
struct S_PROGRAM_BINDING {
    CModule* m_module = nullptr;
    CVariableStore* m_store = nullptr;
};

class CHostCallContext {
public:
    CHostCallContext(qhgl::IMemoryAllocator* allocator, CVirtualMachine* machine, bool owns)
        : m_allocator(allocator), m_machine(machine), m_owns(owns ? 1 : 0) {}
    ~CHostCallContext() = default;
    CHostCallContext(const CHostCallContext&) = delete;
    CHostCallContext& operator=(const CHostCallContext&) = delete;

    // Owning contexts.
    static CHostCallContext* Create(const S_HOST_CALL_CONTEXT_DESC& desc);
    // Builds the descriptor from the default allocator and the script environment's owner value.
    static CHostCallContext* Create(const S_MACHINE_DESC& capacities);
    void Destroy();
    bool CreateMachine(const S_MACHINE_REQUEST& request);
    void ReplaceMachine(CVirtualMachine* machine, bool owns);
    void ReleaseMachine();
    bool SetProgram(const S_PROGRAM_BINDING& program);
    void AttachDebugInfo(const S_DEBUG_INFO_HOLDER* holder);
    void ClearHalted();
    void SetUserFlag(uint32_t value);

    // Host bodies.
    qhgl::IMemoryAllocator* GetAllocator() const { return m_allocator; }
    CVirtualMachine* GetMachine() const { return m_machine; }
    CVirtualMachine* const* GetMachineAddress() const { return &m_machine; }
    bool OwnsMachine() const { return m_owns != 0; }
    void* GetCallRecord() const { return m_machine != nullptr ? m_machine->GetCallRecord() : nullptr; }
    uint16_t GetArgumentCount() const { return m_machine != nullptr ? m_machine->GetHostArgumentCount() : 0; }
    bool FetchArguments(S_VALUE* slots) {
        return m_machine != nullptr && m_machine->FetchHostArguments(slots);
    }
    bool DiscardArguments() { return m_machine != nullptr && m_machine->DiscardHostArguments(); }
    bool PushInteger(int32_t value) { return m_machine != nullptr && m_machine->PushInteger(value); }
    bool PushDecimal(float value) { return m_machine != nullptr && m_machine->PushDecimal(value); }
    bool PushBoolean(bool value) { return m_machine != nullptr && m_machine->PushBoolean(value); }
    // Suspends the machine with status 3: an error raised by a host function.
    void RaiseError() {
        if (m_machine != nullptr) {
            m_machine->Suspend(3);
        }
    }
    S_STRING_VIEW GetSourceFileName() {
        return m_machine != nullptr ? m_machine->GetSourceFileName() : S_STRING_VIEW{};
    }
    uint16_t GetSourceLine() { return m_machine != nullptr ? m_machine->GetSourceLine() : 0; }

    // The engine's calls.
    void SetCallRecord(void* record) {
        if (m_machine != nullptr) {
            m_machine->SetCallRecord(record);
        }
    }
    bool BeginCall(const S_CALL_TARGET& target, uint16_t count) {
        return m_machine != nullptr && m_machine->BeginCall(target, count);
    }
    bool Call(const S_CALL_TARGET& target, uint16_t count) {
        return m_machine != nullptr && m_machine->Call(target, count);
    }
    bool Call(const char* name, uint16_t count) {
        return m_machine != nullptr && m_machine->CallByName(name, count);
    }
    bool Call(const char* name, uint32_t hash, uint16_t count) {
        return m_machine != nullptr && m_machine->CallByName(name, hash, count);
    }
    bool Run() { return m_machine != nullptr && m_machine->Run(); }
    uint16_t GetResultCount() const { return m_machine != nullptr ? m_machine->GetPushedValueCount() : 0; }
    bool FetchResults(S_VALUE* slots) { return m_machine != nullptr && m_machine->FetchPushedValues(slots); }
    bool DiscardResults() { return m_machine != nullptr && m_machine->DiscardPushedValues(); }
    bool IsAtEnd() const { return m_machine != nullptr && m_machine->IsFinished(); }
    bool IsHalted() const { return m_machine != nullptr && m_machine->IsHalted(); }
    bool HasStatus() const { return m_machine != nullptr && m_machine->HasStatus(); }
    void GetStatus(uint32_t* out) const {
        if (m_machine != nullptr) {
            *out = m_machine->GetStatus();
        }
    }
    bool BindHostFunction(const S_HOST_FUNCTION_BINDING& binding) {
        return m_machine != nullptr && m_machine->BindHostFunction(binding);
    }
    bool BindHostFunction(HostFunction function, const char* name, uint32_t hash);
    bool BindHostFunction(HostFunction function, const char* name);
    bool Reset() { return m_machine != nullptr && m_machine->Reset(); }
    const char* GetName() const { return m_machine != nullptr ? m_machine->GetName() : ""; }
    void SetName(const char* text) {
        if (m_machine != nullptr) {
            m_machine->SetName(text);
        }
    }

    // Forwarders of the machine's host-side variable access, in all its lookup forms.
#define ZOP_FORWARD(Name)                                                                                    \
    template <class... A> bool Name(A&&... arguments) {                                                      \
        return m_machine != nullptr && m_machine->Name(std::forward<A>(arguments)...);                       \
    }
    ZOP_FORWARD(GetValue)
    ZOP_FORWARD(GetInteger)
    ZOP_FORWARD(GetDecimal)
    ZOP_FORWARD(GetBoolean)
    ZOP_FORWARD(GetString)
    ZOP_FORWARD(GetStringText)
    ZOP_FORWARD(GetIntegerElement)
    ZOP_FORWARD(GetDecimalElement)
    ZOP_FORWARD(GetBooleanElement)
    ZOP_FORWARD(GetIntegerArray)
    ZOP_FORWARD(GetDecimalArray)
    ZOP_FORWARD(GetBooleanArray)
    ZOP_FORWARD(GetArrayLength)
    ZOP_FORWARD(SetInteger)
    ZOP_FORWARD(SetDecimal)
    ZOP_FORWARD(SetBoolean)
    ZOP_FORWARD(SetIntegerElement)
    ZOP_FORWARD(SetDecimalElement)
    ZOP_FORWARD(SetBooleanElement)
    ZOP_FORWARD(SetIntegerArray)
    ZOP_FORWARD(SetDecimalArray)
    ZOP_FORWARD(SetBooleanArray)
    ZOP_FORWARD(IsHostFunction)
    ZOP_FORWARD(HasValue)
#undef ZOP_FORWARD

private:
    qhgl::IMemoryAllocator* m_allocator;
    CVirtualMachine* m_machine;
    uint8_t m_owns;
};

} // namespace zop
