// The shared table of the fifteen built-in host functions and the built-in functions themselves.
#pragma once

#include "engine/script/vm/cell.h"

namespace qhgl {
class IMemoryAllocator;
}

namespace zop {

inline constexpr uint32_t kBuiltinCount = 15;

struct S_BUILTIN_FUNCTIONS {
    qhgl::IMemoryAllocator* m_allocator;
    HostFunction m_slots[kBuiltinCount];
};

class CBuiltinTable {
public:
    static CBuiltinTable* Create(qhgl::IMemoryAllocator* allocator);
    static CBuiltinTable* CreateOnDefault();
    static void Destroy(CBuiltinTable* holder);
    // Makes a new table with the holder's allocator; the previous one is not released.
    static bool Recreate(CBuiltinTable* holder);

    static S_BUILTIN_FUNCTIONS* CreateTable(qhgl::IMemoryAllocator* allocator);
    static void DestroyTable(S_BUILTIN_FUNCTIONS* table);
    static void Fill(S_BUILTIN_FUNCTIONS* table);

    bool Set(uint32_t slot, HostFunction function);
    bool Get(uint32_t slot, HostFunction* out) const;
    S_BUILTIN_FUNCTIONS* GetTable() const { return m_table; }

private:
    qhgl::IMemoryAllocator* m_allocator;
    S_BUILTIN_FUNCTIONS* m_table;
};

uint16_t BuiltinDiscard(CHostCallContext* context);
uint16_t BuiltinSuspend(CHostCallContext* context);
uint16_t BuiltinAssert(CHostCallContext* context);

} // namespace zop
