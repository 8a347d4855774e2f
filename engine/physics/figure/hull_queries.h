// Face queries of convex-hull figures: containment, nearest surface point and support features.
#pragma once

#include <cstdint>

#include "engine/physics/figure/figure_records.h"
#include "engine/physics/figure/mesh_data.h"

namespace qhgl {

struct S_HULL_FEATURE_SEARCH {
    S_VECTOR4 direction; // unit, local
    float largest;
    float smallest;
    std::uint16_t bestFace[3];
    std::uint64_t alignedCount;
    float bestAlignment;
    std::uint32_t largestIndex;
    std::uint32_t smallestIndex;
    std::uint32_t thirdIndex;
};

// Visitor of ForEachHullFace: answers false to stop.
using HullFaceVisitor = bool (*)(void* context, const S_TRIANGLE* triangle, const S_MESH_TRIANGLE* face,
                                 std::uint32_t faceIndex);

// Visits the faces of the octant of direction (or all faces without a face-octant table or direction).
bool ForEachHullFace(const CConvexHullData* data, HullFaceVisitor visitor, void* context,
                     const S_VECTOR4* direction);

bool HullContainsPoint(const S_CONVEX_HULL* hull, const S_VECTOR4* point);
// Nearest surface point (also for points inside); face index of the nearest face when asked.
S_VECTOR4* FindClosestPointOnHull(const S_CONVEX_HULL* hull, const S_VECTOR4* point, S_VECTOR4* out,
                                  std::uint64_t* faceIndex);
S_SUPPORT_FEATURE* GetConvexHullSupportFeature(const S_CONVEX_HULL* hull, const S_VECTOR4* direction,
                                               S_SUPPORT_FEATURE* out);
S_SUPPORT_FEATURE* GetConvexHullSupportFeatureIndices(const S_CONVEX_HULL* hull, const S_VECTOR4* direction,
                                                      S_SUPPORT_FEATURE* out, std::uint32_t* indices);
S_SUPPORT_FEATURE* FindHullExtremeVertices(const CConvexHullData* data, const S_VECTOR4* localDir,
                                           S_SUPPORT_FEATURE* out);
// Face triangle of the hull in its own frame with its plane; null (out untouched) for a null hull or a face
// index at or past the face count.
S_TRIANGLE* GetHullFaceTriangle(const CConvexHullData* data, std::uint32_t face, S_TRIANGLE* out);

} // namespace qhgl
