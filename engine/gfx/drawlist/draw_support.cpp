// Shadow-face pass creation and environment surface items.
#include "engine/gfx/drawlist/draw_support.h"

#include <atomic>

#include "engine/core/allocator.h"
#include "engine/core/system.h"
#include "engine/core/types.h"

namespace wexo::impl_qhgl {

namespace {
std::atomic<ShadowFacePassConstructor> g_constructor{nullptr};
} // namespace

std::uint64_t GetShadowFacePassSize(const S_PARAMETER_LAYOUT_COUNTS* layout) {
    if (layout == nullptr) {
        return kShadowFacePassBlockOffset;
    }
    return kShadowFacePassBlockOffset + 128 * (std::uint64_t(layout->countA) + layout->countB) + 112;
}

void SetShadowFacePassConstructor(ShadowFacePassConstructor constructor) {
    g_constructor.store(constructor, std::memory_order_release);
}

void* CreateShadowFacePass(qhgl::IMemoryAllocator* allocator, const S_PARAMETER_LAYOUT_COUNTS* layout) {
    const ShadowFacePassConstructor construct = g_constructor.load(std::memory_order_acquire);
    allocator = qhgl::ResolveAllocator(allocator);
    if (construct == nullptr || allocator == nullptr) {
        return nullptr;
    }
    static constexpr qhgl::AllocationTag kTag{kShadowFacePassAllocationTag};
    void* memory = allocator->AllocateCleared(GetShadowFacePassSize(layout), &kTag);
    if (memory == nullptr) {
        return nullptr;
    }
    void* pass = construct(memory, allocator, layout);
    if (pass == nullptr) {
        allocator->Free(memory);
    }
    return pass;
}

void ApplyEnvironmentSurfaceItem(S_ENVIRONMENT_SURFACE_ITEM* item, IEnvironmentShaderWrapper* wrapper) {
    const S_VARIATION_CODE_SLOT slot = wrapper->GetVariationSlot();
    if (wrapper->GetVariationRowSize() == slot.rowSize) {
        if (std::uint8_t* record = wrapper->GetVariationRecord()) {
            record[slot.offset] = std::uint8_t(item->variation[0]);
            wrapper->ResolveVariation();
        }
    }
    item->pending = 0;
    for (std::uint32_t i = 0; i < 7; ++i) {
        wrapper->BindResource(i, i == 1 && item->mode == 2 ? nullptr : item->resources[i]);
    }
}

} // namespace wexo::impl_qhgl
