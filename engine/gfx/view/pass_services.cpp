// Occluder tests, shadow split copies, the all-pass item run and the lazily created pass resources.
#include "engine/gfx/view/pass_services.h"

#include <cmath>
#include <cstring>

#include "engine/core/resource.h"
#include "engine/scene/occluder_set.h"

namespace wexo::impl_qhgl {

namespace {

const qhgl::COccluderSet* Set(const S_OCCLUDER_TABLE& table, std::uint32_t index) {
    return table.sets != nullptr && index < table.count ? table.sets[index] : nullptr;
}

constexpr std::uint32_t kLargestFiniteFloat = 0x7F7FFFFFu;

bool EnsureGroups(S_LAZY_PASS_RESOURCES& pass, std::uint32_t groups, std::uint32_t sizeParameter) {
    if (pass.created || pass.create == nullptr) {
        return false;
    }
    for (std::uint32_t g = 0; g < groups; ++g) {
        if (!pass.create(pass.owner, g, sizeParameter)) {
            if (pass.release != nullptr) {
                pass.release(pass.owner);
            }
            return false;
        }
    }
    pass.created = true;
    return true;
}

} // namespace

bool IsBoxHiddenByOccluders(const S_OCCLUDER_TABLE& table, const qhgl::S_AABB& box, std::uint32_t index) {
    const qhgl::COccluderSet* set = Set(table, index);
    return set != nullptr && set->IsOccluded(box);
}

bool IsOrientedBoxHiddenByOccluders(const S_OCCLUDER_TABLE& table, const qhgl::S_ORIENTED_BOX& box,
                                    std::uint32_t index) {
    const qhgl::COccluderSet* set = Set(table, index);
    if (set == nullptr) {
        return false;
    }
    qhgl::S_AABB around{};
    for (int k = 0; k < 3; ++k) {
        float extent = 0.0f;
        for (int i = 0; i < 3; ++i) {
            extent += std::fabs(box.axis[i][k]) * box.halfExtents[i];
        }
        around.min[k] = box.centre[k] - extent;
        around.max[k] = box.centre[k] + extent;
    }
    around.min[3] = around.max[3] = 1.0f;
    return set->IsOccluded(around);
}

bool IsCapsuleHiddenByOccluders(const S_OCCLUDER_TABLE& table, const qhgl::S_CAPSULE& capsule,
                                std::uint32_t index) {
    const qhgl::COccluderSet* set = Set(table, index);
    return set != nullptr && set->IsOccluded(capsule);
}

bool IsSphereHiddenByOccluders(const S_OCCLUDER_TABLE& table, const qhgl::S_SPHERE& sphere,
                               std::uint32_t index) {
    const qhgl::COccluderSet* set = Set(table, index);
    return set != nullptr && set->IsOccluded(sphere);
}

std::uint32_t CopyShadowSplitValues(const S_LIGHT_SHADOW_SPLITS& light, std::uint8_t destination[16],
                                    std::uint32_t* splits) {
    std::memcpy(destination, light.header, 16);
    const std::uint32_t n = light.count > 2 ? light.count - 2 : 0u;
    if (n != 0 && light.list != nullptr) {
        std::memcpy(splits, light.list, sizeof(std::uint32_t) * n);
    }
    for (std::uint32_t i = n; i < 2; ++i) {
        splits[i] = kLargestFiniteFloat;
    }
    return n;
}

std::uint32_t DrawItemRunWithAllPasses(IAllPassRun& run, std::uint32_t passCount, std::uint32_t current,
                                       std::uint32_t firstFollowing, std::uint32_t end,
                                       std::uint32_t* count) {
    auto drawAllPasses = [&](std::uint32_t index) {
        std::uint32_t drawn = 0;
        for (std::uint32_t pass = 0; pass < passCount; ++pass) {
            if (!run.SelectPass(pass)) {
                break;
            }
            drawn += run.DrawItem(index);
            run.EndPass();
        }
        return drawn;
    };
    std::uint32_t drawn = drawAllPasses(current);
    std::uint32_t items = 1;
    const void* mesh = run.GetMesh(current);
    for (std::uint32_t index = firstFollowing; index < end && run.GetMesh(index) == mesh; ++index) {
        drawn += drawAllPasses(index);
        ++items;
    }
    *count = items;
    return drawn;
}

std::uint32_t DrawMaterialBatch(IAllPassRun& run, std::uint32_t passCount, std::uint32_t first,
                                std::uint32_t end, std::uint32_t* consumed) {
    *consumed = 0;
    if (first >= end) {
        return 0;
    }
    const void* material = run.GetMaterial(first);
    std::uint32_t last = first + 1;
    while (last < end && run.GetMaterial(last) == material) {
        ++last;
    }
    std::uint32_t drawn = 0;
    for (std::uint32_t pass = 0; pass < passCount; ++pass) {
        if (!run.SelectPass(pass)) {
            break;
        }
        for (std::uint32_t index = first; index < last; ++index) {
            drawn += run.DrawItem(index);
        }
        run.EndPass();
    }
    *consumed = last - first;
    return drawn;
}

void ReleaseShadowTargets(S_SHADOW_TARGET_BINDINGS& bindings) {
    for (std::uint32_t i = 0; i < bindings.count && i < 6; ++i) {
        if (bindings.slices[i] != nullptr) {
            bindings.slices[i]->Release();
            bindings.slices[i] = nullptr;
        }
    }
    if (bindings.extra != nullptr) {
        bindings.extra->Release();
        bindings.extra = nullptr;
    }
    bindings.count = 0;
    bindings.boundSlice = -1;
}

bool EnsureGrassDisplacementBuffers(S_LAZY_PASS_RESOURCES& pass) {
    return EnsureGroups(pass, 2, 512);
}

bool EnsureTreeWindResources(S_LAZY_PASS_RESOURCES& pass) {
    return EnsureGroups(pass, 1, 64);
}

} // namespace wexo::impl_qhgl
