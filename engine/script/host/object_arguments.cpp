// Framework objects and parameters named by host-call arguments.
#include "engine/script/host/object_arguments.h"

#include "engine/core/sorted_key_table.h"
#include "engine/script/host/host_call_arguments.h"
#include "engine/script/host/parameter_access.h"
#include "engine/script/vm/host_call_context.h"

#include <cmath>
#include <cstring>

namespace wexo::base::internal {

S_SCRIPT_ARRAY* ResolveObjectArray(zop::CHostCallContext* context, int32_t offset) {
    S_SCRIPT_ARRAY* array =
        ResolveScriptArray(static_cast<const S_SCRIPT_CALL_ARENA*>(context->GetCallRecord()), offset);
    if (array == nullptr || ((array->m_typeCode >> 24) & 0x7F) != SCRIPT_ARRAY_RECORD8) {
        return nullptr;
    }
    return array;
}

uint32_t GetArrayCount(const S_SCRIPT_ARRAY* array) {
    return array->m_typeCode & kScriptArrayCountMask;
}

CObject* GetArrayEntry(const S_SCRIPT_ARRAY* array, uint32_t index) {
    CObject* object = nullptr;
    std::memcpy(&object, static_cast<const uint8_t*>(array->m_data) + 8ull * index, sizeof(object));
    return object;
}

void SetArrayEntry(S_SCRIPT_ARRAY* array, uint32_t index, CObject* object) {
    std::memcpy(static_cast<uint8_t*>(array->m_data) + 8ull * index, &object, sizeof(object));
}

CObject* ResolveObject(zop::CHostCallContext* context, int32_t offset, int32_t element) {
    const S_SCRIPT_ARRAY* array = ResolveObjectArray(context, offset);
    if (array == nullptr || array->m_data == nullptr || element < 0 ||
        static_cast<uint32_t>(element) >= GetArrayCount(array)) {
        return nullptr;
    }
    return GetArrayEntry(array, static_cast<uint32_t>(element));
}

bool S_PARAMETER::ValidIndex(const zop::S_VALUE& value, uint32_t* index) const {
    int32_t i = 0;
    if (!value.ReadInteger(&i) || !ValidIndex(i)) {
        return false;
    }
    *index = static_cast<uint32_t>(i);
    return true;
}

uint8_t* S_PARAMETER::At(uint32_t i) const {
    return GetParameterElementAddress(m_object, m_descriptor, i);
}

bool FindParameter(CObject* object, uint32_t hash, S_PARAMETER* out) {
    if (hash == 0 || object == nullptr || object->m_instance == nullptr ||
        object->m_parameterIndex == nullptr) {
        return false;
    }
    const S_PARAMETER_INDEX* index = object->m_parameterIndex;
    auto* found = qhgl::FindInSortedKeyTable(const_cast<const S_PROPERTY_DESCRIPTOR**>(index->descriptors),
                                             index->hashes, index->count, hash);
    if (found == nullptr || *found == nullptr) {
        return false;
    }
    out->m_object = object;
    out->m_descriptor = *found;
    out->m_kind = GetPropertyKind((*found)->typeCode);
    out->m_count = static_cast<int32_t>(GetPropertyCount((*found)->typeCode));
    return out->m_count >= 1;
}

bool IsNumericParameterKind(uint32_t kind) {
    return kind <= E_PROPERTY_U32 || kind == E_PROPERTY_F32 || kind == E_PROPERTY_F64;
}

int64_t TruncateToInt64(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 9.2233720368547758e18) {
        return INT64_MAX;
    }
    if (value <= -9.2233720368547758e18) {
        return INT64_MIN;
    }
    return static_cast<int64_t>(value);
}

void StoreIntegerElement(const S_PARAMETER& p, uint32_t i, int64_t value) {
    uint8_t* at = p.At(i);
    switch (p.m_kind) {
    case E_PROPERTY_S8:
    case E_PROPERTY_U8: {
        const uint8_t v = static_cast<uint8_t>(value);
        std::memcpy(at, &v, 1);
        break;
    }
    case E_PROPERTY_S16:
    case E_PROPERTY_U16: {
        const uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(at, &v, 2);
        break;
    }
    case E_PROPERTY_S32:
    case E_PROPERTY_U32: {
        const uint32_t v = static_cast<uint32_t>(value);
        std::memcpy(at, &v, 4);
        break;
    }
    case E_PROPERTY_F32: {
        const float v = static_cast<float>(value);
        std::memcpy(at, &v, 4);
        break;
    }
    case E_PROPERTY_F64: {
        const double v = static_cast<double>(value);
        std::memcpy(at, &v, 8);
        break;
    }
    default:
        break;
    }
}

bool ResolveParameter(zop::CHostCallContext* context, const CHostCallArguments& a, S_PARAMETER* out,
                      CObject** object) {
    int32_t offset = 0, element = 0, hash = 0;
    if (!a.Read(0, &offset) || !a.Read(1, &element) || !a.Read(2, &hash)) {
        return false;
    }
    CObject* resolved = ResolveObject(context, offset, element);
    if (object != nullptr) {
        *object = resolved;
    }
    return FindParameter(resolved, static_cast<uint32_t>(hash), out);
}

} // namespace wexo::base::internal
