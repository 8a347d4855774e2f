// The scene host functions' registration entries.
#include "engine/script/scenehost/scene_host_functions.h"

#include "engine/script/scenehost/level_object_functions.h"
#include "engine/script/scenehost/level_transform_functions.h"

namespace wexo::impl_qhgl::script {

const S_HOST_FUNCTION_ENTRY* GetSceneHostFunctions(std::size_t* count) {
    static const S_HOST_FUNCTION_ENTRY kEntries[] = {
        QH_HOST_FUNCTION_ENTRY(placeable::level, AddLocalRotationXYZ, "iiddd_"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, AddWorldPositionXYZ, "iiddd_"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, SetWorldPositionXYZ, "iiddd_"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, SetWorldPositionXYZByObjectHash, "iddd_"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, SetLocalPositionXYZByObjectHash, "iddd_"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, SetLocalRotationXYZ, "iiddd_"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, SetLocalRotationXYZByObjectHash, "iddd_"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, SetLocalScaleXYZByObjectHash, "iddd_"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, GetWorldPositionXYZ, "ii_ddd"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, GetWorldPositionXYZByObjectHash, "i_ddd"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, GetNameHash, "ii_i"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, RandomB, "id*_b"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, RandomF, "i*_d"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, GetObjectParamByObjectHash, "ii*_*"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, SetObjectParamByObjectHash, "ii*_"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, SetVisibilityFlags, "iiii_"),
    };
    return HostFunctionList(kEntries, count);
}

} // namespace wexo::impl_qhgl::script
