// Clustered grid mathematics: tile counts, grid projections, plane extraction and slice tables.
#include "engine/gfx/shaders/cluster_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/gfx/shader/shader_parameter_block.h"

namespace qhgl {

u32 ClusterTileCount(u32 extent, u32 tile) {
    return tile != 0 ? (extent + tile - 1) / tile : 0;
}

u32 ClusterHeaderEntryCount(u32 width, u32 height, u32 tile, u32 entriesPerCluster, u32 slices) {
    return ClusterTileCount(width, tile) * ClusterTileCount(height, tile) * entriesPerCluster * slices;
}

S_MATRIX ClusterPerspectiveProjection(f32 fieldOfView, f32 aspect, f32 nearDistance, f32 farDistance) {
    const f32 t = std::tan(fieldOfView * 0.5f);
    S_MATRIX p{};
    p[0].x = 1.0f / t / aspect;
    p[1].y = 1.0f / t;
    p[2].z = farDistance / (nearDistance - farDistance);
    p[2].w = -1.0f;
    p[3].z = farDistance * nearDistance / (nearDistance - farDistance);
    return p;
}

S_MATRIX ClusterOrthographicProjection(f32 distance, f32 fieldOfView, f32 aspect, f32 nearDistance,
                                       f32 farDistance, f32 wScale) {
    const f32 t = std::tan(fieldOfView * 0.5f);
    S_MATRIX p{};
    p[1].y = 1.0f / (distance * t);
    p[0].x = 1.0f / (distance * t * aspect);
    p[2].z = 1.0f / (nearDistance - farDistance);
    p[3].z = p[2].z * nearDistance;
    p[3].w = wScale == 1.0f ? 1.0f : 1.0f / wScale;
    return p;
}

void ExtractClusterPlanes(const S_MATRIX& m, f32 planes[6][4]) {
    const auto column = [&](int c, f32 out[4]) {
        for (int r = 0; r < 4; ++r)
            out[r] = m[r][c];
    };
    f32 c0[4], c1[4], c2[4], c3[4];
    column(0, c0);
    column(1, c1);
    column(2, c2);
    column(3, c3);
    for (int i = 0; i < 4; ++i) {
        planes[0][i] = -(c3[i] + c0[i]);
        planes[1][i] = c0[i] - c3[i];
        planes[2][i] = -(c3[i] + c1[i]);
        planes[3][i] = c1[i] - c3[i];
        planes[4][i] = -c2[i];
        planes[5][i] = c2[i] - c3[i];
    }
    for (int p = 0; p < 6; ++p) {
        const f32 length = std::sqrt(planes[p][0] * planes[p][0] + planes[p][1] * planes[p][1] +
                                     planes[p][2] * planes[p][2]);
        for (int i = 0; i < 4; ++i)
            planes[p][i] /= length;
    }
}

f32 ClusterSliceEnd(const f32 table[kClusterSliceTableEntries], u32 slices) {
    return table[std::min(slices, kClusterSliceTableEntries - 1)];
}

void WidenExternalRow(CShaderParameterBlock* block, s32 row, u32 registers) {
    if (block == nullptr || !block->IsValidIndex(row) ||
        block->Record(row).source != E_SHADER_PARAMETER_SOURCE_EXTERNAL_ARRAY)
        return;
    S_SHADER_PARAMETER& r = block->Record(row);
    const u32 end = r.dirtyCount != 0 ? u32(r.dirtyFirst) + r.dirtyCount : 0;
    r.dirtyFirst = 0;
    r.dirtyCount = u16(std::max(end, registers));
    block->m_dirtyMask |= CShaderParameterBlock::Bit(row);
}

u32 CopyClusterSliceTable(f32 table[kClusterSliceTableEntries], const f32* distances, u32 n,
                          CShaderParameterBlock* block, s32 row) {
    // The table holds 64 slices at most: a longer list is cut, never written past the table.
    n = std::min(n, kClusterSliceTableEntries - 1);
    std::memcpy(table, distances, (n + 1) * sizeof(f32));
    WidenExternalRow(block, row, n + 1);
    return n;
}

void ReadIntegerPair(const CShaderParameterBlock* block, s32 row, u32* a, u32* b) {
    *a = *b = 0;
    if (block == nullptr || !block->IsValidIndex(row) ||
        block->Record(row).source != E_SHADER_PARAMETER_SOURCE_INLINE)
        return;
    std::memcpy(a, block->Record(row).value, 4);
    std::memcpy(b, block->Record(row).value + 4, 4);
}

} // namespace qhgl
