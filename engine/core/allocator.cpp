// Base operations of the allocator interface and the process-wide failure handler.
#include "engine/core/allocator.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace qhgl {
namespace {

std::atomic<AllocationFailureHandler> g_failureHandler{nullptr};

} // namespace

AllocationFailureHandler SetAllocationFailureHandler(AllocationFailureHandler handler) {
    return g_failureHandler.exchange(handler, std::memory_order_acq_rel);
}

AllocationFailureHandler GetAllocationFailureHandler() {
    return g_failureHandler.load(std::memory_order_acquire);
}

void ReportAllocationFailure(u64 size, u64 alignment, const AllocationTag* tag) {
    if (AllocationFailureHandler handler = GetAllocationFailureHandler()) {
        handler(size, alignment, tag);
    }
}

void* IMemoryAllocator::AllocateCleared(u64 size, const AllocationTag* tag) {
    void* block = Allocate(size, tag);
    if (block) {
        std::memset(block, 0, size);
    }
    return block;
}

void* IMemoryAllocator::AllocateAlignedCleared(u64 size, u64 alignment, const AllocationTag* tag) {
    void* block = AllocateAligned(size, alignment, tag);
    if (block) {
        std::memset(block, 0, size);
    }
    return block;
}

void* IMemoryAllocator::Reallocate(void* block, u64 size, const AllocationTag* tag) {
    if (!block) {
        return Allocate(size, tag);
    }
    const u64 oldSize = GetBlockSize(block);
    if (size <= oldSize) {
        return block;
    }
    void* moved = Allocate(size, tag);
    if (!moved) {
        return nullptr;
    }
    std::memcpy(moved, block, std::min(oldSize, size));
    Free(block);
    return moved;
}

void* IMemoryAllocator::ReallocateAligned(void* block, u64 size, u64 alignment, const AllocationTag* tag) {
    if (!block) {
        return AllocateAligned(size, alignment, tag);
    }
    const u64 oldSize = GetBlockSize(block);
    const bool aligned = alignment <= 1 || (reinterpret_cast<std::uintptr_t>(block) & (alignment - 1)) == 0;
    if (size <= oldSize && aligned) {
        return block;
    }
    void* moved = AllocateAligned(size, alignment, tag);
    if (!moved) {
        return nullptr;
    }
    std::memcpy(moved, block, std::min(oldSize, size));
    Free(block);
    return moved;
}

bool IMemoryAllocator::Contains(const void* address) {
    const auto* base = static_cast<const u8*>(GetBase());
    const auto* p = static_cast<const u8*>(address);
    if (!base || !p) {
        return false;
    }
    return p >= base && static_cast<u64>(p - base) < GetUsableSize();
}

} // namespace qhgl
