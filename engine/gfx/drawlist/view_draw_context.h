// The per-view, per-frame draw context: a copy of the view's camera, its frustum, the depth-key scale, the
// view's light list and the pass batch records its writers fill. Built in the frame's command buffer and
// dropped with it.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/gfx/drawlist/view_camera.h"
#include "engine/gfx/drawlist/view_draw_services.h"
#include "engine/physics/figure/frustum.h"

namespace wexo::impl_qhgl {

struct CDrawCommandBuffer;
struct SDrawList;
struct SDrawRecord;
struct SLightListEntry;
class CPassBatchRecord;

constexpr std::uint32_t kViewKindRecordCount = 2;
constexpr std::uint32_t kViewPassRecordCount = 9;
constexpr std::uint32_t kViewLateRecordCount = 6;

// The seventeen pass batch records of a view, in member order; none is owned by the context.
struct SViewPassRecords {
    CPassBatchRecord* kindRecords[kViewKindRecordCount] = {}; // point-light and spot-light batches
    CPassBatchRecord* passRecords[kViewPassRecordCount] = {};
    CPassBatchRecord* lateRecords[kViewLateRecordCount] = {};
};

struct SViewWriterBlock {
    std::uint8_t flag;
    std::uint64_t first[3];
    std::uint64_t second[3];
    std::uint8_t bytes[3];
    std::uint64_t last[2];
};

class CViewDrawContext {
public:
    // Builds the context in `buffer`; null when the buffer cannot hold it. A light list that does not fit
    // leaves the context without one (writers then cannot append sorted entries for this view).
    static CViewDrawContext* Create(CDrawCommandBuffer* buffer, const SViewCamera& camera, float userValue,
                                    std::uint32_t sortedCapacity, IViewOccluders* ownerObject,
                                    const SViewPassRecords& records);
    // Clears the light list and runs nothing else: the buffer's reset frees the memory.
    void Destroy();

    // Unsigned 64-bit sort key of a view depth: depth x depthKeyScale (the key rule of the draw lists).
    float DepthKeyScale() const { return m_depthKeyScale; }
    float DepthRange() const { return m_depthRange; }
    float UserValue() const { return m_userValue; }
    const SViewCamera& Camera() const { return m_camera; }
    const qhgl::S_FRUSTUM& Frustum() const { return m_frustum; }
    IViewOccluders* OwnerObject() const { return m_ownerObject; }
    const SViewPassRecords& Records() const { return m_records; }

    // The view's light list: slots for sortedCapacity pointers to light list entries. The counter holds -1
    // minus the number appended.
    SLightListEntry** SortedEntries() const { return m_sortedEntries; }
    std::uint32_t SortedCapacity() const { return m_sortedCapacity; }
    std::int32_t SortedCounter() const { return m_sortedCounter.load(std::memory_order_acquire); }
    // Appends one entry by compare-and-swap; false when the list is missing or full.
    bool AppendSorted(SLightListEntry* entry);

    // The shadowed-light chain, guarded by its spin lock.
    void PushShadowedRecord(SDrawRecord* record);
    SDrawRecord* ShadowedRecords() const { return m_recordList; }

    // The view's own object draw lists: 0 opaque, 1 second list, 2-5 the parallel light's cascades, 6-9 one
    // cascade each, 10 the extra cascade volume. Null until the view passes set them.
    void SetWriterLists(SDrawList* lists, std::uint32_t count) {
        m_writerList = lists;
        m_writerListCount = count;
    }
    SDrawList* WriterLists() const { return m_writerList; }
    std::uint32_t WriterListCount() const { return m_writerListCount; }
    // The view passes' shadow sets; null where the view has none.
    void SetShadowSets(IShadowVolumeSet* cascades, IShadowVolumeSet* second) {
        m_cascadeSet = cascades;
        m_secondSet = second;
    }
    IShadowVolumeSet* CascadeSet() const { return m_cascadeSet; }
    IShadowVolumeSet* SecondShadowSet() const { return m_secondSet; }
    void SetLightServices(IViewLightServices* services) { m_lightServices = services; }

    // Registers a light with the view: a light draw record in `buffer` carrying the payload copy and the
    // caster lists, or, for a point or spot light without shadow faces, a place in the view's unshadowed
    // light batch (then false: no record is listed). False also when the buffer or the light list is full.
    bool RegisterLightRecord(CDrawCommandBuffer* buffer, const void* payloadSource,
                             std::uint32_t payloadLength, std::uint32_t kind, std::uint32_t casterCapacity,
                             std::uint32_t faceCapacity, const void* volume, SDrawList** listArrayRef,
                             std::uint32_t excludeMask, std::uint32_t faceListCount, std::uint32_t faceWordA,
                             std::uint32_t faceWordB, std::uint32_t word1, std::uint32_t word2,
                             std::uint32_t word3);

    std::uint32_t* WriterScratch() { return m_scratch; }
    std::int32_t StateIndex() const { return m_stateIndex; }

private:
    CViewDrawContext() = default;

    SViewCamera m_camera;
    qhgl::S_FRUSTUM m_frustum{};
    std::uint32_t m_scratch[24] = {};
    SDrawList* m_writerList = nullptr;
    std::uint32_t m_writerListCount = 0;
    IShadowVolumeSet* m_cascadeSet = nullptr;
    IShadowVolumeSet* m_secondSet = nullptr;
    IViewLightServices* m_lightServices = nullptr;
    float m_userValue = 0.0f;
    float m_depthRange = 0.0f;
    float m_depthKeyScale = 0.0f;
    SLightListEntry** m_sortedEntries = nullptr;
    std::uint32_t m_sortedCapacity = 0;
    std::atomic<std::int32_t> m_sortedCounter{-1};
    SViewWriterBlock m_writerBlocks[4] = {};
    SViewPassRecords m_records;
    std::uint64_t m_writerState[15] = {};
    SDrawRecord* m_recordList = nullptr;
    std::int32_t m_stateIndex = -1;
    std::int32_t m_stateValue = 0;
    std::uint32_t m_listLock = 0;
    IViewOccluders* m_ownerObject = nullptr;
};

} // namespace wexo::impl_qhgl
