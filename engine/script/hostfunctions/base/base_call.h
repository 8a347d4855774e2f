// Shared pieces of the object host functions: the argument buffer, the call record's engine and worker,
// object arrays of the call arena, parameter lookup and the wait that helps the caller's worker.
#pragma once

#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/property.h"
#include "engine/script/host/script_call_arena.h"
#include "engine/script/vm/cell.h"

#include <cstdint>

namespace wexo::base::internal {

// The arguments of one call in a buffer of exactly argc slots: on the stack up to 1024 slots, else from
// the context's allocator. A call whose buffer cannot be had fails without fetching.
class CArguments {
public:
    explicit CArguments(zop::CHostCallContext* context);
    ~CArguments();
    CArguments(const CArguments&) = delete;
    CArguments& operator=(const CArguments&) = delete;

    bool Ok() const { return m_fetched; }
    uint32_t Count() const { return m_count; }
    const zop::S_VALUE& operator[](uint32_t i) const { return m_slots[i]; }
    bool Integer(uint32_t i, int32_t* out) const { return i < m_count && m_slots[i].ReadInteger(out); }
    bool Decimal(uint32_t i, float* out) const { return i < m_count && m_slots[i].ReadDecimal(out); }
    bool Boolean(uint32_t i, bool* out) const { return i < m_count && m_slots[i].ReadBoolean(out); }

private:
    static constexpr uint32_t kStackSlots = 1024;
    zop::CHostCallContext* m_context;
    uint32_t m_count;
    zop::S_VALUE* m_slots = nullptr;
    zop::S_VALUE* m_heap = nullptr;
    bool m_fetched = false;
    alignas(16) zop::S_VALUE m_stack[kStackSlots];
};

S_SCRIPT_CALL_ARENA* Arena(zop::CHostCallContext* context);
CEngine* Engine(zop::CHostCallContext* context);
// The caller's worker context (the call record's user data), or null.
CWorkerContext* Worker(zop::CHostCallContext* context);

// A descriptor the arena made (one on its array list); null for any other offset, including offsets that
// point into array storage rather than at a descriptor.
S_SCRIPT_ARRAY* ResolveListedArray(zop::CHostCallContext* context, int32_t offset);
// An object array (kind 1) of the call arena with its data; null when the offset names none.
S_SCRIPT_ARRAY* ResolveObjectArray(zop::CHostCallContext* context, int32_t offset);
uint32_t GetArrayCount(const S_SCRIPT_ARRAY* array);
CObject* GetArrayEntry(const S_SCRIPT_ARRAY* array, uint32_t index);
void SetArrayEntry(S_SCRIPT_ARRAY* array, uint32_t index, CObject* object);
// Element `element` of the object array at `offset`; null when either lies outside the arena's arrays.
CObject* ResolveObject(zop::CHostCallContext* context, int32_t offset, int32_t element);
// An object exists for scripts when it has contents (a parameter block).
inline bool Exists(const CObject* object) {
    return object != nullptr && object->m_instance != nullptr;
}

// A new object array of n entries in the arena (cleared when asked); null when n does not fit 24 bits or
// the arena is full.
S_SCRIPT_ARRAY* NewObjectArray(zop::CHostCallContext* context, uint32_t n, bool zero);
// The offset a script holds for an array.
int32_t OffsetOf(zop::CHostCallContext* context, const S_SCRIPT_ARRAY* array);

// The object named by `nameHash` (the lookup's reference already released), or null.
CObject* FindObject(CEngine* engine, CWorkerContext* worker, uint32_t nameHash);

// One wait step: run ready tasks of the worker, or yield the thread without one.
void HelpOrYieldOnce(CWorkerContext* worker);

// A parameter of an object found by name hash: its descriptor, element kind and element count.
struct S_PARAMETER {
    CObject* m_object = nullptr;
    const S_PROPERTY_DESCRIPTOR* m_descriptor = nullptr;
    uint32_t m_kind = 0;
    int32_t m_count = 0;

    bool ValidIndex(const zop::S_VALUE& value, uint32_t* index) const;
    bool ValidIndex(int32_t i) const { return i >= 0 && i < m_count; }
    uint8_t* At(uint32_t i) const;
};
bool FindParameter(CObject* object, uint32_t hash, S_PARAMETER* out);
// Arguments 0, 1 and 2 as (object array, element, parameter hash).
bool ResolveParameter(zop::CHostCallContext* context, const CArguments& a, S_PARAMETER* out);

} // namespace wexo::base::internal
