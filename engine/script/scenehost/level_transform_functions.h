// Level host functions that move, turn, scale and query placeables by object argument or name hash, and
// switch the members of a visibility set. Angles are radians, rotations X then Y then Z.
#pragma once

#include <cstdint>

#include "engine/script/vm/cell.h"

namespace wexo::placeable::level {

// "iiddd_": object; angles -> local rotation = q(angles) * local rotation.
std::uint16_t AddLocalRotationXYZ(zop::CHostCallContext* context);
// "iiddd_": object; offset -> world position + offset.
std::uint16_t AddWorldPositionXYZ(zop::CHostCallContext* context);
// "iiddd_" / "iddd_": world position (x, y, z, 1).
std::uint16_t SetWorldPositionXYZ(zop::CHostCallContext* context);
std::uint16_t SetWorldPositionXYZByObjectHash(zop::CHostCallContext* context);
// "iddd_": local position (x, y, z, 1).
std::uint16_t SetLocalPositionXYZByObjectHash(zop::CHostCallContext* context);
// "iiddd_" / "iddd_": local rotation q(angles).
std::uint16_t SetLocalRotationXYZ(zop::CHostCallContext* context);
std::uint16_t SetLocalRotationXYZByObjectHash(zop::CHostCallContext* context);
// "iddd_": local scale (x, y, z, 0).
std::uint16_t SetLocalScaleXYZByObjectHash(zop::CHostCallContext* context);
// "ii_ddd" / "i_ddd": world position, (0, 0, 0) without a placeable.
std::uint16_t GetWorldPositionXYZ(zop::CHostCallContext* context);
std::uint16_t GetWorldPositionXYZByObjectHash(zop::CHostCallContext* context);
// "iiii_": two unread integers, visibility-set hash, mask -> member i on exactly when bit i is set.
std::uint16_t SetVisibilityFlags(zop::CHostCallContext* context);

} // namespace wexo::placeable::level
