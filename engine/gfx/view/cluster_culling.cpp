// Cluster depth range, slice table, target and dispatch sizes.
#include "engine/gfx/view/cluster_culling.h"

#include <atomic>
#include <cmath>

namespace wexo::impl_qhgl {

namespace {

// Set once per view by the pass driver before the culling nodes of the view run.
std::atomic<float> g_clusterNear{500.0f};
std::atomic<float> g_clusterFar{50000.0f};

std::uint32_t DivideUp(std::uint32_t value, std::uint32_t by) {
    return by == 0 ? 0 : (value + by - 1) / by;
}

} // namespace

void SetClusterDepthRange(float nearDepth, float farDepth) {
    g_clusterNear.store(nearDepth, std::memory_order_relaxed);
    g_clusterFar.store(farDepth, std::memory_order_relaxed);
}

void GetClusterDepthRange(float* nearDepth, float* farDepth) {
    *nearDepth = g_clusterNear.load(std::memory_order_relaxed);
    *farDepth = g_clusterFar.load(std::memory_order_relaxed);
}

std::uint32_t BuildClusterSliceTable(float cameraNear, float n, float f, std::uint32_t sliceCount,
                                     float table[kMaxClusterSlices + 1]) {
    const std::uint32_t count =
        sliceCount < 1 ? 1 : (sliceCount > kMaxClusterSlices ? kMaxClusterSlices : sliceCount);
    table[0] = cameraNear;
    if (count == 1) {
        table[1] = f;
        return count;
    }
    table[1] = n;
    const float g = (std::log2(f) - std::log2(n)) / static_cast<float>(count - 1);
    for (std::uint32_t k = 1; k + 1 < count; ++k) {
        table[k + 1] = n * std::exp2(static_cast<float>(k) * g);
    }
    table[count] = f;
    return count;
}

void ComputeCullingTargetSize(std::uint32_t width, std::uint32_t height, float resolutionScale,
                              const float* viewportFractions, std::uint32_t out[2]) {
    float w = static_cast<float>(width) * resolutionScale;
    float h = static_cast<float>(height) * resolutionScale;
    if (viewportFractions != nullptr) {
        w *= viewportFractions[0];
        h *= viewportFractions[1];
    }
    out[0] = w > 0.0f ? static_cast<std::uint32_t>(w) : 0u;
    out[1] = h > 0.0f ? static_cast<std::uint32_t>(h) : 0u;
}

bool GetClusterDispatchSize(std::uint32_t pass, bool boxShader, std::uint32_t width, std::uint32_t height,
                            std::uint32_t clusterSize, std::uint32_t slices, std::uint32_t out[3]) {
    switch (pass) {
    case 0:
        out[0] = out[1] = out[2] = 1;
        return true;
    case 1:
        out[0] = DivideUp(width, clusterSize);
        out[1] = DivideUp(height, clusterSize);
        out[2] = slices;
        return true;
    case 2:
        if (!boxShader) {
            return false;
        }
        out[0] = DivideUp(DivideUp(width, clusterSize), 32);
        out[1] = DivideUp(DivideUp(height, clusterSize), 2);
        out[2] = slices;
        return true;
    default:
        return false;
    }
}

} // namespace wexo::impl_qhgl
