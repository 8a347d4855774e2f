// The parameter of a framework object that a script names by (object array offset, element, name
// hash), as the maths functions that view parameter memory need it.
#pragma once

#include "engine/framework/property.h"

#include <cstdint>

namespace wexo {
class CObject;
struct S_SCRIPT_CALL_ARENA;
} // namespace wexo

namespace wexo::math {

struct S_OBJECT_PARAMETER {
    CObject* m_object = nullptr;
    const S_PROPERTY_DESCRIPTOR* m_descriptor = nullptr;
    uint32_t m_kind = 0;
    uint32_t m_count = 0;
    // First byte of element 0: in the object itself or in its parameter block, by the descriptor.
    uint8_t* m_data = nullptr;
};

// False when the offset names no object array of the arena, the element lies outside it, or the object
// has no parameter of that name hash.
bool FindObjectParameter(S_SCRIPT_CALL_ARENA* arena, int32_t arrayOffset, int32_t element, uint32_t nameHash,
                         S_OBJECT_PARAMETER* out);

} // namespace wexo::math
