// Framework objects and parameters named by host-call arguments: entries of the call arena's object
// arrays, and an object's parameter found by name hash, shared by every host function on objects.
#pragma once

#include "engine/framework/object.h"
#include "engine/framework/property.h"
#include "engine/script/host/script_call_arena.h"
#include "engine/script/vm/cell.h"

#include <cstdint>

namespace wexo {
class CHostCallArguments;
}

namespace wexo::base::internal {

// An object array (kind 1) of the call arena with its data; null when the offset names none.
S_SCRIPT_ARRAY* ResolveObjectArray(zop::CHostCallContext* context, int32_t offset);
uint32_t GetArrayCount(const S_SCRIPT_ARRAY* array);
CObject* GetArrayEntry(const S_SCRIPT_ARRAY* array, uint32_t index);
void SetArrayEntry(S_SCRIPT_ARRAY* array, uint32_t index, CObject* object);
// Element `element` of the object array at `offset`; null when either lies outside the arena's arrays.
CObject* ResolveObject(zop::CHostCallContext* context, int32_t offset, int32_t element);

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
// False for hash 0, an object without contents or parameter index, an unknown hash or an empty parameter.
bool FindParameter(CObject* object, uint32_t hash, S_PARAMETER* out);
// The element kinds scripts read and write as numbers: the integers up to 32 bits and both decimals.
bool IsNumericParameterKind(uint32_t kind);
// Truncation toward zero that stays defined outside the 64-bit range: limited to it, NaN gives 0.
int64_t TruncateToInt64(double value);
// An integer into element i: integer kinds cut to their width, decimal kinds converted.
void StoreIntegerElement(const S_PARAMETER& p, uint32_t i, int64_t value);

// Arguments 0, 1 and 2 as (object array, element, parameter hash); *object (when asked) receives the
// object even when it has no such parameter.
bool ResolveParameter(zop::CHostCallContext* context, const CHostCallArguments& a, S_PARAMETER* out,
                      CObject** object = nullptr);

} // namespace wexo::base::internal
