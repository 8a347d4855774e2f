// Light registration with a view: the light draw record with its payload copy and caster lists, and the
// unshadowed point and spot light batches.
#include <algorithm>
#include <cstring>

#include "engine/core/spin_lock.h"
#include "engine/gfx/drawlist/draw_list.h"
#include "engine/gfx/drawlist/light_registration.h"
#include "engine/gfx/drawlist/pass_batch_record.h"
#include "engine/gfx/drawlist/view_draw_context.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint64_t Align16Wide(std::uint64_t bytes) {
    return (bytes + 15u) & ~std::uint64_t(15);
}

// Payload words of point and spot lights.
struct SLightWords {
    std::uint32_t profileIndex;
    std::uint32_t fogWord;
    std::uint32_t profilePointer;
};
constexpr SLightWords kPointWords{108, 120, 192};
constexpr SLightWords kSpotWords{140, 160, 224};

float ReadFloat(const std::uint8_t* at) {
    float value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void WriteFloat(std::uint8_t* at, float value) {
    std::memcpy(at, &value, sizeof value);
}

} // namespace

bool AddBatchedLight(CPassBatchRecord* batch, IViewLightServices* services, std::uint32_t kind,
                     std::uint32_t count, const std::uint8_t* payload, float value) {
    if (batch == nullptr || payload == nullptr || (kind != kLightRecordPoint && kind != kLightRecordSpot)) {
        return false;
    }
    const SLightWords& words = kind == kLightRecordPoint ? kPointWords : kSpotWords;
    const std::uint64_t n = count;
    const std::uint64_t sizes[4] = {16 * n, (kind == kLightRecordPoint ? 48 : 80) * n, 3 * n,
                                    ReadFloat(payload + words.fogWord) >= 0.0f ? 8 * n : 0};
    void* streams[4] = {};
    bool complete = true;
    for (std::uint32_t i = 0; i < 4; ++i) {
        // Streams already advanced stay advanced when a later one has no room.
        streams[i] = batch->Reserve(i, sizes[i]);
        complete = complete && streams[i] != nullptr;
    }
    // Without a writer nothing could pack the light into the streams: it is not batched.
    if (!complete || services == nullptr) {
        return false;
    }
    services->WriteBatchedLight(kind, streams, payload, value);
    return true;
}

bool CPassBatchRecord::AddPointLight(CPassBatchRecord* batch, IViewLightServices* services,
                                     std::uint32_t count, const std::uint8_t* payload, float value) {
    return AddBatchedLight(batch, services, kLightRecordPoint, count, payload, value);
}

bool CPassBatchRecord::AddSpotLight(CPassBatchRecord* batch, IViewLightServices* services,
                                    std::uint32_t count, const std::uint8_t* payload, float value) {
    return AddBatchedLight(batch, services, kLightRecordSpot, count, payload, value);
}

bool CViewDrawContext::RegisterLightRecord(CDrawCommandBuffer* buffer, const void* payloadSource,
                                           std::uint32_t payloadLength, std::uint32_t kind,
                                           std::uint32_t casterCapacity, std::uint32_t faceCapacity,
                                           const void* volume, SDrawList** listArrayRef,
                                           std::uint32_t excludeMask, std::uint32_t faceListCount,
                                           std::uint32_t faceWordA, std::uint32_t faceWordB,
                                           std::uint32_t word1, std::uint32_t word2, std::uint32_t word3) {
    if (buffer == nullptr) {
        return false;
    }
    const std::uint32_t cascadeCount = kind == kLightRecordParallel && m_lightServices != nullptr
                                           ? m_lightServices->ShadowCascadeCount(*this)
                                           : 0;
    const bool own = listArrayRef == nullptr || *listArrayRef == nullptr;
    const std::uint64_t payloadSize = Align16Wide(payloadLength);
    const std::uint64_t listCount = std::uint64_t(faceListCount) + 2ull * (cascadeCount + (own ? 1 : 0));
    const std::uint64_t casterStride = Align16Wide(std::uint64_t(casterCapacity) * 8);
    const std::uint64_t faceStride = Align16Wide(std::uint64_t(faceCapacity) * 8);
    const std::uint32_t cascadeCapacity = std::max(casterCapacity / 256u, 64u);
    const std::uint64_t cascadeStride = Align16Wide(std::uint64_t(cascadeCapacity) * 8);
    const std::uint64_t storage =
        faceListCount * faceStride + 2ull * cascadeCount * cascadeStride + (own ? 2 * casterStride : 0);
    const std::uint64_t recordSize = sizeof(SDrawRecord) + payloadSize + 16 * listCount + storage;
    if (recordSize > 0x7FFFFFFFu || listCount > 0xFFFFFFFFu) {
        return false;
    }
    auto* bytes = static_cast<std::uint8_t*>(buffer->Allocate(std::uint32_t(recordSize)));
    if (bytes == nullptr) {
        return false;
    }
    auto* record = reinterpret_cast<SDrawRecord*>(bytes);
    std::uint8_t* payload = bytes + sizeof(SDrawRecord);
    if (payloadLength != 0 && payloadSource != nullptr) {
        std::memcpy(payload, payloadSource, payloadLength);
    }
    void* shadowView = nullptr;
    if (kind == kLightRecordPoint || kind == kLightRecordSpot) {
        const SLightWords& words = kind == kLightRecordPoint ? kPointWords : kSpotWords;
        const bool sized = payloadLength >= words.profilePointer + sizeof(void*);
        if (sized) {
            if (m_lightServices == nullptr || !m_lightServices->TakesVolumetricFog(*this)) {
                WriteFloat(payload + words.fogWord, -1.0f);
            }
            const void* profile;
            std::memcpy(&profile, payload + words.profilePointer, sizeof profile);
            float index = -1.0f;
            if (profile != nullptr && m_lightServices != nullptr &&
                m_lightServices->FindProfileIndex(*this, profile, &index)) {
                WriteFloat(payload + words.profileIndex, index);
            }
        }
        if (faceListCount > 0 && m_lightServices != nullptr) {
            shadowView =
                m_lightServices->RenderShadowFaces(*this, kind, payload, word1, faceWordA, faceWordB);
        }
        if (shadowView == nullptr && sized) {
            CPassBatchRecord* batch = m_records.kindRecords[kind == kLightRecordPoint ? 0 : 1];
            // Batched: drawn with the view's unshadowed lights; the record allocated above is abandoned.
            const bool batched =
                kind == kLightRecordPoint
                    ? CPassBatchRecord::AddPointLight(batch, m_lightServices, 1, payload, -1.0f)
                    : CPassBatchRecord::AddSpotLight(batch, m_lightServices, 1, payload, -1.0f);
            if (batched) {
                return false;
            }
        }
    }
    if (shadowView != nullptr) {
        qhgl::SpinLockAcquire(&m_listLock);
    }
    auto* lists = reinterpret_cast<SDrawList*>(payload + payloadSize);
    std::uint8_t* slots = reinterpret_cast<std::uint8_t*>(lists) + 16 * listCount;
    SDrawRecord::S_LIST_GROUPS groups{};
    groups.group1Count = own ? 2 : 0;
    groups.stride1 = std::uint32_t(casterStride);
    groups.stride2 = std::uint32_t(faceStride);
    groups.stride3 = std::uint32_t(cascadeStride);
    groups.capacity1 = casterCapacity;
    groups.capacity2 = faceCapacity;
    groups.capacity3 = cascadeCapacity;
    SDrawRecord::InitHeader(record, std::uint32_t(listCount), faceListCount,
                            payloadSize != 0 ? payload : nullptr, listCount != 0 ? lists : nullptr,
                            storage != 0 ? slots : nullptr, listArrayRef, volume, groups, excludeMask, word1,
                            word2, word3, kind, shadowView, shadowView != nullptr ? m_recordList : nullptr);
    record->payloadLength = payloadLength;
    if (shadowView != nullptr) {
        m_recordList = record;
        qhgl::AtomicTakeFlag(&m_listLock);
    }
    auto* entry = static_cast<SLightListEntry*>(buffer->Allocate(sizeof(SLightListEntry)));
    if (entry == nullptr) {
        return false;
    }
    entry->key = MakeLightListKey(kind, casterCapacity);
    entry->record = record;
    return AppendSorted(entry);
}

} // namespace wexo::impl_qhgl
