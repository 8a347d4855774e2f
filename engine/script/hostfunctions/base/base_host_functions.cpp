// The registration list of the host functions on framework objects.
#include "engine/script/hostfunctions/base/base_host_functions.h"

#include "engine/script/host/host_function_registration.h"
#include "engine/script/hostfunctions/base/base_call.h"
#include "engine/script/hostfunctions/base/object_array_functions.h"
#include "engine/script/hostfunctions/base/object_stack_functions.h"
#include "engine/script/hostfunctions/base/parameter_curve_functions.h"

namespace wexo::base {

const S_HOST_FUNCTION_ENTRY* GetBaseHostFunctions(size_t* count) {
    static const S_HOST_FUNCTION_ENTRY kEntries[] = {
        QH_HOST_FUNCTION_ENTRY(base, ObjectArrayZero, "i_i"),
        QH_HOST_FUNCTION_ENTRY(base, ObjectArrayWithFind, "*_i"),
        QH_HOST_FUNCTION_ENTRY(base, SetObjectArrayWithFind, "ii*_"),
        QH_HOST_FUNCTION_ENTRY(base, ObjectArrayWithCreateAs, "i*_i"),
        QH_HOST_FUNCTION_ENTRY(base, ObjectArrayWithCreateAsNoName, "i*_i"),
        QH_HOST_FUNCTION_ENTRY(base, ObjectArrayWithSystemAs, "ii_i"),
        QH_HOST_FUNCTION_ENTRY(base, ObjectArrayWithListContainer, "iiii_i"),
        QH_HOST_FUNCTION_ENTRY(base, GetObjectArraySize, "i_i"),
        QH_HOST_FUNCTION_ENTRY(base, GetVectorArraySize, "i_i"),
        QH_HOST_FUNCTION_ENTRY(base, GetHandleTypeInfo, "i_ii"),
        QH_HOST_FUNCTION_ENTRY(base, IsObjectArrayExist, "i*_*"),
        QH_HOST_FUNCTION_ENTRY(base, AddObjectArrayToEngineAs, "i*_*"),
        QH_HOST_FUNCTION_ENTRY(base, AddObjectArrayToListContainer, "iiiii_i"),
        QH_HOST_FUNCTION_ENTRY(base, RemoveObjectArrayFromListContainer, "iiiii_"),
        // Registered with one integer result, as scripts know it; the body pushes none.
        QH_HOST_FUNCTION_ENTRY(base, ClearListContainer, "ii_i"),
        QH_HOST_FUNCTION_ENTRY(base, PushObjectToStack, "iiii_b"),
        // Registered with a boolean result; the body pushes the integer offset of the popped object's array.
        QH_HOST_FUNCTION_ENTRY(base, PopObjectFromStack, "ii_b"),
        QH_HOST_FUNCTION_ENTRY(base, ReplaceObjectInStack, "iiiiii_b"),
        QH_HOST_FUNCTION_ENTRY(base, PushSceneDatabase, "i_b"),
        QH_HOST_FUNCTION_ENTRY(base, PopSceneDatabase, "i_i"),
        QH_HOST_FUNCTION_ENTRY(base, SyncPushSceneDatabase, "_"),
        QH_HOST_FUNCTION_ENTRY(base, SetNextTaskGraph, "i_b"),
        QH_HOST_FUNCTION_ENTRY(base, CommitToNextRender, "i_b"),
        QH_HOST_FUNCTION_ENTRY(base, TrySyncOfInitialization, "i_b"),
        QH_HOST_FUNCTION_ENTRY(base, RandomF, "ii_d"),
        QH_HOST_FUNCTION_ENTRY(base, SetObjectParamClamp, "iii*_"),
        QH_HOST_FUNCTION_ENTRY(base, SetObjectParamInterpolate, "iii*_"),
        QH_HOST_FUNCTION_ENTRY(base, SetObjectParamClampInterpolate, "iii*_"),
        QH_HOST_FUNCTION_ENTRY(base, SetObjectParamWithFCurve, "iii*_"),
        QH_HOST_FUNCTION_ENTRY(base, SetObjectParamWithFCurveForVariableLength, "iii*_"),
        QH_HOST_FUNCTION_ENTRY(base, SetObjectParamClampWithFCurve, "iii*_"),
        QH_HOST_FUNCTION_ENTRY(base, SetObjectParamInterpolateWithFCurve, "iii*_"),
        QH_HOST_FUNCTION_ENTRY(base, SetObjectParamClampInterpolateWithFCurve, "iii*_"),
        QH_HOST_FUNCTION_ENTRY(base, SetObjectParamVector4WithFCurve, "iii*_"),
        QH_HOST_FUNCTION_ENTRY(base, SetObjectRotationParamWithFCurve, "iiiiiiidb_"),
        // Registered with the same text as the plain rotation writer; the body reads ten arguments, the
        // weight fifth.
        QH_HOST_FUNCTION_ENTRY(base, SetObjectRotationParamInterpolateWithFCurve, "iiiiiiidb_"),
        QH_HOST_FUNCTION_ENTRY(base, CalcFCurve, "idid_d"),
        QH_HOST_FUNCTION_ENTRY(base, CalcFCurveI, "iiii_i"),
    };
    return HostFunctionList(kEntries, count);
}

} // namespace wexo::base
