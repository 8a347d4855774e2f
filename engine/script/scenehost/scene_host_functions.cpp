// The scene host functions' registration entries.
#include "engine/script/scenehost/scene_host_functions.h"

#include "engine/script/scenehost/level_object_functions.h"

namespace wexo::impl_qhgl::script {

const S_HOST_FUNCTION_ENTRY* GetSceneHostFunctions(std::size_t* count) {
    static const S_HOST_FUNCTION_ENTRY kEntries[] = {
        QH_HOST_FUNCTION_ENTRY(placeable::level, GetNameHash, "ii_i"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, RandomB, "id*_b"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, RandomF, "i*_d"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, GetObjectParamByObjectHash, "ii*_*"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, SetObjectParamByObjectHash, "ii*_"),
    };
    return HostFunctionList(kEntries, count);
}

} // namespace wexo::impl_qhgl::script
