// The registration list of the vector-geometry, rotation, pose and rig host functions: one type info
// per function under the hash of its type path, built on first use.
#include "engine/script/hostfunctions/pose/pose_host_functions.h"

#include "engine/script/host/host_function_registration.h"

#include "engine/script/hostfunctions/pose/bone_placement.h"
#include "engine/script/hostfunctions/pose/limb_solvers.h"
#include "engine/script/hostfunctions/pose/pose_conversion.h"
#include "engine/script/hostfunctions/pose/quaternion_functions.h"
#include "engine/script/hostfunctions/pose/rounded_spline.h"
#include "engine/script/hostfunctions/pose/shoulder_armor.h"
#include "engine/script/hostfunctions/pose/twist_blend.h"
#include "engine/script/hostfunctions/pose/vector_geometry.h"
#include "engine/script/hostfunctions/pose/vector_rotation.h"

namespace wexo::pose {

const S_HOST_FUNCTION_ENTRY* GetPoseHostFunctions(size_t* count) {
    static const S_HOST_FUNCTION_ENTRY kEntries[] = {
        // Vector geometry, transforms and curves.
        QH_HOST_FUNCTION_ENTRY(math, VectorCross, "iiiiiii*_"),
        QH_HOST_FUNCTION_ENTRY(math, Vector3Normalize, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorNormalize, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, Vector4Normalize, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorNormalizeQuaternion, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorProjectParallel, "iiiiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorProjectPerpendicular, "iiiiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorPerpendicularity1Out, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorPerpendicularity2Out, "iiiiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorDirection, "iiidd_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorTransform, "iiiiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorTransformNormal, "iiiiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, Vector3DFromMatrix, "iiiiiiiiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorAnglesFromRotationZYX, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorIntersectPlaneLine, "iiiiiiiii_*"),
        QH_HOST_FUNCTION_ENTRY(math, VectorInterpolateLinear, "iiiiiiid_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorInterpolateLinearXYZ, "iiiiiiid_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorInterpolateSpherical, "iiiiiiid_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorCatmullRom, "iiiiiiiiiiid_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorHermite, "iiiiiiiiiiid_"),
        // Vector rotations, quaternions and axis-angle vectors.
        QH_HOST_FUNCTION_ENTRY(math, VectorRotateX, "iiiiid_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorRotateY, "iiiiid_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorRotateZ, "iiiiid_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorRotateAxisAngle, "iiiiiiid_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorRotateAxisSinCos, "iiiiiiidd_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorApplyQuaternion, "iiiiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorApplyAxisAngleVector, "iiiiiii*_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorMultiplyQuaternion, "iiiiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorInverseQuaternion, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorScaleQuaternion, "iiiiid_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorInterpolateSphericalQuaternion, "iiiiiiid*_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorInterpolateSphericalQuaternionFloat, "iiiiiiiiii*_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorRotationAxisAngleFromQuaternion, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorRotationAxisAngleAdd, "iiiiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorRotationAxisAngleSubtract, "iiiiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorScaleAddAxisAngle, "iiiiiiid_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorRotationAxisAngleToAxisAndAngleDegrees, "iiiiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorEulerDegreesToQuaternion, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorEulerDegreesToAxisAngle, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorEulerDegreesToQuaternionArbitraryOrder, "iiiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, VectorEulerDegreesToAxisAngleArbitraryOrder, "iiiiii_"),
        // Quaternions, rotations and lengths.
        QH_HOST_FUNCTION_ENTRY(math, LengthOf, "iii_*"),
        QH_HOST_FUNCTION_ENTRY(math, LengthOfQuaternion, "iii_*"),
        QH_HOST_FUNCTION_ENTRY(math, LengthVecToVec, "iiiii_*"),
        QH_HOST_FUNCTION_ENTRY(math, QuaternionDot, "iiiii_*"),
        QH_HOST_FUNCTION_ENTRY(math, LengthBetween, "iiiiiii_*"),
        QH_HOST_FUNCTION_ENTRY(math, LengthOfArray, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, QuaternionCreateByEulerAngles, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, QuaternionCreateByLieVector, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, QuaternionCreateByRotationAxisAngle, "iiiiid_"),
        QH_HOST_FUNCTION_ENTRY(math, QuaternionCreateByRotationAxisAngleVector, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, QuaternionCreateByRotationAxisSinCos, "iiiiidd_"),
        QH_HOST_FUNCTION_ENTRY(math, QuaternionCreateByRotationMatrix, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, QuaternionCreateByVectors, "iiiiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, AxisAndAngleDegreesToVectorRotationAxisAngle, "iiiiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, AxisAngleToEulerZYXDegrees, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, RotationToEuler, "iiiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, RotationDirYUpToAxisAngleVector, "iiiiiii*_"),
        QH_HOST_FUNCTION_ENTRY(math, RefVectorZero, "i_i"),
        QH_HOST_FUNCTION_ENTRY(math, RefVectorOne, "i_i"),
        QH_HOST_FUNCTION_ENTRY(math, RefVectorUnitX, "i_i"),
        QH_HOST_FUNCTION_ENTRY(math, RefVectorUnitY, "i_i"),
        QH_HOST_FUNCTION_ENTRY(math, RefVectorUnitZ, "i_i"),
        QH_HOST_FUNCTION_ENTRY(math, RefVectorUnitW, "i_i"),
        QH_HOST_FUNCTION_ENTRY(math, RefVectorUnitSRT, "i_i"),
        // Arm, leg, collar and hip solvers.
        QH_HOST_FUNCTION_ENTRY(math, CalcArm, "iiiiiiiiiiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, CalcLeg, "iiiiiiiiiiiiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, CalcShouldArm01, "iiiiiiiiiiiiidddddd_"),
        QH_HOST_FUNCTION_ENTRY(math, CalculateJointScalingParam, "iiiiiiiiidddd_"),
        QH_HOST_FUNCTION_ENTRY(math, CalcCollarAndHipArm01, "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, CalcCollarAndHipArm01N, "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiid_"),
        // Shoulder armour and control bones.
        QH_HOST_FUNCTION_ENTRY(math, BuildShoulderArmorSettingInfo, "iiiiiiiiiiiiiiiiiiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, BuildShoulderArmorSettingInfo2, "iiiiiiiiiiiiiiiiiiiiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, PrepareShoulderArmor, "iiiiiiiiiiiiiiiiiddd_"),
        QH_HOST_FUNCTION_ENTRY(math, PrepareShoulderArmor2, "iiiiiiiiiiiddb_"),
        QH_HOST_FUNCTION_ENTRY(math, ControlShoulderArmor, "iiiiiiiiiiiiid_"),
        QH_HOST_FUNCTION_ENTRY(math, ControlShoulderArmor2, "iiiiiiiiiiiiid_"),
        QH_HOST_FUNCTION_ENTRY(math, Control2BonesJointMatrix, "iiiiiiidddddb_"),
        QH_HOST_FUNCTION_ENTRY(math, ControlMidNull, "iiiiiiiiiiidd_"),
        QH_HOST_FUNCTION_ENTRY(math, ControlUpVector, "iiiiiiiiiii_"),
        // Pose conversions.
        QH_HOST_FUNCTION_ENTRY(pose, GlobalMatrixToLocalSRT, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(pose, GlobalMatrixToLocalSRTWithBoneMask, "iiiiir_"),
        QH_HOST_FUNCTION_ENTRY(pose, LocalSRTToGlobalMatrix, "iiiii_"),
        QH_HOST_FUNCTION_ENTRY(pose, LocalSRTToGlobalMatrixWithBoneMask, "iiiiir_"),
        QH_HOST_FUNCTION_ENTRY(pose, LocalSRTToGlobalSRT, "iiiii_"),
        // Twist and rotation blending.
        QH_HOST_FUNCTION_ENTRY(math, MatrixBlendRotAndTrans, "iiiiiiid_"),
        QH_HOST_FUNCTION_ENTRY(math, MatrixBlendAlongStretch, "iiiiiiiiiiidd_"),
        QH_HOST_FUNCTION_ENTRY(math, MatrixBlendTwistAndTrans, "iiiiiiiddi_"),
        QH_HOST_FUNCTION_ENTRY(math, MatrixBlendTwistAndTrans2, "iiiiiiiiiiiddi_"),
        QH_HOST_FUNCTION_ENTRY(math, MatrixBlendTwistAroundXAxis, "iiiiiiiiidb_"),
        QH_HOST_FUNCTION_ENTRY(math, MatrixBrendRotationEachAxis, "iiiiiiiiiddd_"),
        QH_HOST_FUNCTION_ENTRY(math, QuaternionInterpolateTwist, "iiiiiiidi_"),
        QH_HOST_FUNCTION_ENTRY(math, TwistDegreeAroundAxis, "iiiii_d"),
        // Rounded non-uniform splines.
        QH_HOST_FUNCTION_ENTRY(math, RoundedNonuniformSpline, "iiiiiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, RoundedNonuniformSplineWithRotation, "iiiiiiiiiiiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, RoundedNonuniformSplineLengthConstraintWithRotation,
                               "iiiiiiiiiiiiiiff_"),
        // Bone placement.
        QH_HOST_FUNCTION_ENTRY(math, MatrixAlignAlong2Bones, "iiiiiiiiidddd_"),
        QH_HOST_FUNCTION_ENTRY(math, MatrixAlignOnPlane, "iiiiiiiiiiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, MatrixConvertAxis, "iiiiiiii_"),
        QH_HOST_FUNCTION_ENTRY(math, MatrixGraduallyScaleByDistance, "iiiiiiiiid_"),
        QH_HOST_FUNCTION_ENTRY(math, MatrixLocalTranslateFromRotation, "iiiiiiiddddddddi_"),
        QH_HOST_FUNCTION_ENTRY(math, MatrixLocalTranslateFromRotation2, "iiiiiiidddddddi_"),
    };
    return HostFunctionList(kEntries, count);
}

} // namespace wexo::pose
