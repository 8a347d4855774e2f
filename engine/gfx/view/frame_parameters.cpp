// Per-frame parameter allocation: frame values, slot replacement, vertex streams, index bindings, named
// parameters, material colours and joint matrices.
#include "engine/gfx/view/frame_parameters.h"

#include <cstring>

#include "engine/core/hash.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/view/render_graph_context.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kKindSizes[29] = {0,  4, 8, 12, 16,  4,  4, 64, 1, 1, 8, 8, 8, 8, 8,
                                          24, 8, 8, 80, 204, 16, 8, 56, 8, 8, 4, 8, 8, 16};
constexpr std::uint32_t kDxgiR16Uint = 57;

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t to) {
    return (value + to - 1) / to * to;
}

ResultWord Fail(void** a = nullptr, void** b = nullptr, std::int32_t* count = nullptr) {
    if (a != nullptr) {
        *a = nullptr;
    }
    if (b != nullptr) {
        *b = nullptr;
    }
    if (count != nullptr) {
        *count = 0;
    }
    return MakeResult(false);
}

// Takes `bytes` from a temporary pool by compare-exchange on its used count.
std::uint8_t* TakeFromPool(S_TEMP_BUFFER& pool, std::uint64_t bytes, std::uint32_t* offset) {
    if (pool.data == nullptr) {
        return nullptr;
    }
    std::uint32_t used = pool.used.load(std::memory_order_relaxed);
    for (;;) {
        if (used + bytes > pool.capacity) {
            return nullptr;
        }
        if (pool.used.compare_exchange_weak(used, static_cast<std::uint32_t>(used + bytes),
                                            std::memory_order_acq_rel)) {
            *offset = used;
            return pool.data + used;
        }
    }
}

} // namespace

std::uint32_t GetValueKindSize(std::uint32_t kind) {
    return kind < 29 ? kKindSizes[kind] : 0u;
}

std::uint32_t ComputeMaterialKeyHash(const SMaterialRecord& record) {
    char text[67] = {};
    std::memcpy(text, &record, 66);
    return qhgl::ComputeNameHash(text);
}

SParameterValue* AllocateFrameValue(CRenderGraphContext* context, std::uint32_t kind, std::uint32_t count) {
    if (context == nullptr || count > 0xFFFFFFu) {
        return nullptr;
    }
    const std::uint64_t bytes = RoundUp(static_cast<std::uint64_t>(GetValueKindSize(kind)) * count, 16) + 16;
    if (bytes > 0x7FFFFFFFu) {
        return nullptr;
    }
    std::uint8_t* memory = context->m_arena.Take(static_cast<std::uint32_t>(bytes));
    if (memory == nullptr) {
        return nullptr;
    }
    auto* value = reinterpret_cast<SParameterValue*>(memory);
    value->reserved = 0;
    value->descriptor = (kind & 0x3Fu) | kValueFrameOwned | (count << 8);
    value->data = memory + 16;
    return value;
}

// ---- tables ---------------------------------------------------------------------------------------------

void SDrawParameterContext::Init(void* front, CRenderGraphContext* frame, void* drawn) {
    rendererFront = front;
    context = frame;
    object = drawn;
    submission = nullptr;
    for (int k = 0; k < 3; ++k) {
        heads[k] = nullptr;
        iterators[k] = nullptr;
    }
    tableCount = 0;
    pending = 0x7;
}

ResultWord SDrawParameterContext::InsertParameterTable(std::uint32_t set, float key, std::uint32_t count,
                                                       SParameterEntry* entries) {
    if (set >= 3 || tableCount >= kParameterTableCapacity) {
        return MakeResult(false);
    }
    SParameterTable* table = &tables[tableCount++];
    *table = SParameterTable{key, count, entries, nullptr};
    SParameterTable*& head = heads[set];
    if (head == nullptr || !(key > head->key)) {
        table->next = head;
        head = table;
        return MakeResult(true);
    }
    SParameterTable* after = head;
    while (after->next != nullptr && after->next->key < key) {
        after = after->next;
    }
    table->next = after->next;
    after->next = table;
    return MakeResult(true);
}

ResultWord SDrawParameterContext::GetParameterTable(std::uint32_t set, IParameterSource* source, float key,
                                                    SParameterEntry** entries, std::uint32_t* count) {
    *entries = nullptr;
    *count = 0;
    if (set >= 3 || source == nullptr) {
        return MakeResult(false);
    }
    const float level = source->MapKey(set, key);
    for (SParameterTable* table = heads[set]; table != nullptr; table = table->next) {
        if (table->key == level) {
            *entries = table->entries;
            *count = table->count;
            return MakeResult(true);
        }
    }
    const SParameterEntry* prepared = nullptr;
    std::uint32_t n = 0;
    source->GetPreparedTable(set, level, &prepared, &n);
    if (n == 0) {
        return MakeResult(true);
    }
    const std::uint64_t bytes = RoundUp(static_cast<std::uint64_t>(n) * kParameterEntryBytes, 16);
    std::uint8_t* memory =
        bytes <= 0x7FFFFFFFu ? context->m_arena.Take(static_cast<std::uint32_t>(bytes)) : nullptr;
    if (memory == nullptr) {
        return MakeResult(false);
    }
    auto* copy = reinterpret_cast<SParameterEntry*>(memory);
    if (prepared != nullptr) {
        std::memcpy(copy, prepared, static_cast<std::size_t>(n) * kParameterEntryBytes);
    } else {
        const std::uint32_t written = source->WriteTable(set, level, copy, n);
        n = written < n ? written : n;
    }
    if (!IsSuccess(InsertParameterTable(set, level, n, copy))) {
        return MakeResult(false);
    }
    *entries = copy;
    *count = n;
    return MakeResult(true);
}

bool SDrawParameterContext::NextTable(std::uint32_t set) {
    if (set >= 3) {
        return false;
    }
    if (iterators[set] != nullptr) {
        iterators[set] = iterators[set]->next;
        return iterators[set] != nullptr;
    }
    if ((pending & (1u << set)) != 0) {
        pending = static_cast<std::uint16_t>(pending & ~(1u << set));
        iterators[set] = heads[set];
        return iterators[set] != nullptr;
    }
    return false;
}

SParameterEntry* SDrawParameterContext::CurrentEntry(std::uint32_t set, std::uint32_t entry) const {
    if (set >= 3 || iterators[set] == nullptr || entry >= iterators[set]->count) {
        return nullptr;
    }
    return &iterators[set]->entries[entry];
}

// ---- slot replacement -----------------------------------------------------------------------------------

ResultWord AllocateFrameParameterArray(SDrawParameterContext* draw, SParameterEntry* entry,
                                       std::uint32_t slot, std::uint32_t kind, std::int32_t* count,
                                       std::int32_t extra, void** newData, void** oldData) {
    if (draw == nullptr || entry == nullptr || slot >= kParameterSlotCount) {
        return Fail(newData, oldData, count);
    }
    SParameterValue* value = entry->slots[slot];
    std::int64_t total;
    void* old = nullptr;
    std::int32_t kept = 0;
    if (value == nullptr) {
        total = extra;
    } else {
        if (value->StorageClass() != kValueHeldByResource) {
            return Fail(newData, oldData, count);
        }
        old = value->data;
        std::int32_t n = static_cast<std::int32_t>(value->Count());
        if (*count != 0 && *count < n) {
            n = *count;
        }
        kept = extra < 0 ? n + extra : n;
        total = static_cast<std::int64_t>(n) + extra;
    }
    if (total <= 0) {
        return Fail(newData, oldData, count);
    }
    SParameterValue* fresh = AllocateFrameValue(draw->context, kind, static_cast<std::uint32_t>(total));
    if (fresh == nullptr) {
        return Fail(newData, oldData, count);
    }
    entry->slots[slot] = fresh;
    *newData = fresh->data;
    *oldData = old;
    *count = kept;
    return MakeResult(true);
}

ResultWord AllocateFrameParameterRecords(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                                         std::int32_t* count, std::int32_t extra, void** oldData) {
    SParameterEntry* e = draw != nullptr ? draw->CurrentEntry(set, entry) : nullptr;
    void* fresh = nullptr;
    if (e == nullptr || !IsSuccess(AllocateFrameParameterArray(draw, e, SLOT_VERTEX_STREAMS, 15, count, extra,
                                                               &fresh, oldData))) {
        return Fail(oldData, nullptr, count);
    }
    auto* bindings = static_cast<SVertexStreamBinding*>(fresh);
    const std::uint32_t total = e->slots[SLOT_VERTEX_STREAMS]->Count();
    const auto kept = static_cast<std::uint32_t>(*count);
    for (std::uint32_t i = 0; i < total; ++i) {
        if (i < kept && *oldData != nullptr) {
            const SVertexStreamBinding& old = static_cast<const SVertexStreamBinding*>(*oldData)[i];
            bindings[i] = SVertexStreamBinding{old.buffer, old.stride, old.offset, old.count, 0};
        } else {
            bindings[i] = SVertexStreamBinding{nullptr, 0, 0, 0, 0};
        }
    }
    return MakeResult(true);
}

qhgl::CVertexBuffer* AllocateFrameVertices(CRenderGraphContext* context, std::uint32_t stride,
                                           std::uint32_t count, void** data, std::uint32_t* byteOffset,
                                           bool instancePool) {
    *data = nullptr;
    *byteOffset = 0;
    qhgl::CVertexBuffer* buffer = instancePool ? context->m_gpuInstanceBuffer : context->m_gpuVertexBuffer;
    if (context->m_tempBuffers == nullptr || buffer == nullptr) {
        return nullptr;
    }
    S_TEMP_BUFFER& pool = context->m_tempBuffers->buffers[instancePool ? 3 : 2];
    std::uint8_t* memory =
        TakeFromPool(pool, RoundUp(static_cast<std::uint64_t>(stride) * count, 128), byteOffset);
    if (memory == nullptr) {
        return nullptr;
    }
    *data = memory;
    return buffer;
}

qhgl::CIndexBuffer* AllocateFrameIndices(CRenderGraphContext* context, std::uint32_t format,
                                         std::uint32_t count, void** data, std::uint32_t* startIndex) {
    *data = nullptr;
    *startIndex = 0;
    if ((format != 1 && format != 2) || context->m_tempBuffers == nullptr) {
        return nullptr;
    }
    const std::uint32_t size = format == 1 ? 2u : 4u;
    qhgl::CIndexBuffer* buffer = format == 1 ? context->m_gpuIndex16Buffer : context->m_gpuIndex32Buffer;
    if (buffer == nullptr) {
        return nullptr;
    }
    S_TEMP_BUFFER& pool = context->m_tempBuffers->buffers[format == 1 ? 1 : 0];
    std::uint32_t offset = 0;
    std::uint8_t* memory = TakeFromPool(pool, RoundUp(static_cast<std::uint64_t>(count) * size, 16), &offset);
    if (memory == nullptr) {
        return nullptr;
    }
    *data = memory;
    *startIndex = offset / size;
    return buffer;
}

ResultWord AllocateFrameParameterBuffer(SDrawParameterContext* draw, std::uint32_t slot, std::uint32_t set,
                                        std::uint32_t entry, std::uint32_t stream, std::uint32_t* stride,
                                        std::int32_t* count, std::int32_t extra, void** vertexData,
                                        bool instancePool) {
    SParameterEntry* e = draw != nullptr ? draw->CurrentEntry(set, entry) : nullptr;
    SParameterValue* value = e != nullptr && slot < kParameterSlotCount ? e->slots[slot] : nullptr;
    if (value == nullptr || value->StorageClass() != kValueFrameOwned || value->Kind() != 15 ||
        stream >= value->Count()) {
        return Fail(vertexData, nullptr, count);
    }
    SVertexStreamBinding& binding = static_cast<SVertexStreamBinding*>(value->data)[stream];
    qhgl::CVertexBuffer* pool =
        instancePool ? draw->context->m_gpuInstanceBuffer : draw->context->m_gpuVertexBuffer;
    if (pool != nullptr && binding.buffer == pool) {
        return Fail(vertexData, nullptr, count); // a stream moves once per frame
    }
    if (*stride == 0) {
        *stride = binding.stride;
    }
    if (*count == 0 && binding.buffer != nullptr && binding.stride != 0) {
        *count = static_cast<std::int32_t>(binding.buffer->m_size / binding.stride);
    }
    const std::int64_t total = static_cast<std::int64_t>(*count) + extra;
    if (total <= 0 || *stride == 0) {
        return Fail(vertexData, nullptr, count);
    }
    std::uint32_t offset = 0;
    qhgl::CVertexBuffer* buffer = AllocateFrameVertices(
        draw->context, *stride, static_cast<std::uint32_t>(total), vertexData, &offset, instancePool);
    if (buffer == nullptr) {
        return Fail(vertexData, nullptr, count);
    }
    binding = SVertexStreamBinding{buffer, *stride, offset, static_cast<std::uint32_t>(total), 0};
    return MakeResult(true);
}

ResultWord AllocateFrameIndexBuffer(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                                    std::uint32_t* format, std::int32_t* count, std::int32_t extra,
                                    void** indexData, void** oldBinding, std::uint32_t* startIndex) {
    auto clear = [&]() {
        *indexData = nullptr;
        *oldBinding = nullptr;
        *startIndex = 0;
        *count = 0;
        return MakeResult(false);
    };
    SParameterEntry* e = draw != nullptr ? draw->CurrentEntry(set, entry) : nullptr;
    SParameterValue* value = e != nullptr ? e->slots[SLOT_INDEX_BUFFERS] : nullptr;
    if (value == nullptr || value->StorageClass() != kValueHeldByResource || value->Count() == 0 ||
        value->data == nullptr) {
        return clear();
    }
    auto* resourceBuffer = *static_cast<qhgl::CIndexBuffer* const*>(value->data);
    if (resourceBuffer == nullptr) {
        return clear();
    }
    SParameterValue* fresh = AllocateFrameValue(draw->context, 13, 1);
    if (fresh == nullptr) {
        return clear();
    }
    e->slots[SLOT_INDEX_BUFFERS] = fresh;
    auto* binding = static_cast<qhgl::CIndexBuffer**>(fresh->data);
    // Until the pool takes the indices the draw keeps using the resource's buffer.
    *binding = resourceBuffer;
    if (*format == 3) {
        *format = resourceBuffer->m_format == kDxgiR16Uint ? 1u : 2u;
    }
    if (*count == 0) {
        *count = static_cast<std::int32_t>(resourceBuffer->m_indexCount);
    }
    const std::int64_t total = static_cast<std::int64_t>(*count) + extra;
    if (total <= 0) {
        return clear();
    }
    qhgl::CIndexBuffer* pool = AllocateFrameIndices(draw->context, *format, static_cast<std::uint32_t>(total),
                                                    indexData, startIndex);
    if (pool == nullptr) {
        return clear();
    }
    *binding = pool;
    *oldBinding = value->data;
    return MakeResult(true);
}

ResultWord PrepareNamedParameterList(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                                     std::int32_t* count, std::int32_t extra, void** oldList,
                                     std::uint32_t** registerTable, std::uint32_t** hashArray) {
    *registerTable = nullptr;
    *hashArray = nullptr;
    SParameterEntry* e = draw != nullptr ? draw->CurrentEntry(set, entry) : nullptr;
    if (e == nullptr) {
        return Fail(oldList, nullptr, count);
    }
    const SParameterValue* materials = e->slots[SLOT_MATERIAL_SET];
    const SParameterValue* list = e->slots[SLOT_NAMED_PARAMETERS];
    const std::uint32_t rows = materials != nullptr ? materials->Count() : 0;
    if (extra != 0 && (rows == 0 || list == nullptr)) {
        return Fail(oldList, nullptr, count);
    }
    std::int32_t kept = 0; // every element of the old list
    void* fresh = nullptr;
    if (!IsSuccess(
            AllocateFrameParameterArray(draw, e, SLOT_NAMED_PARAMETERS, 21, &kept, extra, &fresh, oldList))) {
        return Fail(oldList, nullptr, count);
    }
    auto** elements = static_cast<SParameterValue**>(fresh);
    auto** old = static_cast<SParameterValue**>(*oldList);
    const std::uint32_t keptElements = static_cast<std::uint32_t>(kept);
    for (std::uint32_t i = 0; i < keptElements; ++i) {
        elements[i] = old[i];
    }
    *count = kept >= 2 ? kept - 2 : 0;
    if (extra <= 0) {
        return MakeResult(true);
    }
    const SParameterValue* oldTable = keptElements > 0 ? old[0] : nullptr;
    const SParameterValue* oldHashes = keptElements > 1 ? old[1] : nullptr;
    const std::uint32_t m = oldHashes != nullptr ? oldHashes->Count() : 0;
    const std::uint32_t columns = m + static_cast<std::uint32_t>(extra);
    SParameterValue* table = AllocateFrameValue(draw->context, 5, rows * columns);
    SParameterValue* hashes = AllocateFrameValue(draw->context, 5, columns);
    if (table == nullptr || hashes == nullptr) {
        // The list is frame-owned already; without the grown arrays it keeps sharing the old ones.
        return Fail(oldList, nullptr, count);
    }
    auto* cells = static_cast<std::uint32_t*>(table->data);
    std::memset(cells, 0, static_cast<std::size_t>(rows) * columns * 4);
    if (oldTable != nullptr && m != 0) {
        for (std::uint32_t r = 0; r < rows && (r + 1) * m <= oldTable->Count(); ++r) {
            std::memcpy(cells + r * columns, static_cast<const std::uint32_t*>(oldTable->data) + r * m,
                        m * 4ull);
        }
    }
    std::memset(hashes->data, 0, columns * 4ull);
    if (m != 0) {
        std::memcpy(hashes->data, oldHashes->data, m * 4ull);
    }
    elements[0] = table;
    elements[1] = hashes;
    for (std::uint32_t i = keptElements < 2 ? 2 : keptElements;
         i < keptElements + static_cast<std::uint32_t>(extra); ++i) {
        elements[i] = nullptr;
    }
    *registerTable = cells;
    *hashArray = static_cast<std::uint32_t*>(hashes->data);
    return MakeResult(true);
}

ResultWord AllocateFrameParameterValue(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                                       std::uint32_t parameter, std::uint32_t kind, std::int32_t* count,
                                       std::int32_t extra, void** newData, void** oldData) {
    SParameterEntry* e = draw != nullptr ? draw->CurrentEntry(set, entry) : nullptr;
    SParameterValue* list = e != nullptr ? e->slots[SLOT_NAMED_PARAMETERS] : nullptr;
    if (list == nullptr || list->StorageClass() != kValueFrameOwned || parameter + 2 >= list->Count()) {
        return Fail(newData, oldData, count);
    }
    // The list's element array is treated as the slots of a one-element entry.
    auto** elements = static_cast<SParameterValue**>(list->data);
    SParameterValue*& element = elements[parameter + 2];
    SParameterEntry scratch{};
    scratch.slots[0] = element;
    const ResultWord result =
        AllocateFrameParameterArray(draw, &scratch, 0, kind, count, extra, newData, oldData);
    if (IsSuccess(result)) {
        element = scratch.slots[0];
    }
    return result;
}

namespace {

ResultWord OverrideMaterial(SDrawParameterContext* draw, std::uint32_t set, const std::uint8_t diffuse[4],
                            const std::uint8_t* emission, std::uint32_t keyBits) {
    SParameterEntry* e = draw != nullptr ? draw->CurrentEntry(set, 0) : nullptr;
    SParameterValue* value = e != nullptr ? e->slots[SLOT_MATERIALS] : nullptr;
    if (value == nullptr || value->StorageClass() != kValueHeldByResource || value->Count() == 0) {
        return MakeResult(false);
    }
    SParameterValue* fresh = AllocateFrameValue(draw->context, 18, value->Count());
    if (fresh == nullptr) {
        return MakeResult(false);
    }
    // Only the first record is defined; the others are copies of the resource's records.
    std::memcpy(fresh->data, value->data, static_cast<std::size_t>(value->Count()) * sizeof(SMaterialRecord));
    auto& record = *static_cast<SMaterialRecord*>(fresh->data);
    for (int i = 0; i < 4; ++i) {
        record.diffuse[i] = static_cast<float>(diffuse[i]) / 255.0f;
    }
    record.stateKey |= keyBits;
    if (emission != nullptr) {
        for (int i = 0; i < 3; ++i) {
            record.emission[i] = static_cast<float>(emission[i]) / 255.0f;
        }
    }
    record.stencilMode &= 0x7F;
    record.zero = 0;
    record.zero64 = 0;
    record.keyHash = 0;
    record.keyHash = ComputeMaterialKeyHash(record);
    e->slots[SLOT_MATERIALS] = fresh;
    return MakeResult(true);
}

} // namespace

ResultWord OverrideMaterialColours(void* /*unused*/, SDrawParameterContext* draw, std::uint32_t set,
                                   const std::uint8_t diffuse[4], const std::uint8_t emission[3]) {
    return OverrideMaterial(draw, set, diffuse, emission, 0x1001u);
}

ResultWord OverrideMaterialColour(void* /*unused*/, SDrawParameterContext* draw, std::uint32_t set,
                                  const std::uint8_t colour[4]) {
    return OverrideMaterial(draw, set, colour, nullptr, 0x0001u);
}

ResultWord TransformFrameMatrices(void* /*unused*/, SDrawParameterContext* draw, std::uint32_t set,
                                  std::uint32_t entry, const float matrix[16]) {
    SParameterEntry* e = draw != nullptr ? draw->CurrentEntry(set, entry) : nullptr;
    SParameterValue* value = e != nullptr ? e->slots[SLOT_JOINT_MATRICES] : nullptr;
    if (value == nullptr || value->StorageClass() != kValueHeldByResource || value->Count() == 0) {
        return MakeResult(false);
    }
    SParameterValue* fresh = AllocateFrameValue(draw->context, 4, value->Count());
    if (fresh == nullptr) {
        return MakeResult(false);
    }
    const auto* source = static_cast<const float*>(value->data);
    auto* target = static_cast<float*>(fresh->data);
    const std::uint32_t joints = value->Count() / 3;
    for (std::uint32_t j = 0; j < joints; ++j) {
        float stored[4][4];
        std::memcpy(stored, source + j * 12, 48);
        stored[3][0] = stored[3][1] = stored[3][2] = 0.0f;
        stored[3][3] = 1.0f;
        // Each row of the caller's matrix times the stored matrix (row vectors); the first three rows kept.
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c) {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k) {
                    sum += matrix[r * 4 + k] * stored[k][c];
                }
                target[j * 12 + r * 4 + c] = sum;
            }
        }
    }
    // Rows past the last whole joint keep their values.
    if (value->Count() % 3 != 0) {
        std::memcpy(target + joints * 12, source + joints * 12, (value->Count() % 3) * 16ull);
    }
    e->slots[SLOT_JOINT_MATRICES] = fresh;
    return MakeResult(true);
}

} // namespace wexo::impl_qhgl
