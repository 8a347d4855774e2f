// The heap interface every sound-library allocation goes through: placement direction, alignment and a
// result code, so that each object lands in the heap its data belongs to.
#pragma once

#include <cstdint>

#include "engine/sound/core/result.h"

namespace qhgl {

struct QHSLHeapStats {
    std::uint32_t size;
    std::uint32_t usedBytes;
    std::uint32_t freeBytes;
    std::uint32_t usedCount;
    std::uint32_t freeCount;
    std::uint32_t failedAllocations;
};

class IQHSLHeap {
public:
    // Null with *result set to -1 (size 0) or -51 (no room); otherwise *result 0. fromBottom places the block
    // at the lowest fitting address, else at the highest.
    virtual void* Allocate(std::uint32_t size, std::uint32_t alignment, bool fromBottom,
                           QHSLResult* result) = 0;
    // -1 for a pointer that is not a live block of this heap.
    virtual QHSLResult Free(void* pointer) = 0;
    // The size asked for the block; 0 when the pointer is not a live block of this heap.
    virtual std::uint32_t GetAllocatedSize(void* pointer) = 0;
    virtual QHSLResult GetStats(QHSLHeapStats* out) = 0;

protected:
    ~IQHSLHeap() = default;
};

} // namespace qhgl
