// Host functions through which scripts read and write parameters of framework objects, element by
// element, naming the object by (object array offset, element) and the parameter by its name hash.
#pragma once

#include "engine/script/host/host_function_signature.h"
#include "engine/script/vm/cell.h"

#include <cstdint>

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

struct S_HOST_FUNCTION_ENTRY {
    S_HOST_FUNCTION_SIGNATURE m_signature;
    zop::HostFunction m_function;
};
// The functions above with their registered names and signatures.
const S_HOST_FUNCTION_ENTRY* GetObjectParameterFunctions(uint32_t* count);

} // namespace wexo::base
