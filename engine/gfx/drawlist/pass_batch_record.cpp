// Pass batch records, their cursors and the scratch buffer of the passes.
#include "engine/gfx/drawlist/pass_batch_record.h"

#include <new>

#include "engine/core/allocator.h"
#include "engine/core/spin_lock.h"
#include "engine/gfx/device/gpu_buffer.h"

namespace wexo::impl_qhgl {

namespace {

struct SFormShape {
    std::uint8_t cursors;
    std::uint8_t buffers;
    std::uint8_t arrays;
    std::uint8_t values;
    // Buffer index whose byte size is capacity i, or -1 where the capacity is a caller value.
    std::int8_t sizedBy[4];
};

constexpr SFormShape Shape(E_BATCH_FORM form) {
    switch (form) {
    case E_BATCH_FORM::Plain:
        return {1, 1, 1, 2, {-1, -1, -1, -1}};
    case E_BATCH_FORM::PlainThreePointers:
        return {1, 3, 0, 2, {-1, -1, -1, -1}};
    case E_BATCH_FORM::BufferSizedPlain:
        return {1, 1, 1, 0, {0, -1, -1, -1}};
    case E_BATCH_FORM::FourStream:
        return {4, 4, 4, 0, {0, 1, 2, 3}};
    case E_BATCH_FORM::FourStreamMode:
        return {4, 7, 4, 0, {0, 3, 4, 5}};
    case E_BATCH_FORM::ThreeCursorCounts:
        return {3, 5, 3, 4, {-1, -1, -1, -1}};
    case E_BATCH_FORM::ThreeCursorBuffers:
        return {3, 13, 3, 4, {-1, -1, -1, -1}};
    case E_BATCH_FORM::TwoCursor:
        return {2, 6, 3, 3, {-1, -1, -1, -1}};
    case E_BATCH_FORM::TwoLockedCursors:
        return {2, 2, 2, 4, {-1, -1, -1, -1}};
    case E_BATCH_FORM::ThreePlainArrays:
        return {3, 0, 3, 3, {-1, -1, -1, -1}};
    }
    return {};
}

} // namespace

CPassBatchRecord* CPassBatchRecord::Construct(void* memory, E_BATCH_FORM form, void* owner,
                                              CPassBatchRecord* next, qhgl::CGPUBuffer* const* buffers,
                                              std::uint32_t bufferCount, void* const* arrays,
                                              std::uint32_t arrayCount, const std::uint32_t* values,
                                              std::uint32_t valueCount, std::uint8_t mode) {
    if (memory == nullptr) {
        return nullptr;
    }
    auto* record = new (memory) CPassBatchRecord();
    const SFormShape shape = Shape(form);
    record->m_form = form;
    record->m_owner = owner;
    record->m_next = next;
    record->m_cursorCount = shape.cursors;
    record->m_mode = form == E_BATCH_FORM::FourStreamMode ? mode : 0;
    for (std::uint32_t i = 0; i < shape.buffers && i < bufferCount && buffers != nullptr; ++i) {
        record->m_buffers[i] = buffers[i];
    }
    for (std::uint32_t i = 0; i < shape.arrays && i < arrayCount && i < kMaxCursors && arrays != nullptr;
         ++i) {
        record->m_arrays[i] = arrays[i];
    }
    for (std::uint32_t i = 0; i < shape.values && i < valueCount && i < kMaxCapacities && values != nullptr;
         ++i) {
        record->m_capacities[i] = values[i];
    }
    for (std::uint32_t i = 0; i < kMaxCapacities; ++i) {
        const std::int8_t sizedBy = shape.sizedBy[i];
        if (sizedBy >= 0 && record->m_buffers[sizedBy] != nullptr) {
            record->m_capacities[i] = record->m_buffers[sizedBy]->GetSize(nullptr);
        }
    }
    return record;
}

std::uint32_t* CPassBatchRecord::LockOf(std::uint32_t cursor) {
    return m_form == E_BATCH_FORM::TwoLockedCursors && cursor == 1 ? &m_locks[1] : &m_locks[0];
}

void CPassBatchRecord::ResetCursors() {
    const bool perCursor = m_form == E_BATCH_FORM::TwoLockedCursors;
    if (!perCursor) {
        qhgl::SpinLockAcquire(&m_locks[0]);
    }
    for (std::uint32_t i = 0; i < m_cursorCount; ++i) {
        if (perCursor) {
            qhgl::SpinLockAcquire(LockOf(i));
        }
        m_cursors[i] = SBatchCursor{m_arrays[i], 0, m_arrays[i] != nullptr ? m_capacities[i] : 0u};
        if (perCursor) {
            qhgl::AtomicTakeFlag(LockOf(i));
        }
    }
    if (!perCursor) {
        qhgl::AtomicTakeFlag(&m_locks[0]);
    }
}

void* CPassBatchRecord::Reserve(std::uint32_t cursor, std::uint64_t bytes) {
    if (cursor >= m_cursorCount) {
        return nullptr;
    }
    std::uint32_t* lock = LockOf(cursor);
    qhgl::SpinLockAcquire(lock);
    SBatchCursor& c = m_cursors[cursor];
    void* at = nullptr;
    if (c.base != nullptr && c.used <= c.capacity && bytes <= c.capacity - c.used) {
        at = static_cast<std::uint8_t*>(c.base) + c.used;
        c.used += bytes;
    }
    qhgl::AtomicTakeFlag(lock);
    return at;
}

CPassScratchBuffer::CPassScratchBuffer(std::uint64_t size, void* borrowed, qhgl::IMemoryAllocator* allocator)
    : m_size(size), m_data(borrowed), m_allocator(nullptr) {
    if (borrowed == nullptr && allocator != nullptr) {
        static constexpr qhgl::AllocationTag kTag{0x3069};
        m_data = allocator->Allocate(size, &kTag);
        m_allocator = m_data != nullptr ? allocator : nullptr;
    }
}

CPassScratchBuffer::~CPassScratchBuffer() {
    if (m_allocator != nullptr) {
        m_allocator->Free(m_data);
    }
}

} // namespace wexo::impl_qhgl
