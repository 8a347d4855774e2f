// Level host functions that move placeables like a simple character or a third-person camera: walking and
// jumping with a character controller, snapping to the ground, following a target, easing the field of view
// and turning toward a direction or a point. Angles are radians.
#pragma once

#include <cstdint>

#include "engine/script/vm/cell.h"

namespace wexo::placeable::level {

// "iidddd_": object; direction x, z, speed, controller radius ratio.
std::uint16_t MoveWithCharacterController(zop::CHostCallContext* context);
// "iidddddd_d": object; direction x, z, speed, vertical speed, gravity step, radius ratio -> next vertical
// speed (0 when the controller stopped the vertical move).
std::uint16_t MoveAndJumpWithCharacterController(zop::CHostCallContext* context);
// "ii_b": snaps a model with collision onto the ground below it.
std::uint16_t ApplyHeightCollision(zop::CHostCallContext* context);
// "iii_": object; height-field object hash -> the object's height from the height field.
std::uint16_t ApplyHeightMap(zop::CHostCallContext* context);
// "iiiiii_b": out vectors (foot on the floor, floor normal); foot vector; floor object as an infinite plane.
std::uint16_t FootRaycastToFloor(zop::CHostCallContext* context);
// "iiiiidddddddd_": camera; target; attach index; distance, height, upper and lower margins, yaw and pitch
// deltas, near and far clip.
std::uint16_t FollowCamera(zop::CHostCallContext* context);
// "iiiidddddd_": camera; target; distance, height offset, yaw and pitch deltas, near and far clip.
std::uint16_t FollowCamera2(zop::CHostCallContext* context);
// "iidd_": camera; target field of view, step.
std::uint16_t TargetFov(zop::CHostCallContext* context);
// "iiiiddddiii_ibbdd": object; camera; stick x, z, largest turn, over angle, two flags, tag -> tag, over,
// turn complete, world direction x, z.
std::uint16_t OrientateToSpecifiedXZDirection(zop::CHostCallContext* context);
// "iiddd_b": object; step, target x, z -> true when the target was reached.
std::uint16_t OrientateXZToSpecifiedPositionXZ(zop::CHostCallContext* context);

} // namespace wexo::placeable::level
