// Construction of the per-view draw context in the frame's command buffer.
#include "engine/gfx/drawlist/view_draw_context.h"

#include <new>

#include "engine/core/spin_lock.h"
#include "engine/gfx/drawlist/draw_list.h"

namespace wexo::impl_qhgl {

CViewDrawContext* CViewDrawContext::Create(CDrawCommandBuffer* buffer, const SViewCamera& camera,
                                           float userValue, std::uint32_t sortedCapacity,
                                           IViewOccluders* ownerObject, const SViewPassRecords& records) {
    if (buffer == nullptr) {
        return nullptr;
    }
    void* memory = buffer->Allocate(sizeof(CViewDrawContext));
    if (memory == nullptr) {
        return nullptr;
    }
    auto* context = new (memory) CViewDrawContext();
    context->m_camera = camera;
    const qhgl::S_CAMERA& record = context->m_camera.record;
    qhgl::BuildFrustumFromMatrix(&context->m_frustum, &record.ViewProjectionMatrix,
                                 (record.CameraFlags & qhgl::kCameraReversedDepth) != 0,
                                 qhgl::kFrustumDepthZeroToOne);
    context->m_userValue = userValue;
    context->m_depthRange = record.FarDistance - record.NearDistance + 1.0f;
    context->m_records = records;
    context->m_ownerObject = ownerObject;
    context->m_depthKeyScale =
        static_cast<float>(18446744073709551616.0 / (static_cast<double>(context->m_depthRange) * 2.0));
    // An empty list still gets a valid (empty) array: an allocation of 0 bytes answers the current end.
    const std::uint64_t bytes = std::uint64_t(sortedCapacity) * sizeof(void*);
    context->m_sortedEntries = bytes <= 0xFFFFFFFFu
                                   ? static_cast<SLightListEntry**>(buffer->Allocate(std::uint32_t(bytes)))
                                   : nullptr;
    context->m_sortedCapacity = sortedCapacity;
    context->m_sortedCounter.exchange(0, std::memory_order_relaxed);
    context->m_sortedCounter.exchange(-1, std::memory_order_release);
    return context;
}

void CViewDrawContext::Destroy() {
    m_sortedEntries = nullptr;
    m_sortedCapacity = 0;
}

bool CViewDrawContext::AppendSorted(SLightListEntry* entry) {
    if (m_sortedEntries == nullptr) {
        return false;
    }
    std::int32_t counter = m_sortedCounter.load(std::memory_order_relaxed);
    for (;;) {
        const std::uint32_t count = std::uint32_t(-1 - counter);
        if (counter >= 0 || count >= m_sortedCapacity) {
            return false;
        }
        if (m_sortedCounter.compare_exchange_weak(counter, counter - 1, std::memory_order_acq_rel,
                                                  std::memory_order_relaxed)) {
            m_sortedEntries[count] = entry;
            return true;
        }
    }
}

void CViewDrawContext::PushShadowedRecord(SDrawRecord* record) {
    qhgl::SpinLockAcquire(&m_listLock);
    record->next = m_recordList;
    m_recordList = record;
    qhgl::AtomicTakeFlag(&m_listLock);
}

} // namespace wexo::impl_qhgl
