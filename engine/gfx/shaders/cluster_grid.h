// The clustered grid over a view shared by the cluster culling shaders: square screen tiles times depth
// slices, the projection of the grid's depth range, its six bounding planes and the header entry count.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"

namespace qhgl {

class CShaderParameterBlock;
struct S_SHADER_CAMERA;

// Entries of a slice table: slice end distances, entry n being the far distance of a grid of n slices.
inline constexpr u32 kClusterSliceTableEntries = 65;

// ceil(extent / tile) in unsigned integers; a tile of 0 covers nothing.
u32 ClusterTileCount(u32 extent, u32 tile);
// Tiles across x tiles down x entriesPerCluster x slices.
u32 ClusterHeaderEntryCount(u32 width, u32 height, u32 tile, u32 entriesPerCluster, u32 slices);

// The perspective projection of the grid: P00 = 1 / t / aspect, P11 = 1 / t, P22 = f / (n - f), P23 = -1,
// P32 = f n / (n - f), t = tan(fov / 2); every other element 0.
S_MATRIX ClusterPerspectiveProjection(f32 fieldOfView, f32 aspect, f32 nearDistance, f32 farDistance);
// The orthographic projection of a view box 2 d t high and that times the aspect wide, t = tan(fov / 2),
// with P33 = 1 / wScale unless wScale is exactly 1 (a NaN is not 1).
S_MATRIX ClusterOrthographicProjection(f32 distance, f32 fieldOfView, f32 aspect, f32 nearDistance,
                                       f32 farDistance, f32 wScale);
// Left, right, bottom, top, near, far planes of a view-projection matrix M (columns c): -(c3 + c0),
// c0 - c3, -(c3 + c1), c1 - c3, -c2, c2 - c3, each normalised by the length of its xyz part. A point p
// lies inside when every plane gives p . plane <= 0.
void ExtractClusterPlanes(const S_MATRIX& m, f32 planes[6][4]);

// The slice distance the grid of `slices` slices ends at: the table entry, the index clamped to the table.
f32 ClusterSliceEnd(const f32 table[kClusterSliceTableEntries], u32 slices);

// Copies n + 1 slice distances (n at most 64) and widens row `row`'s upload range to them when the row
// has its storage bound. Returns the slice count taken.
u32 CopyClusterSliceTable(f32 table[kClusterSliceTableEntries], const f32* distances, u32 n,
                          CShaderParameterBlock* block, s32 row);
// Marks an external-array row dirty with an upload range of at least `registers` elements from 0.
void WidenExternalRow(CShaderParameterBlock* block, s32 row, u32 registers);

// The two integers a caller keeps in a declared float2 row (the target's width and height).
void ReadIntegerPair(const CShaderParameterBlock* block, s32 row, u32* a, u32* b);

} // namespace qhgl
