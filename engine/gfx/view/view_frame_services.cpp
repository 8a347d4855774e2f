// View-frame accessors, scroll and setting stores, and the wind sum over a view's local wind sources.
#include "engine/gfx/view/view_frame_services.h"

#include "engine/core/allocator.h"
#include "engine/core/resource.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/view/light_volume_registration.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_kind_support.h"
#include "engine/gfx/view/view_object.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kWindScratchOnStack = 2048;
// The tree's bounds are widened by this much on each side before a point is refused.
constexpr float kBoundsTolerance = 0.0011920929f;

bool InsideWidened(const float point[3], const float minimum[3], const float maximum[3]) {
    for (int i = 0; i < 3; ++i) {
        if (!(point[i] >= minimum[i] - kBoundsTolerance && point[i] <= maximum[i] + kBoundsTolerance)) {
            return false;
        }
    }
    return true;
}

// The new buffer gains its reference before the old one loses its own.
void SetCounted(qhgl::CGPUBuffer*& slot, qhgl::CGPUBuffer* buffer) {
    if (buffer != nullptr) {
        buffer->AddReference();
    }
    if (slot != nullptr) {
        slot->Release();
    }
    slot = buffer;
}

qhgl::CGPUBuffer* ListBuffer(const CViewItemList* list, std::uint32_t i) {
    return list != nullptr ? list->m_gpuBuffers[i] : nullptr;
}

} // namespace

bool BindViewTileLightLists(const CRenderGraphContext* context, std::uint32_t index,
                            qhgl::CGPUBuffer* indices, S_TILE_LIGHT_LIST_BUFFERS& feature) {
    SetCounted(feature.indices, indices);
    const CViewFrame* frame =
        context != nullptr && index < kViewSlotCount ? context->m_views[index] : nullptr;
    if (frame == nullptr) {
        return false;
    }
    const CViewItemList* points = frame->GetList(POOL_POINT_LIGHTS);
    const CViewItemList* spots = frame->GetList(POOL_SPOT_LIGHTS);
    SetCounted(feature.positions, ListBuffer(points, 0));
    SetCounted(feature.attributes, ListBuffer(points, 1));
    SetCounted(feature.extraAttributes, ListBuffer(points, 2));
    SetCounted(feature.spotAttributes, ListBuffer(spots, 1));
    SetCounted(feature.spotExtraAttributes, ListBuffer(spots, 2));
    return true;
}

void ClearTileLightLists(S_TILE_LIGHT_LIST_BUFFERS& feature) {
    for (qhgl::CGPUBuffer** slot :
         {&feature.indices, &feature.positions, &feature.attributes, &feature.extraAttributes,
          &feature.spotAttributes, &feature.spotExtraAttributes}) {
        SetCounted(*slot, nullptr);
    }
}

std::uint32_t GetViewFrameValue(const CRenderGraphContext* context, std::uint32_t index) {
    if (context == nullptr || index >= kViewSlotCount || context->m_views[index] == nullptr) {
        return 0;
    }
    return context->m_views[index]->m_cameraValue;
}

S_VIEW_LIGHT_STATE* GetFrameKeyLightState(const CViewFrame* frame) {
    return frame != nullptr && frame->m_mainGroupLight != nullptr ? frame->m_mainGroupLight->GetState()
                                                                  : nullptr;
}

S_VIEW_LIGHT_STATE* GetViewKeyLightState(const CRenderGraphContext* context, std::uint32_t index) {
    if (context == nullptr || index >= kViewSlotCount) {
        return nullptr;
    }
    return GetFrameKeyLightState(context->m_views[index]);
}

void StoreViewSourceMask(CViewFrame& frame, IViewSourceObject* object, CEngine* engine, CViewObject* view,
                         std::uint32_t index) {
    if (object == nullptr || index >= kViewSlotCount) {
        return;
    }
    frame.m_attachedLightResult = object->RegisterToViews(engine, view, 1u << index, -1);
}

void StoreViewSourceMask(CRenderGraphContext* context, std::uint32_t index, IViewSourceObject* object,
                         CEngine* engine, CViewObject* view) {
    if (context == nullptr || index >= kViewSlotCount || context->m_views[index] == nullptr) {
        return;
    }
    StoreViewSourceMask(*context->m_views[index], object, engine, view, index);
}

void RescaleScrollAt(S_SCROLL_RECORD* records, std::uint32_t k, float u, float v) {
    S_SCROLL_RECORD& record = records[k];
    record.scrollX = u / record.baseU * record.scrollX;
    record.scrollY = v / record.baseV * record.scrollY;
    record.baseU = u;
    record.baseV = v;
}

void SetEffectSource(S_EFFECT_SOURCE& source, qhgl::CResource* object, std::uint32_t index,
                     std::uint64_t value, std::uint32_t value2) {
    if (object != nullptr) {
        object->AddReference();
    }
    if (source.object != nullptr) {
        source.object->Release();
    }
    source.object = object;
    source.index = index;
    source.value = value;
    source.value2 = value2;
}

void SetRendererRectA(S_RENDERER_RECTS& rects, const std::uint32_t values[5]) {
    for (int i = 0; i < 5; ++i) {
        rects.a[i] = values[i];
    }
}

void SetRendererRectB(S_RENDERER_RECTS& rects, const std::uint32_t values[5]) {
    for (int i = 0; i < 5; ++i) {
        rects.b[i] = values[i];
    }
}

bool CViewObject::SumWindAt(qhgl::IMemoryAllocator* allocator, float out[4], const float point[3], float,
                            std::uint32_t mask) const {
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    IWindSourceTree* tree = m_windSources;
    if (tree == nullptr || tree->GetObjectCount() == 0) {
        return false;
    }
    float minimum[3];
    float maximum[3];
    tree->GetBounds(minimum, maximum);
    if (!InsideWidened(point, minimum, maximum)) {
        return false;
    }
    const float boxMin[3] = {point[0] - 1.0f, point[1] - 1.0f, point[2] - 1.0f};
    const float boxMax[3] = {point[0] + 1.0f, point[1] + 1.0f, point[2] + 1.0f};
    IWindSource* stackSources[kWindScratchOnStack];
    IWindSource** sources = stackSources;
    std::uint32_t found = tree->Query(boxMin, boxMax, ~mask, stackSources, kWindScratchOnStack);
    if (found > kWindScratchOnStack) {
        // More sources than the stack holds: ask again into scratch of the right size, or make do with
        // the first 2048 when there is no memory for it.
        auto* heap = allocator != nullptr
                         ? static_cast<IWindSource**>(allocator->Allocate(
                               std::uint64_t{found} * sizeof(IWindSource*), &kViewAllocationTag))
                         : nullptr;
        if (heap != nullptr) {
            const std::uint32_t again = tree->Query(boxMin, boxMax, ~mask, heap, found);
            found = again < found ? again : found;
            sources = heap;
        } else {
            found = kWindScratchOnStack;
        }
    }
    for (std::uint32_t i = 0; i < found; ++i) {
        float wind[3];
        if (sources[i] != nullptr && sources[i]->GetWindAt(point, wind)) {
            out[0] += wind[0];
            out[1] += wind[1];
            out[2] += wind[2];
        }
    }
    if (sources != stackSources) {
        allocator->Free(sources);
    }
    return true;
}

} // namespace wexo::impl_qhgl
