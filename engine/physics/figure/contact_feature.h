// Contact feature words of boxes, capsules, cylinders and spheres, and the box helpers that name and place
// box corners, edges and faces by their side masks.
#pragma once

#include <cstdint>

#include "engine/physics/figure/collision_contact.h"
#include "engine/physics/figure/figure_records.h"

namespace qhgl {

// 6-bit side mask: 1 -X, 2 -Y, 4 -Z, 8 +X, 16 +Y, 32 +Z.
using BoxCornerCode = std::uint64_t;

struct S_BOX_FEATURE_QUERY {
    std::uint64_t signMask;
    std::uint64_t tangentCount; // 2 face, 1 edge, 0 vertex, 3 none
    const S_ORIENTED_BOX* box;
};

void ClassifyBoxDirection(S_BOX_FEATURE_QUERY* query, const S_VECTOR4* d);
void EncodeBoxContactFeature(S_BOX_FEATURE_QUERY* query, ContactFeatureId* word, const S_VECTOR4* p);
void FindBoxContactFeature(ContactFeatureId* word, const S_ORIENTED_BOX* box, const S_VECTOR4* p,
                           const S_VECTOR4* d);
void FindCapsuleContactFeature(ContactFeatureId* word, const S_CAPSULE* cap, const S_VECTOR4* p,
                               const S_VECTOR4* d);
void FindCylinderContactFeature(ContactFeatureId* word, const S_CYLINDER* cyl, const S_VECTOR4* p,
                                const S_VECTOR4* d);
void SetContactFeatureVertexZero(ContactFeatureId* word);
void SetContactFeatureFaceZero(ContactFeatureId* word);

// Number of points: 4 face, 2 edge, 1 vertex, 0 none.
int FindBoxSupportFeature(S_VECTOR4* points, const S_ORIENTED_BOX* box, BoxCornerCode* codes,
                          const S_VECTOR4* d);
int BuildBoxSupportFeature(const S_BOX_FEATURE_QUERY* query, S_VECTOR4* points, BoxCornerCode* codes);
void ComputeBoxFaceCorners(S_VECTOR4* points, const S_ORIENTED_BOX* box, std::uint64_t faces);
void ComputeBoxCornerPoints(S_VECTOR4* points, const S_ORIENTED_BOX* box, const BoxCornerCode* codes,
                            int count);
void GetBoxFaceCornerCodes(BoxCornerCode* codes, std::uint64_t faces);
void ExpandBoxEdgeCodes(BoxCornerCode* code1, BoxCornerCode* code2, std::uint64_t mask);
BoxCornerCode MoveLowestCornerBit(BoxCornerCode code);
void ComputeAabbCornerPoints(S_VECTOR4* points, const S_AABB* box, const BoxCornerCode* codes, int count);

} // namespace qhgl
