// Heightfield data built from an array of float heights.
#pragma once

#include "engine/core/allocator.h"
#include "engine/physics/collision/collision_object.h"

namespace qhgl {

// Null when the columns or rows are 0, the heights are missing or the cell size is not above 0. A null
// allocator takes the engine system's default allocator.
CCollisionHeightfieldData* BuildHeightfieldData(const S_HEIGHTFIELD_DESCRIPTION* desc,
                                                IMemoryAllocator* allocator);

} // namespace qhgl
