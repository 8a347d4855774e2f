// Owning host-call contexts: machine creation and replacement, program attachment and binding.
#include "engine/script/vm/host_call_context.h"

#include "engine/script/vm/debug_info.h"
#include "engine/script/vm/name_hash.h"
#include "engine/script/vm/script_memory.h"

#include <new>

namespace zop {

CHostCallContext* CHostCallContext::Create(const S_HOST_CALL_CONTEXT_DESC& desc) {
    void* block = zop::Allocate(desc.m_allocator, sizeof(CHostCallContext));
    if (block == nullptr) {
        return nullptr;
    }
    auto* context = new (block) CHostCallContext(desc.m_allocator, nullptr, false);
    S_MACHINE_REQUEST request{&desc.m_machine};
    if (!context->CreateMachine(request)) {
        context->Destroy();
        return nullptr;
    }
    return context;
}

CHostCallContext* CHostCallContext::Create(const S_MACHINE_DESC& capacities) {
    S_SCRIPT_ENVIRONMENT* environment = GetScriptEnvironment();
    S_HOST_CALL_CONTEXT_DESC desc;
    desc.m_allocator = GetDefaultAllocator();
    desc.m_machine = capacities;
    desc.m_machine.m_ownerValue = environment != nullptr ? environment->m_ownerValue : 0;
    return Create(desc);
}

void CHostCallContext::Destroy() {
    ReleaseMachine();
    qhgl::IMemoryAllocator* allocator = m_allocator;
    this->~CHostCallContext();
    Free(allocator, this);
}

bool CHostCallContext::CreateMachine(const S_MACHINE_REQUEST& request) {
    if (request.m_machine == nullptr) {
        return false;
    }
    S_MACHINE_DESC desc = *request.m_machine;
    desc.m_allocator = m_allocator;
    CVirtualMachine* machine = CVirtualMachine::Create(desc);
    ReleaseMachine();
    if (machine == nullptr) {
        return false;
    }
    m_machine = machine;
    m_owns = 1;
    return true;
}

void CHostCallContext::ReplaceMachine(CVirtualMachine* machine, bool owns) {
    ReleaseMachine();
    m_machine = machine;
    m_owns = owns ? 1 : 0;
}

void CHostCallContext::ReleaseMachine() {
    if (m_owns && m_machine != nullptr) {
        CVirtualMachine::Destroy(m_machine);
    }
    m_machine = nullptr;
    m_owns = 0;
}

bool CHostCallContext::SetProgram(const S_PROGRAM_BINDING& program) {
    if (program.m_module == nullptr || program.m_store == nullptr || m_machine == nullptr) {
        return false;
    }
    return m_machine->Attach(program.m_module, program.m_store);
}

void CHostCallContext::AttachDebugInfo(const S_DEBUG_INFO_HOLDER* holder) {
    if (m_machine != nullptr) {
        m_machine->SetDebugInfo(holder != nullptr ? holder->Get() : nullptr);
    }
}

void CHostCallContext::ClearHalted() {
    if (m_machine != nullptr) {
        m_machine->ClearHalted();
    }
}

void CHostCallContext::SetUserFlag(uint32_t value) {
    if (m_machine != nullptr) {
        m_machine->SetUserFlag((value & 1) != 0);
    }
}

bool CHostCallContext::BindHostFunction(HostFunction function, const char* name, uint32_t hash) {
    S_HOST_FUNCTION_BINDING binding{function, S_HOST_FUNCTION_BINDING::BY_NAME_AND_HASH, name, hash, 0xFFFF};
    return BindHostFunction(binding);
}

bool CHostCallContext::BindHostFunction(HostFunction function, const char* name) {
    S_HOST_FUNCTION_BINDING binding{function, S_HOST_FUNCTION_BINDING::BY_NAME, name, 0, 0xFFFF};
    return BindHostFunction(binding);
}

} // namespace zop
