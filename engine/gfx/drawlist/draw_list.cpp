// Command-buffer bump allocation, lock-free list appends, light record layout and sort keys.
#include "engine/gfx/drawlist/draw_list.h"

#include <algorithm>
#include <cmath>

namespace wexo::impl_qhgl {

void* CDrawCommandBuffer::Allocate(std::uint32_t size) {
    // Rounded in 64 bits: a size within 15 of 2^32 must not wrap to a small block.
    const std::int64_t rounded = (static_cast<std::int64_t>(size) + 15) & ~std::int64_t(15);
    std::int32_t old = used.load(std::memory_order_acquire);
    for (;;) {
        if (static_cast<std::int64_t>(old) + rounded > capacity) {
            return nullptr;
        }
        if (used.compare_exchange_weak(old, old + static_cast<std::int32_t>(rounded),
                                       std::memory_order_acq_rel, std::memory_order_acquire)) {
            return base != nullptr ? base + old : nullptr;
        }
    }
}

void SDrawList::Create(void** storage, std::uint32_t slotCount) {
    slots = storage;
    capacity = slotCount;
    counter.exchange(0, std::memory_order_acq_rel);
    counter.exchange(-1, std::memory_order_acq_rel);
}

bool SDrawList::AppendEntries(void* entries, std::uint32_t n, std::uint32_t stride) {
    std::int32_t c = counter.load(std::memory_order_acquire);
    std::uint32_t k;
    for (;;) {
        if (c >= 0) {
            return false;
        }
        k = static_cast<std::uint32_t>(~c);
        if (static_cast<std::uint64_t>(k) + n >= capacity) {
            return false;
        }
        if (counter.compare_exchange_weak(c, c - static_cast<std::int32_t>(n), std::memory_order_acq_rel,
                                          std::memory_order_acquire)) {
            break;
        }
    }
    // The slots were reserved by the counter; readers walk only after the phase's appends have finished.
    auto* bytes = static_cast<std::uint8_t*>(entries);
    for (std::uint32_t i = 0; i < n; ++i) {
        slots[k + i] = bytes + static_cast<std::size_t>(i) * stride;
    }
    return true;
}

std::uint32_t SDrawList::CountEntries() const {
    const std::int32_t c = counter.load(std::memory_order_acquire);
    if (c >= 0) {
        return static_cast<std::uint32_t>(c);
    }
    return std::min(capacity, static_cast<std::uint32_t>(~c));
}

std::uint32_t SDrawList::Close() {
    std::int32_t c = counter.load(std::memory_order_acquire);
    for (;;) {
        if (c >= 0) {
            return static_cast<std::uint32_t>(c);
        }
        const auto count = static_cast<std::int32_t>(std::min(capacity, static_cast<std::uint32_t>(~c)));
        if (counter.compare_exchange_weak(c, count, std::memory_order_acq_rel, std::memory_order_acquire)) {
            return static_cast<std::uint32_t>(count);
        }
    }
}

SDrawRecord* SDrawRecord::InitHeader(SDrawRecord* record, std::uint32_t listCount,
                                     std::uint32_t faceListCount, void* payload, SDrawList* lists,
                                     std::uint8_t* slotStorage, SDrawList** listArrayRef, const void* volume,
                                     const S_LIST_GROUPS& groups, std::uint32_t excludeMask,
                                     std::uint32_t word1, std::uint32_t word2, std::uint32_t word3,
                                     std::uint32_t kind, void* shadowView, SDrawRecord* next) {
    SDrawRecord& r = *record;
    r.volume = volume;
    r.payload = payload;
    r.lists = lists;
    r.shadowView = shadowView;
    r.next = next;
    for (std::uint64_t& word : r.reserved) {
        word = 0;
    }
    r.nextCasterLight = nullptr;
    r.nextRsmLight = nullptr;
    r.listCount = listCount;
    r.faceListCount = faceListCount;
    r.excludeMask = excludeMask;
    r.word1 = word1;
    r.word2 = word2;
    r.word3 = word3;
    r.kind = kind;
    r.listArrayRef = (listArrayRef != nullptr && *listArrayRef != nullptr) ? listArrayRef : &r.lists;

    std::uint8_t* address = slotStorage;
    const std::uint32_t ends[3] = {std::min(groups.group1Count, listCount),
                                   std::min(groups.group1Count + faceListCount, listCount), listCount};
    const std::uint32_t capacities[3] = {groups.capacity1, groups.capacity2, groups.capacity3};
    const std::uint32_t strides[3] = {groups.stride1, groups.stride2, groups.stride3};
    std::uint32_t i = 0;
    for (int group = 0; group < 3; ++group) {
        for (; i < ends[group]; ++i) {
            lists[i].Create(reinterpret_cast<void**>(address), capacities[group]);
            address += strides[group];
        }
    }
    return record;
}

bool SphereOverlapsBox(const S_LIGHT_SPHERE& sphere, const S_QUERY_BOX& box) {
    if (sphere.radius < 0.0f) {
        return false;
    }
    for (int axis = 0; axis < 3; ++axis) {
        if (!(std::fabs(sphere.centre[axis] - box.centre[axis]) < sphere.radius + box.halfExtents[axis])) {
            return false;
        }
    }
    return true;
}

bool ExtendedSphereOverlapsBox(const float* query, const S_QUERY_BOX& box) {
    S_LIGHT_SPHERE sphere;
    std::copy(query, query + 4, sphere.centre);
    sphere.radius = query[8];
    return SphereOverlapsBox(sphere, box);
}

S_INT_PAIR* SetIntPair(S_INT_PAIR* record, std::int32_t first, std::int32_t second) {
    record->first = first;
    record->second = second;
    return record;
}

S_LIGHT_RECORD_LAYOUT ComputeLightRecordLayout(std::uint32_t kind, std::uint32_t payloadLength,
                                               bool externalLists, std::uint32_t casterCapacity,
                                               std::uint32_t faceListCount, std::uint32_t faceCapacity,
                                               std::uint32_t cascadeCount) {
    S_LIGHT_RECORD_LAYOUT layout{};
    layout.casterLists = externalLists ? 0u : 2u;
    layout.cascadeLists = kind == kLightKindParallel ? 2u * cascadeCount : 0u;
    layout.cascadeCapacity = std::max(casterCapacity / 256u, 64u);
    layout.listCount = faceListCount + layout.casterLists + layout.cascadeLists;
    // In 64 bits throughout: counts and capacities come from light parameters and must not wrap.
    const auto align16 = [](std::uint64_t bytes) { return (bytes + 15u) & ~std::uint64_t(15); };
    std::uint64_t size = sizeof(SDrawRecord) + align16(payloadLength) + 16ull * layout.listCount;
    size += layout.casterLists * align16(std::uint64_t(casterCapacity) * 8u);
    size += std::uint64_t(faceListCount) * align16(std::uint64_t(faceCapacity) * 8u);
    size += layout.cascadeLists * align16(std::uint64_t(layout.cascadeCapacity) * 8u);
    layout.blockSize = size;
    return layout;
}

std::int32_t GetFaceListIndex(const SDrawRecord& record, std::uint32_t j) {
    const bool ownLists = record.listArrayRef == &const_cast<SDrawRecord&>(record).lists;
    const std::uint32_t index = ownLists ? j + 2 : j;
    return index < record.listCount ? static_cast<std::int32_t>(index) : -1;
}

std::uint64_t FloatToSortKey(float q) {
    if (!(q < 9223372036854775808.0f)) {
        // 2^63 and above: bit 63 set over the remainder (the caller's values stay below 2^64).
        if (!(q < 18446744073709551616.0f)) {
            return ~0ull;
        }
        return static_cast<std::uint64_t>(q - 9223372036854775808.0f) | (1ull << 63);
    }
    if (q < 0.0f) {
        // Negatives wrap to their two's-complement value, so they sort after every other key.
        if (q <= -9223372036854775808.0f) {
            return 1ull << 63;
        }
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(q));
    }
    return static_cast<std::uint64_t>(q);
}

std::uint64_t MakeDepthSortKey(float distance) {
    return FloatToSortKey((distance + 100.0f) * 100.0f);
}

std::uint64_t MakeOpaqueSortKey(float depth, float extent, float depthRange, float depthKeyScale) {
    const float s = depthRange + std::min(depth + extent, std::max(0.0f, depthRange - 1.0f));
    if (!(s > 0.0f)) {
        return 0;
    }
    return FloatToSortKey(s * depthKeyScale);
}

std::uint64_t MakeSecondListSortKey(float depth, float extent) {
    const double v = (static_cast<double>(std::max(depth, 0.0f)) + extent) * 100.0;
    if (!(v > 0.0)) {
        return ~0ull;
    }
    std::uint64_t q;
    if (v >= 18446744073709551616.0) {
        q = ~0ull;
    } else if (v >= 9223372036854775808.0) {
        q = static_cast<std::uint64_t>(v - 9223372036854775808.0) | (1ull << 63);
    } else {
        q = static_cast<std::uint64_t>(v);
    }
    return ~q;
}

} // namespace wexo::impl_qhgl
