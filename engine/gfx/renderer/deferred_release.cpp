// Deferred release of device objects behind two GPU fences.
#include "engine/gfx/renderer/deferred_release.h"

#include "engine/core/allocator.h"
#include "engine/core/resource.h"
#include "engine/gfx/renderer/render_device.h"
#include "engine/gfx/renderer/renderer_tags.h"

namespace wexo::impl_qhgl {

bool QueueDeferredRelease(SDeferredReleaseList* list, qhgl::CResource* object) {
    if (list == nullptr || object == nullptr || list->nodeAllocator == nullptr) {
        return false;
    }
    auto* node = static_cast<SDeferredReleaseNode*>(
        list->nodeAllocator->Allocate(sizeof(SDeferredReleaseNode), &kRendererAllocationTag));
    if (node == nullptr) {
        return false;
    }
    node->object = object;
    SDeferredReleaseNode* head = list->head.load(std::memory_order_relaxed);
    do {
        node->next = head;
    } while (
        !list->head.compare_exchange_weak(head, node, std::memory_order_release, std::memory_order_relaxed));
    return true;
}

namespace {

void ReleaseNodes(qhgl::IMemoryAllocator* allocator, SDeferredReleaseNode* node) {
    while (node != nullptr) {
        SDeferredReleaseNode* next = node->next;
        node->object->Release();
        if (allocator != nullptr) {
            allocator->Free(node);
        }
        node = next;
    }
}

} // namespace

std::uint32_t DrainDeferredReleases(SDeferredReleaseList* list, IRenderDevice* device) {
    if (list == nullptr) {
        return 0;
    }
    const SDeferredReleaseBatch due = list->older;
    list->older = list->newer;
    SDeferredReleaseNode* pending = list->head.exchange(nullptr, std::memory_order_acquire);
    if (pending != nullptr) {
        list->newer.fence = device != nullptr ? device->IssueFence() : 0;
        list->newer.head = pending;
    } else {
        list->newer = SDeferredReleaseBatch{};
    }
    if (due.head == nullptr) {
        if (device != nullptr) {
            device->ResetCachedBindings();
        }
        return 0;
    }
    if (device != nullptr) {
        device->WaitForFence(due.fence);
    }
    std::uint32_t released = 0;
    for (SDeferredReleaseNode* node = due.head; node != nullptr; node = node->next) {
        ++released;
    }
    ReleaseNodes(list->nodeAllocator, due.head);
    if (device != nullptr) {
        device->UnbindCachedObjects();
    }
    return released;
}

void FlushDeferredReleases(SDeferredReleaseList* list, IRenderDevice* device) {
    if (list == nullptr) {
        return;
    }
    while (list->head.load(std::memory_order_acquire) != nullptr || list->older.head != nullptr ||
           list->newer.head != nullptr) {
        DrainDeferredReleases(list, device);
    }
}

} // namespace wexo::impl_qhgl
