// Host functions through which scripts read and write parameters of framework objects, element by
// element, naming the object by (object array offset, element) and the parameter by its name hash.
#pragma once

#include "engine/script/vm/cell.h"

#include <cstddef>
#include <cstdint>

namespace wexo {
struct S_HOST_FUNCTION_ENTRY;
}

namespace wexo::base {

namespace enum_ {
// Element kinds of parameters and the script value class of each (see the parameter table).
enum ParameterTypeId : int32_t {
    S8 = 0,
    U8,
    S16,
    U16,
    S32,
    U32,
    S64,
    U64,
    F32,
    F64,
    Vector4,
    Matrix44,
    Vector2,
    Vector3,
    None14,
    None15
};
enum ScriptParameterTypeId : int32_t { Unknown = 0, Unused = 1, Integer = 2, Decimal = 3 };
} // namespace enum_

uint16_t GetObjectParam(zop::CHostCallContext* context);
uint16_t GetObjectParamBool(zop::CHostCallContext* context);
uint16_t GetObjectParamArraySize(zop::CHostCallContext* context);
uint16_t GetObjectParamTypeInfo(zop::CHostCallContext* context);
uint16_t SetObjectParam(zop::CHostCallContext* context);
uint16_t SetObjectParamBool(zop::CHostCallContext* context);
uint16_t SetObjectParamForVariableLength(zop::CHostCallContext* context);
uint16_t AddObjectParam(zop::CHostCallContext* context);
uint16_t IncObjectParam(zop::CHostCallContext* context);
uint16_t DecObjectParam(zop::CHostCallContext* context);
uint16_t SetObjectParamContainsCheckResult(zop::CHostCallContext* context);
uint16_t GetObjectParamVector4Array(zop::CHostCallContext* context);
uint16_t SetObjectParamVector4Array(zop::CHostCallContext* context);

// The registration entries of the functions above (type infos built on the first call).
const S_HOST_FUNCTION_ENTRY* GetObjectParameterFunctions(size_t* count);

} // namespace wexo::base
