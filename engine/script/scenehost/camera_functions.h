// The camera host functions: framing a stage object, orbiting, committing, look-at points, motions, time
// of day, resets, last-commit copies, location checks, force-hide clearing, video stream sets, the
// low-resolution effect and the shader clock's scale.
#pragma once

#include <cstdint>

#include "engine/framework/type_info.h"
#include "engine/script/vm/cell.h"

namespace wexo {

namespace impl_qhgl {
// The fixed names and parameters these functions look up.
constexpr std::uint32_t kRenderWorldNameHash = TypeHash("RenderWorld");
constexpr std::uint32_t kCameraPositionOffsetHash = TypeHash("CameraPositionOffset");
constexpr std::uint32_t kCameraRotationOffsetHash = TypeHash("CameraRotationOffset");
constexpr std::uint32_t kModelWorldPQKindHash = TypeHash("TypeInfo::Object::3D::Placeable::Model::WorldPQ");
constexpr std::uint32_t kPerspectiveCameraKindHash =
    TypeHash("TypeInfo::Object::3D::Placeable::Camera::Perspective");
constexpr std::uint32_t kOrthoCameraKindHash = TypeHash("TypeInfo::Object::3D::Placeable::Camera::Ortho");
} // namespace impl_qhgl

namespace placeable::camera {

std::uint16_t FitStageObject(zop::CHostCallContext* context);
std::uint16_t Orbit(zop::CHostCallContext* context);
std::uint16_t CommitChanges(zop::CHostCallContext* context);
std::uint16_t CalcAt(zop::CHostCallContext* context);
std::uint16_t CalcAtWithFocalLength(zop::CHostCallContext* context);
std::uint16_t ApplyCameraOffset(zop::CHostCallContext* context);
std::uint16_t ApplyMotion(zop::CHostCallContext* context);
std::uint16_t ApplyMotionEx(zop::CHostCallContext* context);
std::uint16_t GetTimeOfDay(zop::CHostCallContext* context);
std::uint16_t SetTimeOfDay(zop::CHostCallContext* context);
std::uint16_t Reset(zop::CHostCallContext* context);
std::uint16_t CopyLastCommitCamera(zop::CHostCallContext* context);
std::uint16_t CheckLocation(zop::CHostCallContext* context);
std::uint16_t SetForceHide(zop::CHostCallContext* context);
std::uint16_t SetVideoStreamset(zop::CHostCallContext* context);
std::uint16_t DisableLowResolutionEffect(zop::CHostCallContext* context);
std::uint16_t ShaderDeltaTimeScaler(zop::CHostCallContext* context);

} // namespace placeable::camera
} // namespace wexo
