// The shared table of the fifteen built-in host functions and the built-in functions themselves.
#include "engine/script/vm/builtin_table.h"

#include "engine/script/vm/host_call_context.h"
#include "engine/script/vm/script_memory.h"
#include "engine/script/vm/virtual_machine.h"

namespace zop {

S_BUILTIN_FUNCTIONS* CBuiltinTable::CreateTable(qhgl::IMemoryAllocator* allocator) {
    auto* table = static_cast<S_BUILTIN_FUNCTIONS*>(zop::Allocate(allocator, sizeof(S_BUILTIN_FUNCTIONS)));
    if (table == nullptr) {
        return nullptr;
    }
    table->m_allocator = allocator;
    for (auto& slot : table->m_slots) {
        slot = nullptr;
    }
    Fill(table);
    return table;
}

void CBuiltinTable::Fill(S_BUILTIN_FUNCTIONS* table) {
    // Slot 0 stays empty: calling it fails.
    table->m_slots[1] = &BuiltinSuspend;
    for (uint32_t slot = 2; slot <= 13; ++slot) {
        table->m_slots[slot] = &BuiltinDiscard;
    }
    table->m_slots[8] = &BuiltinAssert;
    table->m_slots[14] = &BuiltinAssert;
}

void CBuiltinTable::DestroyTable(S_BUILTIN_FUNCTIONS* table) {
    if (table != nullptr) {
        zop::Free(table->m_allocator, table);
    }
}

CBuiltinTable* CBuiltinTable::Create(qhgl::IMemoryAllocator* allocator) {
    auto* holder = static_cast<CBuiltinTable*>(zop::Allocate(allocator, sizeof(CBuiltinTable)));
    if (holder == nullptr) {
        return nullptr;
    }
    holder->m_allocator = allocator;
    holder->m_table = CreateTable(allocator);
    if (holder->m_table == nullptr) {
        zop::Free(allocator, holder);
        return nullptr;
    }
    return holder;
}

CBuiltinTable* CBuiltinTable::CreateOnDefault() {
    qhgl::IMemoryAllocator* allocator = GetDefaultAllocator();
    return allocator != nullptr ? Create(allocator) : nullptr;
}

bool CBuiltinTable::Recreate(CBuiltinTable* holder) {
    if (holder == nullptr) {
        return false;
    }
    S_BUILTIN_FUNCTIONS* table = CreateTable(holder->m_allocator);
    if (table == nullptr) {
        return false;
    }
    holder->m_table = table;
    return true;
}

void CBuiltinTable::Destroy(CBuiltinTable* holder) {
    if (holder == nullptr) {
        return;
    }
    DestroyTable(holder->m_table);
    zop::Free(holder->m_allocator, holder);
}

bool CBuiltinTable::Set(uint32_t slot, HostFunction function) {
    if (slot >= kBuiltinCount || m_table == nullptr) {
        return false;
    }
    m_table->m_slots[slot] = function;
    return true;
}

bool CBuiltinTable::Get(uint32_t slot, HostFunction* out) const {
    if (slot >= kBuiltinCount || m_table == nullptr) {
        return false;
    }
    *out = m_table->m_slots[slot];
    return true;
}

uint16_t BuiltinDiscard(CHostCallContext* context) {
    context->DiscardArguments();
    return 0;
}

uint16_t BuiltinSuspend(CHostCallContext* context) {
    context->DiscardArguments();
    if (context->GetMachine() == nullptr) {
        return kHostCallFailed;
    }
    context->GetMachine()->Suspend(1);
    return 0;
}

uint16_t BuiltinAssert(CHostCallContext* context) {
    uint16_t count = context->GetArgumentCount();
    if (count >= 2) {
        context->DiscardArguments();
        return kHostCallFailed;
    }
    if (count == 0) {
        return kHostCallFailed;
    }
    S_VALUE value{};
    if (!context->FetchArguments(&value) || !value.IsBoolean()) {
        return kHostCallFailed;
    }
    if (value.m_boolean == 0 && context->GetMachine() != nullptr) {
        context->GetMachine()->Suspend(2);
    }
    return 0;
}

} // namespace zop
