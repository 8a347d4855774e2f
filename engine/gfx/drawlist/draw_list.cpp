// Command-buffer bump allocation, lock-free list appends, light record layout and sort keys.
#include "engine/gfx/drawlist/draw_list.h"

#include <algorithm>
#include <cmath>

namespace wexo::impl_qhgl {

void* CDrawCommandBuffer::Allocate(std::uint32_t size) {
    std::int32_t old = used.load(std::memory_order_acquire);
    for (;;) {
        if (static_cast<std::int64_t>(old) + size > capacity) {
            return nullptr;
        }
        if (used.compare_exchange_weak(old, old + static_cast<std::int32_t>(size), std::memory_order_acq_rel,
                                       std::memory_order_acquire)) {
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

S_LIGHT_RECORD_LAYOUT ComputeLightRecordLayout(std::uint32_t kind, std::uint32_t payloadLength,
                                               bool externalLists, std::uint32_t casterCapacity,
                                               std::uint32_t faceListCount, std::uint32_t faceCapacity,
                                               std::uint32_t cascadeCount) {
    S_LIGHT_RECORD_LAYOUT layout{};
    layout.casterLists = externalLists ? 0u : 2u;
    layout.cascadeLists = kind == kLightKindParallel ? 2u * cascadeCount : 0u;
    layout.cascadeCapacity = std::max(casterCapacity / 256u, 64u);
    layout.listCount = faceListCount + layout.casterLists + layout.cascadeLists;
    std::uint64_t size = sizeof(SDrawRecord) + Align16(payloadLength) + 16ull * layout.listCount;
    size += static_cast<std::uint64_t>(layout.casterLists) * Align16(casterCapacity * 8u);
    size += static_cast<std::uint64_t>(faceListCount) * Align16(faceCapacity * 8u);
    size += static_cast<std::uint64_t>(layout.cascadeLists) * Align16(layout.cascadeCapacity * 8u);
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
