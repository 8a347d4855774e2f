// The scene host functions' registration entries.
#include "engine/script/scenehost/scene_host_functions.h"

#include "engine/script/scenehost/camera_functions.h"
#include "engine/script/scenehost/level_behavior_functions.h"
#include "engine/script/scenehost/level_object_functions.h"
#include "engine/script/scenehost/level_transform_functions.h"
#include "engine/script/scenehost/placeable_functions.h"

namespace wexo::impl_qhgl::script {

const S_HOST_FUNCTION_ENTRY* GetSceneHostFunctions(std::size_t* count) {
    static const S_HOST_FUNCTION_ENTRY kEntries[] = {
        QH_HOST_FUNCTION_ENTRY(placeable, AddWorldPosition, "iiddd_"),
        QH_HOST_FUNCTION_ENTRY(placeable, SetWorldPosition, "iiddd_"),
        QH_HOST_FUNCTION_ENTRY(placeable, SetWorldQuaternion, "iidddd_"),
        QH_HOST_FUNCTION_ENTRY(placeable, SetWorldQuaternionByVector, "iiii_"),
        QH_HOST_FUNCTION_ENTRY(placeable, SetWorldSQTFromVector4x3, "iiii_"),
        QH_HOST_FUNCTION_ENTRY(placeable, SetWorldSQTFromVector4x3Ex, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(placeable, SetLocalSQTFromVector4x3, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(placeable, GetWorldSQTToVector4x3, "iiii_"),
        QH_HOST_FUNCTION_ENTRY(placeable, GetWorldSQTToVector4x3Ex, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(placeable, GetWorldSRTToVector4x3Ex, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(placeable, GetLocalSQTToVector4x3, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(placeable, GetLocalSRTToVector4x3, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(placeable, GetBoneBindPose, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(placeable, CalcDirectionAndUp, "iiii_"),
        QH_HOST_FUNCTION_ENTRY(placeable, SetLocalTranslationWithFCurve, "iiiiiiid_"),
        QH_HOST_FUNCTION_ENTRY(placeable, SetLocalScaleWithFCurve, "iiiiiid_"),
        QH_HOST_FUNCTION_ENTRY(placeable, SetLocalRotationWithFCurve, "iiiiiidb_"),
        QH_HOST_FUNCTION_ENTRY(placeable, Attach, "iiiiiii_"),
        QH_HOST_FUNCTION_ENTRY(placeable, AttachAll, "iiiiiii_"),
        QH_HOST_FUNCTION_ENTRY(placeable, IsHitRay, "iiiiii_b"),
        QH_HOST_FUNCTION_ENTRY(placeable, NotifyTransformChangedToOctree, "ii_"),
        QH_HOST_FUNCTION_ENTRY(placeable, NotifyChangedToOctreeByObjectHash, "i_"),
        QH_HOST_FUNCTION_ENTRY(placeable, UpdateBehavior, "iiiiiiiiiiibb_"),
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
        QH_HOST_FUNCTION_ENTRY(placeable::level, StartBehaviorByObjectHash, "i_"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, StopBehavior, "ii_"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, StopBehaviorByObjectHash, "i_"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, ExecuteBehaviorByObjectHash, "iiiiii_"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, PlayLevelEventByObjectHash, "i_"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, PlaySound, "ii_"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, PlaySoundByObjectHash, "i_"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, StopSound, "ii_"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, StopSoundByObjectHash, "i_"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, CreateEffectInstance, "iddddddddddddddddddddd_"),
        QH_HOST_FUNCTION_ENTRY(placeable::level, ClearGeneratedInstance, "_"),
        QH_HOST_FUNCTION_ENTRY(placeable::camera, FitStageObject, "iiiiiddd_"),
        QH_HOST_FUNCTION_ENTRY(placeable::camera, Orbit, "iiii_"),
        QH_HOST_FUNCTION_ENTRY(placeable::camera, CommitChanges, "ii*_"),
        QH_HOST_FUNCTION_ENTRY(placeable::camera, CalcAt, "iiii_d"),
        QH_HOST_FUNCTION_ENTRY(placeable::camera, CalcAtWithFocalLength, "iiiid_"),
        QH_HOST_FUNCTION_ENTRY(placeable::camera, ApplyCameraOffset, "ii_"),
        QH_HOST_FUNCTION_ENTRY(placeable::camera, ApplyMotion, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(placeable::camera, ApplyMotionEx, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(placeable::camera, GetTimeOfDay, "ii_dd"),
        QH_HOST_FUNCTION_ENTRY(placeable::camera, SetTimeOfDay, "iidd_"),
        QH_HOST_FUNCTION_ENTRY(placeable::camera, Reset, "ii_"),
        QH_HOST_FUNCTION_ENTRY(placeable::camera, CopyLastCommitCamera, "iiii_"),
        QH_HOST_FUNCTION_ENTRY(placeable::camera, CheckLocation, "ii*_"),
        QH_HOST_FUNCTION_ENTRY(placeable::camera, SetForceHide, "*_"),
        QH_HOST_FUNCTION_ENTRY(placeable::camera, SetVideoStreamset, "iii_"),
        QH_HOST_FUNCTION_ENTRY(placeable::camera, DisableLowResolutionEffect, "ii_"),
        QH_HOST_FUNCTION_ENTRY(placeable::camera, ShaderDeltaTimeScaler, "iid_"),
    };
    return HostFunctionList(kEntries, count);
}

} // namespace wexo::impl_qhgl::script
