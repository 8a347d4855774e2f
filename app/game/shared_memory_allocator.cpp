// Slot routing of the shared allocator.
#include "app/game/shared_memory_allocator.h"

namespace wexo {

ISharedMemoryAllocator::ISharedMemoryAllocator(const S_SHARED_ALLOCATOR_PARAMETERS& parameters) {
    for (uint32_t i = 0; i < kSharedAllocatorSlotCount; ++i) {
        m_slots[i] = parameters.slots[i];
    }
}

bool ISharedMemoryAllocator::SetCurrentSlot(uint32_t slot) {
    if (slot >= kSharedAllocatorSlotCount) {
        return false;
    }
    m_currentSlot.store(slot, std::memory_order_release);
    return true;
}

qhgl::IMemoryAllocator* ISharedMemoryAllocator::Serving() {
    qhgl::IMemoryAllocator* slot = m_slots[GetCurrentSlot()];
    return slot != nullptr ? slot : m_slots[kSharedAllocatorDefaultSlot];
}

qhgl::IMemoryAllocator* ISharedMemoryAllocator::Owner(const void* block) {
    for (qhgl::IMemoryAllocator* slot : m_slots) {
        if (slot != nullptr && slot->Contains(block)) {
            return slot;
        }
    }
    return nullptr;
}

uint64_t ISharedMemoryAllocator::GetLargestFreeBlock() {
    qhgl::IMemoryAllocator* slot = Serving();
    return slot != nullptr ? slot->GetLargestFreeBlock() : 0;
}

uint64_t ISharedMemoryAllocator::GetUsedSize(uint32_t tagId) {
    qhgl::IMemoryAllocator* slot = m_slots[kSharedAllocatorDefaultSlot];
    return slot != nullptr ? slot->GetUsedSize(tagId) : 0;
}

uint64_t ISharedMemoryAllocator::GetUsableSize() {
    qhgl::IMemoryAllocator* slot = m_slots[kSharedAllocatorDefaultSlot];
    return slot != nullptr ? slot->GetUsableSize() : 0;
}

void* ISharedMemoryAllocator::Allocate(uint64_t size, const qhgl::AllocationTag* tag) {
    qhgl::IMemoryAllocator* slot = Serving();
    if (slot == nullptr) {
        qhgl::ReportAllocationFailure(size, 0, tag);
        return nullptr;
    }
    return slot->Allocate(size, tag);
}

void* ISharedMemoryAllocator::AllocateAligned(uint64_t size, uint64_t alignment,
                                              const qhgl::AllocationTag* tag) {
    qhgl::IMemoryAllocator* slot = Serving();
    if (slot == nullptr) {
        qhgl::ReportAllocationFailure(size, alignment, tag);
        return nullptr;
    }
    return slot->AllocateAligned(size, alignment, tag);
}

void* ISharedMemoryAllocator::Reallocate(void* block, uint64_t size, const qhgl::AllocationTag* tag) {
    if (block == nullptr) {
        return Allocate(size, tag);
    }
    qhgl::IMemoryAllocator* owner = Owner(block);
    return owner != nullptr ? owner->Reallocate(block, size, tag) : nullptr;
}

void ISharedMemoryAllocator::Free(void* block) {
    if (block == nullptr) {
        return;
    }
    if (qhgl::IMemoryAllocator* owner = Owner(block)) {
        owner->Free(block);
    }
}

uint64_t ISharedMemoryAllocator::GetUsedBlockCount() {
    qhgl::IMemoryAllocator* slot = m_slots[kSharedAllocatorDefaultSlot];
    return slot != nullptr ? slot->GetUsedBlockCount() : 0;
}

uint64_t ISharedMemoryAllocator::GetBlockSize(const void* block) {
    qhgl::IMemoryAllocator* owner = block != nullptr ? Owner(block) : nullptr;
    return owner != nullptr ? owner->GetBlockSize(block) : 0;
}

uint32_t ISharedMemoryAllocator::GetBlockTag(const void* block) {
    qhgl::IMemoryAllocator* owner = block != nullptr ? Owner(block) : nullptr;
    return owner != nullptr ? owner->GetBlockTag(block) : 0;
}

} // namespace wexo
