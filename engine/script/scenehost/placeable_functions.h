// The root placeable host functions: world and local transforms as values and vector arrays, joint
// transforms of model placeables, joint channels driven by F-curves, attachments, ray tests, octree
// notifications and the behaviour update of a range of placeables.
#pragma once

#include <cstdint>

#include "engine/script/vm/cell.h"

namespace wexo::placeable {

std::uint16_t AddWorldPosition(zop::CHostCallContext* context);
std::uint16_t SetWorldPosition(zop::CHostCallContext* context);
std::uint16_t SetWorldQuaternion(zop::CHostCallContext* context);
std::uint16_t SetWorldQuaternionByVector(zop::CHostCallContext* context);
std::uint16_t SetWorldSQTFromVector4x3(zop::CHostCallContext* context);
std::uint16_t SetWorldSQTFromVector4x3Ex(zop::CHostCallContext* context);
std::uint16_t SetLocalSQTFromVector4x3(zop::CHostCallContext* context);
std::uint16_t GetWorldSQTToVector4x3(zop::CHostCallContext* context);
std::uint16_t GetWorldSQTToVector4x3Ex(zop::CHostCallContext* context);
std::uint16_t GetWorldSRTToVector4x3Ex(zop::CHostCallContext* context);
std::uint16_t GetLocalSQTToVector4x3(zop::CHostCallContext* context);
std::uint16_t GetLocalSRTToVector4x3(zop::CHostCallContext* context);
std::uint16_t GetBoneBindPose(zop::CHostCallContext* context);
std::uint16_t CalcDirectionAndUp(zop::CHostCallContext* context);
std::uint16_t SetLocalTranslationWithFCurve(zop::CHostCallContext* context);
std::uint16_t SetLocalScaleWithFCurve(zop::CHostCallContext* context);
std::uint16_t SetLocalRotationWithFCurve(zop::CHostCallContext* context);
std::uint16_t Attach(zop::CHostCallContext* context);
std::uint16_t AttachAll(zop::CHostCallContext* context);
std::uint16_t IsHitRay(zop::CHostCallContext* context);
std::uint16_t NotifyTransformChangedToOctree(zop::CHostCallContext* context);
std::uint16_t NotifyChangedToOctreeByObjectHash(zop::CHostCallContext* context);
std::uint16_t UpdateBehavior(zop::CHostCallContext* context);

} // namespace wexo::placeable
