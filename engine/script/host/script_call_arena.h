// The per-call scratch arena of calls from the engine into scripts: its header (the machine's call
// record), its bump allocator, array descriptors that cross into scripts as offsets, and the cursor
// through which host functions turn (offset, start) argument pairs into element pointers.
#pragma once

#include "engine/core/allocator.h"
#include "engine/script/vm/cell.h"

#include <cstdint>

namespace zop {
class CHostCallContext;
class CVariableStore;
} // namespace zop

namespace wexo {

class CEngine;
class CScriptCallArenaAllocator;
struct S_ARRAY_CURSOR;

// Element kinds of arena arrays (the arena's own numbering).
enum E_SCRIPT_ARRAY_KIND : uint32_t {
    SCRIPT_ARRAY_RECORD8 = 1, // object pointers and 8-byte records
    SCRIPT_ARRAY_ELEMENT8 = 2,
    SCRIPT_ARRAY_VECTOR = 3, // 16-byte vectors; a matrix is four of them
    SCRIPT_ARRAY_DECIMAL = 4,
    SCRIPT_ARRAY_EMPTY = 5,
};

inline constexpr uint32_t kScriptArrayCountMask = 0x00FFFFFFu;
inline constexpr uint32_t MakeScriptArrayType(uint32_t kind, uint32_t count) {
    return ((kind & 0x7Fu) << 24) | (count & kScriptArrayCountMask);
}

struct S_SCRIPT_ARRAY {
    void* m_data;
    uint32_t m_typeCode;
    S_SCRIPT_ARRAY* m_next;
};

struct S_SCRIPT_ARRAY_REF {
    void* m_data;
    uint32_t m_typeCode;
};

struct S_SCRIPT_CALL_ARENA {
    uint8_t* m_base;
    uint64_t m_used;
    uint64_t m_capacity;
    S_SCRIPT_ARRAY* m_arrays;
    const char* m_message;
    CEngine* m_engine;
    void* m_userData;
    CScriptCallArenaAllocator* m_allocator;
    zop::CHostCallContext* m_cursorContext;
    S_ARRAY_CURSOR* m_cursor;
    zop::S_VALUE* m_slots;
    uint8_t m_slotCapacity;
};

// Bump allocation in the arena; nothing is freed before the whole block goes.
class CScriptCallArenaAllocator final : public qhgl::IMemoryAllocator {
public:
    // Builds the allocator right after the header; the allocatable area follows the allocator and takes
    // the rest of `size` bytes (counted from the allocator's own first byte).
    CScriptCallArenaAllocator(CEngine* engine, uint64_t size, S_SCRIPT_CALL_ARENA* header,
                              uint8_t slotCapacity);
    ~CScriptCallArenaAllocator() override;

    qhgl::u64 GetLargestFreeBlock() override { return m_header->m_capacity - m_header->m_used; }
    qhgl::u64 GetUsedSize(qhgl::u32) override { return m_header->m_used; }
    qhgl::u64 GetUsableSize() override { return m_header->m_used; }
    void* GetBase() override { return m_header->m_base; }
    void* Allocate(qhgl::u64 size, const qhgl::AllocationTag* tag) override;
    void* AllocateAligned(qhgl::u64 size, qhgl::u64 alignment, const qhgl::AllocationTag* tag) override;
    void* Reallocate(void*, qhgl::u64, const qhgl::AllocationTag*) override { return nullptr; }
    void* ReallocateAligned(void*, qhgl::u64, qhgl::u64, const qhgl::AllocationTag*) override {
        return nullptr;
    }
    void Free(void*) override {}
    qhgl::u64 GetBlockSize(const void*) override { return 0; }
    bool IsThreadSafe() override { return false; }

    // The call's variable store, released by the destructor.
    void SetStore(zop::CVariableStore* store) { m_store = store; }
    zop::CVariableStore* GetStore() const { return m_store; }
    S_SCRIPT_CALL_ARENA* GetHeader() const { return m_header; }

private:
    S_SCRIPT_CALL_ARENA* m_header;
    zop::CVariableStore* m_store = nullptr;
};

// Byte size and alignment of an array of a type code; false for a kind without an entry.
bool GetScriptArraySize(uint32_t typeCode, uint64_t* size, uint64_t* alignment);
S_SCRIPT_ARRAY* MakeScriptArray(S_SCRIPT_CALL_ARENA* arena, const S_SCRIPT_ARRAY_REF& reference, bool zero);
uint32_t NewScriptArray(S_SCRIPT_CALL_ARENA* arena, const S_SCRIPT_ARRAY_REF& reference);
// The array offset a script holds for a descriptor.
uint32_t GetScriptArrayOffset(const S_SCRIPT_CALL_ARENA* arena, const S_SCRIPT_ARRAY* array);
// The descriptor an offset names, or null when it does not name a whole descriptor inside the used area.
S_SCRIPT_ARRAY* ResolveScriptArray(const S_SCRIPT_CALL_ARENA* arena, int32_t offset);
// Element count of an array in units of `elementSize` bytes.
uint64_t GetScriptArrayCapacity(const S_SCRIPT_ARRAY* array, uint64_t elementSize);

struct S_ARRAY_CURSOR {
    static constexpr int kMaxArrays = 16;

    zop::S_VALUE* m_slots;
    int32_t m_nextSlot;
    int32_t m_nextOrdinal;
    int32_t m_elementCount;
    int32_t m_countArgumentOffset;
    int32_t m_one;
    int32_t m_counts[kMaxArrays];

    void Begin(zop::S_VALUE* slots);
    // Resolves the next (offset, start) pair for an element class; null when the offset names no
    // array, the class has no element size, or the elements the call will touch lie outside the array.
    void* Next(S_SCRIPT_CALL_ARENA* arena, uint32_t elementClass);
    // Resolves one pair per letter of the pattern (V: 16-byte elements, F: 4-byte elements) into out;
    // false when any of them fails.
    bool Read(void** out, S_SCRIPT_CALL_ARENA* arena, const char* pattern);
};

// Result arrays of the cursor's element count; the offset is pushed as an integer result.
bool PushNewDecimalArray(float** out, S_SCRIPT_CALL_ARENA* arena);
bool PushNewVectorArray(float** out, S_SCRIPT_CALL_ARENA* arena);
bool PushNewMatrixArray(float** out, S_SCRIPT_CALL_ARENA* arena);
bool PushNewArray(float** out, S_SCRIPT_CALL_ARENA* arena, uint32_t elementClass);

} // namespace wexo
