// Render-value element kinds, ordering, equality and arena values.
#include "engine/gfx/renderer/render_value.h"

#include "engine/core/hash.h"
#include "engine/gfx/drawlist/draw_list.h"

#include <cstring>
#include <string_view>

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint8_t kElementSizes[29] = {
    0,  4, 8,  12, 16, 4,  4, 64, 1,  1,   // 0-9
    8,  8, 8,  8,  8,  24, 8, 8,  80, 204, // 10-19
    16, 8, 56, 8,  8,  4,  8, 8,  16,      // 20-28
};

} // namespace

std::uint32_t RenderValueElementSize(std::uint32_t kind) {
    return kind < 29 ? kElementSizes[kind] : 0u;
}

std::uint64_t RenderValueSize(std::uint32_t typeWord) {
    return std::uint64_t(RenderValueCount(typeWord)) * RenderValueElementSize(RenderValueKind(typeWord));
}

int CompareRenderValues(std::uint32_t typeA, const void* dataA, std::uint32_t typeB, const void* dataB) {
    const std::uint32_t a = typeA & kRenderValueCompareMask;
    const std::uint32_t b = typeB & kRenderValueCompareMask;
    // Byte order of the type word puts the element count above the kind, so counts order first.
    if (a != b) {
        return a < b ? -1 : 1;
    }
    if (dataA == dataB) {
        return 0;
    }
    const std::uint64_t size = RenderValueSize(a);
    if (size == 0) {
        return 0;
    }
    return std::memcmp(dataA, dataB, size);
}

bool RenderValuesEqual(std::uint32_t typeA, const void* dataA, std::uint32_t typeB, const void* dataB) {
    return CompareRenderValues(typeA, dataA, typeB, dataB) == 0;
}

namespace {

int CompareValuePointers(const SRenderValue* a, const SRenderValue* b) {
    if (a == nullptr || b == nullptr) {
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    }
    return CompareRenderValues(a->m_typeWord, a->m_elements, b->m_typeWord, b->m_elements);
}

} // namespace

std::uint32_t RenderValueLessOrEqual(const SRenderValue* a, const SRenderValue* b) {
    return CompareValuePointers(a, b) <= 0 ? 1u : 0u;
}

std::uint32_t RenderValueGreaterOrEqual(const SRenderValue* a, const SRenderValue* b) {
    return CompareValuePointers(a, b) >= 0 ? 1u : 0u;
}

SRenderValue* AllocateArenaValue(CDrawCommandBuffer* arena, std::uint32_t kind, std::uint32_t count,
                                 void** data) {
    if (data != nullptr) {
        *data = nullptr;
    }
    if (arena == nullptr || arena->base == nullptr) {
        return nullptr;
    }
    const std::uint64_t elementBytes = std::uint64_t(count) * RenderValueElementSize(kind);
    const std::uint64_t bytes = 16 + ((elementBytes + 15) & ~std::uint64_t(15));
    std::int32_t used = arena->used.load(std::memory_order_relaxed);
    for (;;) {
        if (used < 0 || std::uint64_t(used) + bytes > std::uint64_t(std::uint32_t(arena->capacity))) {
            return nullptr;
        }
        if (arena->used.compare_exchange_weak(used, std::int32_t(used + bytes), std::memory_order_relaxed)) {
            break;
        }
    }
    auto* header = reinterpret_cast<SRenderValue*>(arena->base + used);
    header->m_referenceCount.store(0, std::memory_order_relaxed);
    header->m_typeWord = MakeRenderValueType(kind, count) | kRenderValueArenaBit;
    header->m_elements = reinterpret_cast<std::uint8_t*>(header) + 16;
    if (data != nullptr) {
        *data = header->m_elements;
    }
    return header;
}

void MakeParameterBlockElement(std::uint8_t* out, const std::uint8_t* source) {
    std::memcpy(out, source, 200);
    std::size_t length = 0;
    while (length < 200 && source[length] != 0) {
        ++length;
    }
    const std::uint32_t hash =
        qhgl::ComputeNameHash(std::string_view(reinterpret_cast<const char*>(source), length));
    std::memcpy(out + 200, &hash, 4);
    std::uint16_t items = 0;
    std::memcpy(&items, out, 2);
    // An 8-byte header and that many 12-byte items, in 8-byte units, into the header's size word: the word
    // after the mode, which the kinds fill and the passes read.
    const std::uint16_t units = std::uint16_t((12u * items + 8u + 7u) / 8u);
    std::memcpy(out + 6, &units, 2);
}

} // namespace wexo::impl_qhgl
