// The cloth layer's shared scratch block.
#include "engine/physics/cloth/cloth_work_buffer.h"

#include "engine/core/allocator.h"

namespace qhgl {

namespace {

constexpr u32 kClothAllocationCategory = 8;
constexpr u32 kFirstBlockBytes = 65536;

} // namespace

CClothWorkBuffer::~CClothWorkBuffer() {
    FreeBlock();
}

CClothWorkBuffer& CClothWorkBuffer::Shared() {
    static CClothWorkBuffer shared;
    return shared;
}

void CClothWorkBuffer::ShutdownShared() {
    CClothWorkBuffer& shared = Shared();
    shared.Acquire();
    shared.Release();
    shared.Release();
}

void CClothWorkBuffer::FreeBlock() {
    if (m_base != nullptr && m_allocator != nullptr) {
        m_allocator->Free(m_base);
    }
    m_base = nullptr;
    m_top = nullptr;
}

bool CClothWorkBuffer::Reserve(u32 bytes) {
    if (bytes == 0 || (m_base != nullptr && m_size >= bytes)) {
        return true;
    }
    const bool hadBlock = m_base != nullptr;
    FreeBlock();
    m_size = hadBlock || bytes > kFirstBlockBytes ? bytes : kFirstBlockBytes;
    if (m_allocator == nullptr) {
        // The size waits for an allocator.
        return false;
    }
    const AllocationTag tag(kClothAllocationCategory);
    m_base = static_cast<u8*>(m_allocator->AllocateAligned(m_size, 16, &tag));
    m_top = m_base;
    return m_base != nullptr;
}

void CClothWorkBuffer::SetAllocator(IMemoryAllocator* allocator, u32 bytes) {
    if (allocator == m_allocator && (bytes == 0 || bytes == m_size)) {
        return;
    }
    FreeBlock();
    if (bytes != 0) {
        m_size = bytes;
    }
    m_allocator = allocator;
    if (allocator == nullptr || m_size == 0) {
        m_size = 0;
        return;
    }
    const AllocationTag tag(kClothAllocationCategory);
    m_base = static_cast<u8*>(allocator->AllocateAligned(m_size, 16, &tag));
    m_top = m_base;
}

void CClothWorkBuffer::Release() {
    if (m_useCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        FreeBlock();
        m_allocator = nullptr;
    }
}

void* CClothWorkBuffer::Push(u32 bytes) {
    if (m_base == nullptr) {
        return nullptr;
    }
    const u64 rounded = (static_cast<u64>(bytes) + 15u) & ~u64{15};
    const u64 used = static_cast<u64>(m_top - m_base);
    if (rounded > m_size - used) {
        return nullptr;
    }
    void* block = m_top;
    m_top += rounded;
    return block;
}

} // namespace qhgl
