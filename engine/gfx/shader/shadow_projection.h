// Shadow projection helpers: light frames and view matrices, the orthographic and perspective shadow
// projections, light-space bounds accumulators and conversions between oriented and axis-aligned boxes.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"

namespace qhgl {

// The "infinity" of every shadow fitting (not the float maximum).
inline constexpr f32 kShadowInfinity = 3.3e33f;

struct S_SHADOW_AABB {
    S_VECTOR4 min;
    S_VECTOR4 max;
};
S_SHADOW_AABB EmptyShadowAabb();
// (tanX, tanY, near, far); empty = (0, 0, infinity, -infinity).
S_VECTOR4 EmptyPerspectiveExtents();

// (0, 1, 0), or (0, 0, 1) for a direction (nearly) parallel to it.
S_VECTOR4 ShadowUpHint(const S_VECTOR4& direction);
// Rows right, up, direction (unchanged), position (unchanged).
void BuildLookFrame(S_MATRIX* frame, const S_VECTOR4& direction, const S_VECTOR4& upHint,
                    const S_VECTOR4& position);
void BuildLookViewMatrix(S_MATRIX* view, const S_VECTOR4& direction, const S_VECTOR4& upHint,
                         const S_VECTOR4& position);
void BuildLookFrameAndView(S_MATRIX* frame, S_MATRIX* view, const S_VECTOR4& direction,
                           const S_VECTOR4& upHint, const S_VECTOR4& position);

// Both mirror the x axis. The orthographic form leaves `proj` unchanged for a zero half size.
void BuildShadowOrthoProjection(S_MATRIX* proj, f32 halfWidth, f32 halfHeight, f32 nearDistance,
                                f32 farDistance);
// rect = (tanX, tanY, near, far).
void BuildShadowPerspectiveProjection(S_MATRIX* proj, const S_VECTOR4& rect, f32 xScale);

void ExpandAabbByPoints(S_SHADOW_AABB* box, const S_VECTOR4* points, u32 count, const S_MATRIX& matrix);
void ExpandAabbByProjectedPoints(S_SHADOW_AABB* box, const S_VECTOR4* points, u32 count,
                                 const S_MATRIX& matrix);
void AccumulatePerspectiveExtents(S_VECTOR4* extents, const S_VECTOR4* points, u32 count);
void AccumulatePerspectiveExtentsTransformed(S_VECTOR4* extents, const S_VECTOR4* points, u32 count,
                                             const S_MATRIX& matrix);
// sphere = (centre, radius).
void GrowBoundingSphere(S_VECTOR4* sphere, const S_VECTOR4* points, u32 count);
void ComputeWeightedCentreOffset(S_VECTOR4* out, const S_VECTOR4* points, u32 count);

// Rows 0 to 2 of an oriented box are its half-axes, row 3 its centre.
void GetOrientedBoxAabb(S_SHADOW_AABB* box, const S_MATRIX& orientedBox);
// `columns` holds the first three columns of `matrix` as rows.
void GetOrientedBoxAabbInSpace(S_SHADOW_AABB* box, const S_MATRIX& orientedBox, const S_MATRIX& matrix,
                               const S_MATRIX& columns);
void BuildOrientedBoxFromLocalAabb(S_MATRIX* orientedBox, const S_VECTOR4& min, const S_VECTOR4& max,
                                   const S_MATRIX& frame);
// Leaves `out` unchanged for a box without width, height or depth.
void FitOrthoProjectionToAabb(S_MATRIX* out, const S_SHADOW_AABB& box, const S_MATRIX& view);

} // namespace qhgl
