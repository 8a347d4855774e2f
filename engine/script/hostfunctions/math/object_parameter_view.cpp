// Lookup of an object's parameter for the maths functions that view parameter memory.
#include "engine/script/hostfunctions/math/object_parameter_view.h"

#include "engine/core/sorted_key_table.h"
#include "engine/framework/object.h"
#include "engine/script/host/script_call_arena.h"

#include <cstring>

namespace wexo::math {

bool FindObjectParameter(S_SCRIPT_CALL_ARENA* arena, int32_t arrayOffset, int32_t element, uint32_t nameHash,
                         S_OBJECT_PARAMETER* out) {
    const S_SCRIPT_ARRAY* array = ResolveScriptArray(arena, arrayOffset);
    if (array == nullptr || array->m_data == nullptr ||
        ((array->m_typeCode >> 24) & 0x7F) != SCRIPT_ARRAY_RECORD8 || element < 0 ||
        static_cast<uint32_t>(element) >= (array->m_typeCode & kScriptArrayCountMask)) {
        return false;
    }
    CObject* object = nullptr;
    std::memcpy(&object, static_cast<const uint8_t*>(array->m_data) + 8ull * static_cast<uint32_t>(element),
                sizeof(object));
    if (object == nullptr || nameHash == 0 || object->m_parameterIndex == nullptr) {
        return false;
    }
    const S_PARAMETER_INDEX* index = object->m_parameterIndex;
    auto* found = qhgl::FindInSortedKeyTable(const_cast<const S_PROPERTY_DESCRIPTOR**>(index->descriptors),
                                             index->hashes, index->count, nameHash);
    if (found == nullptr || *found == nullptr) {
        return false;
    }
    const S_PROPERTY_DESCRIPTOR* descriptor = *found;
    uint8_t* base = (descriptor->typeCode & kPropertyInObjectBit) != 0
                        ? reinterpret_cast<uint8_t*>(object)
                        : static_cast<uint8_t*>(object->m_instance);
    if (base == nullptr) {
        return false;
    }
    out->m_object = object;
    out->m_descriptor = descriptor;
    out->m_kind = GetPropertyKind(descriptor->typeCode);
    out->m_count = GetPropertyCount(descriptor->typeCode);
    out->m_data = base + descriptor->offsetOrType;
    return true;
}

} // namespace wexo::math
