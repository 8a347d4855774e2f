// Pass batch records: pooled records that pair CPU staging arrays with GPU buffers and keep a write cursor
// per array, so that several writers append a pass's per-instance data at once; the pool heads that list
// them, and the owned-or-borrowed scratch buffer of the same passes.
#pragma once

#include <cstdint>

namespace qhgl {
class CGPUBuffer;
class IMemoryAllocator;
} // namespace qhgl

namespace wexo::impl_qhgl {

class IViewLightServices;

struct SBatchCursor {
    void* base;
    std::uint64_t used;
    std::uint64_t capacity;
};

// The record forms; they differ in cursors, locks and the buffers they carry.
enum class E_BATCH_FORM : std::uint8_t {
    Plain,              // 1 cursor: 1 GPU buffer, 1 CPU array, two caller values
    PlainThreePointers, // 1 cursor: 3 buffer pointers, two caller values
    BufferSizedPlain,   // 1 cursor: 1 GPU buffer, 1 CPU array, capacity = the buffer's byte size
    FourStream,         // 4 cursors: 4 GPU buffers, 4 CPU arrays, capacities = the buffers' byte sizes
    FourStreamMode,     // 4 cursors: 7 buffers, 4 CPU arrays, a mode byte; sizes of buffers 0, 3, 4 and 5
    ThreeCursorCounts,  // 3 cursors: 5 buffers, 3 CPU arrays, four caller values
    ThreeCursorBuffers, // 3 cursors: 13 buffers, 3 CPU arrays, four caller values
    TwoCursor,          // 2 cursors: 6 buffers, 3 CPU arrays, three caller values
    TwoLockedCursors,   // 2 cursors, each with its own lock: 2 CPU arrays, 2 pointers, four caller values
    ThreePlainArrays,   // 3 cursors: 3 CPU arrays; 16 x n, n and 4 x n bytes for n entries
};

class CPassBatchRecord {
public:
    static constexpr std::uint32_t kMaxCursors = 4;
    static constexpr std::uint32_t kMaxBuffers = 13;
    static constexpr std::uint32_t kMaxCapacities = 4;

    // Builds a record of `form`: owner and next stored, cursors and locks cleared, the
    // buffers and CPU arrays stored in form order, the capacities from `values` or, in the buffer-sized
    // forms, from the byte sizes of the buffers present (an absent buffer keeps 0).
    static CPassBatchRecord* Construct(void* memory, E_BATCH_FORM form, void* owner, CPassBatchRecord* next,
                                       qhgl::CGPUBuffer* const* buffers, std::uint32_t bufferCount,
                                       void* const* arrays, std::uint32_t arrayCount,
                                       const std::uint32_t* values, std::uint32_t valueCount,
                                       std::uint8_t mode = 0);

    // Under the record's lock(s), each cursor becomes {its CPU array, 0, its capacity, or 0 without an
    // array}. The pools call it when they hand a record out.
    void ResetCursors();
    // Reserves `bytes` at the end of cursor i under its lock; null when they do not fit.
    void* Reserve(std::uint32_t cursor, std::uint64_t bytes);

    // The unshadowed point and spot light batches of a view (four-stream records): `count` lights packed
    // by the services' batch writer; false when a stream is full or nothing can pack them.
    static bool AddPointLight(CPassBatchRecord* batch, IViewLightServices* services, std::uint32_t count,
                              const std::uint8_t* payload, float value);
    static bool AddSpotLight(CPassBatchRecord* batch, IViewLightServices* services, std::uint32_t count,
                             const std::uint8_t* payload, float value);

    E_BATCH_FORM Form() const { return m_form; }
    std::uint32_t CursorCount() const { return m_cursorCount; }
    const SBatchCursor& Cursor(std::uint32_t i) const { return m_cursors[i]; }
    std::uint32_t Capacity(std::uint32_t i) const { return i < kMaxCapacities ? m_capacities[i] : 0; }
    qhgl::CGPUBuffer* Buffer(std::uint32_t i) const { return i < kMaxBuffers ? m_buffers[i] : nullptr; }
    void* Array(std::uint32_t i) const { return i < kMaxCursors ? m_arrays[i] : nullptr; }
    std::uint8_t Mode() const { return m_mode; }
    void* Owner() const { return m_owner; }
    CPassBatchRecord* Next() const { return m_next; }

private:
    std::uint32_t* LockOf(std::uint32_t cursor);

    void* m_owner = nullptr;
    CPassBatchRecord* m_next = nullptr;
    SBatchCursor m_cursors[kMaxCursors] = {};
    std::uint32_t m_locks[2] = {}; // the second only in the form with a lock per cursor
    qhgl::CGPUBuffer* m_buffers[kMaxBuffers] = {};
    void* m_arrays[kMaxCursors] = {};
    std::uint32_t m_capacities[kMaxCapacities] = {};
    std::uint8_t m_mode = 0;
    E_BATCH_FORM m_form = E_BATCH_FORM::Plain;
    std::uint8_t m_cursorCount = 0;
};

// Pool list head: lock, entries per record, the newest record and the first free one.
struct CPassBatchPool {
    std::uint32_t lock = 0;
    std::uint32_t capacity = 0;
    CPassBatchRecord* head = nullptr;
    CPassBatchRecord* free = nullptr;
};

// Scratch memory of a pass: borrowed, or allocated here (tag 0x3069) and freed with the holder.
class CPassScratchBuffer {
public:
    CPassScratchBuffer(std::uint64_t size, void* borrowed, qhgl::IMemoryAllocator* allocator);
    ~CPassScratchBuffer();
    CPassScratchBuffer(const CPassScratchBuffer&) = delete;
    CPassScratchBuffer& operator=(const CPassScratchBuffer&) = delete;

    std::uint64_t Size() const { return m_size; }
    void* Data() const { return m_data; }
    // Set only when the block was allocated here.
    qhgl::IMemoryAllocator* Allocator() const { return m_allocator; }

private:
    std::uint64_t m_size;
    void* m_data;
    qhgl::IMemoryAllocator* m_allocator;
};

} // namespace wexo::impl_qhgl
