// Builder of convex-hull data blocks from vertex and triangle lists, with the per-octant support and face
// lists, and the prism hulls that stand in for cylinders.
#pragma once

#include "engine/core/allocator.h"
#include "engine/core/math/math_types.h"
#include "engine/core/types.h"
#include "engine/physics/collision/collision_object.h"

namespace qhgl {

inline constexpr u32 kConvexHullBuildVersion = 51;

// Index of the vertex with the largest dot product with the direction; the first on ties.
u32 FindSupportVertex(const S_VECTOR4* vertices, u32 vertexCount, const S_VECTOR4* direction);

// Builds an "HLP_" block (vertices centred on their mean) and answers new data with count 1, or null.
// Sampling mode 1 or 2 steps the sampling angles by pi / divisions, any other mode by 2.5 degrees; mode 2
// also files faces met by directions lying on an octant boundary in the neighbouring octants.
CCollisionHullData* BuildConvexHullData(IMemoryAllocator* allocator, const S_VECTOR4* vertices,
                                        u32 vertexCount, const u16* indices, u32 indexCount, bool buildLists,
                                        u32 samplingMode, u32 divisions);

// A prism of `segments` sides standing on the Y axis; a null allocator takes the system default.
CCollisionHullData* BuildCylinderHullData(u32 segments, float radius, float halfHeight,
                                          IMemoryAllocator* allocator, bool buildLists);

} // namespace qhgl
