// The engine-wide projection convention value.
#include "engine/gfx/shaders/projection_convention.h"

#include <atomic>

namespace qhgl {
namespace {
std::atomic<s32> g_projectionConvention{0};
}

s32 GetProjectionConvention() {
    return g_projectionConvention.load(std::memory_order_relaxed);
}

void SetProjectionConvention(s32 convention) {
    g_projectionConvention.store(convention, std::memory_order_relaxed);
}

} // namespace qhgl
