// What the clustered culling of lights, decals and boxes computes on the CPU before it dispatches: the
// cluster depth range, the Z slice table, the culling target size and the dispatch sizes of its passes.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

// The cluster near and far depths (view-space units; 500 and 50,000 until a pass driver sets them).
void SetClusterDepthRange(float nearDepth, float farDepth);
void GetClusterDepthRange(float* nearDepth, float* farDepth);

inline constexpr std::uint32_t kMaxClusterSlices = 16;

// Writes N + 1 entries (N clamped to 1 .. 16): the camera near distance, n, logarithmic steps, f. Answers N.
std::uint32_t BuildClusterSliceTable(float cameraNear, float n, float f, std::uint32_t sliceCount,
                                     float table[kMaxClusterSlices + 1]);

// The culling target size: width and height times the resolution scale (and the viewport fractions when
// given), truncated.
void ComputeCullingTargetSize(std::uint32_t width, std::uint32_t height, float resolutionScale,
                              const float* viewportFractions, std::uint32_t out[2]);

// Group counts of pass `pass` for target size W x H, cluster size s and N slices; the box shader has pass 2.
bool GetClusterDispatchSize(std::uint32_t pass, bool boxShader, std::uint32_t width, std::uint32_t height,
                            std::uint32_t clusterSize, std::uint32_t slices, std::uint32_t out[3]);

} // namespace wexo::impl_qhgl
