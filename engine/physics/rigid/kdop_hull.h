// The bevelled collision hull around a model: its scaled bounding box cut by the twenty planes, one per cube
// corner and edge direction, that touch the model's farthest vertex in each direction.
#pragma once

#include <cstdint>

#include "engine/core/allocator.h"
#include "engine/core/math/math_types.h"
#include "engine/physics/collision/collision_object.h"

namespace qhgl {

class CModelData;

// The hull of a model's vertices (its first mesh group) and bounding box, scaled per axis; null when the
// model's vertex data cannot be read, memory runs out, a cut fails or the shape cannot be made.
CCollisionHullData* BuildKDopHull(CModelData* model, const S_VECTOR4& scale, IMemoryAllocator* allocator);
// The same from points already gathered and the box they came with (minimum, maximum, unscaled).
CCollisionHullData* BuildKDopHullFromPoints(const S_VECTOR4& boxMinimum, const S_VECTOR4& boxMaximum,
                                            const S_VECTOR4* points, std::uint32_t pointCount,
                                            const S_VECTOR4& scale, IMemoryAllocator* allocator);

} // namespace qhgl
