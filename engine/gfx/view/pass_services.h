// Small services the view passes share: the occluder-set tests by shape, the copy of a light's shadow split
// values, the item-run loop through every shader pass, the release of a shadow object's bound targets and the
// lazily created resources of the grass and tree-wind passes.
#pragma once

#include <cstdint>

#include "engine/physics/figure/figure_records.h"

namespace qhgl {
class COccluderSet;
class CResource;
} // namespace qhgl

namespace wexo::impl_qhgl {

// A table of occluder sets; each test answers false for an index outside the table or a null entry,
// otherwise whether the set hides the shape.
struct S_OCCLUDER_TABLE {
    const qhgl::COccluderSet* const* sets;
    std::uint32_t count;
};
bool IsBoxHiddenByOccluders(const S_OCCLUDER_TABLE& table, const qhgl::S_AABB& box, std::uint32_t index);
// Tested through the axis-aligned box around it: hidden only when that box is.
bool IsOrientedBoxHiddenByOccluders(const S_OCCLUDER_TABLE& table, const qhgl::S_ORIENTED_BOX& box,
                                    std::uint32_t index);
bool IsCapsuleHiddenByOccluders(const S_OCCLUDER_TABLE& table, const qhgl::S_CAPSULE& capsule,
                                std::uint32_t index);
bool IsSphereHiddenByOccluders(const S_OCCLUDER_TABLE& table, const qhgl::S_SPHERE& sphere,
                               std::uint32_t index);

// A light's shadow splits: a 16-byte header, the split count and the split list.
struct S_LIGHT_SHADOW_SPLITS {
    std::uint8_t header[16];
    std::uint32_t count;
    const std::uint32_t* list;
};
// Copies the header; n = max(count - 2, 0) values of the list go to `splits`, and below two values the first
// two entries are completed with the largest finite float. Answers n.
std::uint32_t CopyShadowSplitValues(const S_LIGHT_SHADOW_SPLITS& light, std::uint8_t destination[16],
                                    std::uint32_t* splits);

// The run loop's view of a shader and a list of draw items.
class IAllPassRun {
public:
    virtual bool SelectPass(std::uint32_t pass) = 0;
    virtual std::uint32_t DrawItem(std::uint32_t index) = 0;
    virtual void EndPass() = 0;
    virtual const void* GetMesh(std::uint32_t index) const = 0;
    virtual const void* GetMaterial(std::uint32_t index) const = 0;

protected:
    ~IAllPassRun() = default;
};
// Draws item `current` and the items from `firstFollowing` (below `end`) that share its mesh, each through
// every pass up to the first that cannot be selected; `count` receives 1 plus the following items drawn.
// Answers the sum of the draw counts.
std::uint32_t DrawItemRunWithAllPasses(IAllPassRun& run, std::uint32_t passCount, std::uint32_t current,
                                       std::uint32_t firstFollowing, std::uint32_t end, std::uint32_t* count);

// Draws the batch of items from `first` (below `end`) that share its material: all of them with pass 0, then
// all of them with each further pass, up to the first pass that cannot be selected. `consumed` receives the
// batch's length; answers the sum of the draw counts.
std::uint32_t DrawMaterialBatch(IAllPassRun& run, std::uint32_t passCount, std::uint32_t first,
                                std::uint32_t end, std::uint32_t* consumed);

// A shadow object's bound targets: its slice targets, an extra target and the bound slice index.
struct S_SHADOW_TARGET_BINDINGS {
    qhgl::CResource* slices[6];
    std::uint32_t count;
    qhgl::CResource* extra;
    std::int32_t boundSlice;
};
void ReleaseShadowTargets(S_SHADOW_TARGET_BINDINGS& bindings);

// The lazily created resources of a pass object; `create` makes one group (true on success) and `release`
// drops everything made so far.
struct S_LAZY_PASS_RESOURCES {
    bool (*create)(void* owner, std::uint32_t group, std::uint32_t sizeParameter) = nullptr;
    void (*release)(void* owner) = nullptr;
    void* owner = nullptr;
    bool created = false;
};
// Two groups with size parameter 512; true only when this call created them.
bool EnsureGrassDisplacementBuffers(S_LAZY_PASS_RESOURCES& pass);
// One group of four resources with size parameter 64; true only when this call created them.
bool EnsureTreeWindResources(S_LAZY_PASS_RESOURCES& pass);

} // namespace wexo::impl_qhgl
