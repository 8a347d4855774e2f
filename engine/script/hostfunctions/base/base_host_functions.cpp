// The registration list of the host functions on framework objects.
#include "engine/script/hostfunctions/base/base_host_functions.h"

#include "engine/script/host/host_function_type_info.h"
#include "engine/script/hostfunctions/base/base_call.h"
#include "engine/script/hostfunctions/base/object_array_functions.h"
#include "engine/script/hostfunctions/base/object_stack_functions.h"
#include "engine/script/hostfunctions/base/parameter_curve_functions.h"

namespace wexo::base {

namespace {

template <uint32_t TypeHash>
S_BASE_HOST_FUNCTION_ENTRY Entry(const char* name, const char* signature, zop::HostFunction body) {
    static CScriptHostFunctionNullTypeInfo<TypeHash> info(MakeHostFunctionSignature(name, signature), body,
                                                          "");
    return S_BASE_HOST_FUNCTION_ENTRY{TypeHash, &info};
}

#define QH_ENTRY(Function, Signature)                                                                        \
    Entry<internal::HostFunctionTypeHash("wexo::base::" #Function)>("wexo::base::" #Function, Signature,     \
                                                                    &Function)

} // namespace

const S_BASE_HOST_FUNCTION_ENTRY* GetBaseHostFunctions(size_t* count) {
    static const S_BASE_HOST_FUNCTION_ENTRY kEntries[] = {
        QH_ENTRY(ObjectArrayZero, "i_i"),
        QH_ENTRY(ObjectArrayWithFind, "*_i"),
        QH_ENTRY(SetObjectArrayWithFind, "ii*_"),
        QH_ENTRY(ObjectArrayWithCreateAs, "i*_i"),
        QH_ENTRY(ObjectArrayWithCreateAsNoName, "i*_i"),
        QH_ENTRY(ObjectArrayWithSystemAs, "ii_i"),
        QH_ENTRY(ObjectArrayWithListContainer, "iiii_i"),
        QH_ENTRY(GetObjectArraySize, "i_i"),
        QH_ENTRY(GetVectorArraySize, "i_i"),
        QH_ENTRY(GetHandleTypeInfo, "i_ii"),
        QH_ENTRY(IsObjectArrayExist, "i*_*"),
        QH_ENTRY(AddObjectArrayToEngineAs, "i*_*"),
        QH_ENTRY(AddObjectArrayToListContainer, "iiiii_i"),
        QH_ENTRY(RemoveObjectArrayFromListContainer, "iiiii_"),
        // Registered with one integer result, as scripts know it; the body pushes none.
        QH_ENTRY(ClearListContainer, "ii_i"),
        QH_ENTRY(PushObjectToStack, "iiii_b"),
        // Registered with a boolean result; the body pushes the integer offset of the popped object's array.
        QH_ENTRY(PopObjectFromStack, "ii_b"),
        QH_ENTRY(ReplaceObjectInStack, "iiiiii_b"),
        QH_ENTRY(PushSceneDatabase, "i_b"),
        QH_ENTRY(PopSceneDatabase, "i_i"),
        QH_ENTRY(SyncPushSceneDatabase, "_"),
        QH_ENTRY(SetNextTaskGraph, "i_b"),
        QH_ENTRY(CommitToNextRender, "i_b"),
        QH_ENTRY(TrySyncOfInitialization, "i_b"),
        QH_ENTRY(RandomF, "ii_d"),
        QH_ENTRY(SetObjectParamClamp, "iii*_"),
        QH_ENTRY(SetObjectParamInterpolate, "iii*_"),
        QH_ENTRY(SetObjectParamClampInterpolate, "iii*_"),
        QH_ENTRY(SetObjectParamWithFCurve, "iii*_"),
        QH_ENTRY(SetObjectParamWithFCurveForVariableLength, "iii*_"),
        QH_ENTRY(SetObjectParamClampWithFCurve, "iii*_"),
        QH_ENTRY(SetObjectParamInterpolateWithFCurve, "iii*_"),
        QH_ENTRY(SetObjectParamClampInterpolateWithFCurve, "iii*_"),
        QH_ENTRY(SetObjectParamVector4WithFCurve, "iii*_"),
        QH_ENTRY(SetObjectRotationParamWithFCurve, "iiiiiiidb_"),
        // Registered with the same text as the plain rotation writer; the body reads ten arguments, the
        // weight fifth.
        QH_ENTRY(SetObjectRotationParamInterpolateWithFCurve, "iiiiiiidb_"),
        QH_ENTRY(CalcFCurve, "idid_d"),
        QH_ENTRY(CalcFCurveI, "iiii_i"),
    };
    *count = sizeof(kEntries) / sizeof(kEntries[0]);
    return kEntries;
}

} // namespace wexo::base
