// The registration list of the maths host functions.
#include "engine/script/hostfunctions/math/math_host_functions.h"

#include "engine/script/host/host_function_type_info.h"

namespace wexo::math {

namespace {

template <uint32_t TypeHash>
S_HOST_FUNCTION_ENTRY Entry(const char* name, const char* signature, zop::HostFunction body) {
    static CScriptHostFunctionNullTypeInfo<TypeHash> info(MakeHostFunctionSignature(name, signature), body, "");
    return S_HOST_FUNCTION_ENTRY{TypeHash, &info};
}

#define QH_ENTRY(Function, Signature)                                                                      \
    Entry<HostFunctionTypeHash("wexo::math::" #Function)>("wexo::math::" #Function, Signature, &Function)

} // namespace

const S_HOST_FUNCTION_ENTRY* GetMathHostFunctions(size_t* count) {
    static const S_HOST_FUNCTION_ENTRY kEntries[] = {
        QH_ENTRY(FloatFCurve, "dr_d"),
        QH_ENTRY(FloatFCurveArray, "riiiii_"),
    };
    *count = sizeof(kEntries) / sizeof(kEntries[0]);
    return kEntries;
}

#undef QH_ENTRY

} // namespace wexo::math
