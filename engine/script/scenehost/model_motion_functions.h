// Model host functions that pose models: actions at a frame with or without looping or end detection,
// motion data with a camera, lights and a list as targets, pose copies and resets, full-body IK effectors
// and solving, realtime rigs, forced root joints, blend-shape weights and animation steps.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"
#include "engine/framework/result.h"
#include "engine/script/vm/cell.h"

namespace wexo {

class CObject;

namespace impl_qhgl {

constexpr std::uint32_t kLightKindHash = TypeHash("TypeInfo::Object::3D::Placeable::Light");
constexpr std::uint32_t kConstraintKindHash = TypeHash("TypeInfo::Object::3D::Placeable::Constraint");
constexpr std::uint32_t kModelMotionDataHash = TypeHash("TypeInfo::Object::Animation::Data::Model");
constexpr std::uint32_t kShapeMotionDataHash = TypeHash("TypeInfo::Object::Animation::Data::Shape");
constexpr std::uint32_t kStageModelAnimationParamHash =
    TypeHash("TypeInfo::Object::StageModelAnimationParam");
// The link object's weight parameter.
constexpr std::uint32_t kFullBodyIKWeightHash = TypeHash("Weight");

// What a motion is applied to besides the model's pose.
struct MotionTargetSet {
    std::uint32_t lightCount = 0;
    std::uint32_t flags = 0; // bit 0 the pose's mirror bit, bit 1 targets without the motion's own lights
    void* listContents = nullptr;
    void* reserved = nullptr;
    CObject* camera = nullptr;
    CObject* model = nullptr;
    CObject* const* lights = nullptr;
    float first = -1.0f;
    float second = 1.0f;
};

// Applied right after the pose is written: the joint's local x and z translation become 0, then joint 1's
// local y translation grows by the height.
struct RootMotionAdjust {
    std::int32_t joint = -1;
    float height = 0.0f;
};

enum E_MOTION_APPLY_FLAG : std::uint32_t {
    MOTION_APPLY_LOOP = 1u << 0,
    MOTION_APPLY_INTEGER = 1u << 1,
    MOTION_APPLY_TRANSFORM = 1u << 2,
    MOTION_APPLY_TARGETS = 1u << 3,
    MOTION_APPLY_SCRIPT = 1u << 4,
};

struct MotionApplyParams {
    std::uint32_t flags = MOTION_APPLY_SCRIPT;
    float loop = -1.0f;
    std::int32_t integer = 0;
    qhgl::S_MATRIX transform{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    MotionTargetSet targets;
    const RootMotionAdjust* adjust = nullptr;
};

// One full-body IK effector: position, rotation, weights and mode values.
struct S_IK_EFFECTOR {
    qhgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
    qhgl::S_QUATERNION rotation{0.0f, 0.0f, 0.0f, 1.0f};
    float positionWeight = 1.0f;
    float stiffness = 2.5f;
    std::int32_t mask = 7;
    std::int32_t target = -1;
};

// Frames from seconds at a rate: floor(length x rate + 0.5).
std::int32_t LengthInFrames(float length, float rate);

} // namespace impl_qhgl

namespace placeable::model {

std::uint16_t ApplyAction(zop::CHostCallContext* context);
std::uint16_t ApplyActionWithLoop(zop::CHostCallContext* context);
std::uint16_t ApplyActionWithLightContainerWithLoop(zop::CHostCallContext* context);
std::uint16_t ApplyActionWithHash(zop::CHostCallContext* context);
std::uint16_t ApplyActionToEnd(zop::CHostCallContext* context);
std::uint16_t ApplyActionWithLightContainerToEnd(zop::CHostCallContext* context);
std::uint16_t ApplyActionWithCameraToEnd(zop::CHostCallContext* context);
std::uint16_t ApplyActionWithCameraAndLightContainerToEnd(zop::CHostCallContext* context);
std::uint16_t ApplyMotion(zop::CHostCallContext* context);
std::uint16_t ApplyMotionWithHandle(zop::CHostCallContext* context);
std::uint16_t ApplyMotionReference(zop::CHostCallContext* context);
std::uint16_t ApplyDefaultMotion(zop::CHostCallContext* context);
std::uint16_t ApplyDefaultMotionWithFbIKLinkObject(zop::CHostCallContext* context);
std::uint16_t SetEffector(zop::CHostCallContext* context);
std::uint16_t ApplyFullbodyIK(zop::CHostCallContext* context);
std::uint16_t SetForceRootBone(zop::CHostCallContext* context);
std::uint16_t ApplyRealtimeRig(zop::CHostCallContext* context);
std::uint16_t ApplyRealtimeRigAndAnimationRig(zop::CHostCallContext* context);
std::uint16_t ApplyBlendShapeWeights(zop::CHostCallContext* context);
std::uint16_t UpdateStep(zop::CHostCallContext* context);
std::uint16_t UpdateStageModelAnimation(zop::CHostCallContext* context);

} // namespace placeable::model

} // namespace wexo
