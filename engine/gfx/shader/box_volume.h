// Convex six-sided volumes (view frustums, oriented and axis-aligned boxes) with their corners, inward
// planes and validity masks, the classification tests and the vertex set of the intersection of two
// volumes, from which shadow projections are fitted.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"

namespace qhgl {

// Corner n: bit 0 on the far (+z) side, bit 1 on +y, bit 2 on +x. Planes face inward (0 x-min, 1 x-max,
// 2 y-min, 3 y-max, 4 near, 5 far); a point p is inside plane k when plane . p >= 0 over four components.
struct S_BOX_VOLUME {
    S_VECTOR4 corners[8];
    S_VECTOR4 planes[6];
    u32 planeMask;  // bit k: plane k exists
    u32 edgeMask;   // bit k: edge k exists
    u32 cornerMask; // bit n: corner n is real; a corner that is not only gives its edge's direction
};

inline constexpr u32 kBoxVolumePointCapacity = 48;
struct S_BOX_VOLUME_POINTS {
    S_VECTOR4 points[kBoxVolumePointCapacity];
    u32 count;
};

// Corner pairs of the twelve edges.
inline constexpr u8 kBoxVolumeEdges[12][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}, {4, 5}, {6, 7},
                                              {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// ---- Builders: corners and planes; the masks are the caller's ----
void BuildBoxVolumeFromAabb(S_BOX_VOLUME* volume, const S_VECTOR4& min, const S_VECTOR4& max);
void BuildBoxVolumeFromAabbMapped(S_BOX_VOLUME* volume, const S_VECTOR4& min, const S_VECTOR4& max,
                                  const S_MATRIX& pointMatrix, const S_MATRIX& planeMatrix);
// Rows 0 to 2 of `box` are the half-axes, row 3 the centre.
void BuildBoxVolumeFromOrientedBox(S_BOX_VOLUME* volume, const S_MATRIX& box);
void BuildBoxVolumeFromViewFrustum(S_BOX_VOLUME* volume, const S_VECTOR4& eye, const S_VECTOR4& forward,
                                   const S_VECTOR4& up, const S_VECTOR4& right, f32 nearDistance,
                                   f32 farDistance, f32 tanX, f32 tanY);
void GetOrientedBoxCorners(S_VECTOR4 corners[8], const S_MATRIX& box);
void GetTransformedAabbCorners(S_VECTOR4 corners[8], const S_VECTOR4& min, const S_VECTOR4& max,
                               const S_MATRIX& matrix);
// rect = (tanX, tanY, near, far); its own corner order: bit 0 +x, bit 1 +y, bit 2 far.
void GetViewFrustumCorners(S_VECTOR4 corners[8], const S_VECTOR4& rect);
// Stores the plane mask and derives the corner and edge masks from it.
void SetBoxVolumePlaneMask(S_BOX_VOLUME* volume, u32 planeMask);

// ---- Tests ----
// 0 wholly inside, 1 wholly outside, 2 straddling.
s32 ClassifyOrientedBoxAgainstPlane(const S_VECTOR4& plane, const S_MATRIX& box);
// The sphere (x, y, z, radius) in the cone's frame: apex at the origin, axis +z.
bool TestSphereAgainstCone(const S_VECTOR4& sphere, f32 tanHalfAngle, f32 length);

// ---- Intersections ----
void IntersectBoxVolumes(S_BOX_VOLUME_POINTS* points, const S_BOX_VOLUME& a, const S_BOX_VOLUME& b);
// Both volumes closed: the masks are not read.
void IntersectBoxVolumesUnmasked(S_BOX_VOLUME_POINTS* points, const S_BOX_VOLUME& a, const S_BOX_VOLUME& b);
void ClipBoxVolumeByPlane(S_BOX_VOLUME_POINTS* points, const S_BOX_VOLUME& volume, const S_VECTOR4& plane);

} // namespace qhgl
